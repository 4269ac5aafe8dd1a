/*
 * Maps output-choice strings to the built-in sound's flavours through one fixed table, and applies
 * or reports the choice on the processor's atomics and MIDI target. For any flavour key, applying
 * it and then reading the choice back gives the same key. For a device, the read-back is its
 * identifier only if it opened, else an empty string.
 */
#include "OutputRouting.h"

#include "PianoZones.h"

namespace ruzel
{
const std::array<FlavourInfo, flavourCount>& flavourTable()
{
    // Rows are in Flavour number order, so row f describes flavour f; currentOutputChoice indexes
    // the table by the stored flavour and relies on this.
    static const std::array<FlavourInfo, flavourCount> table { {
        { Flavour::warmPad, 0, "synth", "Warm Pad" },
        { Flavour::softSaw, 0, "synth:saw", "Soft Saw" },
        { Flavour::pureSine, 0, "synth:sine", "Pure Sine" },
        { Flavour::triangle, 0, "synth:triangle", "Triangle" },
        { Flavour::piano, 1, "piano", "Piano" },
        { Flavour::ePiano, 1, "synth:epiano", "E-Piano" },
        { Flavour::organ, 1, "synth:organ", "Organ" },
        { Flavour::strings, 1, "synth:strings", "Strings" },
        { Flavour::pluck, 1, "synth:pluck", "Pluck" },
        { Flavour::bells, 1, "synth:bells", "Bells" },
    } };
    return table;
}

// The match is exact and case-sensitive: "Synth" gives -1 and is then treated as a device
// identifier.
int flavourFromChoice (const juce::String& choice)
{
    for (const auto& row : flavourTable())
        if (choice == row.id)
            return (int) row.flavour;
    return -1;
}

void applyOutputChoice (const juce::String& choice,
                        std::atomic<bool>& builtInSound,
                        std::atomic<int>& flavour,
                        MidiOutputTarget& target,
                        bool openDevice)
{
    const int f = flavourFromChoice (choice);

    // With openDevice false this only closes any device, and the built-in sound stays off.
    if (f < 0)
    {
        builtInSound.store (false);
        target.setDevice (openDevice ? choice : juce::String());
        return;
    }

    // The flavour first: a block that sees the built-in sound on also sees it.
    flavour.store (f);
    builtInSound.store (true);
    target.setDevice ({});

    // Decoding here, on the message thread, keeps it off the audio thread.
    if (f == (int) Flavour::piano)
        pianoZones();
}

juce::String currentOutputChoice (const std::atomic<bool>& builtInSound,
                                  const std::atomic<int>& flavour,
                                  const MidiOutputTarget& target)
{
    if (builtInSound.load())
    {
        const int f = flavour.load();
        // The jlimit keeps a stored flavour outside 0..9 from indexing past the table when the
        // assertion is compiled out.
        jassert (juce::isPositiveAndBelow (f, (int) flavourTable().size()));
        return flavourTable()[(size_t) juce::jlimit (0, (int) flavourTable().size() - 1, f)].id;
    }

    juce::String id;
    {
        // The lock is taken because setDevice writes deviceId under it.
        const juce::ScopedLock sl (target.lock);
        id = target.deviceId;
    }
    return id;
}
} // namespace ruzel
