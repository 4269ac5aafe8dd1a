/*
 * Rolls random chords, names them, lists their tones in semitones and maps root names to pitch
 * classes. roll draws a root, then a quality, a seventh, a possible sus replacement and a possible
 * ninth, always calling the generator in the same order for the same options. text joins the root,
 * the quality suffix and the extension suffix, and handles sus chords on their own path. Both root
 * lists are static arrays built on first use, and roll picks from them by index.
 */
#include "Chords.h"

namespace chords
{
namespace
{
// Drawn indices select by position, so the order of these pools is part of the dice.
constexpr Quality simpleQualityPool[] = { Quality::diminished, Quality::minor, Quality::minor, Quality::minor,
                                         Quality::major, Quality::major, Quality::major };
// The full pool gives diminished and augmented 1/8 each, minor 3/8 and major 3/8; the simple pool
// gives diminished 1/7, minor 3/7 and major 3/7.
constexpr Quality fullQualityPool[] = { Quality::diminished, Quality::augmented, Quality::minor, Quality::minor,
                                       Quality::minor, Quality::major, Quality::major, Quality::major };

// Major, both sus qualities and any unnamed number give no suffix here; text adds the sus words
// itself.
juce::String qualitySuffix (Quality quality)
{
    switch (quality)
    {
        case Quality::minor: return "m";
        case Quality::diminished: return "dim";
        case Quality::augmented: return "+";
        case Quality::major:
        case Quality::sus2:
        case Quality::sus4:
        default: return {};
    }
}

// A ninth takes the place of the seventh's digit: C with a seventh and a ninth reads "C9", and C
// minor with no seventh reads "Cm(add9)".
juce::String extensionSuffix (const Chord& c)
{
    if (c.ninth)
    {
        switch (c.seventh)
        {
            case Seventh::majorSeventh: return "Maj9";
            case Seventh::seventh: return "9";
            case Seventh::none: return c.quality == Quality::minor ? "(add9)" : "add9";
            case Seventh::flatFiveSeventh:
            default: return {};  // a ninth on "7b5" only a saved state can hold: no suffix
        }
    }

    switch (c.seventh)
    {
        case Seventh::seventh: return "7";
        // A major seventh on minor or diminished is bracketed, so C minor becomes "Cm(Maj7)", not
        // "CmMaj7".
        case Seventh::majorSeventh: return (c.quality == Quality::minor || c.quality == Quality::diminished) ? "(Maj7)" : "Maj7";
        case Seventh::flatFiveSeventh: return "7b5";
        case Seventh::none:
        default: return {};
    }
}
} // namespace

juce::String Chord::text() const
{
    auto name = root + qualitySuffix (quality);

    // Sus chords show only a plain seventh; a major seventh or a ninth is not named. For example,
    // A sus4 with a seventh reads "A7sus4".
    if (quality == Quality::sus2 || quality == Quality::sus4)
    {
        if (seventh == Seventh::seventh)
            name << "7";
        return name + (quality == Quality::sus2 ? "sus2" : "sus4");
    }

    return name + extensionSuffix (*this);
}

bool Chord::operator== (const Chord& other) const noexcept
{
    // Roots compare as text, so "A#" and "Bb" are different chords here.
    return root == other.root && quality == other.quality && seventh == other.seventh
           && ninth == other.ninth;
}

const juce::StringArray& fullRoots()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        // The order is A, Ab, A#, B, Bb, C, C#, and so on: 21 candidates minus four gives 17. roll
        // picks by index, so this order is part of the dice.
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
    // nextInt (n) yields 0..n-1, so every root in the chosen list is equally likely.
    chord.root = roots[random.nextInt (roots.size())];

    if (options.simplify)
        chord.quality = simpleQualityPool[random.nextInt ((int) std::size (simpleQualityPool))];
    else
        chord.quality = fullQualityPool[random.nextInt ((int) std::size (fullQualityPool))];

    if (options.sevenths)
    {
        // Simple minor is 7 or 7b5 at even odds; full minor picks one of three; simple diminished
        // always gets 7; every other quality gets 7 or Maj7 at even odds.
        if (chord.quality == Quality::minor && options.simplify)
            chord.seventh = random.nextBool() ? Seventh::flatFiveSeventh : Seventh::seventh;
        else if (chord.quality == Quality::minor)
        {
            constexpr Seventh minorSevenths[] = { Seventh::flatFiveSeventh, Seventh::seventh, Seventh::majorSeventh };
            chord.seventh = minorSevenths[random.nextInt (3)];
        }
        else if (chord.quality == Quality::diminished && options.simplify)
            chord.seventh = Seventh::seventh;
        else
            chord.seventh = random.nextBool() ? Seventh::seventh : Seventh::majorSeventh;
    }

    // The sus test comes after the seventh draw, so the seventh's random calls happen either way.
    // A sus chord keeps only a plain seventh and returns before any ninth draw.
    if (options.sus && random.nextDouble() < 0.2)
    {
        chord.quality = random.nextBool() ? Quality::sus2 : Quality::sus4;
        chord.seventh = options.sevenths ? Seventh::seventh : Seventh::none;
        return chord;
    }

    // A ninth is possible only on major with 7 or Maj7, or minor with 7; with sevenths off, a roll
    // never gives a ninth.
    const bool ninthAllowed = (chord.quality == Quality::major
                               && (chord.seventh == Seventh::seventh || chord.seventh == Seventh::majorSeventh))
                              || (chord.quality == Quality::minor && chord.seventh == Seventh::seventh);
    if (options.ninths && ninthAllowed)
        chord.ninth = random.nextBool();

    return chord;
}

std::vector<ChordTone> chordTones (const Chord& chord)
{
    // Every list starts with the root at 0 semitones, even for a quality with no name.
    std::vector<ChordTone> tones { { 1, 0 } };
    switch (chord.quality)
    {
        case Quality::major: tones.insert (tones.end(), { { 3, 4 }, { 5, 7 } }); break;
        // A 7b5 on minor lowers the fifth: C minor 7b5 gives 0, 3, 6, 10.
        case Quality::minor: tones.insert (tones.end(), { { 3, 3 }, { 5, chord.seventh == Seventh::flatFiveSeventh ? 6 : 7 } }); break;
        case Quality::diminished: tones.insert (tones.end(), { { 3, 3 }, { 5, 6 } }); break;
        case Quality::augmented: tones.insert (tones.end(), { { 3, 4 }, { 5, 8 } }); break;
        case Quality::sus2: tones.insert (tones.end(), { { 2, 2 }, { 5, 7 } }); break;
        case Quality::sus4: tones.insert (tones.end(), { { 4, 5 }, { 5, 7 } }); break;
        default: break;
    }

    switch (chord.seventh)
    {
        // Diminished gets a diminished seventh of 9 semitones (C dim7 gives 0, 3, 6, 9); every
        // other quality gets 10.
        case Seventh::seventh: tones.push_back ({ 7, chord.quality == Quality::diminished ? 9 : 10 }); break;
        case Seventh::majorSeventh: tones.push_back ({ 7, 11 }); break;
        case Seventh::flatFiveSeventh: tones.push_back ({ 7, 10 }); break;
        case Seventh::none:
        default: break;
    }

    if (chord.ninth)
        tones.push_back ({ 9, 14 });

    return tones;
}

int pcOf (const juce::String& rootName)
{
    // Letter pitch classes A..G.
    constexpr int letterPc[] = { 9, 11, 0, 2, 4, 5, 7 };

    const auto first = rootName[0];
    // Characters below 'A' count as A and those above 'G' count as G, lowercase included; only the
    // first character picks the letter.
    const int letter = first < 'A' ? 0 : (first > 'G' ? 6 : (int) (first - 'A'));

    int pc = letterPc[letter];
    // Only the last character counts as an accidental, so "F#" gives 5 + 1 = 6 and "Cb" gives 0 -
    // 1 = -1.
    if (rootName.endsWithChar ('b'))
        --pc;
    else if (rootName.endsWithChar ('#'))
        ++pc;
    // The +12 keeps a flattened C non-negative: -1 becomes 11, and "B#" (11 + 1 = 12) wraps to 0.
    return (pc + 12) % 12;
}
} // namespace chords
