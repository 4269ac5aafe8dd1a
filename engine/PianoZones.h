#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The sampled upright piano: the embedded recordings decoded into a table of zones,
// and the choice of the zone that plays a given note at a given velocity.
namespace ruzel
{
// One decoded recording.
struct PianoZone
{
    int note = 0;                       // MIDI note recorded, 1..127
    bool hard = true;                   // the loud layer
    double sampleRate = 48000.0;        // as the decoder reports it
    juce::AudioBuffer<float> samples;   // one channel, the whole recording
};

// The process-wide zone table, ascending by note. The first call decodes every
// recording (on whichever thread calls first, helped by a few threads of its own that
// are gone when it returns; a concurrent caller waits); later calls return at once, and
// the table never changes afterwards, so any thread may read it.
const std::vector<PianoZone>& pianoZones();

// The zone for a note at a velocity (the velocity byte / 127) from the table: the
// hard layer from velocity byte 80 up, else the soft one; the nearest recording of
// that layer, the lower of two at the same distance; the other layer's nearest when
// the wanted layer is empty; null for an empty table. Allocation-free.
const PianoZone* pickZone (const std::vector<PianoZone>& table, int note, float velocity) noexcept;

// The same over pianoZones().
const PianoZone* pickZone (int note, float velocity);
} // namespace ruzel
