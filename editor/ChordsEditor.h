#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "../ui/AnimatedButton.h"
#include "../ui/SegmentedSelector.h"
#include "../ui/Tour.h"
#include "../ui/TransportButton.h"
#include "KeptPixels.h"

class ChordsProcessor;

// The instrument panel: the processor's editor in the standalone window.
//
// It drives the processor by writing its settings and calling its series operations,
// and learns of every change by polling it on a 33 ms timer; there are no listeners
// between the two. Everything here runs on the message thread. Members are public so
// that tests can look at and work the panel as a user would.
//
// Where the code lives: construction in ChordsEditor.cpp, the actions and keys in
// ChordsEditorActions.cpp, the timer and refresh in ChordsEditorPolling.cpp, resized in
// ChordsEditorLayout.cpp, the painted panel in ChordsEditorPlate.cpp, the OUT box in
// ChordsEditorOutput.cpp, the menu and walkthrough in ChordsEditorMenu.cpp, and each
// nested view or control in a file of its own name.
class ChordsEditor : public juce::AudioProcessorEditor,
                     public juce::Timer
{
public:
    //==============================================================================
    // The full-size view that parents every control and paints the panel behind them.
    class PlateView : public juce::Component
    {
    public:
        explicit PlateView (ChordsEditor& owner);
        ~PlateView() override;

        void paint (juce::Graphics& g) override;

        ChordsEditor& editor;
    };

    // One chord of the progression: its name, the playing glow and progress, the pin dot
    // and, in the ear workout, the eye that reveals it. Draws and reports clicks only.
    class ChordCard : public juce::Component
    {
    public:
        ChordCard();
        ~ChordCard() override;

        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        // The band at the foot that the progress bar and its glow can touch: all that
        // changes when only the progress does.
        juce::Rectangle<int> progressArea() const;

        juce::String text;
        float fontSize = 40.0f;
        bool active = false;     // this card's chord is sounding
        bool clickable = false;  // the loop plays, so a click jumps
        bool pending = false;    // shows a chord of a roll not yet heard
        bool pinned = false;
        bool hidden = false;     // ear workout: the name is behind the eye
        float progress = 0.0f;   // 0..1 through the sounding chord

        std::function<void()> onJump, onPin, onReveal;
        KeptPixels kept;  // the card as painted for its last state and size

    private:
        void paintFace (juce::Graphics& g) const;
    };

    // The keyboard of the sounding notes, read from the processor's note mask at each paint.
    class MonitorStrip : public juce::Component
    {
    public:
        explicit MonitorStrip (ChordsProcessor& processor);
        ~MonitorStrip() override;

        void paint (juce::Graphics& g) override;
        // The strip lit for the notes of the two mask words.
        void paintStrip (juce::Graphics& g, std::uint64_t lo, std::uint64_t hi) const;

        ChordsProcessor& processor;
        bool hidden = false;  // ear workout: no note is read and the keys are veiled
        KeptPixels kept;      // the strip as painted for the last notes and size
    };

    // The strip of past rolls, newest at the right; a click brings one back.
    class HistoryTicker : public juce::Component
    {
    public:
        explicit HistoryTicker (ChordsProcessor& processor);
        ~HistoryTicker() override;

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;

        struct HitBox
        {
            juce::Rectangle<float> box;
            int index;
        };

        ChordsProcessor& processor;
        std::function<void (int)> onPick;
        float scroll = 0.0f;  // px the strip is moved right, 0..maxScroll
        float maxScroll = 0.0f;
        float dragStartScroll = 0.0f;
        int dragStartX = 0;
        int hover = -1;
        std::vector<HitBox> hitBoxes;  // of the last paint, newest first
        juce::Rectangle<float> olderArrowBox, newerArrowBox;
    };

    // The tempo's LED read-out: a bar slider that a musician cannot knock off its tempo.
    // Only a drag or the wheel changes it, by whole steps of its interval: a drag moves the
    // value from where it began by one step per pixelsPerStep of movement (right or up is
    // faster, the two added together), each wheel notch by one step. A click or a double
    // click changes nothing. The action runs at each change, as for any slider.
    class TempoReadout : public juce::Slider
    {
    public:
        TempoReadout();
        ~TempoReadout() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

        static constexpr float pixelsPerStep = 3.5f;

    private:
        void setValueByUser (double value);

        double dragStartValue = 0.0;
        bool dragging = false;
        std::unique_ptr<ScopedDragNotification> dragNotification;
        juce::Time lastWheelTime;
    };

    //==============================================================================
    explicit ChordsEditor (ChordsProcessor& processor);
    ~ChordsEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    // Pushes the processor's settings and series into the controls and cards.
    void refresh();
    // Fills the OUT box from the sounds and the MIDI devices listed now; never notifies.
    void buildOutputBox();
    // Selects the OUT box's item of the processor's output now (Warm Pad when none matches)
    // without notification, and remembers that output in shownOutput.
    void selectCurrentOutput();
    void showMenu();
    // The menu showMenu opens, built afresh: its tick follows earMode as it is now.
    juce::PopupMenu buildMenu();
    void showWalkthrough (bool unused = false);
    // Everything on the panel that is not a control; in parts: the title and status word,
    // the glows under lit keys and cards, the control labels.
    void paintPlate (juce::Graphics& g);
    void paintTitleAndStatus (juce::Graphics& g);
    void paintGlows (juce::Graphics& g);
    void paintLabels (juce::Graphics& g);
    // How many of the meter's twelve segments a level lights (a level that is not a
    // number lights none).
    static int litMeterSegments (float level);
    // The band beside the MONITOR plate's label that the sounding chord's note names lie in.
    static juce::Rectangle<int> noteNamesBand (juce::Rectangle<int> monitorArea);

    //==============================================================================
    // Actions (ChordsEditorActions.cpp), each what a control or key does.
    void roll();
    void autoClicked();
    void transportClicked();
    void lengthChosen (int index);
    void toggleAuto();       // the A key
    void toggleEarMode();    // the E key and the menu item: also hides every revealed card
    void jumpToCard (int index);
    void revealCard (int index);
    void togglePin (int index);
    void pickFromHistory (int index);
    // The OUT box's change action (ChordsEditorOutput.cpp).
    void outputChosen();

    // Automatic rolling was turned off: a roll it made that still waits is undone.
    void undoWaitingAutoRoll();
    // Enables and dims the auto-loops selector from autoRoll, repainting the CHORDS plate
    // when the label's strength changes.
    void showAutoLoopsState();
    // Repaints the plate around a control, covering the glow painted under it.
    void repaintAround (const juce::Component& control, int margin);
    // The walkthrough's steps, their targets measured when the tour asks.
    std::vector<ui::TourStep> walkthroughSteps();
    // The same targets with the paragraphs of `copy`; as many steps as both have.
    std::vector<ui::TourStep> walkthroughSteps (const juce::String& copy);
    // The walkthrough text split into paragraphs at empty lines, wrapped lines joined.
    static juce::StringArray walkthroughParagraphs (const juce::String& copy);

    //==============================================================================
    // The editor's own typed reference; the base's untyped one stays for the framework.
   #if JUCE_CLANG
    #pragma clang diagnostic push
    #pragma clang diagnostic ignored "-Wshadow-field"
   #endif
    ChordsProcessor& processor;
   #if JUCE_CLANG
    #pragma clang diagnostic pop
   #endif
    int lastGeneration = -1;
    juce::Image logo;
    ui::TransportButton transportButton { "transport" };
    juce::TextButton menuButton;
    juce::TextButton rollButton { "Roll" };
    juce::TextButton panicButton { "Panic" };
    ui::AnimatedButton freezeButton { "Freeze" };
    ui::AnimatedButton clickButton { "Click" };
    ui::AnimatedButton autoButton { "Auto" };
    TempoReadout tempoSlider;
    ui::AnimatedToggle simplifyToggle { "Simplify" };
    ui::AnimatedToggle susToggle { "Add sus" };
    ui::AnimatedToggle smoothToggle { "Smooth" };
    ui::AnimatedToggle bassToggle { "Add bass note" };
    juce::Slider clickVolumeKnob;
    ui::SegmentedSelector lengthSelector;
    ui::SegmentedSelector typeSelector;
    ui::SegmentedSelector autoLoopsSelector;
    ui::SegmentedSelector barsSelector;
    ui::SegmentedSelector octaveSelector;
    ui::SegmentedSelector voicingSelector;
    juce::ComboBox outputBox;
    juce::Slider synthVolumeKnob;
    juce::Slider velocityKnob;
    juce::Array<juce::MidiDeviceInfo> midiOutputs;
    // The output choice the OUT box was last brought into line with (built, picked or
    // refreshed): refresh moves the selection only when the output differs from it.
    juce::String shownOutput;
    HistoryTicker historyTicker;
    MonitorStrip monitor;
    juce::OwnedArray<ChordCard> cards;
    bool revealed[8] {};
    std::array<juce::String, 8> revealedNames;
    PlateView plate;
    juce::Rectangle<int> chordsArea, loopArea, monitorArea, historyArea;
    juce::Rectangle<int> peakLedArea;
    float peakLevel = 0.0f;
    int shownMeterSegments = 0;  // lit on the meter as last repainted
    bool shownBuiltInSound = true;
    bool shownPlaying = false;
    bool shownPending = false;
    bool refreshedPending = false;  // playing and swapPending as the last refresh read them
    bool shownAuto = false;
    float rollGlow = 0.0f;
    int lastRollCount = 0;
    std::uint64_t shownSoundingHi = 0, shownSoundingLo = 0;
    int shownNoteNames = -1;  // the chord whose note names the plate shows, -1 for none
    int midiListCountdown = 90;

    // A device list changed while the OUT popup was open: rebuild once it has closed.
    bool outputRebuildWaiting = false;
    // Whether the OUT box's popup list is open; replaceable so tests can hold it open.
    std::function<bool()> outputPopupOpen { [this] { return outputBox.isPopupActive(); } };

    // The menu's update check, replaceable so tests can see its arguments.
    std::function<void (const juce::String& slug, const juce::String& name, const juce::String& version)> updateCheck;

private:
    // Construction steps, called in this order: the controls in the order they lie on the
    // plate (later ones above earlier ones).
    void addCards();
    void setUpLoopControls();
    void setUpChordControls();
    void setUpSoundControls();
    void setUpTypeControlsAndMenu();
    void keepFocusOffControls();

    // Parts of a tick, called in this order by timerCallback.
    void pollMonitorAndCards (bool playing, int index, float progress, bool ear);
    void pollMidiOutputs();
    void pollRollGlow (bool pending);

    // Parts of resized: the CHORDS plate's controls (Y: the band's top, half: the plate's
    // width, L: the band's height), the LOOP plate's, and the cards above the band.
    void layOutChordsSection (int Y, int half, int L);
    void layOutLoopSection();
    void layOutCards (int T, int IW, int Hc);

    // The window takes the keyboard focus itself when it opens or is activated; this hands
    // it on to the editor (or the walkthrough over it), so the shortcuts work before anything
    // on the panel was clicked. The hand-over is posted, so a key the window receives before
    // it runs is handed on too, not lost.
    class WindowFocusForwarder : public juce::FocusChangeListener,
                                 private juce::ComponentListener,
                                 private juce::KeyListener
    {
    public:
        explicit WindowFocusForwarder (ChordsEditor& owner);
        ~WindowFocusForwarder() override;

        void globalFocusChanged (juce::Component* focused) override;

    private:
        void componentParentHierarchyChanged (juce::Component&) override;
        bool keyPressed (const juce::KeyPress& key, juce::Component* window) override;

        // The walkthrough's overlay when one is open (it takes the keys first), else the editor.
        juce::Component& keyTarget() const;

        ChordsEditor& editor;
        juce::Component::SafePointer<juce::Component> window;
    };

    WindowFocusForwarder windowFocusForwarder { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordsEditor)
};
