/*
 * Tests ChordsProcessor's editing of its chord series: rolling, reverting a pending swap, pins,
 * length changes backed by a stash, the history size limit, picking from history, and bus layouts.
 * The tests set public fields directly and call the same methods the message thread uses. fixDice
 * seeds the processor's generator and returns a second generator with the same seed, so
 * chords::roll with optionsOf(p) predicts each drawn chord in order. hearPendingChange takes the
 * pending loop the way the audio thread does; a test calls it before setting playing so that later
 * edits are treated as unheard swaps that can be reverted.
 */
#include <gtest/gtest.h>

#include "engine/ChordsProcessor.h"
#include "engine/OutputRouting.h"
#include "engine/PianoZones.h"
#include "support/Chord.h"

namespace
{
using Series = std::vector<chords::Chord>;

// One chord per root, built with the chord helper from support/Chord.h.
Series seriesOf (std::initializer_list<const char*> roots)
{
    Series s;
    for (auto r : roots)
        s.push_back (chord (r));
    return s;
}

// Total chord count across all history entries; the history limit is measured in chords, not
// entries.
size_t chordsIn (const std::deque<Series>& history)
{
    size_t total = 0;
    for (const auto& e : history)
        total += e.size();
    return total;
}

// Copies the four flags that shape a roll; expected chords match the processor's only if these are
// the options rollSeries uses.
chords::RollOptions optionsOf (const ChordsProcessor& p)
{
    chords::RollOptions o;
    o.simplify = p.simplify;
    o.sevenths = p.useSevenths;
    o.sus = p.sus;
    o.ninths = p.ninths;
    return o;
}

class Processor : public ::testing::Test
{
protected:
    ChordsProcessor p;

    // Makes the next rolls predictable: returns a generator in the same state as
    // the processor's dice.
    juce::Random fixDice (juce::int64 seed)
    {
        // Every draw made after this call advances both generators in step, so the seed must be
        // fixed before the roll being predicted.
        p.random.setSeed (seed);
        return juce::Random (seed);
    }

    // What the audio thread does when it starts hearing the new loop.
    void hearPendingChange() { p.takePendingLoop(); }
};
} // namespace

TEST_F (Processor, StartsWithOneRollAndNothingPending)
{
    // The constructor rolls once: four chords, generation 1, nothing waiting to swap but a loop
    // ready to be taken, built-in piano output, and the piano zones already decoded.
    EXPECT_EQ (p.series.size(), 4u);
    EXPECT_EQ (p.seriesLength, 4);
    EXPECT_TRUE (p.history.empty());
    EXPECT_TRUE (p.stash.empty());
    EXPECT_EQ (p.rollCount.load(), 1);
    EXPECT_EQ (p.seriesGeneration, 1);
    EXPECT_FALSE (p.swapPending.load());
    EXPECT_FALSE (p.playing.load());
    EXPECT_TRUE (p.pendingReady.load());
    EXPECT_TRUE (p.resetOnSwap.load());
    EXPECT_TRUE (p.builtInSound.load());
    EXPECT_EQ (p.flavour.load(), 4);
    EXPECT_EQ (ruzel::currentOutputChoice (p.builtInSound, p.flavour, p.midiTarget), "piano");
    EXPECT_EQ (ruzel::pianoZones().size(), 66u) << "decoded by the constructor";
    EXPECT_EQ (p.getName(), "Ruzel Tarvolin");
    for (auto& c : p.series)
        EXPECT_TRUE (chords::simpleRoots().contains (c.root)) << "simplify is on by default";
}

TEST_F (Processor, RollsWithTheCurrentDiceInSlotOrder)
{
    p.useSevenths = true;
    p.simplify = false;
    p.seriesLength = 6;
    auto expected = fixDice (77);
    p.rollSeries();

    ASSERT_EQ (p.series.size(), 6u);
    // One draw per slot, first slot first, each with the processor's current options.
    for (auto& c : p.series)
        EXPECT_EQ (c, chords::roll (expected, optionsOf (p)));
}

TEST_F (Processor, RollWhileStoppedPushesTheOldSeriesAndPendsNothing)
{
    const auto old = p.series;
    const int generation = p.seriesGeneration;
    // While stopped, a roll just pushes the old series onto the history front; there is no swap to
    // revert.
    p.rollSeries();

    ASSERT_EQ (p.history.size(), 1u);
    EXPECT_EQ (p.history.front(), old);
    EXPECT_FALSE (p.swapPending.load());
    EXPECT_EQ (p.rollCount.load(), 2);
    EXPECT_EQ (p.seriesGeneration, generation + 1);
    EXPECT_TRUE (p.resetOnSwap.load());
}

TEST_F (Processor, RevertAfterTwoRollsWhilePlayingBringsBackTheHeardSeries)
{
    hearPendingChange();
    p.playing = true;
    const auto heard = p.series;

    p.rollSeries();
    const auto first = p.series;
    p.rollSeries();

    EXPECT_TRUE (p.swapPending.load());
    // seriesBeforeRoll stays the heard series across two unheard rolls, so revert skips straight
    // back past the first roll.
    EXPECT_EQ (p.seriesBeforeRoll, heard);
    ASSERT_EQ (p.history.size(), 2u);
    EXPECT_EQ (p.history[0], first);
    EXPECT_EQ (p.history[1], heard);

    p.revertPendingSwap();
    EXPECT_EQ (p.series, heard);
    // Only the history change of a single roll can be undone; here the first roll's entry stays.
    EXPECT_EQ (p.history.size(), 2u) << "the front entry is the unheard first roll";
    EXPECT_FALSE (p.swapPending.load());
}

TEST_F (Processor, RevertAfterOneRollRestoresTheHistoryToo)
{
    p.rollSeries(); // one entry while stopped
    const auto historyBefore = p.history;
    hearPendingChange();
    p.playing = true;
    p.seriesLength = 3;
    const auto heard = p.series;

    // Length 3 is set before the roll, so the revert must also restore length 4 along with the
    // series.
    p.rollSeries();
    ASSERT_EQ (p.series.size(), 3u);
    p.revertPendingSwap();

    EXPECT_EQ (p.series, heard);
    EXPECT_EQ (p.seriesLength, 4);
    EXPECT_EQ (p.history, historyBefore);
    EXPECT_TRUE (p.resetOnSwap.load());
}

TEST_F (Processor, RevertWithNothingSavedKeepsTheSeries)
{
    const auto current = p.series;
    // A pending flag with no saved series: revert only clears the flag.
    p.swapPending = true;
    p.revertPendingSwap();
    EXPECT_EQ (p.series, current);
    EXPECT_FALSE (p.swapPending.load());
}

TEST_F (Processor, ChangesWhilePlayingRememberWhetherTheyWereAutomatic)
{
    hearPendingChange();
    p.playing = true;

    p.autoRollRequest = true;
    // A queued automatic roll while playing rolls once, marks it automatic and clears the request;
    // a manual edit afterwards clears lastRollWasAuto again.
    p.timerCallback();
    EXPECT_EQ (p.rollCount.load(), 2);
    EXPECT_TRUE (p.lastRollWasAuto);
    EXPECT_FALSE (p.autoRolling);
    EXPECT_FALSE (p.autoRollRequest.load());

    p.setSeriesLength (2);
    EXPECT_FALSE (p.lastRollWasAuto);

    // An automatic roll while stopped is dropped.
    p.playing = false;
    p.autoRollRequest = true;
    // While stopped the request is cleared without rolling, so rollCount stays 2.
    p.timerCallback();
    EXPECT_EQ (p.rollCount.load(), 2);
    EXPECT_FALSE (p.autoRollRequest.load());
}

TEST_F (Processor, PinnedSlotsKeepTheirChordsAndDrawNothing)
{
    p.series = seriesOf ({ "C", "D", "E", "F" });
    p.pins[0] = p.pins[2] = true;
    // Slot 5 lies past the old four-chord end, so there is no chord to keep and it is drawn like
    // any unpinned slot.
    p.pins[5] = true; // past the old end
    p.seriesLength = 6;
    auto expected = fixDice (5);
    p.rollSeries();

    ASSERT_EQ (p.series.size(), 6u);
    EXPECT_EQ (p.series[0], chord ("C"));
    EXPECT_EQ (p.series[2], chord ("E"));
    // Draws happen only for unpinned slots, in slot order: slots 1, 3, 4, 5.
    for (size_t i : { 1u, 3u, 4u, 5u })
        EXPECT_EQ (p.series[i], chords::roll (expected, optionsOf (p))) << i;
}

TEST_F (Processor, HistoryKeepsAtMostAThousandChords)
{
    struct Case { std::vector<size_t> oldestFirst; size_t expectedEntries; size_t expectedChords; };
    // Builds sizes oldest first: the given sizes, then fours entries of four chords each.
    auto sizes = [] (std::initializer_list<size_t> oldest, size_t fours)
    {
        std::vector<size_t> v (oldest);
        v.insert (v.end(), fours, 4);
        return v;
    };
    // The roll adds the current four chords, then drops entries from the oldest end while the
    // total exceeds 1000. For example, {3, 3} plus 248 fours gives 1002; dropping one 3 leaves
    // 999, so the second 3 stays. {6} plus 249 fours gives 1006 and drops the 6.
    const Case cases[] = {
        { sizes ({}, 249), 250, 1000 },       // 996 + 4: exactly 1000 stays whole
        { sizes ({ 2 }, 249), 250, 1000 },    // 998 + 4: the oldest entry goes
        { sizes ({ 3, 3 }, 248), 250, 999 },  // removal stops as soon as the total fits
        { sizes ({ 6 }, 249), 250, 1000 },
        { sizes ({ 1500 }, 0), 1, 4 },        // the new entry is never removed
    };

    for (const auto& c : cases)
    {
        ChordsProcessor q;
        for (auto size : c.oldestFirst)
            q.history.push_front (Series (size, chord ("A")));
        const auto current = q.series;
        q.rollSeries();
        EXPECT_EQ (q.history.size(), c.expectedEntries);
        EXPECT_EQ (chordsIn (q.history), c.expectedChords);
        EXPECT_EQ (q.history.front(), current);
    }

    // A single entry is never trimmed, however large.
    ChordsProcessor q;
    q.history = { Series (1500, chord ("A")) };
    q.series.clear();
    q.rollSeries();
    // The 1500-chord entry stays after the roll, so the total is still 1500.
    EXPECT_EQ (chordsIn (q.history), 1500u);
}

TEST_F (Processor, LengthChangesUseTheStashBeforeRolling)
{
    p.setSeriesLength (8);
    const auto eight = p.series;
    p.setSeriesLength (5);
    // Shrinking moves the cut-off tail into the stash in slot order: 8 to 5 stashes the old slots
    // 6 to 8.
    EXPECT_EQ (p.stash, Series (eight.begin() + 5, eight.end())) << "old sixth chord first";
    p.setSeriesLength (3);
    EXPECT_EQ (p.stash, Series (eight.begin() + 3, eight.end()));
    p.setSeriesLength (8);
    // Growing takes chords back from the stash before drawing anything, restoring all eight.
    EXPECT_EQ (p.series, eight);
    EXPECT_TRUE (p.stash.empty());

    p.setSeriesLength (3);
    p.rollSeries();
    // A roll empties the stash, so the next growth must draw.
    EXPECT_TRUE (p.stash.empty());
    const Series kept (p.series.begin(), p.series.end());
    auto expected = fixDice (11);
    p.setSeriesLength (5);
    EXPECT_EQ (Series (p.series.begin(), p.series.begin() + 3), kept);
    // Growing without a stash keeps the existing slots and draws only the new ones, in slot order.
    EXPECT_EQ (p.series[3], chords::roll (expected, optionsOf (p)));
    EXPECT_EQ (p.series[4], chords::roll (expected, optionsOf (p)));
}

TEST_F (Processor, LengthIsClampedAndLeavesHistoryAndPinsAlone)
{
    // Lengths clamp to 1..8; each call bumps the generation even when the clamped length does not
    // change (-5 after 0 stays 1).
    const struct { int asked, got; } cases[] = { { 0, 1 }, { -5, 1 }, { 12, 8 }, { 8, 8 }, { 1, 1 } };
    p.pins[6] = true;
    for (auto c : cases)
    {
        const int generation = p.seriesGeneration;
        p.setSeriesLength (c.asked);
        EXPECT_EQ (p.seriesLength, c.got);
        EXPECT_EQ ((int) p.series.size(), c.got);
        EXPECT_EQ (p.seriesGeneration, generation + 1);
    }
    EXPECT_TRUE (p.history.empty());
    EXPECT_EQ (p.rollCount.load(), 1);
    // Length changes never touch history, the roll count or pins, even a pin beyond the current
    // length.
    EXPECT_TRUE (p.pins[6]);
}

TEST_F (Processor, LengthChangeWhilePlayingKeepsTheHeardSeries)
{
    hearPendingChange();
    p.playing = true;
    const auto heard = p.series;
    p.setSeriesLength (2);
    // A length change while playing pends a swap and saves the heard series like a roll does, and
    // revert restores the old length as well.
    EXPECT_TRUE (p.swapPending.load());
    EXPECT_EQ (p.seriesBeforeRoll, heard);
    p.revertPendingSwap();
    EXPECT_EQ (p.series, heard);
    EXPECT_EQ (p.seriesLength, 4);
}

TEST_F (Processor, HistoryPickMakesAPastRollCurrent)
{
    p.pins[1] = true;
    p.series = seriesOf ({ "C", "D" });
    p.history = { seriesOf ({ "E", "F", "G" }), seriesOf ({ "A", "B", "C", "D", "E" }) };
    p.stash = seriesOf ({ "F#" });
    const int rolls = p.rollCount.load();

    // Index 0 is the newest entry. Picking pushes the current series to the front and copies the
    // picked entry. The length follows its size, pins and stash are cleared, and it counts as no
    // roll.
    EXPECT_TRUE (p.pickFromHistory (1));
    EXPECT_EQ (p.series, seriesOf ({ "A", "B", "C", "D", "E" }));
    EXPECT_EQ (p.seriesLength, 5);
    ASSERT_EQ (p.history.size(), 3u);
    EXPECT_EQ (p.history[0], seriesOf ({ "C", "D" }));
    EXPECT_EQ (p.history[2], p.series) << "the picked entry stays";
    EXPECT_FALSE (p.pins[1]);
    EXPECT_TRUE (p.stash.empty());
    EXPECT_EQ (p.rollCount.load(), rolls);

    const int generation = p.seriesGeneration;
    // Indexes outside 0..size-1 return false and change nothing, not even the generation.
    EXPECT_FALSE (p.pickFromHistory (3));
    EXPECT_FALSE (p.pickFromHistory (-1));
    EXPECT_EQ (p.seriesGeneration, generation);
    EXPECT_EQ (p.history.size(), 3u);
}

TEST_F (Processor, HistoryPickWhilePlayingCanBeReverted)
{
    p.rollSeries();
    hearPendingChange();
    p.playing = true;
    const auto heard = p.series;
    p.lastRollWasAuto = true;

    // A pick while playing pends a swap like a roll, counts as manual, and revert also removes the
    // entry the pick pushed.
    p.pickFromHistory (0);
    EXPECT_TRUE (p.swapPending.load());
    EXPECT_FALSE (p.lastRollWasAuto);
    p.revertPendingSwap();
    EXPECT_EQ (p.series, heard);
    EXPECT_EQ (p.history.size(), 1u);
}

TEST_F (Processor, PinningTheSoundingChordKeepsItInTheWaitingRoll)
{
    hearPendingChange();
    p.playing = true;
    p.series = seriesOf ({ "C", "D", "E", "F" });
    p.rollSeries();
    // seriesBeforeRoll still holds E at slot 2, and slot 2 is the one shown as sounding.
    p.series[2] = chord ("B", 1); // make sure the new roll differs at the sounding slot
    p.displayChordIndex = 2;

    const int generation = p.seriesGeneration;
    // Pinning the sounding slot while a roll waits copies the heard chord back into the waiting
    // series and bumps the generation.
    p.togglePin (2);
    EXPECT_TRUE (p.pins[2]);
    EXPECT_EQ (p.series[2], chord ("E"));
    EXPECT_EQ (p.seriesGeneration, generation + 1);

    // Unpinning never changes a chord; pinning a slot that is not sounding neither.
    p.series[2] = chord ("B", 1);
    p.togglePin (2);
    EXPECT_FALSE (p.pins[2]);
    EXPECT_EQ (p.series[2], chord ("B", 1));
    const auto fourth = p.series[3];
    p.togglePin (3);
    EXPECT_EQ (p.series[3], fourth);
    EXPECT_TRUE (p.pins[3]);

    // Out of range: nothing.
    const int before = p.seriesGeneration;
    // Slot 8 is past the last pin slot, so the call does nothing.
    p.togglePin (8);
    EXPECT_EQ (p.seriesGeneration, before);
}

TEST_F (Processor, AcceptsStereoAndMonoOutputsOnly)
{
    auto layoutWith = [] (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };
    // Only a single mono or stereo output bus is accepted; by default there are two output
    // channels, no inputs, and the bus is named "Output".
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}
