/*
 * Tests the startup presets chosen by a "--pose" argument. It covers parsing with
 * ui::poseFromArguments and what ChordsProcessor::startWithPose sets for a pose name: playing
 * state, series, history, output, tempo, pins and options. It also checks that a saved state
 * loaded afterwards replaces the preset's settings but keeps playing and history. Series are
 * compared as joined chord text, and the output is compared as the same choice string the routing
 * code reports.
 */
#include <gtest/gtest.h>

#include "engine/ChordsProcessor.h"
#include "engine/OutputRouting.h"
#include "engine/StartupPresets.h"

namespace
{
// Turns a series into its chord texts in slot order, so a whole progression can be compared with
// one space-joined string.
juce::StringArray names (const std::vector<chords::Chord>& series)
{
    juce::StringArray out;
    for (const auto& c : series)
        out.add (c.text());
    return out;
}

juce::String outputOf (const ChordsProcessor& p)
{
    // Reads the output as a choice string such as "piano" or "synth:strings".
    return ruzel::currentOutputChoice (p.builtInSound, p.flavour, p.midiTarget);
}
} // namespace

TEST (PoseSwitch, TakesTheArgumentAfterTheFirstPose)
{
    // The value is the argument right after the first "--pose", taken verbatim even when it is
    // "--pose" itself; later "--pose" pairs are ignored, the match is case-sensitive, and a
    // trailing "--pose" with nothing after it gives "".
    const struct { juce::StringArray args; const char* pose; } cases[] = {
        { {}, "" },
        { { "--pose" }, "" },
        { { "chords-01" }, "" },
        { { "--pose", "chords-03" }, "chords-03" },
        { { "-x", "--pose", "chords-05", "--pose", "chords-01" }, "chords-05" },
        { { "--pose", "--pose" }, "--pose" },
        { { "--Pose", "chords-01" }, "" },
        { { "--pose", "" }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::poseFromArguments (c.args), juce::String (c.pose)) << c.args.joinIntoString (" ");

    // The tests do not run as an application.
    EXPECT_EQ (ui::screenshotPose(), "");
}

TEST (StartupPresets, WithoutAPoseNothingStarts)
{
    ChordsProcessor p;
    p.startWithPose ({});
    // An empty pose leaves the processor as constructed: stopped, no history, and only the
    // constructor's roll counted.
    EXPECT_FALSE (p.playing.load());
    EXPECT_TRUE (p.history.empty());
    EXPECT_EQ (p.rollCount.load(), 1);
}

TEST (StartupPresets, UnknownNamesPlayWithOneExtraRoll)
{
    // Any name outside the preset set, including case variants, still starts playing with
    // defaults. There is one extra roll, which pushes the constructor's series into history, at 60
    // bpm with piano output and a swap pending.
    for (auto name : { "chords-02", "CHORDS-01", "anything" })
    {
        ChordsProcessor p;
        const auto first = p.series;
        p.startWithPose (name);
        EXPECT_TRUE (p.playing.load()) << name;
        ASSERT_EQ (p.history.size(), 1u) << name;
        EXPECT_EQ (p.history.front(), first);
        EXPECT_EQ (p.rollCount.load(), 2);
        EXPECT_EQ (p.bpm.load(), 60.0f);
        EXPECT_FALSE (p.useSevenths);
        EXPECT_EQ (outputOf (p), "piano");
        EXPECT_TRUE (p.swapPending.load());
    }
}

TEST (StartupPresets, FixedProgressionPresets)
{
    struct Case
    {
        const char* name;
        const char* output;
        float bpm;
        // historyEntries is the expected history length; entrySize applies to every entry except
        // the last, which the loop below does not check.
        size_t historyEntries, entrySize;
        const char* series;
        int pinnedCount;
    };
    const Case cases[] = {
        { "chords-01", "piano", 60.0f, 3, 4, "Am7 EbMaj7 F#m7 C7", 0 },
        { "chords-03", "synth:strings", 132.0f, 5, 6, "F#+Maj7 Bm(Maj7) Ddim7 G#m7b5 F9 A7sus4", 3 },
        { "chords-05", "synth:organ", 60.0f, 4, 4, "Am F E Am", 0 },
    };

    for (const auto& c : cases)
    {
        ChordsProcessor p;
        p.startWithPose (c.name);
        EXPECT_TRUE (p.playing.load());
        EXPECT_EQ (names (p.series).joinIntoString (" "), c.series) << c.name;
        EXPECT_EQ (outputOf (p), c.output) << c.name;
        EXPECT_EQ (p.bpm.load(), c.bpm) << c.name;
        ASSERT_EQ (p.history.size(), c.historyEntries) << c.name;
        for (size_t i = 0; i + 1 < p.history.size(); ++i)
            EXPECT_EQ (p.history[i].size(), c.entrySize) << c.name;
        EXPECT_TRUE (p.stash.empty());
        // Counts pins across the whole pins array, not only the slots of the current series.
        EXPECT_EQ ((int) std::count (std::begin (p.pins), std::end (p.pins), true), c.pinnedCount) << c.name;
        EXPECT_EQ (p.seriesLength, (int) p.series.size());
        EXPECT_TRUE (p.swapPending.load());
        EXPECT_TRUE (p.resetOnSwap.load());
    }

    ChordsProcessor p;
    p.startWithPose ("chords-03");
    // chords-03 pins exactly its first three slots and turns on sevenths, sus, ninths and
    // auto-roll with simplify off.
    EXPECT_TRUE (p.pins[0] && p.pins[1] && p.pins[2]);
    EXPECT_TRUE (p.useSevenths && ! p.simplify && p.sus && p.ninths && p.autoRoll.load());
    EXPECT_EQ (p.octaves.load(), 7);

    ChordsProcessor q;
    q.startWithPose ("chords-05");
    EXPECT_EQ (q.barsPerChord.load(), 2);
}

TEST (StartupPresets, RolledPresetsKeepTheirLastRoll)
{
    {
        ChordsProcessor p;
        // The seed is set after the constructor's own roll, so only the preset's three rolls
        // follow from it and the oldest history entry can be checked only by size.
        p.random.setSeed (21);
        juce::Random expected (21);
        p.startWithPose ("chords-06");

        chords::RollOptions options;
        options.simplify = true;
        // Replays the preset's draws in the same order: three rolls of three chords each, with
        // simplify the only option set.
        std::vector<std::vector<chords::Chord>> rolls (3);
        for (auto& roll : rolls)
            for (int i = 0; i < 3; ++i)
                roll.push_back (chords::roll (expected, options));

        EXPECT_EQ (p.series, rolls[2]);
        ASSERT_EQ (p.history.size(), 3u);
        // History is newest first, so the roll before the last comes first.
        EXPECT_EQ (p.history[0], rolls[1]);
        EXPECT_EQ (p.history[1], rolls[0]);
        EXPECT_EQ (p.history[2].size(), 3u) << "the first roll, shortened to three";
        EXPECT_EQ (p.octaves.load(), 6);
        EXPECT_TRUE (p.openVoicing.load() && p.bassNote.load() && p.smoothVoicing.load());
        EXPECT_EQ (p.barsPerChord.load(), 4);
        EXPECT_EQ (outputOf (p), "synth:epiano");
        EXPECT_EQ (p.bpm.load(), 104.0f);
    }
    {
        ChordsProcessor p;
        p.startWithPose ("chords-04");
        EXPECT_TRUE (p.earMode.load() && p.useSevenths);
        EXPECT_EQ (outputOf (p), "synth:pluck");
        EXPECT_EQ (p.bpm.load(), 72.0f);
        EXPECT_EQ (p.history.size(), 2u);
        for (const auto& c : p.series)
            EXPECT_NE (c.seventh, chords::Seventh::none);
    }
}

TEST (StartupPresets, ASavedStateReplacesThePresetButNotTheTransportOrHistory)
{
    ChordsProcessor saved;
    saved.bpm = 150.0f;
    juce::MemoryBlock state;
    // The state comes from a fresh processor with only bpm changed, so loading it brings back
    // default output, series and pins over the chords-03 preset.
    saved.getStateInformation (state);

    ChordsProcessor p;
    p.startWithPose ("chords-03");
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (p.bpm.load(), 150.0f);
    EXPECT_EQ (outputOf (p), "piano");
    EXPECT_EQ (p.series, saved.series);
    EXPECT_FALSE (p.pins[0]);
    // Playing and the preset's five history entries are not part of what setStateInformation
    // replaces.
    EXPECT_TRUE (p.playing.load());
    EXPECT_EQ (p.history.size(), 5u);
}
