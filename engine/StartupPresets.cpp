/*
 * Starts the loop from the command line and, for five names, sets up a fixed start-up preset. The
 * ui functions find the name after "--pose". startWithPose then turns playback on, picks the
 * output, sets the preset's options and calls rollSeries a preset-given number of times. Where a
 * preset names its own progression, that progression then replaces the rolled series and the loop
 * is voiced again.
 */
#include "StartupPresets.h"

#include <juce_events/juce_events.h>

#include "ChordsProcessor.h"
#include "OutputRouting.h"

namespace ui
{
juce::String poseFromArguments (const juce::StringArray& arguments)
{
    // The bound i + 1 < size skips a trailing "--pose" that has no value after it, and the first
    // "--pose" wins.
    for (int i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--pose")
            return arguments[i + 1];
    return {};
}

juce::String screenshotPose()
{
    // With no running application there is no command line to read, so no pose.
    if (juce::JUCEApplicationBase::getInstance() == nullptr)
        return {};
    return poseFromArguments (juce::JUCEApplicationBase::getCommandLineParameterArray());
}
} // namespace ui

void ChordsProcessor::startWithPose (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // Any non-empty name starts playback; a name matching none of the presets below just rolls the
    // series once.
    playing = true;

    auto output = [this] (const char* choice)
    {
        ruzel::applyOutputChoice (choice, builtInSound, flavour, midiTarget, true);
    };

    using chords::Quality;
    using chords::Seventh;

    int rolls = 1;
    std::vector<chords::Chord> progression;

    if (name == "chords-01")
    {
        useSevenths = true;
        output ("piano");
        rolls = 3;
        progression = { { "A", Quality::minor, Seventh::seventh },
                        { "Eb", Quality::major, Seventh::majorSeventh },
                        { "F#", Quality::minor, Seventh::seventh },
                        { "C", Quality::major, Seventh::seventh } };
    }
    else if (name == "chords-03")
    {
        useSevenths = true;
        simplify = false;
        sus = true;
        ninths = true;
        octaves = 7;
        setSeriesLength (6);
        autoRoll = true;
        output ("synth:strings");
        bpm = 132.0f;
        rolls = 5;
        progression = { { "F#", Quality::augmented, Seventh::majorSeventh },
                        { "B", Quality::minor, Seventh::majorSeventh },
                        { "D", Quality::diminished, Seventh::seventh },
                        { "G#", Quality::minor, Seventh::flatFiveSeventh },
                        { "F", Quality::major, Seventh::seventh, true },
                        { "A", Quality::sus4, Seventh::seventh } };
    }
    else if (name == "chords-04")
    {
        earMode = true;
        useSevenths = true;
        output ("synth:pluck");
        bpm = 72.0f;
        rolls = 2;
    }
    else if (name == "chords-05")
    {
        barsPerChord = 2;
        output ("synth:organ");
        bpm = 60.0f;
        rolls = 4;
        progression = { { "A", Quality::minor, Seventh::none },
                        { "F", Quality::major, Seventh::none },
                        { "E", Quality::major, Seventh::none },
                        { "A", Quality::minor, Seventh::none } };
    }
    else if (name == "chords-06")
    {
        openVoicing = true;
        bassNote = true;
        smoothVoicing = true;
        octaves = 6;
        setSeriesLength (3);
        barsPerChord = 4;
        output ("synth:epiano");
        bpm = 104.0f;
        rolls = 3;
    }

    // The rolls come before the fixed progression, so chords-04 and chords-06 keep their rolled
    // series, and the others have theirs replaced below.
    for (int i = 0; i < rolls; ++i)
        rollSeries();

    if (! progression.empty())
    {
        // updateLoop (true) voices the new series and also asks the audio thread to restart when
        // it takes the loop.
        series = std::move (progression);
        stash.clear();
        updateLoop (true);
        ++seriesGeneration;

        if (name == "chords-03")
            pins[0] = pins[1] = pins[2] = true;
    }
}
