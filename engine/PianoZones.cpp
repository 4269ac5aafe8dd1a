#include "PianoZones.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <PianoData.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace ruzel
{
namespace
{
void decodeInto (std::vector<PianoZone>& table)
{
    juce::OggVorbisAudioFormat format;

    for (int i = 0; i < PianoData::namedResourceListSize; ++i)
    {
        const juce::String name (PianoData::namedResourceList[i]);
        int size = 0;
        const auto* data = PianoData::getNamedResource (PianoData::namedResourceList[i], size);
        const int note = name.retainCharacters ("0123456789").getIntValue();

        if (data == nullptr || size < 1 || note < 1 || note > 127)
            continue;

        // The reader owns the stream; the stream reads the embedded bytes in place.
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

        if (reader == nullptr)
            continue;

        PianoZone zone;
        zone.note = note;
        zone.hard = ! name.containsIgnoreCase ("soft");
        zone.sampleRate = reader->sampleRate;

        const auto length = (int) reader->lengthInSamples;
        zone.samples.setSize (1, std::max (0, length));
        if (length >= 1)
            reader->read (&zone.samples, 0, length, 0, true, false);

        table.push_back (std::move (zone));
    }

    std::sort (table.begin(), table.end(),
               [] (const PianoZone& a, const PianoZone& b) { return a.note < b.note; });
}
} // namespace

const std::vector<PianoZone>& pianoZones()
{
    static std::vector<PianoZone> table;
    static std::once_flag decoded;
    std::call_once (decoded, [] { decodeInto (table); });
    return table;
}

const PianoZone* pickZone (const std::vector<PianoZone>& table, int note, float velocity) noexcept
{
    const bool wantHard = velocity >= 80.0f / 127.0f;

    const PianoZone* wanted = nullptr;
    const PianoZone* other = nullptr;
    int wantedDistance = 0, otherDistance = 0;

    for (const auto& zone : table)
    {
        const int distance = std::abs (zone.note - note);
        auto& best = zone.hard == wantHard ? wanted : other;
        auto& bestDistance = zone.hard == wantHard ? wantedDistance : otherDistance;

        // Ascending notes and a strict comparison: the lower of two equals wins.
        if (best == nullptr || distance < bestDistance)
        {
            best = &zone;
            bestDistance = distance;
        }
    }

    return wanted != nullptr ? wanted : other;
}

const PianoZone* pickZone (int note, float velocity)
{
    return pickZone (pianoZones(), note, velocity);
}
} // namespace ruzel
