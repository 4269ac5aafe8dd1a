// The panel's construction: every control is built, coloured and wired once here.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../engine/StartupPresets.h"
#include "../ui/Colours.h"
#include "../ui/HardwareLookAndFeel.h"
#include "../ui/HardwarePrimitives.h"
#include "../ui/Logo.h"
#include "../ui/Preferences.h"
#include "../ui/UpdateCheck.h"


namespace
{
// The selection accent of the panel's selectors (all but the auto-loops one) and switches.
const juce::Colour kSel = ui::colors::text;

// The menu button's caption, U+22EF; the look-and-feel draws it as three dots.
const juce::String menuCaption = juce::String::fromUTF8 ("\xe2\x8b\xaf");

// The three knobs share this set-up: rotary drag with no text box, the value shown in a popup over
// popupParent for 2000 ms, and a double click returning to doubleClickValue. Callers set the value
// after this, so it falls within the range set here.
void setUpKnob (juce::Slider& knob, juce::Component& popupParent, juce::Colour fill,
                double lo, double hi, double interval, double doubleClickValue)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setPopupDisplayEnabled (true, true, &popupParent, 2000);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
    knob.setRange (lo, hi, interval);
    knob.setDoubleClickReturnValue (true, doubleClickValue);
}
} // namespace

ChordsEditor::ChordsEditor (ChordsProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      lengthSelector ({ "1", "2", "3", "4", "5", "6", "7", "8" }, kSel),
      typeSelector ({ "triads", "7ths", "9ths" }, kSel),
      autoLoopsSelector ({ "1", "2", "4" }, ui::colors::cyan),
      barsSelector ({ "1", "2", "4" }, kSel),
      octaveSelector ({ "2", "3", "4" }, kSel),
      voicingSelector ({ "close", "open" }, kSel),
      historyTicker (p),
      monitor (p),
      plate (*this)
{
    tempoSlider.setComponentID ("bpm");
    // The default forwards to ui::checkForUpdates. Tests replace it to see the arguments.
    updateCheck = [] (const juce::String& slug, const juce::String& name, const juce::String& version)
    {
        ui::checkForUpdates (slug, name, version);
    };

    // The look-and-feel is set for the whole program, not just this editor. The destructor leaves
    // it in place; StartupBench clears it with setDefaultLookAndFeel (nullptr) once its editor and
    // processor are gone.
    juce::Desktop::getInstance().setDefaultLookAndFeel (&ui::hardwareLookAndFeel());

    // First run: the walkthrough opens once the window is up, unless started with a pose.
    if (ui::screenshotPose().isEmpty() && ! ui::tourSeen ("chords"))
    {
        // The posted call can run after the editor is deleted. The SafePointer turns that case
        // into a no-op, and the width test skips an editor with no size.
        juce::Component::SafePointer<ChordsEditor> safe (this);
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr && safe->getWidth() >= 1)
                safe->showWalkthrough();
        });
    }

    logo = ui::logoImage();

    // The cards go on the plate before any control, so every control added after them lies above
    // them.
    addCards();

    // The controls, in the order they lie on the plate (later ones above earlier ones).
    setUpLoopControls();
    setUpChordControls();
    setUpSoundControls();
    setUpTypeControlsAndMenu();

    // This runs after every control exists, since it touches each one.
    keepFocusOffControls();

    addAndMakeVisible (plate);

    setResizable (true, true);
    // The starting size of 1000 × 726 is the one StartupBench paints at.
    setResizeLimits (1000, 520, 4096, 2400);
    setSize (1000, 726);

    // Each animation step repaints 18 px around its button, so the glow painted under it on the
    // plate is redrawn too.
    for (auto* button : { &autoButton, &freezeButton, &clickButton })
        button->onAnimate = [this, button] { repaintAround (*button, 18); };

    // The roll count is read before the first refresh and before the timer starts, so both see the
    // processor's count as it is now.
    lastRollCount = processor.rollCount.load();
    refresh();
    showAutoLoopsState();
    // 33 ms is about 30 polls a second, the editor's only view of changes in the processor.
    startTimer (33);
}

// The eight chord cards, hidden until a roll shows them.
void ChordsEditor::addCards()
{
    // Eight cards match the eight entries of revealed and revealedNames. addChildComponent leaves
    // them invisible.
    for (int i = 0; i < 8; ++i)
    {
        auto* card = cards.add (new ChordCard());
        card->fontSize = 40.0f;
        // Each callback captures its own index i, so a card reports which one it is.
        card->onJump = [this, i] { jumpToCard (i); };
        card->onReveal = [this, i] { revealCard (i); };
        card->onPin = [this, i] { togglePin (i); };
        // The card's kept pixels paint the plate behind them, where the rounded corners leave it
        // showing.
        card->kept.paintParent = [this] (juce::Graphics& g) { paintPlate (g); };
        plate.addChildComponent (card);
    }
}

// Roll, auto-roll, transport, tempo, freeze and panic.
void ChordsEditor::setUpLoopControls()
{
    rollButton.setColour (juce::TextButton::buttonOnColourId, ui::colors::cyan);
    rollButton.setColour (juce::TextButton::textColourOnId, ui::hw::keyCaptionOnBright);
    rollButton.setColour (juce::TextButton::textColourOffId, ui::colors::cyan.brighter (0.3f));
    ui::hw::setLitAmount (rollButton, 0.0f);
    rollButton.getProperties().set ("fontSize", 19.0);
    rollButton.onClick = [this] { roll(); };
    plate.addAndMakeVisible (rollButton);

    autoButton.setClickingTogglesState (true);
    autoButton.setColour (juce::TextButton::buttonOnColourId, ui::colors::cyan);
    autoButton.onClick = [this] { autoClicked(); };
    plate.addAndMakeVisible (autoButton);

    // Indices 0, 1 and 2 map to the labels' 1, 2 and 4 loops. barsSelector uses the same mapping.
    autoLoopsSelector.onChange = [this] (int i) { processor.autoRollLoops.store (i == 0 ? 1 : i == 1 ? 2 : 4); };
    plate.addAndMakeVisible (autoLoopsSelector);

    transportButton.onClick = [this] { transportClicked(); };
    plate.addAndMakeVisible (transportButton);

    tempoSlider.setSliderStyle (juce::Slider::LinearBar);
    tempoSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tempoSlider.setRange (30.0, 300.0, 1.0);
    tempoSlider.setTextValueSuffix (" BPM");
    // No notification, so loading the stored tempo does not write it straight back.
    tempoSlider.setValue (processor.bpm.load(), juce::dontSendNotification);
    tempoSlider.setEnabled (true);
    tempoSlider.onValueChange = [this] { processor.bpm.store ((float) tempoSlider.getValue()); };
    plate.addAndMakeVisible (tempoSlider);

    freezeButton.setClickingTogglesState (true);
    freezeButton.setColour (juce::TextButton::buttonOnColourId, ui::colors::ice);
    freezeButton.onClick = [this] { processor.freeze.store (freezeButton.getToggleState()); };
    plate.addAndMakeVisible (freezeButton);

    panicButton.setColour (juce::TextButton::textColourOffId, ui::colors::red);
    // This only raises a request flag for the processor to act on.
    panicButton.onClick = [this] { processor.allNotesOffRequest.store (true); };
    plate.addAndMakeVisible (panicButton);
}

// Number of chords, bars, octaves, voicing and the voicing switches.
void ChordsEditor::setUpChordControls()
{
    lengthSelector.onChange = [this] (int i) { lengthChosen (i); };
    plate.addAndMakeVisible (lengthSelector);

    barsSelector.onChange = [this] (int i) { processor.barsPerChord.store (i == 0 ? 1 : i == 1 ? 2 : 4); };
    plate.addAndMakeVisible (barsSelector);

    // Several octaves may be lit at once; a click never clears the last one.
    octaveSelector.setMultiSelect (true, false);
    // The selector passes a bit mask of the lit octaves, which is stored whole.
    octaveSelector.onChange = [this] (int mask)
    {
        processor.octaves.store (mask);
        processor.updateLoop (false);
    };
    plate.addAndMakeVisible (octaveSelector);

    voicingSelector.onChange = [this] (int i)
    {
        // Index 1 is "open"; each voicing change asks the processor to update its loop.
        processor.openVoicing.store (i == 1);
        processor.updateLoop (false);
    };
    plate.addAndMakeVisible (voicingSelector);

    for (auto* toggle : { &simplifyToggle, &susToggle, &smoothToggle, &bassToggle })
        toggle->setColour (juce::ToggleButton::tickColourId, kSel);

    smoothToggle.onClick = [this]
    {
        processor.smoothVoicing.store (smoothToggle.getToggleState());
        processor.updateLoop (false);
    };
    plate.addAndMakeVisible (smoothToggle);

    bassToggle.onClick = [this]
    {
        processor.bassNote.store (bassToggle.getToggleState());
        processor.updateLoop (false);
    };
    plate.addAndMakeVisible (bassToggle);
}

// The click, the MONITOR strip, the output and the level knobs.
void ChordsEditor::setUpSoundControls()
{
    clickButton.setClickingTogglesState (true);
    clickButton.setColour (juce::TextButton::buttonOnColourId, ui::hw::clickAccent);
    clickButton.onClick = [this] { processor.metronome.store (clickButton.getToggleState()); };
    plate.addAndMakeVisible (clickButton);

    // The click level runs from −12 to +12 dB in 0.1 dB steps, and a double click returns it to 0
    // dB.
    setUpKnob (clickVolumeKnob, *this, kSel.withAlpha ((juce::uint8) 0xcc), -12.0, 12.0, 0.1, 0.0);
    clickVolumeKnob.setValue (processor.clickVol.load(), juce::dontSendNotification);
    clickVolumeKnob.setTextValueSuffix (" dB click");
    clickVolumeKnob.onValueChange = [this] { processor.clickVol.store ((float) clickVolumeKnob.getValue()); };
    plate.addAndMakeVisible (clickVolumeKnob);

    monitor.setName ("monitor");
    // Like the cards, the monitor's kept pixels paint the plate behind them.
    monitor.kept.paintParent = [this] (juce::Graphics& g) { paintPlate (g); };
    plate.addAndMakeVisible (monitor);

    outputBox.setColour (juce::ComboBox::textColourId, ui::colors::text);
    outputBox.setColour (juce::ComboBox::arrowColourId, ui::colors::secondary);
    // The box is filled without notification, so building it never calls outputChosen.
    buildOutputBox();
    plate.addAndMakeVisible (outputBox);

    // The synth level runs from −24 to +6 dB, and a double click returns it to 0 dB.
    setUpKnob (synthVolumeKnob, *this, ui::colors::green.withAlpha ((juce::uint8) 0xd9), -24.0, 6.0, 0.1, 0.0);
    synthVolumeKnob.setValue (processor.synthVol.load(), juce::dontSendNotification);
    synthVolumeKnob.setTextValueSuffix (" dB");
    synthVolumeKnob.onValueChange = [this] { processor.synthVol.store ((float) synthVolumeKnob.getValue()); };
    plate.addAndMakeVisible (synthVolumeKnob);

    // Velocity runs from 1 to 127 in whole steps, and a double click returns it to 91.
    setUpKnob (velocityKnob, *this, ui::colors::green.withAlpha ((juce::uint8) 0xd9), 1.0, 127.0, 1.0, 91.0);
    velocityKnob.setValue (processor.noteVelocity.load(), juce::dontSendNotification);
    velocityKnob.onValueChange = [this] { processor.noteVelocity.store ((int) velocityKnob.getValue()); };
    plate.addAndMakeVisible (velocityKnob);
}

// The chord-type switches and selector, the menu key and the history.
void ChordsEditor::setUpTypeControlsAndMenu()
{
    simplifyToggle.onClick = [this] { processor.simplify = simplifyToggle.getToggleState(); };
    plate.addAndMakeVisible (simplifyToggle);

    susToggle.onClick = [this] { processor.sus = susToggle.getToggleState(); };
    plate.addAndMakeVisible (susToggle);

    typeSelector.onChange = [this] (int i)
    {
        // Index 0 (triads) clears both settings, 1 (7ths) sets useSevenths only, and 2 (9ths) sets
        // both.
        processor.useSevenths = i > 0;
        processor.ninths = i == 2;
    };
    plate.addAndMakeVisible (typeSelector);

    menuButton.setButtonText (menuCaption);
    menuButton.onClick = [this] { showMenu(); };
    plate.addAndMakeVisible (menuButton);

    historyTicker.onPick = [this] (int index) { pickFromHistory (index); };
    plate.addAndMakeVisible (historyTicker);
}

// Keys reach keyPressed whatever was clicked last: no control takes the focus.
void ChordsEditor::keepFocusOffControls()
{
    // None of the controls takes the focus when clicked, so the editor, the only one wanting
    // focus, keeps receiving the keys.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &rollButton, &menuButton, &panicButton, &freezeButton, &clickButton, &autoButton,
             &transportButton, &simplifyToggle, &susToggle, &smoothToggle, &bassToggle,
             &lengthSelector, &typeSelector, &autoLoopsSelector, &barsSelector, &octaveSelector,
             &voicingSelector, &clickVolumeKnob, &synthVolumeKnob, &velocityKnob, &tempoSlider,
             &outputBox, &monitor })
        c->setWantsKeyboardFocus (false);
    setWantsKeyboardFocus (true);
}

ChordsEditor::~ChordsEditor()
{
    // No tick during teardown. The hardware look stays the default until exit.
    stopTimer();
}

void ChordsEditor::paint (juce::Graphics& g)
{
    // This fills behind the plate, which is full size and paints the panel itself.
    g.fillAll (ui::colors::background);
}
