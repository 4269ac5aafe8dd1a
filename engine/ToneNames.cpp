// Spelling the tones of a chord from its root letter, for the panel's note names.
#include "Chords.h"

namespace chords
{
juce::StringArray toneNames (const Chord& chord)
{
    static const char* const letters[] = { "C", "D", "E", "F", "G", "A", "B" };
    static constexpr int letterPc[] = { 0, 2, 4, 5, 7, 9, 11 };
    // Letter steps above the root's letter for degrees 0..9; the ninth shares the second's letter.
    static constexpr int stepFor[] = { 0, 0, 1, 2, 3, 4, 5, 6, 0, 1 };

    const auto tones = chordTones (chord);

    // Letter index from C; anything that is not A..G is spelled from C.
    const auto first = chord.root[0];
    const int rootLetter = (first >= 'A' && first <= 'G') ? (int) (first - 'A' + 5) % 7 : 0;
    const int rootPc = pcOf (chord.root);

    // The natural pitch classes, for names that would need a double accidental.
    auto naturalName = [] (int pc) -> const char*
    {
        for (int i = 0; i < 7; ++i)
            if (letterPc[i] == pc)
                return letters[i];
        return nullptr;
    };

    juce::StringArray names;
    for (const auto& tone : tones)
    {
        const int L = (rootLetter + stepFor[tone.degree]) % 7;
        const int p = (rootPc + tone.semitones) % 12;
        const int o = ((p - letterPc[L] + 18) % 12) - 6;

        if (o >= -1 && o <= 1)
        {
            names.add (juce::String (letters[L]) + (o < 0 ? "b" : o > 0 ? "#" : ""));
        }
        else if (const auto* natural = naturalName (p))
        {
            names.add (natural);
        }
        else if (o < 0)
        {
            names.add (juce::String (naturalName ((p + 1) % 12)) + "b");
        }
        else
        {
            names.add (juce::String (naturalName ((p + 11) % 12)) + "#");
        }
    }

    return names;
}
} // namespace chords
