// Soak run: one thread plays the processor as the audio device would (48 kHz, blocks
// of 512, in real time) while this one does what a user and the settings file do, at
// random: rolls, pins, history picks, output choices, tempo and length changes,
// reverts, automatic rolls and state loads (states it saved itself, some of them
// damaged). Prints the operations, the blocks, the samples that were not finite, the
// largest sample, and the process's memory at the start and at the end.
//
//     RuzelSoak [seconds]        (60 by default)
//
// Its exit status is 1 when any sample was bad. Run it from the sanitizer build to
// have ASan and UBSan watch the threads meet.
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/ChordsProcessor.h"
#include "engine/OutputRouting.h"
#include "tests/support/SilentMidiPort.h"
#include "tests/support/State.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::strtol (line.c_str() + 6, nullptr, 10);
    return -1;
}

struct AudioThread
{
    explicit AudioThread (ChordsProcessor& p) : processor (p) {}

    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (! stop.load())
        {
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto sample = buffer.getSample (channel, i);
                    if (! std::isfinite (sample))
                        ++badSamples;
                    else
                        peak = std::max (peak, std::abs (sample));
                }
            ++blocks;

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    ChordsProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, badSamples { 0 };
    float peak = 0.0f;  // read after the thread has ended
};

juce::MemoryBlock damaged (juce::MemoryBlock block, juce::Random& random)
{
    for (int k = 1 + random.nextInt (4); --k >= 0;)
        static_cast<juce::uint8*> (block.getData())[random.nextInt ((int) block.getSize())] ^= (juce::uint8) (1 + random.nextInt (255));
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 60.0;
    juce::ScopedJuceInitialiser_GUI framework;

    const long memoryAtStart = residentKilobytes();
    {
        ChordsProcessor p;
        p.midiTarget.opener = [] (const juce::String&) { return std::unique_ptr<ruzel::MidiOutputDevice> (std::make_unique<SilentMidiPort>()); };
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
        p.playing = true;
        const long memoryPlaying = residentKilobytes();

        AudioThread audio (p);
        std::thread audioThread ([&] { audio.run(); });

        juce::Random random (12345);
        std::vector<juce::MemoryBlock> saved;
        long operations = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

        while (std::chrono::steady_clock::now() < end)
        {
            switch (random.nextInt (10))
            {
                case 0: p.rollSeries(); break;
                case 1: p.togglePin (random.nextInt (8)); break;
                case 2: p.pickFromHistory (random.nextInt ((int) p.history.size() + 1)); break;
                case 3:
                {
                    const auto& table = ruzel::flavourTable();
                    const auto choice = random.nextInt (4) == 0 ? juce::String ("port-1")
                                                                : juce::String (table[(size_t) random.nextInt ((int) table.size())].id);
                    ruzel::applyOutputChoice (choice, p.builtInSound, p.flavour, p.midiTarget, true);
                    break;
                }
                case 4: p.bpm = (float) (30 + random.nextInt (271)); break;
                case 5: p.setSeriesLength (1 + random.nextInt (8)); break;
                case 6: p.revertPendingSwap(); break;
                case 7:
                {
                    const auto block = stateOf (p);
                    if (saved.size() < 64)
                        saved.push_back (block);
                    else
                        saved[(size_t) random.nextInt ((int) saved.size())] = block;
                    break;
                }
                case 8:
                    if (! saved.empty())
                    {
                        auto block = saved[(size_t) random.nextInt ((int) saved.size())];
                        if (random.nextBool())
                            block = damaged (block, random);
                        load (p, block);
                    }
                    break;
                default:
                    p.autoRoll = true;
                    p.autoRollLoops = 1;
                    p.timerCallback();
                    break;
            }
            ++operations;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        audio.stop = true;
        audioThread.join();

        std::printf ("seconds %.0f\noperations %ld\nblocks %ld\nbad samples %ld\nlargest sample %.3f\n", seconds,
                     operations, audio.blocks.load(), audio.badSamples.load(), (double) audio.peak);
        std::printf ("memory (resident kB): start %ld, playing %ld, end %ld\n", memoryAtStart, memoryPlaying,
                     residentKilobytes());
        return audio.badSamples.load() == 0 ? 0 : 1;
    }
}
