#include <gtest/gtest.h>

#include "engine/Chords.h"
#include "support/Chord.h"

namespace
{
struct Case
{
    chords::Chord chord;
    std::vector<const char*> names;
};

std::vector<juce::String> asVector (const juce::StringArray& names)
{
    return { names.begin(), names.end() };
}

TEST (ToneNames, SpellsFromTheRootLetter)
{
    const Case cases[] {
        { chord ("C"), { "C", "E", "G" } },
        { chord ("A", 1, 1), { "A", "C", "E", "G" } },
        { chord ("G#", 1, 3), { "G#", "B", "D", "F#" } },     // 7b5 flattens the minor fifth
        { chord ("D", 2, 1), { "D", "F", "Ab", "Cb" } },       // diminished seventh on the letter C
        { chord ("F", 0, 1, true), { "F", "A", "C", "Eb", "G" } },
        { chord ("Db", 2), { "Db", "Fb", "G" } },              // G rather than Abb
        { chord ("A#", 3), { "A#", "D", "F#" } },              // D and F# rather than C## and E##
        { chord ("E", 3), { "E", "G#", "B#" } },
        { chord ("B", 4), { "B", "C#", "F#" } },
        { chord ("C", 5, 2), { "C", "F", "G", "B" } },         // sus4 with a major seventh
        { chord ("Bb", 0, 3), { "Bb", "D", "F", "Ab" } },      // 7b5 flattens the fifth of a minor chord only
        { chord ("Gb", 1, 2, true), { "Gb", "A", "Db", "F", "Ab" } },  // Bbb falls back to A
        { chord ("Gb", 2, 1), { "Gb", "A", "C", "Eb" } },      // Fbb is a black key: the flat above it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.chord.root + " q" + juce::String ((int) c.chord.quality) + " s" + juce::String ((int) c.chord.seventh)
                       + (c.chord.ninth ? " 9" : "")).toStdString());
        const std::vector<juce::String> expected (c.names.begin(), c.names.end());
        EXPECT_EQ (asVector (chords::toneNames (c.chord)), expected);
    }
}

TEST (ToneNames, OddRootsAndQualitiesStillSpell)
{
    // A saved state may hold any root text, and code any quality number. An empty root spells from the
    // letter C at pcOf's pitch class (A), so each name falls back to a plain one.
    EXPECT_EQ (asVector (chords::toneNames (chord ("", 0))), (std::vector<juce::String> { "A", "Db", "E" }));
    EXPECT_EQ (asVector (chords::toneNames (chord ("x", 9))).size(), 1u);
    EXPECT_EQ (asVector (chords::toneNames (chord ("H#", 0))).size(), 3u);
}
} // namespace
