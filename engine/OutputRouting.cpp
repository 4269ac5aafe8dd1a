#include "OutputRouting.h"

#include "PianoZones.h"

namespace ruzel
{
namespace
{
constexpr int pianoFlavour = 4;
}

const std::array<FlavourInfo, 10>& flavourTable()
{
    static const std::array<FlavourInfo, 10> table { {
        { 0, 0, "synth", "Warm Pad" },
        { 1, 0, "synth:saw", "Soft Saw" },
        { 2, 0, "synth:sine", "Pure Sine" },
        { 3, 0, "synth:triangle", "Triangle" },
        { 4, 1, "piano", "Piano" },
        { 5, 1, "synth:epiano", "E-Piano" },
        { 6, 1, "synth:organ", "Organ" },
        { 7, 1, "synth:strings", "Strings" },
        { 8, 1, "synth:pluck", "Pluck" },
        { 9, 1, "synth:bells", "Bells" },
    } };
    return table;
}

int flavourFromChoice (const juce::String& choice)
{
    for (const auto& row : flavourTable())
        if (choice == row.id)
            return row.flavour;
    return -1;
}

void applyOutputChoice (const juce::String& choice,
                        std::atomic<bool>& builtInSound,
                        std::atomic<int>& flavour,
                        MidiOutputTarget& target,
                        bool openDevice)
{
    const int f = flavourFromChoice (choice);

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
    if (f == pianoFlavour)
        pianoZones();
}

juce::String currentOutputChoice (const std::atomic<bool>& builtInSound,
                                  const std::atomic<int>& flavour,
                                  const MidiOutputTarget& target)
{
    if (builtInSound.load())
    {
        const int f = flavour.load();
        jassert (juce::isPositiveAndBelow (f, (int) flavourTable().size()));
        return flavourTable()[(size_t) juce::jlimit (0, (int) flavourTable().size() - 1, f)].id;
    }

    juce::String id;
    {
        const juce::ScopedLock sl (target.lock);
        id = target.deviceId;
    }
    return id;
}
} // namespace ruzel
