#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ChordsProcessor.h"

// Drives a processor offline the way the audio device would.
struct ProcessorDriver
{
    explicit ProcessorDriver (ChordsProcessor& p, double rate = 48000.0, int channels = 2)
        : processor (p), sampleRate (rate), numChannels (channels)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);
        buffer.setSize (numChannels, 16384);
    }

    // One block of n samples, as the device would call it (n at most 16384).
    void process (int n)
    {
        buffer.setSize (numChannels, n, false, false, true);
        processor.processBlock (buffer, hostMidi);
        samplesRun += n;
    }

    // One block of n samples; returns the block's note events (copied).
    juce::MidiBuffer run (int n)
    {
        process (n);
        return processor.blockEvents;
    }

    // Runs whole blocks until `total` samples have passed.
    void runFor (juce::int64 total, int blockSize = 512)
    {
        while (total > 0)
        {
            const int n = (int) std::min<juce::int64> (total, blockSize);
            run (n);
            total -= n;
        }
    }

    ChordsProcessor& processor;
    double sampleRate;
    int numChannels;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer hostMidi;
    juce::int64 samplesRun = 0;
};

struct MidiEvent
{
    int offset;
    juce::uint8 status, data1, data2;
    bool operator== (const MidiEvent& o) const
    {
        return offset == o.offset && status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

inline std::vector<MidiEvent> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<MidiEvent> out;
    for (const auto meta : buffer)
    {
        const auto* d = meta.data;
        out.push_back ({ meta.samplePosition, d[0],
                         meta.numBytes > 1 ? d[1] : (juce::uint8) 0,
                         meta.numBytes > 2 ? d[2] : (juce::uint8) 0 });
    }
    return out;
}

inline std::ostream& operator<< (std::ostream& os, const MidiEvent& e)
{
    return os << "{" << e.offset << ": " << std::hex << (int) e.status << " " << std::dec << (int) e.data1
              << " " << (int) e.data2 << "}";
}
