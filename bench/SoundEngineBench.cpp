// Prints how much faster than real time the built-in sound renders with every voice
// busy, per flavour, and how long decoding the piano recordings takes.
//
// One core, CPU time: 60 s of stereo audio at 48 kHz in 512-sample blocks, 32 voices
// sounding throughout (a fresh 32-note chord every second steals them all, so the
// piano's recordings never run out and the pluck's lines are refilled). Each figure is
// the best of a few rounds over all flavours, since other work on the machine only
// ever slows a run down, and a busy spell then spoils one round rather than one flavour.
// Where the processor has the engine's wide vector build (AVX2 with FMA), the baseline
// build is measured as well.
//
// With a flavour number as the argument, only that flavour is measured (for profiling).
#include "engine/OutputRouting.h"
#include "engine/PianoZones.h"
#include "engine/SoundEngine.h"

#include <cstdio>
#include <ctime>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double seconds = 60.0;
constexpr int runs = 5;

double cpuSeconds()
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

struct Result
{
    double realTimeFactor = 0.0;
    double averageBusy = 0.0;
};

Result measure (int flavour, bool wideVectors)
{
    auto engine = std::make_unique<ruzel::SoundEngine>();
    engine->prepare (sampleRate);
    engine->wideVectors = wideVectors;

    juce::AudioBuffer<float> buffer (2, blockSize);
    const int blocks = (int) (seconds * sampleRate / blockSize);
    const int blocksPerChord = (int) (sampleRate / blockSize);

    // Two alternating 32-note chords across the middle of the keyboard.
    juce::MidiBuffer chords[2], none;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ruzel::SoundEngine::numVoices; ++i)
            chords[c].addEvent (juce::MidiMessage::noteOn (1, 36 + i + c, (juce::uint8) (70 + (i % 5) * 10)), 0);

    long busySum = 0;
    const double start = cpuSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        const auto& events = b % blocksPerChord == 0 ? chords[(b / blocksPerChord) % 2] : none;
        engine->render (buffer, events, static_cast<ruzel::Flavour> (flavour), 1.0f);

        for (const auto& v : engine->voices)
            busySum += v.ampEnv.isActive() ? 1 : 0;
    }
    const double used = cpuSeconds() - start;

    Result r;
    r.realTimeFactor = (blocks * blockSize / sampleRate) / used;
    r.averageBusy = (double) busySum / blocks;
    return r;
}

} // namespace

int main (int argc, char** argv)
{
    const int only = argc > 1 ? juce::String (argv[1]).getIntValue() : -1;
    const bool wideAvailable = ruzel::SoundEngine().wideVectors;

    const double decodeStart = cpuSeconds();
    const auto& zones = ruzel::pianoZones();
    const double decodeTime = cpuSeconds() - decodeStart;

    std::printf ("Piano zones: %d decoded in %.3f s of CPU\n", (int) zones.size(), decodeTime);
    std::printf ("Real-time factor: %d voices busy, %.0f s at %.0f Hz in %d-sample blocks, one core, best of %d\n",
                 ruzel::SoundEngine::numVoices, seconds, sampleRate, blockSize, runs);
    std::printf ("                   %12s %12s   voices busy\n", wideAvailable ? "AVX2+FMA" : "", "baseline");

    // best[flavour][0] baseline, [1] wide.
    Result bestRuns[10][2];
    for (int round = 0; round < runs; ++round)
    {
        for (const auto& row : ruzel::flavourTable())
        {
            if (only >= 0 && (int) row.flavour != only)
                continue;
            for (int wide = 0; wide < (wideAvailable ? 2 : 1); ++wide)
            {
                const auto r = measure ((int) row.flavour, wide == 1);
                auto& kept = bestRuns[(int) row.flavour][wide];
                if (r.realTimeFactor > kept.realTimeFactor)
                    kept = r;
            }
        }
    }

    for (const auto& row : ruzel::flavourTable())
    {
        if (only >= 0 && (int) row.flavour != only)
            continue;

        const auto& baseline = bestRuns[(int) row.flavour][0];
        if (wideAvailable)
        {
            const auto& wide = bestRuns[(int) row.flavour][1];
            std::printf ("  %d %-14s %11.1fx %11.1fx   %.1f\n",
                         (int) row.flavour, row.label, wide.realTimeFactor, baseline.realTimeFactor, wide.averageBusy);
        }
        else
        {
            std::printf ("  %d %-14s %12s %11.1fx   %.1f\n",
                         (int) row.flavour, row.label, "", baseline.realTimeFactor, baseline.averageBusy);
        }
    }
    return 0;
}
