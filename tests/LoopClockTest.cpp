/*
 * Tests ChordsProcessor's sample clock through a ProcessorDriver. It covers chord changes on exact
 * samples, start and stop, jumps, freeze, a rolled loop swapped in at the next change, auto-roll
 * requests, the metronome click, Panic, and sending to a MIDI device. The fixture loads a
 * four-chord loop and reads the notes the processor believes are sounding from two 64-bit atomic
 * masks. Each test sets the processor's atomic fields between blocks, as the message thread would,
 * then drives blocks and compares the MIDI events with lists built by strike. The last test counts
 * heap allocations inside processing for every output flavour.
 */
#include <gtest/gtest.h>

#include "engine/OutputRouting.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"
#include "support/Chord.h"

namespace
{
using Events = std::vector<MidiEvent>;

// Copies the count used entries of the fixed notes array.
std::vector<int> notesOf (const ChordsProcessor::PlayChord& c) { return { c.notes, c.notes + c.count }; }

// One chord change as the processor emits it: all note-offs (0x80, velocity 0) come before all
// note-ons (0x90), and every event sits at one offset. The 91 is the velocity a default processor
// is expected to send.
Events strike (const std::vector<int>& off, const std::vector<int>& on, int offset, int velocity = 91)
{
    Events e;
    for (auto n : off) e.push_back ({ offset, 0x80, (juce::uint8) n, 0 });
    for (auto n : on) e.push_back ({ offset, 0x90, (juce::uint8) n, (juce::uint8) velocity });
    return e;
}

// A processor with a known four-chord loop (C, F, G, Am in octave 3), MIDI output
// with no device (so nothing is rendered and the audio holds only the click), and
// auto-roll off unless a test wants it.
class LoopClock : public ::testing::Test
{
protected:
    ChordsProcessor p;
    std::unique_ptr<ProcessorDriver> drive;
    // The C, F, G and Am triads in octave 3, the note numbers the processor is expected to voice
    // the fixture's loop to.
    const std::vector<int> cNotes { 48, 52, 55 }, fNotes { 53, 57, 60 }, gNotes { 55, 59, 62 }, amNotes { 57, 60, 64 };

    void SetUp() override
    {
        // With built-in sound off, chords go to MIDI, and with no device open the audio holds only
        // the click.
        p.builtInSound = false;
        p.autoRoll = false;
        setSeries ({ chord ("C"), chord ("F"), chord ("G"), chord ("A", 1) });
        drive = std::make_unique<ProcessorDriver> (p);
    }

    void setSeries (std::vector<chords::Chord> s)
    {
        p.series = std::move (s);
        p.seriesLength = (int) p.series.size();
        // The loop is rebuilt from series and seriesLength, so both must be set before this call.
        p.updateLoop (true);
    }

    // Bit n of soundingLo stands for notes 0..63 and bit n-64 of soundingHi for notes 64..127. The
    // result is ascending, so it compares directly with the sorted triads.
    std::vector<int> soundingMask() const
    {
        std::vector<int> notes;
        for (int n = 0; n < 128; ++n)
            if (((n < 64 ? p.soundingLo.load() >> n : p.soundingHi.load() >> (n - 64)) & 1) != 0)
                notes.push_back (n);
        return notes;
    }
};
} // namespace

TEST_F (LoopClock, ChangesChordsOnTheExactSample)
{
    // At 120 bpm, 4 beats a chord at 48000 Hz gives 96000 samples a chord.
    p.bpm = 120.0f;
    p.playing = true;

    EXPECT_EQ (eventsOf (drive->run (512)), strike ({}, cNotes, 0));
    EXPECT_EQ (p.displayChordIndex.load(), 0);
    EXPECT_EQ (soundingMask(), cNotes);

    // 96000 = 187 x 512 + 256: the change lands inside the 188th block.
    for (int block = 2; block < 188; ++block)
        ASSERT_TRUE (drive->run (512).isEmpty()) << block;
    // After 187 blocks, 187 x 512 = 95744 samples have played.
    EXPECT_NEAR (p.chordProgress.load(), 95744.0f / 96000.0f, 1e-6f);

    EXPECT_EQ (eventsOf (drive->run (512)), strike (cNotes, fNotes, 256));
    EXPECT_EQ (p.displayChordIndex.load(), 1);
    EXPECT_EQ (soundingMask(), fNotes);
}

TEST_F (LoopClock, StartsFromTheFirstChordAndStopsWithNotesOff)
{
    p.playing = true;
    drive->run (100);
    p.playing = false;
    // Stopping ends the sounding chord with note-offs, then controller 123 (all notes off), all at
    // offset 0.
    const Events stopped { { 0, 0x80, 48, 0 }, { 0, 0x80, 52, 0 }, { 0, 0x80, 55, 0 }, { 0, 0xB0, 0x7B, 0 } };
    EXPECT_EQ (eventsOf (drive->run (64)), stopped);
    EXPECT_EQ (p.displayChordIndex.load(), -1);
    EXPECT_EQ (p.chordProgress.load(), 0.0f);
    EXPECT_TRUE (soundingMask().empty());
    EXPECT_TRUE (drive->run (64).isEmpty());

    // Playing again restarts at the first chord.
    p.jumpRequest = 2; // dropped while stopped
    drive->run (64);
    // A jump requested while stopped is consumed and dropped, so starting again begins at chord 0.
    EXPECT_EQ (p.jumpRequest.load(), -1);
    p.playing = true;
    EXPECT_EQ (eventsOf (drive->run (64)), strike ({}, cNotes, 0));
}

TEST_F (LoopClock, JumpsAreClampedAndContinueTheLoop)
{
    p.playing = true;
    drive->run (1000);
    // At the default 60 bpm a chord lasts 4 x 48000 samples. Index 7 is clamped to the last chord,
    // 3, and the strike lands at the next block's start. A jump does not count as a pass; only
    // wrapping from Am to C raises loopCount to 1.
    p.jumpRequest = 7;
    EXPECT_EQ (eventsOf (drive->run (512)), strike (cNotes, amNotes, 0));
    EXPECT_EQ (p.displayChordIndex.load(), 3);
    EXPECT_EQ (p.loopCount, 0);

    drive->runFor (4 * 48000 - 512);
    EXPECT_EQ (eventsOf (drive->run (512)), strike (amNotes, cNotes, 0));
    EXPECT_EQ (p.loopCount, 1);
}

TEST_F (LoopClock, FreezeHoldsTimeAndAJumpWaitsForTheRelease)
{
    p.playing = true;
    drive->run (1000);
    // While frozen, progress and the chord hold still. A jump made during the freeze produces
    // nothing and is applied in the first block after release.
    p.freeze = true;
    const float progress = p.chordProgress.load();
    drive->runFor (10 * 48000);
    EXPECT_EQ (p.chordProgress.load(), progress);
    EXPECT_EQ (p.displayChordIndex.load(), 0);
    EXPECT_EQ (soundingMask(), cNotes);

    p.jumpRequest = 2;
    EXPECT_TRUE (drive->run (512).isEmpty());
    p.freeze = false;
    EXPECT_EQ (eventsOf (drive->run (512)), strike (cNotes, gNotes, 0));
    EXPECT_EQ (p.displayChordIndex.load(), 2);
}

TEST_F (LoopClock, ARollWhilePlayingStartsAtTheNextChangeFromTheTop)
{
    p.playing = true;
    drive->runFor (48000 * 4 + 1000); // into chord 1, 60 bpm
    EXPECT_EQ (p.displayChordIndex.load(), 1);

    // rollSeries replaces the series but only marks a swap as pending. The current chord plays to
    // its end first.
    p.rollSeries();
    EXPECT_TRUE (p.swapPending.load());
    // Voicing the new series with no earlier chord gives its first chord's notes, which are sorted
    // later to match the ascending mask.
    const auto newFirst = notesOf (ChordsProcessor::voiceSeries (p.series, {})[0]);

    const auto untilChange = 8 * 48000 - drive->samplesRun;
    // Chord 1 ends at sample 8 x 48000. Stopping one sample short makes the swap fall at offset 1
    // of the next block.
    drive->runFor (untilChange - 1, 4096);
    EXPECT_TRUE (p.swapPending.load()) << "the old chord plays to its end";
    auto events = eventsOf (drive->run (512));
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front().offset, 1);
    EXPECT_EQ (p.displayChordIndex.load(), 0);
    // The swapped-in loop starts again from chord 0 with no passes counted.
    EXPECT_EQ (p.loopCount, 0);
    EXPECT_FALSE (p.swapPending.load());
    EXPECT_EQ (soundingMask(), [&] { auto n = newFirst; std::sort (n.begin(), n.end()); return n; }());
}

TEST_F (LoopClock, AutoRollRequestComesAsTheLastChordOfTheLastPassBegins)
{
    // Request times are in samples at 60 bpm, 4 x 48000 a chord. For 4 chords and 2 loops, the
    // last chord of the second pass is chord 7 overall. For 2 chords and 4 loops, the 8 chords
    // also end with index 7.
    struct Case { int chords, loops; juce::int64 firstRequestAt; };
    const Case cases[] = {
        { 4, 2, 7 * 4 * 48000 },  // last chord of the second pass
        { 4, 1, 3 * 4 * 48000 },  // last chord of the first pass
        { 1, 1, 0 },              // a one-chord loop asks at once
        { 2, 4, 7 * 4 * 48000 },
    };

    for (const auto& c : cases)
    {
        ChordsProcessor q;
        q.builtInSound = false;
        q.series.assign ((size_t) c.chords, chord ("C"));
        q.seriesLength = c.chords;
        q.updateLoop (true);
        q.autoRoll = true;
        q.autoRollLoops = c.loops;
        q.playing = true;
        ProcessorDriver d (q);

        juce::int64 raisedAt = -1;
        // The 40-chord cap keeps the loop finite if no request ever comes.
        while (d.samplesRun < 40 * 4 * 48000 && raisedAt < 0)
        {
            d.run (480);
            if (q.autoRollRequest.load())
                raisedAt = d.samplesRun - 480;
        }
        // Blocks of 480 samples divide a chord exactly, so the block start is the chord start.
        EXPECT_EQ (raisedAt, c.firstRequestAt) << c.chords << " chords, every " << c.loops;
    }
}

TEST_F (LoopClock, AutoRollRepeatsForAOneChordLoopOnceEachRequestIsTaken)
{
    setSeries ({ chord ("C") });
    p.autoRoll = true;
    p.autoRollLoops = 1;
    p.playing = true;
    drive->run (480);
    ASSERT_TRUE (p.autoRollRequest.load());

    // The timer rolls: the new loop waits, so no request until it is taken.
    p.timerCallback();
    EXPECT_FALSE (p.autoRollRequest.load());
    EXPECT_EQ (p.rollCount.load(), 2);
    drive->runFor (4 * 48000 - 480, 480);
    EXPECT_FALSE (p.autoRollRequest.load());
    // The take at the chord start clears the wait, so the same chord start asks again.
    drive->run (480);
    // The take at the chord start clears pendingReady. Only after that may a new request be
    // raised.
    EXPECT_FALSE (p.pendingReady.load());
    EXPECT_TRUE (p.autoRollRequest.load());

    // A request still raised is not raised twice; dropped, the next start asks anew.
    p.autoRollRequest = false;
    drive->runFor (4 * 48000 - 480, 480);
    EXPECT_FALSE (p.autoRollRequest.load());
    drive->run (480);
    EXPECT_TRUE (p.autoRollRequest.load());
}

TEST_F (LoopClock, MetronomeClicksOnBeatsWithAccentOnChordStarts)
{
    struct Case { float clickVol; int bars; };
    // At 300 bpm and 48000 Hz a beat is 9600 samples. One extra beat past the chord shows a second
    // accent for each bars setting.
    for (auto c : { Case { 12.0f, 1 }, Case { 0.0f, 2 }, Case { -12.0f, 4 } })
    {
        ChordsProcessor q;
        q.builtInSound = false;
        q.metronome = true;
        q.clickVol = c.clickVol;
        q.bpm = 300.0f;
        q.barsPerChord = c.bars;
        q.playing = true;
        ProcessorDriver d (q, 48000.0, 1);

        const int beats = 4 * c.bars + 1;
        juce::AudioBuffer<float> all (1, 9600 * beats);
        for (int b = 0; b < beats; ++b)
        {
            d.run (9600);
            all.copyFrom (0, b * 9600, d.buffer, 0, 0, 9600);
        }

        // Converts decibels to gain; for example 12 dB gives about 3.98.
        const float g = std::pow (10.0f, c.clickVol / 20.0f);
        for (int b = 0; b < beats; ++b)
        {
            // An accent falls on the first beat of each chord at 2093 Hz and 0.3; other beats
            // sound 1397 Hz at 0.2. Each sample decays by a factor of 0.9975.
            const bool accent = b % (4 * c.bars) == 0;
            const auto* x = all.getReadPointer (0, b * 9600);
            EXPECT_EQ (x[0], 0.0f) << "sine starts at phase 0";
            const double inc = 2.0 * juce::MathConstants<double>::pi * (accent ? 2093.0 : 1397.0) / 48000.0;
            const float amp = (accent ? 0.3f : 0.2f) * g;
            for (int i : { 1, 5, 40 })
                EXPECT_NEAR (x[i], amp * std::pow (0.9975f, (float) i) * (float) std::sin (inc * i), 1e-4f)
                    << "beat " << b << " sample " << i;
            // It has died away well before the next beat.
            EXPECT_EQ (x[4000], 0.0f);
        }
    }
}

TEST_F (LoopClock, PanicEndsTheNotesAndTheClick)
{
    p.metronome = true;
    p.playing = true;
    drive->run (512);
    // Panic sends note-offs for the sounding chord and then controller 123. It clears the mask,
    // silences the click and clears its own request.
    p.allNotesOffRequest = true;
    const Events panic { { 0, 0x80, 48, 0 }, { 0, 0x80, 52, 0 }, { 0, 0x80, 55, 0 }, { 0, 0xB0, 0x7B, 0 } };
    EXPECT_EQ (eventsOf (drive->run (512)), panic);
    EXPECT_TRUE (soundingMask().empty());
    EXPECT_EQ (drive->buffer.getMagnitude (0, 0, 512), 0.0f) << "the click stops";
    EXPECT_FALSE (p.allNotesOffRequest.load());

    // The next strike is the next chord start; no note-offs are owed.
    drive->runFor (4 * 48000 - 1024);
    EXPECT_EQ (eventsOf (drive->run (512)), strike ({}, fNotes, 0));
}

TEST_F (LoopClock, OutputsOnlyTheClickWhenTheChordsGoToMidi)
{
    p.playing = true;
    drive->runFor (48000 * 10);
    EXPECT_EQ (drive->buffer.getMagnitude (0, 512), 0.0f);

    p.metronome = true;
    // The jump restarts chord 0 at this block's start, so a beat and its click fall inside the
    // next 512 samples.
    p.jumpRequest = 0;
    drive->run (512);
    EXPECT_GT (drive->buffer.getMagnitude (0, 0, 512), 0.05f);
    EXPECT_EQ (p.outputPeak.load(), 0.0f);
}

TEST_F (LoopClock, OneSampleBlocksAdvanceOneSampleEach)
{
    // 48000 x 60 / 300 = 9600 samples a beat.
    p.bpm = 300.0f; // 9600 samples a beat, 38400 a chord
    p.playing = true;
    drive->run (1);
    EXPECT_EQ (p.displayChordIndex.load(), 0);
    for (int i = 1; i < 38400 - 1; ++i)
        drive->run (1);
    EXPECT_EQ (p.samplesIntoChord, 38399);
    EXPECT_EQ (p.displayChordIndex.load(), 0);
    // This block plays chord 0's last sample. No events appear, but the display already moves on.
    // The strike comes at offset 0 of the following block.
    EXPECT_EQ (eventsOf (drive->run (1)), Events {});
    EXPECT_EQ (p.displayChordIndex.load(), 1) << "after its last sample the display names the next chord";
    EXPECT_EQ (eventsOf (drive->run (1)), strike (cNotes, fNotes, 0));
}

TEST_F (LoopClock, AnHourAtRandomBlockSizesKeepsEveryChordOnItsSample)
{
    // 48000 x 60 / 97 is about 29690.7, truncated. Each chord start is checked against multiples
    // of 118760 samples, so any drift over the hour would fail.
    p.bpm = 97.0f;               // 29690 samples a beat, truncated
    const juce::int64 perChord = 4 * 29690;
    p.playing = true;
    juce::Random sizes (2024);

    juce::int64 now = 0, strikes = 0;
    const juce::int64 hour = 48000LL * 3600;
    while (now < hour)
    {
        // Block sizes run from 1 to 2048 samples.
        const int n = 1 + sizes.nextInt (2048);
        const auto events = eventsOf (drive->run (n));
        if (! events.empty())
        {
            ASSERT_EQ ((now + events.front().offset) % perChord, 0) << "at " << now;
            for (const auto& e : events)
                ASSERT_EQ (e.offset, events.front().offset);
            ++strikes;
        }
        now += n;
    }
    // 172800000 / 118760 gives 1455 whole chords, plus the strike at sample 0, for 1456.
    EXPECT_EQ (strikes, hour / perChord + 1);
}

TEST_F (LoopClock, EmptyLoopShowsNothingAndBadBlocksDoNothing)
{
    // With an empty loop, playing emits nothing and the display shows no chord.
    setSeries ({});
    p.playing = true;
    EXPECT_TRUE (drive->run (512).isEmpty());
    EXPECT_EQ (p.displayChordIndex.load(), -1);

    // A block without samples leaves requests pending.
    p.allNotesOffRequest = true;
    drive->run (0);
    EXPECT_TRUE (p.allNotesOffRequest.load());
}

TEST_F (LoopClock, PrepareRestartsAPlayingLoopFromTheTop)
{
    p.playing = true;
    drive->runFor (48000 * 5);
    EXPECT_EQ (p.displayChordIndex.load(), 1);
    // Preparing while playing restarts at chord 0. The strike carries no note-offs for the F that
    // was sounding.
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (eventsOf (drive->run (512)), strike ({}, cNotes, 0)) << "no note-offs are sent by preparing";
}

//==============================================================================
namespace
{
// One call to sendBlockOfMessages: its events, start time in milliseconds and sample rate.
struct SentBlock
{
    Events events;
    double startMs, sampleRate;
};

// Stands in for a MIDI port: keeps what the processor hands over.
struct RecordingDevice : ruzel::MidiOutputDevice
{
    // Holds a reference to the test's log, so the log must outlive the device.
    explicit RecordingDevice (std::vector<SentBlock>& log) : sent (log) {}
    void startBackgroundThread() override {}
    void sendMessageNow (const juce::MidiMessage&) override {}
    void sendBlockOfMessages (const juce::MidiBuffer& events, double start, double rate) noexcept override
    {
        sent.push_back ({ eventsOf (events), start, rate });
    }
    std::vector<SentBlock>& sent;
};
} // namespace

TEST_F (LoopClock, SendsOnlyNoteMessagesAndAllNotesOffToTheDevice)
{
    std::vector<SentBlock> sent;
    // Replacing the opener makes choosing a port open a RecordingDevice. The choice also turns
    // built-in sound off, as the next assertion checks.
    p.midiTarget.opener = [&] (const juce::String&) { return std::make_unique<RecordingDevice> (sent); };
    ruzel::applyOutputChoice ("port-1", p.builtInSound, p.flavour, p.midiTarget, true);
    ASSERT_FALSE (p.builtInSound.load());
    p.noteVelocity = 140; // clamped to 127 on the way out
    p.metronome = true;
    p.bpm = 240.0f;
    p.playing = true;

    const auto before = juce::Time::getMillisecondCounter();
    // At 240 bpm a chord is 48000 samples, one a second. Running to 1000 samples short of 9 s
    // covers the strikes at 0 through 8 s, one block each. The Panic block and the stop block
    // follow.
    drive->runFor (48000 * 9 - 1000);
    p.allNotesOffRequest = true;
    drive->run (512);
    p.playing = false;
    drive->run (512);
    const auto after = juce::Time::getMillisecondCounter();

    ASSERT_EQ (sent.size(), 11u) << "nine strikes (a chord a second at 240 bpm), Panic, stop";
    int noteOns = 0;
    for (const auto& block : sent)
    {
        EXPECT_EQ (block.sampleRate, 48000.0);
        EXPECT_GE (block.startMs, before + 1.0);
        EXPECT_LE (block.startMs, after + 1.0);
        for (const auto& e : block.events)
        {
            const bool noteOn = e.status == 0x90 && e.data2 == 127;
            const bool noteOff = e.status == 0x80 && e.data2 == 0;
            const bool allOff = e.status == 0xB0 && e.data1 == 0x7B && e.data2 == 0;
            EXPECT_TRUE (noteOn || noteOff || allOff) << e;
            noteOns += noteOn ? 1 : 0;
        }
    }
    EXPECT_EQ (noteOns, 9 * 3);
    // Panic ends its notes with controller 123. The stop block then has no notes to end and
    // carries controller 123 alone.
    EXPECT_EQ (sent[9].events.back(), (MidiEvent { 0, 0xB0, 0x7B, 0 }));
    EXPECT_EQ (sent[10].events, (Events { { 0, 0xB0, 0x7B, 0 } })) << "Panic already ended the notes";

    // The audio holds the click alone.
    EXPECT_EQ (p.outputPeak.load(), 0.0f);
}

// Covers each row of the flavour table, with seven octaves, three chords and the click all in use.
TEST (LoopClockRealTime, SteadyPlaybackAllocatesNothingOnTheAudioThread)
{
    for (const auto& row : ruzel::flavourTable())
    {
        ChordsProcessor p;
        ruzel::applyOutputChoice (row.id, p.builtInSound, p.flavour, p.midiTarget, true);
        p.metronome = true;
        p.autoRoll = true;
        p.autoRollLoops = 1;
        p.bpm = 300.0f;
        p.octaves = 7;
        p.setSeriesLength (3);
        p.playing = true;
        ProcessorDriver d (p);

        // Warm-up: the longest block first, so the engine's buses have their size.
        d.process (2048);
        d.runFor (48000 * 2);

        juce::Random r (5);
        long allocations = 0;
        int rolls = 0;
        // Random sizes from 1 to 2048, with a jump every 500 blocks and a Panic every 1000. Only
        // the process call sits inside the counter's scope.
        for (int block = 0; block < 4000; ++block)
        {
            if (block % 500 == 250)
                p.jumpRequest = r.nextInt (3);
            if (block % 1000 == 999)
                p.allNotesOffRequest = true;
            {
                testsupport::AllocationCounter counter;
                d.process (1 + r.nextInt (2048));
                allocations += counter.count();
            }
            // The message thread's part, between blocks and not counted.
            if (p.autoRollRequest.load())
            {
                p.timerCallback();
                ++rolls;
            }
        }
        EXPECT_EQ (allocations, 0) << row.label;
        // More than ten rolls shows the request-and-take cycle kept going throughout.
        EXPECT_GT (rolls, 10) << row.label;
        EXPECT_GT (p.outputPeak.load(), 0.0f) << row.label;
    }
}
