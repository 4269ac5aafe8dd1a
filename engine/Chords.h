#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The chord model and the dice: one rolled chord, the dice options, the roller,
// the chord's display name and the root-name-to-pitch-class rule.
// Message thread only; the two root lists are process-wide and built on first use.
namespace chords
{
// The numbers are the saved state's. The state reader keeps a chord's numbers to the
// named ones; every use still gives any other number a defined meaning.
enum class Quality : int
{
    major = 0,
    minor = 1,
    diminished = 2,
    augmented = 3,
    sus2 = 4,
    sus4 = 5,
};

enum class Seventh : int
{
    none = 0,
    seventh = 1,
    majorSeventh = 2,
    flatFiveSeventh = 3,  // "7b5"
};

struct Chord
{
    juce::String root;  // "A".."G" optionally followed by "#" or "b"; a saved state may hold any text
    Quality quality = Quality::major;
    Seventh seventh = Seventh::none;
    bool ninth = false;

    // The name shown on cards and in the history, e.g. "Am7", "F#+Maj7", "A7sus4".
    juce::String text() const;

    bool operator== (const Chord& other) const noexcept;
    bool operator!= (const Chord& other) const noexcept { return ! (*this == other); }
};

struct RollOptions
{
    bool simplify = false;  // 12 simple roots, no augmented chords
    bool sevenths = false;  // every chord gets a seventh
    bool sus = false;       // sus2/sus4 with probability 0.2
    bool ninths = false;    // some seventh chords get the ninth
};

// Draws one chord. The sequence of calls on `random` is fixed, so a given
// generator state always yields the same chord for the same options.
Chord roll (juce::Random& random, const RollOptions& options);

// Pitch class 0..11 (0 = C) of a root name; any text maps to some pitch class.
int pcOf (const juce::String& rootName);

// One tone of a chord: its degree above the root and its distance in semitones.
struct ChordTone
{
    int degree;     // 1, 2, 3, 4, 5, 7 or 9
    int semitones;
};

// The chord's tones, ascending: root, third (or second or fourth), fifth, seventh and
// ninth as it has them. A quality with no name gives the root alone.
std::vector<ChordTone> chordTones (const Chord& chord);

// The name of every tone of the chord, root first, then the third (or second or
// fourth), fifth, seventh and ninth it has, spelled from the root's letter ("Cb" in
// D diminished seventh); a name that would need a double accidental is given plainly.
juce::StringArray toneNames (const Chord& chord);

// 17 names: each letter A..G with no suffix, "b", "#", minus B#, Cb, E#, Fb.
const juce::StringArray& fullRoots();
// 12 names: A Bb B C C# D Eb E F F# G Ab.
const juce::StringArray& simpleRoots();
} // namespace chords
