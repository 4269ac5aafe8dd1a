#include "Chords.h"

namespace chords
{
namespace
{
// Drawn indices select by position, so the order of these pools is part of the dice.
constexpr int simpleQualityPool[] = { 2, 1, 1, 1, 0, 0, 0 };
constexpr int fullQualityPool[] = { 2, 3, 1, 1, 1, 0, 0, 0 };

juce::String qualitySuffix (int quality)
{
    switch (quality)
    {
        case 1: return "m";
        case 2: return "dim";
        case 3: return "+";
        default: return {};
    }
}

juce::String extensionSuffix (const Chord& c)
{
    if (c.ninth)
    {
        switch (c.seventh)
        {
            case 2: return "Maj9";
            case 1: return "9";
            case 0: return c.quality == 1 ? "(add9)" : "add9";
            default: return {};  // a ninth on "7b5" only a saved state can hold: no suffix
        }
    }

    switch (c.seventh)
    {
        case 1: return "7";
        case 2: return (c.quality == 1 || c.quality == 2) ? "(Maj7)" : "Maj7";
        case 3: return "7b5";
        default: return {};
    }
}
} // namespace

juce::String Chord::text() const
{
    auto name = root + qualitySuffix (quality);

    if (quality == 4 || quality == 5)
    {
        if (seventh == 1)
            name << "7";
        return name + (quality == 4 ? "sus2" : "sus4");
    }

    return name + extensionSuffix (*this);
}

bool Chord::operator== (const Chord& other) const noexcept
{
    return root == other.root && quality == other.quality && seventh == other.seventh
           && ninth == other.ninth;
}

const juce::StringArray& fullRoots()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (auto letter : juce::String ("ABCDEFG"))
            for (auto suffix : { "", "b", "#" })
            {
                auto name = juce::String::charToString (letter) + suffix;
                if (name != "B#" && name != "Cb" && name != "E#" && name != "Fb")
                    list.add (name);
            }
        return list;
    }();
    return names;
}

const juce::StringArray& simpleRoots()
{
    static const juce::StringArray names { "A", "Bb", "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab" };
    return names;
}

Chord roll (juce::Random& random, const RollOptions& options)
{
    Chord chord;

    const auto& roots = options.simplify ? simpleRoots() : fullRoots();
    chord.root = roots[random.nextInt (roots.size())];

    if (options.simplify)
        chord.quality = simpleQualityPool[random.nextInt ((int) std::size (simpleQualityPool))];
    else
        chord.quality = fullQualityPool[random.nextInt ((int) std::size (fullQualityPool))];

    if (options.sevenths)
    {
        if (chord.quality == 1 && options.simplify)
            chord.seventh = random.nextBool() ? 3 : 1;
        else if (chord.quality == 1)
        {
            constexpr int minorSevenths[] = { 3, 1, 2 };
            chord.seventh = minorSevenths[random.nextInt (3)];
        }
        else if (chord.quality == 2 && options.simplify)
            chord.seventh = 1;
        else
            chord.seventh = random.nextBool() ? 1 : 2;
    }

    if (options.sus && random.nextDouble() < 0.2)
    {
        chord.quality = random.nextBool() ? 4 : 5;
        chord.seventh = options.sevenths ? 1 : 0;
        return chord;
    }

    const bool ninthAllowed = (chord.quality == 0 && (chord.seventh == 1 || chord.seventh == 2))
                              || (chord.quality == 1 && chord.seventh == 1);
    if (options.ninths && ninthAllowed)
        chord.ninth = random.nextBool();

    return chord;
}

int pcOf (const juce::String& rootName)
{
    // Letter pitch classes A..G.
    constexpr int letterPc[] = { 9, 11, 0, 2, 4, 5, 7 };

    const auto first = rootName[0];
    const int letter = first < 'A' ? 0 : (first > 'G' ? 6 : (int) (first - 'A'));

    int pc = letterPc[letter];
    if (rootName.endsWithChar ('b'))
        --pc;
    else if (rootName.endsWithChar ('#'))
        ++pc;
    return (pc + 12) % 12;
}
} // namespace chords
