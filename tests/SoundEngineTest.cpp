/*
 * Exercises ruzel::SoundEngine through a fixture that prepares it at 48 kHz and renders blocks of
 * MIDI into a stereo buffer, then reads the engine's voices, buses, echo lines and peak directly.
 * The tests cover voice allocation and stealing, note-offs and release timing, velocity scaling,
 * piano zone playback, echo routing, the pluck loop, the tanh soft clip, bus growth, cases with
 * nothing to render, and whether rendering allocates. DirectVoice recomputes one voice sample by
 * sample with plain sine calls, so the engine's oscillators can be compared with it to within
 * 1e-6. Tests that loop over cases call prepare between them so that one case cannot leak state
 * into the next.
 */
#include <gtest/gtest.h>

#include "engine/PianoZones.h"
#include "engine/SoundEngine.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <memory>

namespace
{
// Sample rate for every prepare call; expected sizes and times below are seconds times this, e.g.
// 0.5 s held is 24000 samples.
constexpr double rate = 48000.0;
// These numbers are passed through static_cast to ruzel::Flavour, so each must equal that
// enumerator's value; the loops over 0..9 rely on there being ten.
constexpr int warmPad = 0, softSaw = 1, pureSine = 2, triangle = 3, piano = 4,
              ePiano = 5, organ = 6, strings = 7, pluck = 8, bells = 9;

// Puts one channel-1 note-on per listed note, all at the same offset `at`; a repeated note gives
// repeated events, and velocity 0 gives what the engine treats as a note-off.
juce::MidiBuffer noteOns (std::initializer_list<int> notes, int velocity = 100, int at = 0)
{
    juce::MidiBuffer events;
    for (int n : notes)
        events.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) velocity), at);
    return events;
}

// Same as noteOns but for note-offs, again all on channel 1 at one offset.
juce::MidiBuffer noteOffs (std::initializer_list<int> notes, int at = 0)
{
    juce::MidiBuffer events;
    for (int n : notes)
        events.addEvent (juce::MidiMessage::noteOff (1, n), at);
    return events;
}

// Also true for an empty vector, since all_of over no elements holds.
bool allZero (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
}

// The engine is large (voices, echo lines, reverb), so it lives on the heap.
class Engine : public ::testing::Test
{
protected:
    // owner must be declared before engine: members initialise in declaration order, so the
    // reference binds to an already constructed object.
    std::unique_ptr<ruzel::SoundEngine> owner = std::make_unique<ruzel::SoundEngine>();
    ruzel::SoundEngine& engine = *owner;
    // Two channels by default; tests that need mono or other lengths resize it themselves.
    juce::AudioBuffer<float> buffer { 2, 512 };
    const juce::MidiBuffer none {};

    void SetUp() override { engine.prepare (rate); }

    // Resizes to `samples` while keeping the channel count and allowing the old storage to be
    // reused, then clears it, so each render starts from silence.
    void render (const juce::MidiBuffer& events, int flavour, int samples = 512, float gain = 1.0f)
    {
        buffer.setSize (buffer.getNumChannels(), samples, false, false, true);
        buffer.clear();
        engine.render (buffer, events, static_cast<ruzel::Flavour> (flavour), gain);
    }

    // Renders `samples` with no events, in blocks of at most 512.
    void run (int samples, int flavour)
    {
        // Chunking keeps each block within 512 samples, e.g. 1200 samples render as 512, 512 and
        // 176.
        while (samples > 0)
        {
            const int n = std::min (samples, 512);
            render (none, flavour, n);
            samples -= n;
        }
    }

    // Counts voices whose amplitude envelope is active, so releasing voices count as busy even
    // after their note is set to -1.
    int busyVoices() const
    {
        int busy = 0;
        for (const auto& v : engine.voices)
            busy += v.ampEnv.isActive() ? 1 : 0;
        return busy;
    }
};
} // namespace

TEST_F (Engine, PreparationSizesTheLinesAndSilencesEveryVoice)
{
    // Sounding notes first, so the test shows that prepare resets voices that were playing and not
    // only fresh ones.
    render (noteOns ({ 60, 64 }), warmPad);
    engine.prepare (rate);

    // 15360 and 23040 samples are 0.32 s and 0.48 s at 48 kHz; the buses start at 8192 samples and
    // each voice's pluck line at 6000.
    EXPECT_EQ (engine.delayLeft.size(), 15360u);
    EXPECT_EQ (engine.delayRight.size(), 23040u);
    EXPECT_EQ (engine.dryBus.size(), 8192u);
    EXPECT_EQ (engine.sendBus.size(), 8192u);
    EXPECT_TRUE (allZero (engine.delayLeft));
    EXPECT_EQ (engine.stealIndex, 0);
    for (const auto& v : engine.voices)
    {
        EXPECT_EQ (v.pluckLine.size(), 6000u);
        EXPECT_FALSE (v.ampEnv.isActive());
        EXPECT_EQ (v.note, -1);
    }
}

TEST_F (Engine, NoteOnsTakeIdleVoicesFirstThenStealInTurn)
{
    juce::MidiBuffer chord;
    // 32 notes fill every voice, so the next note-on finds no idle voice and must steal.
    for (int i = 0; i < 32; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1, 30 + i, (juce::uint8) 100), 0);
    render (chord, warmPad);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (engine.voices[(size_t) i].note, 30 + i);

    // The first steal takes voice 0 and moves stealIndex to 1; the next one takes voice 1.
    render (noteOns ({ 100 }), warmPad);
    EXPECT_EQ (engine.voices[0].note, 100);
    EXPECT_EQ (engine.stealIndex, 1);
    render (noteOns ({ 101 }), warmPad);
    EXPECT_EQ (engine.voices[1].note, 101);

    // A free voice is taken before the next one in turn is stolen.
    engine.voices[7].ampEnv.reset();
    // With voice 7 idle after its reset, note 102 goes there and stealIndex stays at 2, so voice 2
    // keeps note 32 (30 + 2).
    render (noteOns ({ 102 }), warmPad);
    EXPECT_EQ (engine.voices[7].note, 102);
    EXPECT_EQ (engine.voices[2].note, 32);
    EXPECT_EQ (engine.stealIndex, 2);
    // Again all 32 are busy: 31 held voices plus the reused voice 7.
    EXPECT_EQ (busyVoices(), 32);
}

TEST_F (Engine, NoteOffsReleaseEveryVoiceOfTheirNote)
{
    // Note 60 twice takes voices 0 and 1, then 64 and 67 take voices 2 and 3.
    render (noteOns ({ 60, 60, 64, 67 }), warmPad);

    render (noteOffs ({ 60 }), warmPad);
    EXPECT_EQ (engine.voices[0].note, -1);
    EXPECT_EQ (engine.voices[1].note, -1);
    EXPECT_EQ (engine.voices[2].note, 64);
    EXPECT_EQ (busyVoices(), 4) << "released voices sound on through their release";

    render (noteOns ({ 64 }, 0), warmPad); // velocity 0 is a note-off
    EXPECT_EQ (engine.voices[2].note, -1);
    EXPECT_EQ (busyVoices(), 4);

    // Other messages change nothing; the channel is never looked at.
    juce::MidiBuffer others;
    // A controller, a pitch wheel, a program change and all-sound-off must leave voice 3 on note
    // 67.
    others.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 0);
    others.addEvent (juce::MidiMessage::pitchWheel (1, 0), 0);
    others.addEvent (juce::MidiMessage::programChange (1, 3), 0);
    others.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    render (others, warmPad);
    EXPECT_EQ (engine.voices[3].note, 67);

    juce::MidiBuffer allOff;
    // Channel 9 at offset 100 shows that all-notes-off is acted on whatever its channel and
    // position, and that it releases with a nonzero release time rather than cutting the voice.
    allOff.addEvent (juce::MidiMessage::allNotesOff (9), 100);
    render (allOff, warmPad);
    EXPECT_EQ (engine.voices[3].note, -1);
    EXPECT_GT (engine.voices[3].ampEnv.getParameters().release, 0.0f);
}

TEST_F (Engine, ReleaseTimesFollowTheFlavourAndHowLongTheNoteWasHeld)
{
    // Expected release in seconds; most rows fit max(least, min(1.1 × held, 2.6)), e.g. pad held
    // 0.5 s gives max(0.9, 0.55) = 0.9 and held 5 s gives min(5.5, 2.6) = 2.6, while the piano and
    // organ pairs show a release that does not change with hold time.
    const struct { int flavour; double held; float release; } cases[] = {
        { warmPad, 0.5, 0.9f }, { warmPad, 2.0, 2.2f }, { warmPad, 5.0, 2.6f },
        { softSaw, 0.1, 0.45f }, { softSaw, 1.0, 1.1f },
        { pureSine, 0.1, 0.65f }, { triangle, 0.1, 0.5f },
        { piano, 0.2, 0.18f }, { piano, 2.0, 0.18f },
        { ePiano, 0.1, 0.35f }, { ePiano, 1.0, 1.1f },
        { organ, 0.5, 0.09f }, { organ, 5.0, 0.09f },
        { strings, 0.5, 0.8f }, { strings, 1.0, 1.1f },
        { pluck, 1.0, 0.25f }, { bells, 1.0, 0.35f },
    };

    for (const auto& c : cases)
    {
        // A fresh prepare per case, so the note always lands in voice 0 and nothing from the
        // previous case is still releasing.
        engine.prepare (rate);
        render (noteOns ({ 48 }), c.flavour, 1);
        // The one-sample note-on block already counts, so held × rate − 1 more samples make
        // exactly held × rate, e.g. 24000 for 0.5 s.
        run ((int) std::lround (c.held * rate) - 1, c.flavour);
        EXPECT_EQ (engine.voices[0].heldSamples, (int) std::lround (c.held * rate));

        // The release is chosen at note-off from heldSamples and the voice's flavour.
        render (noteOffs ({ 48 }), c.flavour, 1);
        const auto& v = engine.voices[0];
        EXPECT_FLOAT_EQ (v.ampEnv.getParameters().release, c.release) << c.flavour << " held " << c.held;

        // The release runs from wherever the envelope is down to silence in that time
        // (give or take the envelope's single-precision steps).
        const int releaseSamples = (int) std::lround (c.release * rate);
        // Tolerance is at least 8 samples or 0.5 % of the release: 0.9 s is 43200 samples, giving
        // 216 samples on each side.
        const int margin = std::max (8, releaseSamples / 200);
        run (releaseSamples - margin, c.flavour);
        EXPECT_TRUE (v.ampEnv.isActive()) << c.flavour << " held " << c.held;
        run (2 * margin, c.flavour);
        EXPECT_FALSE (v.ampEnv.isActive()) << c.flavour << " held " << c.held;
    }
}

TEST_F (Engine, AFlavourChangeOnlyReachesNewNotes)
{
    render (noteOns ({ 60 }), warmPad, 1);
    // 47999 samples in organ bring the hold to 48000 samples (1 s), while the voice keeps the
    // flavour it started with.
    run (47999, organ);
    EXPECT_EQ (engine.voices[0].flavour, ruzel::Flavour::warmPad);

    juce::MidiBuffer change = noteOffs ({ 60 });
    change.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
    render (change, organ);
    // 1.1 s is the pad's 1.1 × 1 s rule, not organ's fixed 0.09 s.
    EXPECT_FLOAT_EQ (engine.voices[0].ampEnv.getParameters().release, 1.1f) << "the pad's own release";
    EXPECT_EQ (engine.voices[1].flavour, ruzel::Flavour::organ);
    EXPECT_EQ (engine.voices[1].note, 62);
}

TEST_F (Engine, VelocityCurveEndpoints)
{
    for (int flavour = 0; flavour < 10; ++flavour)
    {
        engine.prepare (rate);
        render (noteOns ({ 60 }, 127), flavour, 1);
        render (noteOns ({ 62 }, 1), flavour, 1);
        EXPECT_FLOAT_EQ (engine.voices[0].level, 1.0f) << flavour;
        // Velocity 1 gives 0.06 + 0.94 × (1/127)^1.7 ≈ 0.0602 outside the piano, and velocity 127
        // gives exactly 0.06 + 0.94 = 1; the piano uses a curve with a different low end.
        EXPECT_NEAR (engine.voices[1].level, flavour == piano ? 0.0813f : 0.0602f, 0.0002f) << flavour;
    }
}

TEST_F (Engine, PianoPlaysTheNearestRecordingAtItsRateUntilItEnds)
{
    const auto& zones = ruzel::pianoZones();
    ASSERT_FALSE (zones.empty());

    // Velocity 64 reaches pickZone as 64/127, and the voice must point at that zone's own sample
    // buffer.
    render (noteOns ({ 60 }, 64), piano, 1);
    const auto& soft60 = *ruzel::pickZone (60, 64.0f / 127.0f);
    EXPECT_EQ (engine.voices[0].zoneSamples, &soft60.samples);
    // For note 60 the read rate is 44100 / 48000 = 0.91875 recording samples per output sample.
    EXPECT_DOUBLE_EQ (engine.voices[0].zoneRate, 44100.0 / rate);

    // Note 120 lies above zone 108, which it uses at velocity 1.0, read twice as fast for the
    // twelve semitones up.
    render (noteOns ({ 120 }, 100), piano, 1);
    EXPECT_EQ (engine.voices[1].zoneSamples, &ruzel::pickZone (108, 1.0f)->samples);
    EXPECT_DOUBLE_EQ (engine.voices[1].zoneRate, 2.0 * 44100.0 / rate);

    // Held, the voice still ends with its recording (108 is among the shortest).
    const auto& v = engine.voices[1];
    // Output samples until the read position passes the last two recording samples: (length − 2) /
    // rate, rounded up; the voice must be active two samples before this and silent two after.
    const int playable = (int) std::ceil ((v.zoneSamples->getNumSamples() - 2) / v.zoneRate);
    run (playable - 2, piano);
    EXPECT_TRUE (v.ampEnv.isActive());
    run (4, piano);
    EXPECT_FALSE (v.ampEnv.isActive());
    EXPECT_EQ (v.note, 120) << "ended by the recording, not released";
}

TEST_F (Engine, EchoLinesFollowTheFlavourAndTheChannelCount)
{
    // The piano sends nothing to the echo, though its sound reaches the output.
    render (noteOns ({ 48, 52, 55 }), piano);
    // Half a second, enough for the echo lines to be written if anything had been sent.
    run (24000, piano);
    EXPECT_TRUE (allZero (engine.sendBus));
    EXPECT_TRUE (allZero (engine.delayLeft));
    EXPECT_TRUE (allZero (engine.delayRight));
    EXPECT_GT (engine.peak, 0.01f);

    engine.prepare (rate);
    render (noteOns ({ 48, 52, 55 }), warmPad);
    run (24000, warmPad);
    // The pad does send, so both lines fill.
    EXPECT_FALSE (allZero (engine.delayLeft));
    EXPECT_FALSE (allZero (engine.delayRight));

    // Mono: only the 0.32 s line.
    buffer.setSize (1, 512);
    // With one channel only the 0.32 s left line fills; the 0.48 s right line stays silent while
    // the output still sounds.
    engine.prepare (rate);
    render (noteOns ({ 48, 52, 55 }), warmPad);
    run (24000, warmPad);
    EXPECT_FALSE (allZero (engine.delayLeft));
    EXPECT_TRUE (allZero (engine.delayRight));
    EXPECT_GT (engine.peak, 0.01f);
}

TEST_F (Engine, PluckLoopIsTunedAndFallsSixtyDecibelsInItsTime)
{
    render (noteOns ({ 69 }), pluck, 1);
    const auto& v = engine.voices[0];
    // 48000 / 440 = 109.09, truncated to a 109-sample loop for A4.
    EXPECT_EQ (v.pluckLength, 109);
    // Decay time is 750 over the frequency plus 0.6 s, so 2.3045 s at 440 Hz.
    const double t = 750.0 / 440.0 + 0.6;
    EXPECT_NEAR (t, 2.3045, 1e-4);
    // Per-pass gain chosen so that 440 × t ≈ 1014 passes multiply to 0.001, a 60 dB fall:
    // 0.001^(1/1014) ≈ 0.99321.
    EXPECT_NEAR (v.pluckLoss, std::pow (0.001, 1.0 / (440.0 * t)), 1e-7);
    EXPECT_NEAR (v.pluckLoss, 0.99321, 1e-5);

    // The noise is filtered and the same for the same note and velocity.
    const std::vector<float> first (v.pluckLine.begin(), v.pluckLine.begin() + 109);
    // The initial fill stays inside ±1 but reaches above 0.05, so it is neither clipped nor near
    // silence.
    EXPECT_TRUE (std::all_of (first.begin(), first.end(), [] (float x) { return std::abs (x) < 1.0f; }));
    EXPECT_GT (*std::max_element (first.begin(), first.end()), 0.05f);

    engine.prepare (rate);
    render (noteOns ({ 69 }), pluck, 1);
    // After another prepare, the same note and velocity must refill the first 109 samples
    // identically.
    EXPECT_EQ (std::vector<float> (v.pluckLine.begin(), v.pluckLine.begin() + 109), first);

    // Low notes are clamped to the line; two samples is the shortest loop.
    render (noteOns ({ 0, 127 }), pluck, 1);
    // Expected lengths are the rate over the note's frequency, truncated: about 5871 samples for
    // note 0 (8.18 Hz) and 3 for note 127 (about 12544 Hz).
    EXPECT_EQ (engine.voices[1].pluckLength, (int) (rate / (440.0 * std::pow (2.0, -69.0 / 12.0))));
    EXPECT_EQ (engine.voices[2].pluckLength, (int) (rate / (440.0 * std::pow (2.0, 58.0 / 12.0))));
}

TEST_F (Engine, SoftClipBoundsTheOutput)
{
    // A loud chord at 0 dB, and every voice at +60 dB.
    const juce::MidiBuffer chord = noteOns ({ 36, 48, 52, 55, 60, 64, 67, 72 }, 127);
    juce::MidiBuffer everything;
    for (int i = 0; i < 32; ++i)
        everything.addEvent (juce::MidiMessage::noteOn (1, 36 + i, (juce::uint8) 127), 0);

    for (float gain : { 1.0f, 1000.0f })
    {
        engine.prepare (rate);
        render (gain == 1.0f ? chord : everything, strings, 512, gain);
        for (int block = 0; block < 40; ++block)
        {
            render (none, strings, 512, gain);
            // Largest absolute sample over both channels in this block.
            const float magnitude = std::max (buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512));
            EXPECT_LE (magnitude, 1.0f);
            // peak equals this block's own magnitude exactly, so it is set per block and not held
            // from earlier blocks.
            EXPECT_EQ (engine.peak, magnitude);
            if (gain == 1.0f)
            {
                // At unit gain the output stays strictly below 1.
                EXPECT_LT (engine.peak, 1.0f);
            }
        }
        // After 41 blocks the chord must still be audible above 0.3, and the +60 dB mix must be
        // driven into saturation above 0.99.
        EXPECT_GT (engine.peak, gain == 1.0f ? 0.3f : 0.99f);
    }
}

TEST_F (Engine, SoftClipIsTheHyperbolicTangent)
{
    std::vector<float> x;
    // 2,400,001 evenly spaced inputs, 1e-5 apart.
    for (int i = -1200000; i <= 1200000; ++i)
        x.push_back ((float) i * 1.0e-5f);  // -12..12
    // Tiny magnitudes grow by a factor of 1.37 from 1e-30 up to 0.1, testing where tanh(x) is
    // close to x.
    for (float tiny = 1.0e-30f; tiny < 0.1f; tiny *= 1.37f)
        x.insert (x.end(), { tiny, -tiny });
    // Large values and the infinities must come out as exactly ±1, and zeros as zero.
    x.insert (x.end(), { 0.0f, -0.0f, 9.0f, 30.0f, -1.0e6f, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity() });

    // The scalar path always runs, and the wide path also runs when the processor has it;
    // otherwise the scalar path runs twice.
    for (bool wide : { false, engine.wideVectors })
    {
        auto y = x;
        ruzel::SoundEngine::softClip (y.data(), (int) y.size(), wide);

        int offByOne = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The reference is tanh in double, rounded once to float.
            const float expected = (float) std::tanh ((double) x[i]);
            if (y[i] == expected)
                continue;
            // A result exactly one float step from the reference counts as off by one; anything
            // further fails and ends that pass.
            if (std::nextafter (expected, y[i]) == y[i])
            {
                ++offByOne;
                continue;
            }
            ADD_FAILURE() << "tanh (" << x[i] << ") gave " << y[i] << ", not " << expected << (wide ? " (wide)" : "");
            break;
        }
        // Off-by-one results must stay under 0.1 % of all inputs.
        EXPECT_LT (offByOne, (int) x.size() / 1000) << "nearly always the correctly rounded value";
    }

    float nan[] = { std::numeric_limits<float>::quiet_NaN() };
    ruzel::SoundEngine::softClip (nan, 1, engine.wideVectors);
    // NaN in gives NaN out, in whichever build the engine uses.
    EXPECT_TRUE (std::isnan (nan[0]));
}

TEST_F (Engine, ALongBlockGrowsTheBusesOnce)
{
    // A 10000-sample block is longer than the 8192-sample buses, so both grow to 10000.
    render (noteOns ({ 60 }), warmPad, 10000);
    EXPECT_EQ (engine.dryBus.size(), 10000u);
    EXPECT_EQ (engine.sendBus.size(), 10000u);
    const float* dry = engine.dryBus.data();
    const float* send = engine.sendBus.data();

    // Same length again, so the render must fit in the grown buses.
    buffer.setSize (2, 10000);
    juce::MidiBuffer chord = noteOns ({ 64, 67 });
    long allocations = 0;
    {
        testsupport::AllocationCounter counter;
        engine.render (buffer, chord, ruzel::Flavour::warmPad, 1.0f);
        engine.render (buffer, none, ruzel::Flavour::warmPad, 1.0f);
        // Counted over a note-on block and a silent block after the growth; it must be zero, with
        // unchanged data pointers.
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (engine.dryBus.data(), dry);
    EXPECT_EQ (engine.sendBus.data(), send);
    EXPECT_EQ (engine.dryBus.size(), 10000u);
}

TEST_F (Engine, LeavesTheBufferAloneWithNothingToRenderWith)
{
    auto check = [] (ruzel::SoundEngine& e, juce::AudioBuffer<float>& b)
    {
        // Every sample is set to 0.25, so any write by render would change the magnitude.
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, 0.25f);
        e.peak = 0.5f;
        e.render (b, noteOns ({ 60 }), ruzel::Flavour::warmPad, 1.0f);
        // The guard skips getMagnitude on a zero-length buffer.
        for (int c = 0; c < b.getNumChannels() && b.getNumSamples() > 0; ++c)
            EXPECT_EQ (b.getMagnitude (c, 0, b.getNumSamples()), 0.25f);
        EXPECT_EQ (e.peak, 0.5f);
    };

    // An engine that was never prepared.
    auto unprepared = std::make_unique<ruzel::SoundEngine>();
    check (*unprepared, buffer);

    // A rate of 0 must be treated like no preparation.
    engine.prepare (0.0);
    check (engine, buffer);

    engine.prepare (rate);
    // Zero samples, then zero channels with 64 samples.
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    check (engine, empty);
    check (engine, noChannels);
    // The note-ons passed in these calls must not start any voice.
    EXPECT_EQ (busyVoices(), 0);
}

//==============================================================================
namespace
{
// One voice computed the plain way, with a sine call per partial and per sample.
struct DirectVoice
{
    // amp scales the output; mod drives the timbre changes of the pad, electric piano and bells.
    juce::ADSR amp, mod;
    // sharp and flat are detuned copies of phase, advanced by 1.0055 and 0.9965 times the plain
    // step; lfo drives the electric-piano tremolo and the organ vibrato.
    double sampleRate = rate, frequency = 440.0, phase = 0.0, sharp = 0.0, flat = 0.0, lfo = 0.0;
    float velocity = 0.0f, level = 0.0f;
    // held counts samples until release; reductions counts phase wraps.
    int flavour = 0, held = 0, reductions = 0;
    bool released = false;

    void start (int note, int velocityByte, int f)
    {
        // One row per flavour: amp attack, decay and sustain, then mod attack, decay, sustain and
        // release; the amp release starts at 2.2 s and is replaced when the note is released.
        static const float adsr[10][7] = {
            { 0.012f, 0.25f, 0.8f, 0.002f, 0.5f, 0.25f, 1.0f }, { 0.003f, 0.25f, 0.8f, 0.002f, 0.5f, 0.25f, 1.0f },
            { 0.006f, 0.25f, 0.8f, 0.002f, 0.5f, 0.25f, 1.0f }, { 0.006f, 0.25f, 0.8f, 0.002f, 0.5f, 0.25f, 1.0f },
            { 0.001f, 0.1f, 1.0f, 0.002f, 0.5f, 0.25f, 1.0f },  { 0.002f, 1.2f, 0.35f, 0.001f, 0.45f, 0.03f, 0.5f },
            { 0.004f, 0.05f, 1.0f, 0.002f, 0.5f, 0.25f, 1.0f }, { 0.28f, 0.25f, 0.8f, 0.002f, 0.5f, 0.25f, 1.0f },
            { 0.001f, 0.1f, 1.0f, 0.002f, 0.5f, 0.25f, 1.0f },  { 0.001f, 3.5f, 0.0f, 0.001f, 0.9f, 0.0f, 0.6f },
        };
        amp.setSampleRate (sampleRate);
        mod.setSampleRate (sampleRate);
        amp.setParameters ({ adsr[f][0], adsr[f][1], adsr[f][2], 2.2f });
        mod.setParameters ({ adsr[f][3], adsr[f][4], adsr[f][5], adsr[f][6] });
        flavour = f;
        // Velocity 127 gives level 0.06 + 0.94 = 1, the same curve the endpoint test checks.
        velocity = (float) velocityByte * (1.0f / 127.0f);
        level = 0.06f + 0.94f * std::pow (velocity, 1.7f);
        // Equal-tempered pitch from A4 = 440 Hz.
        frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        amp.noteOn();
        mod.noteOn();
    }

    void release (float least, bool followsHold)
    {
        auto p = amp.getParameters();
        const float seconds = (float) held / (float) sampleRate;
        // Same rule as the release-time test, e.g. least 0.45 and held 1 s give min(1.1, 2.6) =
        // 1.1; without followsHold it is just least.
        p.release = followsHold ? std::max (least, std::min (1.1f * seconds, 2.6f)) : least;
        amp.setParameters (p);
        amp.noteOff();
        mod.noteOff();
        released = true;
    }

    float next (float gain)
    {
        // Phase step per sample.
        const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        // Saw partial count: harmonics under 0.35 × rate, clamped to 3..9; note 69 gives 38,
        // clamped to 9, and note 127 gives 1, raised to 3.
        const int h = (int) (sampleRate * 0.35 / std::max (frequency, 20.0));
        const int m = juce::jlimit (3, 9, h);
        const double p = phase, q = sharp, r = flat, v = velocity;
        auto saw = [m] (double x)
        {
            double s = 0.0;
            for (int j = 1; j <= m; ++j)
                s += std::sin (j * x) / j;
            return s;
        };

        // amp advances every sample for every flavour, and mod only in the cases that read it.
        const float e1 = amp.getNextSample();
        double o = 0.0, step = w;
        switch (flavour)
        {
            case warmPad:
            {
                const double e2 = mod.getNextSample();
                o = (0.28 * std::sin (p / 2) + 0.44 * (std::sin (p) + std::sin (q)) + 0.16 * std::sin (r)
                     + (0.22 + 0.14 * v * e2) * std::sin (2 * p) + 0.08 * std::sin (3 * p)) / 1.55;
                break;
            }
            case softSaw: o = 0.62 * 0.75 * saw (p); break;
            case pureSine: o = 0.9 * std::sin (p); break;
            case triangle:
                // Partials 5 and 7 are added only when h allows, so high notes keep fewer terms.
                o = 0.85 * (std::sin (p) - std::sin (3 * p) / 9 + (h > 4 ? std::sin (5 * p) / 25 : 0.0)
                            - (h > 6 ? std::sin (7 * p) / 49 : 0.0));
                break;
            case ePiano:
            {
                const double e2 = mod.getNextSample();
                o = (1 + 0.12 * std::sin (lfo))
                    * (e2 * (0.55 * v * v + 0.15) * std::sin (3.58 * p) + 0.8 * std::sin (p) + 0.12 * std::sin (2 * p));
                lfo += juce::MathConstants<double>::twoPi * 4.6 / sampleRate;
                break;
            }
            case organ:
            {
                o = 0.55 * (0.3 * std::sin (p / 2) + 0.55 * std::sin (p) + 0.28 * std::sin (2 * p)
                            + 0.18 * std::sin (3 * p) + 0.14 * std::sin (4 * p));
                step = w * (1 + 0.0035 * std::sin (lfo));
                lfo += juce::MathConstants<double>::twoPi * 6.0 / sampleRate;
                break;
            }
            case strings: o = 0.42 * (0.62 * saw (p) + 0.62 * saw (q) + 0.62 * saw (r)); break;
            case bells:
            {
                const double e2 = mod.getNextSample();
                o = 0.8 * (std::sin (p) + e2 * (0.5 * std::sin (2.74 * p) + 0.24 * std::sin (5.43 * p))
                           + 0.1 * e2 * e2 * std::sin (8.9 * p));
                break;
            }
            // Piano and pluck give 0 here and are left out of the comparison.
            default: break;
        }

        // Organ advances by its vibrato-modulated step; sharp and flat always use the plain step.
        phase += step;
        sharp += 1.0055 * w;
        flat += 0.9965 * w;
        // All three phases wrap together once the main phase passes 1024 cycles, keeping sine
        // arguments small and the detune offsets intact.
        if (phase > juce::MathConstants<double>::twoPi * 1024.0)
        {
            phase = std::fmod (phase, juce::MathConstants<double>::twoPi);
            sharp = std::fmod (sharp, juce::MathConstants<double>::twoPi);
            flat = std::fmod (flat, juce::MathConstants<double>::twoPi);
            ++reductions;
        }
        if (! released)
            ++held;

        // The same 0.16 × level × gain scaling as the engine's dry output.
        return (float) o * e1 * gain * 0.16f * level;
    }
};
} // namespace

TEST_F (Engine, OscillatorsAgreeWithDirectSineCalls)
{
    // least and followsHold match each flavour's minimum release and whether the release grows
    // with hold time, as in the release-time cases.
    const struct { int flavour; float least; bool followsHold; } flavours[] = {
        { warmPad, 0.9f, true }, { softSaw, 0.45f, true }, { pureSine, 0.65f, true }, { triangle, 0.5f, true },
        { ePiano, 0.35f, true }, { organ, 0.09f, false }, { strings, 0.8f, true }, { bells, 0.35f, false },
    };
    // Block sizes that cut oscillator passes at odd places, one longer than the buses.
    const int blocks[] = { 512, 333, 1, 10000, 4096, 7, 512, 2048, 9000, 512, 6000, 8192, 1000, 9000 };
    // The note-off at sample 33333 falls at offset 312 of the 8192-sample block that starts at
    // 33021.
    const int releaseAt = 33333;

    // One note from note-on through its release, against the direct computation.
    auto compare = [&] (int flavour, int note, float least, bool followsHold, int& reductions)
    {
        DirectVoice direct;
        direct.start (note, 127, flavour);
        const float gain = 1.0f / (0.16f * direct.level);  // unit output for oscillator x envelope

        int at = 0;
        double worst = 0.0;
        for (int n : blocks)
        {
            juce::MidiBuffer events;
            if (at == 0)
                events.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
            // The note-off goes in whichever block contains releaseAt, at its offset within that
            // block.
            if (at <= releaseAt && releaseAt < at + n)
                events.addEvent (juce::MidiMessage::noteOff (1, note), releaseAt - at);

            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            engine.render (buffer, events, static_cast<ruzel::Flavour> (flavour), gain);

            for (int i = 0; i < n; ++i)
            {
                // The reference releases at the same sample, before producing that sample.
                if (at + i == releaseAt)
                    direct.release (least, followsHold);
                // dryBus holds the current block from index 0 and is compared sample by sample.
                worst = std::max (worst, (double) std::abs (engine.dryBus[(size_t) i] - direct.next (gain)));
            }
            at += n;
        }
        reductions = direct.reductions;
        return worst;
    };

    // Both builds of the oscillators, where the processor has the wide one.
    std::vector<bool> builds { false };
    if (engine.wideVectors)
        builds.push_back (true);

    for (bool wide : builds)
    {
        for (const auto& f : flavours)
        {
            for (int note : { 21, 33, 69, 100, 127 })
            {
                engine.prepare (rate);
                // Forced after prepare, so each pass tests the chosen build.
                engine.wideVectors = wide;
                int reductions = 0;
                EXPECT_LT (compare (f.flavour, note, f.least, f.followsHold, reductions), 1e-6)
                    << "flavour " << f.flavour << " note " << note << (wide ? " (wide)" : "");
                // The 51213 samples in total cross 1024 cycles only for high notes; note 100 at
                // about 2637 Hz does so after about 18640 samples.
                if (note >= 100)
                {
                    EXPECT_GT (reductions, 0) << "the run crosses a phase reduction";
                }
            }
        }
    }
}

//==============================================================================
TEST_F (Engine, RenderingAllocatesNothing)
{
    ruzel::pianoZones(); // decoded on the message thread before any block, as the processor does

    // A chord change every few blocks, more notes than voices, and an all-notes-off.
    std::vector<juce::MidiBuffer> song;
    for (int block = 0; block < 64; ++block)
    {
        juce::MidiBuffer events;
        if (block % 8 == 0)
        {
            for (int n = 0; n < 12; ++n)
                events.addEvent (juce::MidiMessage::noteOff (1, 40 + ((block / 8 + 3) % 4) * 3 + n), 0);
            for (int n = 0; n < 12; ++n)
                events.addEvent (juce::MidiMessage::noteOn (1, 40 + (block / 8 % 4) * 3 + n, (juce::uint8) (60 + n * 5)), 17);
        }
        if (block == 60)
            events.addEvent (juce::MidiMessage::allNotesOff (1), 200);
        song.push_back (events);
    }

    // 480-sample mono blocks add a second channel count and block length.
    juce::AudioBuffer<float> stereo (2, 512), mono (1, 480);
    auto play = [&]
    {
        for (int flavour = 0; flavour < 10; ++flavour)
        {
            for (const auto& events : song)
            {
                stereo.clear();
                engine.render (stereo, events, static_cast<ruzel::Flavour> (flavour), 1.0f);
            }
            for (size_t b = 0; b < 8; ++b)
            {
                mono.clear();
                engine.render (mono, song[b], static_cast<ruzel::Flavour> (flavour), 0.5f);
            }
        }
    };

    // The warm-up lets any one-time growth happen before counting begins.
    play(); // warm-up
    const bool wide = engine.wideVectors;
    long allocations = 0;
    {
        testsupport::AllocationCounter counter;
        play();
        engine.wideVectors = ! wide; // the other build of the oscillators, too
        play();
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);

    // The counter does see allocations made on this thread.
    testsupport::AllocationCounter counter;
    auto block = std::make_unique<juce::MidiBuffer>();
    // Proves the counter counts, so the zero results above are real and not an idle counter.
    EXPECT_GE (counter.count(), 1);
}
