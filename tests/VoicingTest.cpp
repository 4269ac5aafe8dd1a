#include <gtest/gtest.h>

#include <thread>

#include "engine/ChordsProcessor.h"
#include "support/Chord.h"

namespace
{
using Settings = ChordsProcessor::VoicingSettings;

Settings settings (int octaves, bool open = false, bool bass = false, bool smooth = false)
{
    Settings s;
    s.octaves = octaves;
    s.open = open;
    s.bass = bass;
    s.smooth = smooth;
    return s;
}

std::vector<int> notesOf (const ChordsProcessor::PlayChord& c)
{
    return { c.notes, c.notes + c.count };
}

std::vector<std::vector<int>> voice (const std::vector<chords::Chord>& series, const Settings& s)
{
    std::vector<std::vector<int>> out;
    for (const auto& c : ChordsProcessor::voiceSeries (series, s))
        out.push_back (notesOf (c));
    return out;
}
} // namespace

TEST (Voicing, SingleChordExamples)
{
    struct Case { chords::Chord chord; Settings settings; std::vector<int> notes; };
    const Case cases[] = {
        { chord ("C", 0), settings (2), { 48, 52, 55 } },
        { chord ("A", 1, 1), settings (1), { 45, 48, 52, 55 } },
        { chord ("A", 1, 1), settings (1, true), { 45, 60, 52, 67 } },
        { chord ("A", 1, 1), settings (1, false, true), { 33, 45, 48, 52, 55 } },
        { chord ("G#", 1, 3), settings (2), { 56, 59, 62, 66 } },
        { chord ("D", 2, 1), settings (2), { 50, 53, 56, 59 } },
        { chord ("F", 0, 1, true), settings (2), { 53, 57, 60, 63, 67 } },
        { chord ("C", 0, 1), settings (7, true), { 36, 52, 55, 70 } },
        { chord ("C", 0), settings (3, true), { 36, 52, 55 } },
        { chord ("C", 0), settings (6), { 48, 52, 55, 60, 64, 67 } },
        { chord ("C", 0), settings (0), { 48, 52, 55 } },              // no octave chosen: octave 3
        { chord ("C", 0), settings (4, false, true), { 48, 60, 64, 67 } }, // bass a full octave below C
        { chord ("F#", 3, 2), settings (2), { 54, 58, 62, 65 } },
        { chord ("A", 4, 1), settings (2), { 57, 59, 64, 67 } },
        { chord ("A", 5, 0), settings (2), { 57, 62, 64 } },
        { chord ("C", 7, 0), settings (2), { 48 } },                  // unknown quality: root alone
        { chord ("C", 7, 0), settings (7, true), { 36 } },            // one note stays in the base octave
        { chord ("C", 1, 3, true), settings (2), { 48, 51, 54, 58, 62 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (voice ({ c.chord }, c.settings)[0], c.notes) << c.chord.text() << " mask " << c.settings.octaves;
}

TEST (Voicing, OpenSpreadRoundsHalvesUpward)
{
    // A triad over two octaves: positions 0, 0.5, 1 go to base, upper, upper.
    EXPECT_EQ (voice ({ chord ("D", 1) }, settings (6, true))[0], (std::vector<int> { 50, 65, 69 }));
    // Four tones over three octaves: octaves 2, 3, 3, 4.
    EXPECT_EQ (voice ({ chord ("A", 1, 1) }, settings (7, true))[0], (std::vector<int> { 45, 60, 64, 79 }));
}

TEST (Voicing, KeepsAtMostSixteenDistinctNotesInWalkOrder)
{
    // Five tones in three octaves plus a bass: exactly 16.
    auto notes = voice ({ chord ("F", 0, 1, true) }, settings (7, false, true))[0];
    ASSERT_EQ (notes.size(), 16u);
    EXPECT_EQ (notes.front(), 29); // the F an octave below F2
    EXPECT_EQ (notes[1], 41);

    // Octave copies that coincide are kept once, at their first place: in a sus2
    // chord with a ninth the ninth of one copy is the second of the next.
    EXPECT_EQ (voice ({ chord ("C", 4, 0, true) }, settings (7))[0],
               (std::vector<int> { 36, 38, 43, 50, 48, 55, 62, 60, 67, 74 }));
}

TEST (Voicing, SmoothVoicingPicksTheNearestInversion)
{
    const auto loop = voice ({ chord ("G", 0), chord ("C", 0) }, settings (2, false, false, true));
    EXPECT_EQ (loop[0], (std::vector<int> { 55, 59, 62 }));
    EXPECT_EQ (loop[1], (std::vector<int> { 55, 60, 64 }));

    // Without smoothing both are in root position.
    EXPECT_EQ (voice ({ chord ("G", 0), chord ("C", 0) }, settings (2))[1], (std::vector<int> { 48, 52, 55 }));

    // Equal chords: root position costs 0, so it stays.
    const auto same = voice ({ chord ("C", 0), chord ("C", 0) }, settings (2, false, false, true));
    EXPECT_EQ (same[1], same[0]);

    // The smoothed voicing is then spread and gets its bass from the lowest note.
    const auto spread = voice ({ chord ("G", 0), chord ("C", 0) }, settings (6, false, true, true));
    EXPECT_EQ (spread[1], (std::vector<int> { 48, 55, 60, 64, 67, 72, 76 }));
}

TEST (Voicing, SmoothingChainsThroughTheSeriesButNotAroundIt)
{
    const std::vector<chords::Chord> series { chord ("C", 0), chord ("F", 0), chord ("G", 0), chord ("C", 0) };
    const auto loop = voice (series, settings (2, false, false, true));
    EXPECT_EQ (loop[0], (std::vector<int> { 48, 52, 55 }));
    EXPECT_EQ (loop[1], (std::vector<int> { 48, 53, 57 })); // F second inversion near C
    EXPECT_EQ (loop[2], (std::vector<int> { 50, 55, 59 })); // G second inversion near that F
    EXPECT_EQ (loop[3], (std::vector<int> { 52, 55, 60 })); // C first inversion near that G
}

TEST (Voicing, EmptySeriesGivesAnEmptyLoop)
{
    EXPECT_TRUE (ChordsProcessor::voiceSeries ({}, settings (2)).empty());
}

//==============================================================================
class HandOff : public ::testing::Test
{
protected:
    ChordsProcessor processor;

    void drain() { processor.takePendingLoop(); }
};

TEST_F (HandOff, UpdatePublishesTheLoopWithItsRestartRequest)
{
    drain();
    EXPECT_FALSE (processor.pendingReady.load());
    EXPECT_FALSE (processor.takePendingLoop()); // nothing waiting

    processor.octaves = 4;
    processor.updateLoop (false);
    EXPECT_TRUE (processor.pendingReady.load());
    EXPECT_FALSE (processor.resetOnSwap.load());

    processor.swapPending = true;
    EXPECT_FALSE (processor.takePendingLoop());
    EXPECT_FALSE (processor.pendingReady.load());
    EXPECT_FALSE (processor.swapPending.load());
    ASSERT_EQ (processor.activeLoop.size(), processor.series.size());
    const auto expected = ChordsProcessor::voiceSeries (processor.series, settings (4));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (notesOf (processor.activeLoop[i]), notesOf (expected[i]));
}

TEST_F (HandOff, RestartSurvivesALaterUpdateWithoutOne)
{
    drain();
    processor.updateLoop (true);
    processor.octaves = 1;
    processor.updateLoop (false);
    EXPECT_TRUE (processor.resetOnSwap.load());

    EXPECT_TRUE (processor.takePendingLoop());
    EXPECT_FALSE (processor.resetOnSwap.load());
    // Only the last loop built is taken.
    EXPECT_EQ (notesOf (processor.activeLoop[0]),
               notesOf (ChordsProcessor::voiceSeries (processor.series, settings (1))[0]));
}

TEST_F (HandOff, BusyLockPostponesTheTake)
{
    drain();
    processor.updateLoop (true);

    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&]
    {
        const juce::ScopedLock lock (processor.loopLock);
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();

    processor.activeLoop.clear();
    EXPECT_FALSE (processor.takePendingLoop());
    EXPECT_TRUE (processor.pendingReady.load());
    EXPECT_TRUE (processor.resetOnSwap.load());
    EXPECT_TRUE (processor.activeLoop.empty());

    release = true;
    holder.join();

    EXPECT_TRUE (processor.takePendingLoop());
    EXPECT_EQ (processor.activeLoop.size(), processor.series.size());
}

TEST_F (HandOff, EmptySeriesHandsOverAnEmptyLoop)
{
    drain();
    processor.series.clear();
    processor.updateLoop (true);
    EXPECT_TRUE (processor.takePendingLoop());
    EXPECT_TRUE (processor.activeLoop.empty());
}
