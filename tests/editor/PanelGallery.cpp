// Pictures of the whole panel in its main states, each painted from a real processor and
// editor built for the picture and driven like the running program.
#include "EditorFixture.h"
#include "engine/OutputRouting.h"
#include "tests/ui/Gallery.h"

#include <functional>

namespace
{
constexpr int sampleRate = 48000;

using Pose = std::function<void (ChordsProcessor&, ProcessorDriver&, ChordsEditor&)>;

void paintPanel (juce::Graphics& g, int width, int height, const Pose& pose)
{
    editortest::setWalkthroughSeen (true);

    ChordsProcessor processor;
    ProcessorDriver driver (processor, (double) sampleRate);
    processor.random.setSeed (20240611);
    processor.rollSeries();
    // The construction's roll came from clock-seeded dice: keep it out of the picture.
    processor.history.clear();

    std::unique_ptr<ChordsEditor> editor (dynamic_cast<ChordsEditor*> (processor.createEditor()));
    editor->setSize (width, height);
    editor->timerCallback();

    pose (processor, driver, *editor);

    // The Roll glow fades over about 15 ticks, longer than the pump below: ticked out by
    // hand, so the picture does not hang on how many ticks the loop happened to run.
    for (int i = 0; i < 20; ++i)
        editor->timerCallback();

    // Let the selectors' and buttons' easing settle as it would on screen.
    editortest::pump (400);
    editor->paintEntireComponent (g, true);
}

// The transport running `seconds` into the loop, with the editor's timer keeping up as
// it would.
void play (ChordsProcessor& processor, ProcessorDriver& driver, ChordsEditor& editor, double seconds)
{
    processor.playing.store (true);
    driver.process (512);
    const int blocks = (int) (seconds * sampleRate / 512.0);
    for (int i = 0; i < blocks; ++i)
    {
        driver.process (512);
        if (i % 3 == 0)
            editor.timerCallback();
    }
    for (int i = 0; i < 4; ++i)
        editor.timerCallback();
}

// `rolls` earlier rolls in the history, and a tick so the panel shows them.
void withHistory (ChordsProcessor& processor, ChordsEditor& editor, int rolls)
{
    for (int i = 0; i < rolls; ++i)
        processor.rollSeries();
    editor.timerCallback();
}

const gallery::Image stopped ("panel-stopped", 1000, 726, [] (juce::Graphics& g)
{
    paintPanel (g, 1000, 726, [] (ChordsProcessor& p, ProcessorDriver&, ChordsEditor& e)
    {
        withHistory (p, e, 3);
        p.togglePin (1);
        e.timerCallback();
    });
});

const gallery::Image playing ("panel-playing", 1000, 726, [] (juce::Graphics& g)
{
    paintPanel (g, 1000, 726, [] (ChordsProcessor& p, ProcessorDriver& d, ChordsEditor& e)
    {
        withHistory (p, e, 4);
        p.metronome.store (true);
        e.refresh();
        play (p, d, e, 5.5);  // into the second chord, the meter up
    });
});

const gallery::Image switching ("panel-switching", 1000, 726, [] (juce::Graphics& g)
{
    paintPanel (g, 1000, 726, [] (ChordsProcessor& p, ProcessorDriver& d, ChordsEditor& e)
    {
        withHistory (p, e, 2);
        p.togglePin (2);
        play (p, d, e, 1.5);
        p.rollSeries();  // waits for the next chord change
        for (int i = 0; i < 3; ++i)
            e.timerCallback();
    });
});

const gallery::Image earWorkout ("panel-ear-workout", 1000, 726, [] (juce::Graphics& g)
{
    paintPanel (g, 1000, 726, [] (ChordsProcessor& p, ProcessorDriver& d, ChordsEditor& e)
    {
        withHistory (p, e, 2);
        e.toggleEarMode();
        e.revealCard (2);
        play (p, d, e, 2.0);  // the first chord sounds, still hidden
    });
});

const gallery::Image oneChord ("panel-one-chord", 1000, 726, [] (juce::Graphics& g)
{
    paintPanel (g, 1000, 726, [] (ChordsProcessor& p, ProcessorDriver& d, ChordsEditor& e)
    {
        p.useSevenths = true;
        p.setSeriesLength (1);
        e.timerCallback();
        play (p, d, e, 2.0);
    });
});

const gallery::Image eightChords ("panel-eight-chords", 1000, 726, [] (juce::Graphics& g)
{
    paintPanel (g, 1000, 726, [] (ChordsProcessor& p, ProcessorDriver& d, ChordsEditor& e)
    {
        p.useSevenths = true;
        p.ninths = true;
        p.setSeriesLength (8);
        p.rollSeries();
        p.togglePin (0);
        p.togglePin (5);
        e.timerCallback();
        play (p, d, e, 9.0);  // the third chord
    });
});

const gallery::Image smallest ("panel-minimum-size", 1000, 520, [] (juce::Graphics& g)
{
    paintPanel (g, 1000, 520, [] (ChordsProcessor& p, ProcessorDriver& d, ChordsEditor& e)
    {
        withHistory (p, e, 3);
        play (p, d, e, 1.0);
    });
});

const gallery::Image wide ("panel-wide", 1800, 726, [] (juce::Graphics& g)
{
    paintPanel (g, 1800, 726, [] (ChordsProcessor& p, ProcessorDriver& d, ChordsEditor& e)
    {
        // A MIDI output: no LEVEL knob, the meter holds.
        ruzel::applyOutputChoice ("gallery-midi-port", p.builtInSound, p.flavour, p.midiTarget, false);
        withHistory (p, e, 5);
        p.setSeriesLength (6);
        e.timerCallback();
        play (p, d, e, 1.0);
    });
});
} // namespace
