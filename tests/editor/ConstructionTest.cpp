// Building the panel: what every control is set up with, that building it works no
// control, the first-run walkthrough, and the window's size limits.
#include "EditorFixture.h"

#include "tests/support/State.h"
#include "ui/Colours.h"
#include "ui/HardwareLookAndFeel.h"

#include <optional>

namespace
{
using editortest::PanelTest;

// Everything a control action could have touched, state and requests alike.
struct ProcessorPicture
{
    // Loads each atomic once, so the picture is a single snapshot of the processor at construction
    // time.
    explicit ProcessorPicture (ChordsProcessor& p)
        : state (stateOf (p)), rollCount (p.rollCount.load()), generation (p.seriesGeneration),
          historySize (p.history.size()), playing (p.playing.load()), freeze (p.freeze.load()),
          metronome (p.metronome.load()), pendingReady (p.pendingReady.load()),
          resetOnSwap (p.resetOnSwap.load()), allNotesOff (p.allNotesOffRequest.load()),
          jump (p.jumpRequest.load()), autoRollRequest (p.autoRollRequest.load())
    {
    }

    // The serialized state, compared byte for byte in `expectSame`.
    juce::MemoryBlock state;
    int rollCount, generation;
    size_t historySize;
    bool playing, freeze, metronome, pendingReady, resetOnSwap, allNotesOff;
    int jump;
    bool autoRollRequest;

    // Compares every snapshotted field. Any action a control fires shows up as a named mismatch
    // rather than one vague failure.
    void expectSame (const ProcessorPicture& o) const
    {
        EXPECT_TRUE (state == o.state) << "the saved state changed";
        EXPECT_EQ (rollCount, o.rollCount);
        EXPECT_EQ (generation, o.generation);
        EXPECT_EQ (historySize, o.historySize);
        EXPECT_EQ (playing, o.playing);
        EXPECT_EQ (freeze, o.freeze);
        EXPECT_EQ (metronome, o.metronome);
        EXPECT_EQ (pendingReady, o.pendingReady) << "a loop was voiced";
        EXPECT_EQ (resetOnSwap, o.resetOnSwap) << "a restart was requested";
        EXPECT_EQ (allNotesOff, o.allNotesOff);
        EXPECT_EQ (jump, o.jump);
        EXPECT_EQ (autoRollRequest, o.autoRollRequest);
    }
};

using Construction = PanelTest;

// Values that no control can show exactly, so a control that wrote its own value back
// through an action would show up as a changed processor.
TEST_F (Construction, RunsNoActionAndShowsTheProcessorsValues)
{
    auto& p = *processor;
    // The values below are chosen so the controls must round them, e.g. 97.4 to a 1 BPM step and
    // -3.33 to a 0.1 dB step.
    p.bpm = 97.4f;
    p.clickVol = -3.33f;
    p.synthVol = -7.77f;
    p.noteVelocity = 64;
    p.octaves = 5;
    p.openVoicing = true;
    p.smoothVoicing = true;
    p.bassNote = true;
    p.barsPerChord = 2;
    p.autoRollLoops = 4;
    p.metronome = true;
    p.simplify = false;
    p.sus = true;
    p.useSevenths = true;
    p.ninths = true;
    p.setSeriesLength (6);

    // Let the audio thread take the loop, then stop, so any later voicing would show.
    startPlaying();
    // Stopping after the first block and then processing one more leaves no loop waiting. The
    // assertion confirms this, so a voicing triggered by the editor would set `pendingReady`
    // again.
    p.playing = false;
    driver->process (512);
    ASSERT_FALSE (p.pendingReady.load());

    // The processor is compared after construction, and again after the first ticks and a
    // message-loop pump.
    const ProcessorPicture before (p);
    auto& e = openEditor();
    before.expectSame (ProcessorPicture (p));

    // Neither do the first ticks nor the message loop feed anything back.
    tick (3);
    editortest::pump();
    before.expectSame (ProcessorPicture (p));

    // Each control shows the value snapped to its interval: 97.4 → 97, -3.33 → -3.3, -7.77 → -7.8.
    EXPECT_DOUBLE_EQ (e.tempoSlider.getValue(), 97.0);
    EXPECT_NEAR (e.clickVolumeKnob.getValue(), -3.3, 1e-9);
    EXPECT_NEAR (e.synthVolumeKnob.getValue(), -7.8, 1e-9);
    EXPECT_DOUBLE_EQ (e.velocityKnob.getValue(), 64.0);
    EXPECT_EQ (e.octaveSelector.getMask(), 5);
    EXPECT_EQ (e.voicingSelector.getSelected(), 1);
    // Selectors show positions, not values: 2 bars per chord as index 1, 4 auto loops as index 2,
    // series length 6 as index 5.
    EXPECT_EQ (e.barsSelector.getSelected(), 1);
    EXPECT_EQ (e.autoLoopsSelector.getSelected(), 2);
    EXPECT_EQ (e.lengthSelector.getSelected(), 5);
    EXPECT_EQ (e.typeSelector.getSelected(), 2);
    EXPECT_TRUE (e.smoothToggle.getToggleState());
    EXPECT_TRUE (e.bassToggle.getToggleState());
    EXPECT_TRUE (e.clickButton.getToggleState());
    EXPECT_FALSE (e.simplifyToggle.getToggleState());
    EXPECT_TRUE (e.susToggle.getToggleState());
    EXPECT_EQ (e.lastRollCount, p.rollCount.load());
    EXPECT_EQ (e.lastGeneration, p.seriesGeneration);
    EXPECT_DOUBLE_EQ ((double) e.rollButton.getProperties()["litAmt"], 0.0) << "no glow on a fresh panel";
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 726);
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 33);
    // The editor installs the hardware look as the desktop default. `PanelTest`'s destructor
    // clears it again.
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &ui::hardwareLookAndFeel());
}

// An empty `doubleClickValue` means double-click return must be off. `popupInEditor` marks the
// sliders the test presses.
struct SliderSpec
{
    juce::Slider::SliderStyle style;
    double lo, hi, interval;
    const char* suffix;
    std::optional<double> doubleClickValue;
    bool popupInEditor;
};

// One expected control. `colours` pairs a colour ID with the exact ARGB it must be set to, and the
// caption is checked only when it is non-empty.
struct ControlRow
{
    const char* name;
    juce::Component* control;
    int childIndex;  // among the plate's children, after the eight cards
    juce::String text;  // a button's caption
    bool togglesOnClick;
    std::vector<std::pair<int, juce::uint32>> colours;
    bool hasAction;
    std::optional<SliderSpec> slider;
    int segments = 0;  // a selector's item count
};

// Reports whether the callback for the control's kind is set. A component of none of these kinds,
// such as the monitor, counts as having no action.
bool hasAction (juce::Component* c)
{
    if (auto* b = dynamic_cast<juce::Button*> (c))
        return b->onClick != nullptr;
    if (auto* s = dynamic_cast<juce::Slider*> (c))
        return s->onValueChange != nullptr;
    if (auto* sel = dynamic_cast<ui::SegmentedSelector*> (c))
        return sel->onChange != nullptr;
    if (auto* h = dynamic_cast<ChordsEditor::HistoryTicker*> (c))
        return h->onPick != nullptr;
    if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        return box->onChange != nullptr;
    return false;
}

TEST_F (Construction, SetsUpEveryControlAsTheTableSays)
{
    auto& e = openEditor();
    using TB = juce::TextButton;
    using TG = juce::ToggleButton;
    using SL = juce::Slider;
    // Tick colour shared by all four toggles.
    const juce::uint32 sel = 0xffe8e8f0u;
    const auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;

    // The rows follow plate child order 8 to 31, after the eight cards.
    const std::vector<ControlRow> rows {
        { "roll", &e.rollButton, 8, "Roll", false,
          { { TB::buttonOnColourId, 0xff06b6d4u }, { TB::textColourOnId, 0xff07120du }, { TB::textColourOffId, 0xff3fc6ddu } },
          true, {} },
        { "auto", &e.autoButton, 9, "Auto", true, { { TB::buttonOnColourId, 0xff06b6d4u } }, true, {} },
        { "auto loops", &e.autoLoopsSelector, 10, {}, false, {}, true, {}, 3 },
        { "transport", &e.transportButton, 11, {}, true, {}, true, {} },
        { "tempo", &e.tempoSlider, 12, {}, false, {}, true,
          SliderSpec { juce::Slider::LinearBar, 30.0, 300.0, 1.0, " BPM", std::nullopt, false } },
        { "freeze", &e.freezeButton, 13, "Freeze", true, { { TB::buttonOnColourId, 0xff9bdcf0u } }, true, {} },
        { "panic", &e.panicButton, 14, "Panic", false, { { TB::textColourOffId, 0xffef4444u } }, true, {} },
        { "length", &e.lengthSelector, 15, {}, false, {}, true, {}, 8 },
        { "bars", &e.barsSelector, 16, {}, false, {}, true, {}, 3 },
        { "octaves", &e.octaveSelector, 17, {}, false, {}, true, {}, 3 },
        { "voicing", &e.voicingSelector, 18, {}, false, {}, true, {}, 2 },
        { "smooth", &e.smoothToggle, 19, "Smooth", true, { { TG::tickColourId, sel } }, true, {} },
        { "bass", &e.bassToggle, 20, "Add bass note", true, { { TG::tickColourId, sel } }, true, {} },
        { "click", &e.clickButton, 21, "Click", true, { { TB::buttonOnColourId, 0xffc8ccd8u } }, true, {} },
        { "click volume", &e.clickVolumeKnob, 22, {}, false, { { SL::rotarySliderFillColourId, 0xcce8e8f0u } }, true,
          SliderSpec { rotary, -12.0, 12.0, 0.1, " dB click", 0.0, true } },
        { "monitor", &e.monitor, 23, {}, false, {}, false, {} },
        { "out", &e.outputBox, 24, {}, false,
          { { juce::ComboBox::textColourId, 0xffe8e8f0u }, { juce::ComboBox::arrowColourId, 0xff8888a0u } },
          true, {} },
        { "synth volume", &e.synthVolumeKnob, 25, {}, false, { { SL::rotarySliderFillColourId, 0xd910b981u } }, true,
          SliderSpec { rotary, -24.0, 6.0, 0.1, " dB", 0.0, true } },
        { "velocity", &e.velocityKnob, 26, {}, false, { { SL::rotarySliderFillColourId, 0xd910b981u } }, true,
          SliderSpec { rotary, 1.0, 127.0, 1.0, "", 91.0, true } },
        { "simplify", &e.simplifyToggle, 27, "Simplify", true, { { TG::tickColourId, sel } }, true, {} },
        { "sus", &e.susToggle, 28, "Add sus", true, { { TG::tickColourId, sel } }, true, {} },
        { "type", &e.typeSelector, 29, {}, false, {}, true, {}, 3 },
        { "menu", &e.menuButton, 30, juce::String::fromUTF8 ("\xe2\x8b\xaf"), false, {}, true, {} },
        { "history", &e.historyTicker, 31, {}, false, {}, true, {} },
    };

    // 8 cards + 24 controls, so any extra or missing child fails here.
    ASSERT_EQ (e.plate.getNumChildComponents(), 32);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE ("card " + std::to_string (i));
        EXPECT_EQ (e.plate.getIndexOfChildComponent (e.cards[i]), i);
        EXPECT_EQ (e.cards[i]->isVisible(), i < 4) << "refresh shows the four chords";
        EXPECT_TRUE (e.cards[i]->onJump && e.cards[i]->onReveal && e.cards[i]->onPin);
        EXPECT_FALSE (e.cards[i]->getWantsKeyboardFocus());
    }

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto* c = row.control;
        EXPECT_EQ (e.plate.getIndexOfChildComponent (c), row.childIndex);
        EXPECT_TRUE (c->isVisible());
        EXPECT_EQ (hasAction (c), row.hasAction);
        // The history ticker is the only control exempt from the no-keyboard-focus check.
        if (c != &e.historyTicker)
        {
            EXPECT_FALSE (c->getWantsKeyboardFocus());
        }

        for (const auto& [id, argb] : row.colours)
        {
            EXPECT_TRUE (c->isColourSpecified (id)) << std::hex << id;
            EXPECT_EQ (c->findColour (id).getARGB(), argb) << std::hex << id;
        }

        // Any control that can carry a tooltip must leave it empty.
        if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (c))
        {
            EXPECT_TRUE (tooltip->getTooltip().isEmpty());
        }

        if (auto* button = dynamic_cast<juce::Button*> (c))
        {
            if (row.text.isNotEmpty())
            {
                EXPECT_EQ (button->getButtonText(), row.text);
            }
            EXPECT_EQ (button->getClickingTogglesState(), row.togglesOnClick);
        }

        if (auto* selector = dynamic_cast<ui::SegmentedSelector*> (c))
        {
            EXPECT_EQ ((int) selector->getAmounts().size(), row.segments);
            EXPECT_TRUE (selector->tooltips.isEmpty());
            EXPECT_EQ (selector->isMultiSelect(), c == &e.octaveSelector);
        }

        if (row.slider)
        {
            auto& s = dynamic_cast<juce::Slider&> (*c);
            EXPECT_EQ (s.getSliderStyle(), row.slider->style);
            EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
            EXPECT_DOUBLE_EQ (s.getMinimum(), row.slider->lo);
            EXPECT_DOUBLE_EQ (s.getMaximum(), row.slider->hi);
            EXPECT_DOUBLE_EQ (s.getInterval(), row.slider->interval);
            EXPECT_EQ (s.getTextValueSuffix(), juce::String (row.slider->suffix));
            EXPECT_TRUE (s.isEnabled());
            EXPECT_EQ (s.isDoubleClickReturnEnabled(), row.slider->doubleClickValue.has_value());
            if (row.slider->doubleClickValue)
            {
                EXPECT_DOUBLE_EQ (s.getDoubleClickReturnValue(), *row.slider->doubleClickValue);
            }

            // A press on a knob shows its value popup inside the editor. (A press on the
            // tempo bar would set the tempo where it lands, so it is left alone.)
            if (row.slider->popupInEditor)
            {
                // A press and release at the centre with no movement must show the popup parented
                // to the editor and must leave the value unchanged.
                const auto value = s.getValue();
                const auto centre = s.getLocalBounds().getCentre();
                s.mouseDown (editortest::mouseEvent (s, centre));
                auto* popup = s.getCurrentPopupDisplay();
                ASSERT_NE (popup, nullptr);
                EXPECT_EQ (popup->getParentComponent(), &e);
                s.mouseUp (editortest::mouseEvent (s, centre));
                s.mouseExit (editortest::mouseEvent (s, centre));
                EXPECT_EQ (s.getValue(), value) << "a press without movement changes nothing";
            }
        }
    }

    // The names and IDs the look-and-feel and the walkthrough go by.
    EXPECT_EQ (e.tempoSlider.getComponentID(), "bpm");
    EXPECT_EQ (e.transportButton.getName(), "transport");
    EXPECT_EQ (e.monitor.getName(), "monitor");
    EXPECT_TRUE (e.outputBox.getName().isEmpty());
    const auto& rollProps = e.rollButton.getProperties();
    EXPECT_TRUE (rollProps["litAmt"].isDouble());
    EXPECT_TRUE (rollProps["fontSize"].isDouble());
    EXPECT_DOUBLE_EQ ((double) rollProps["fontSize"], 19.0);

    // The editor takes the keys; besides the plate it holds only the resizer corner.
    EXPECT_TRUE (e.getWantsKeyboardFocus());
    // Only the plate and the resizer corner, so every control must sit on the plate.
    ASSERT_EQ (e.getNumChildComponents(), 2);
    EXPECT_EQ (e.getChildComponent (0), &e.plate);
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (e.getChildComponent (1)), nullptr);
    EXPECT_EQ (e.plate.getBounds(), e.getLocalBounds());
    EXPECT_TRUE (e.logo.isValid());

    // The octave selector never clears its last lit octave.
    e.octaveSelector.setMask (1);
    // Segment 0 is the only lit octave in mask 1. Clicking it must leave the mask at 1.
    editortest::clickSegment (e.octaveSelector, 0);
    EXPECT_EQ (e.octaveSelector.getMask(), 1);
}

TEST_F (Construction, AutoOffInTheStateDimsTheAutoLoopsSelectorFromTheStart)
{
    {
        // A scoped processor supplies a saved state with automatic rolling off. Only its
        // serialized state outlives the block.
        ChordsProcessor saved;
        saved.autoRoll = false;
        load (*processor, stateOf (saved));
    }
    ASSERT_FALSE (processor->autoRoll.load());

    auto& e = openEditor();
    EXPECT_FALSE (e.autoLoopsSelector.isEnabled());
    // Dimmed to 0.35 alpha, with a tolerance of one 8-bit alpha step.
    EXPECT_NEAR (e.autoLoopsSelector.getAlpha(), 0.35f, 1.0f / 255);
    EXPECT_FALSE (e.autoButton.getToggleState());
    EXPECT_FALSE (e.shownAuto);

    // And the default, automatic rolling on, at full strength.
    closeEditor();
    // A reopened editor reads the processor again, so the second half checks the full-strength
    // case on the same fixture.
    processor->autoRoll = true;
    auto& fresh = openEditor();
    EXPECT_TRUE (fresh.autoLoopsSelector.isEnabled());
    EXPECT_NEAR (fresh.autoLoopsSelector.getAlpha(), 1.0f, 1.0f / 255);
    EXPECT_TRUE (fresh.autoButton.getToggleState());
    EXPECT_TRUE (fresh.shownAuto);
}

// Nothing opens when the walkthrough was seen, when the editor is gone before the posted
// call arrives, or when the editor has no width then.
TEST_F (Construction, NoWalkthroughWhenSeenOrWhenTheEditorIsGoneOrHasNoWidth)
{
    // Seen before: nothing opens.
    openEditor();
    editortest::pump();
    EXPECT_EQ (editortest::tourOverlaysIn (*editor), 0);
    closeEditor();

    // Removes the seen flag so the later editors post the walkthrough.
    editortest::setWalkthroughSeen (false);

    // An editor gone before the loop runs: the posted call finds nothing and does nothing.
    openEditor();
    // Closing before the pump leaves the posted call with no editor to open on.
    closeEditor();
    editortest::pump();

    // An editor of no width when the call arrives: nothing opens.
    openEditor();
    // Zero width must suppress the walkthrough even though it was posted.
    editor->setSize (0, 726);
    editortest::pump();
    EXPECT_EQ (editortest::tourOverlaysIn (*editor), 0);
    closeEditor();
    // Restores the seen flag for the rest of the run.
    editortest::setWalkthroughSeen (true);
}

// A first run: the walkthrough is posted, not shown during construction; the message loop
// shows it.
TEST_F (Construction, FirstRunOpensTheWalkthroughOnceTheLoopRuns)
{
    editortest::setWalkthroughSeen (false);
    auto& e = openEditor();
    // Construction only posts the walkthrough, so nothing is open until the loop runs.
    EXPECT_EQ (editortest::tourOverlaysIn (e), 0) << "shown before the window was set up";
    ASSERT_FALSE (e.walkthroughSteps().empty());
    editortest::pump();
    // Exactly one overlay appears after the message loop runs.
    EXPECT_EQ (editortest::tourOverlaysIn (e), 1);
    closeEditor();
    editortest::setWalkthroughSeen (true);
}

TEST_F (Construction, TwoEditorsInTurnOnTwoProcessorsEachDriveTheirOwn)
{
    auto& first = openEditor();
    EXPECT_EQ (&first.processor, processor.get());
    const int firstRolls = processor->rollCount.load();
    closeEditor();
    // Clearing the default first makes the next assertion prove that the second editor installs
    // the look itself.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);

    auto other = std::make_unique<ChordsProcessor>();
    // The editor is created and owned directly here, outside the fixture, and must be destroyed
    // before its processor.
    std::unique_ptr<ChordsEditor> second (dynamic_cast<ChordsEditor*> (other->createEditor()));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &ui::hardwareLookAndFeel())
        << "each editor installs the hardware look again";
    const int otherRolls = other->rollCount.load();
    EXPECT_EQ (second->lastRollCount, otherRolls);

    // A roll on the second editor must count only on its own processor.
    editortest::click (second->rollButton);
    EXPECT_EQ (other->rollCount.load(), otherRolls + 1);
    EXPECT_EQ (processor->rollCount.load(), firstRolls);
    EXPECT_EQ (second->cards[0]->text, other->series[0].text());

    // Editor first, then its processor.
    second.reset();
    other.reset();

    // The first processor takes an editor again after the other pair has gone.
    auto& again = openEditor();
    EXPECT_EQ (again.cards[0]->text, processor->series[0].text());
}

TEST_F (Construction, WindowResizesWithin1000x520And4096x2400)
{
    auto& e = openEditor();
    EXPECT_TRUE (e.isResizable());
    auto* limits = e.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 1000);
    EXPECT_EQ (limits->getMinimumHeight(), 520);
    EXPECT_EQ (limits->getMaximumWidth(), 4096);
    EXPECT_EQ (limits->getMaximumHeight(), 2400);

    // Requests outside the limits are clamped to them, and the plate follows the new size.
    e.setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 520);
    e.setBoundsConstrained ({ 0, 0, 9000, 9000 });
    EXPECT_EQ (e.getWidth(), 4096);
    EXPECT_EQ (e.getHeight(), 2400);
    EXPECT_EQ (e.plate.getBounds(), e.getLocalBounds());
}
} // namespace
