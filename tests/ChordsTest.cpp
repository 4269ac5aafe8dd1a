/*
 * Tests the chord roller, the root lists, chord naming, chord equality and pitch-class mapping.
 * The roller tests run one seed through both chords::roll and a hand-written reference. They
 * compare each chord and the generator's seed after every roll, then check over many rolls that
 * only what the options allow ever comes out. The naming and pitch-class tests are tables of
 * inputs and expected outputs. These tables include values that only a saved state can hold, such
 * as out-of-range enum values, an empty root and unusual spellings.
 */
#include <gtest/gtest.h>

#include "engine/Chords.h"

namespace
{
using chords::Chord;
using chords::Quality;
using chords::RollOptions;
using chords::Seventh;

// The dice written out independently, draw by draw, as a list of small steps.
// Comparing both the chord and the generator's seed afterwards catches a draw made
// in the wrong order, a missing draw and an extra one.
Chord referenceRoll (juce::Random& r, const RollOptions& o)
{
    // The order of these names is the order the root-list test expects. A simplified roll picks
    // from 12 names and a full roll from 17, so nextInt (12) returning 3 gives "C".
    static const char* simpleNames[] = { "A", "Bb", "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab" };
    static const char* fullNames[] = { "A", "Ab", "A#", "B", "Bb", "C", "C#", "D", "Db",
                                       "D#", "E", "Eb", "F", "F#", "G", "Gb", "G#" };
    using Q = Quality;
    using S = Seventh;
    // Both pools weight minor and major three to one against diminished. Only the full pool holds
    // augmented, which is why a simplified roll never yields it.
    static const Q simplePool[] = { Q::diminished, Q::minor, Q::minor, Q::minor, Q::major, Q::major, Q::major };
    static const Q fullPool[] = { Q::diminished, Q::augmented, Q::minor, Q::minor, Q::minor, Q::major, Q::major, Q::major };

    Chord c;
    // The root is always drawn before the quality. Swapping these two draws would change every
    // later chord for the same seed.
    c.root = o.simplify ? simpleNames[r.nextInt (12)] : fullNames[r.nextInt (17)];
    c.quality = o.simplify ? simplePool[r.nextInt (7)] : fullPool[r.nextInt (8)];

    // One seventh draw, by case. A simplified minor takes one bool (flat-five seventh or seventh).
    // A full minor takes one of three. A simplified diminished takes no draw at all. Every other
    // quality takes one bool between seventh and major seventh.
    if (o.sevenths)
    {
        const bool minor = c.quality == Q::minor, dim = c.quality == Q::diminished;
        if (minor && o.simplify)       c.seventh = r.nextBool() ? S::flatFiveSeventh : S::seventh;
        else if (minor)                c.seventh = std::array<S, 3> { S::flatFiveSeventh, S::seventh, S::majorSeventh }[(size_t) r.nextInt (3)];
        else if (dim && o.simplify)    c.seventh = S::seventh;
        else                           c.seventh = r.nextBool() ? S::seventh : S::majorSeventh;
    }

    if (o.sus)
    {
        // With sus on, a double is drawn on every roll. Below 0.2, about one roll in five, the
        // quality becomes sus2 or sus4 and the seventh is forced to seventh or none. The early
        // return skips the ninth draw, so a sus chord never has a ninth.
        if (r.nextDouble() < 0.2)
        {
            c.quality = r.nextBool() ? Q::sus2 : Q::sus4;
            c.seventh = o.sevenths ? S::seventh : S::none;
            return c;
        }
    }

    // The ninth bool is drawn only for a major chord with a seventh or major seventh, or a minor
    // chord with a plain seventh. Because the seventh stays none without sevenths, ninths need
    // both options.
    if (o.ninths)
    {
        if ((c.quality == Q::major && (c.seventh == S::seventh || c.seventh == S::majorSeventh))
            || (c.quality == Q::minor && c.seventh == S::seventh))
            c.ninth = r.nextBool();
    }
    return c;
}

// The four bits map to the four options, so counting from 0 to 15 covers every combination exactly
// once.
RollOptions optionsFromBits (int bits)
{
    RollOptions o;
    o.simplify = (bits & 1) != 0;
    o.sevenths = (bits & 2) != 0;
    o.sus = (bits & 4) != 0;
    o.ninths = (bits & 8) != 0;
    return o;
}
} // namespace

TEST (Roller, MatchesTheDrawSequenceForEveryOptionCombination)
{
    for (int bits = 0; bits < 16; ++bits)
    {
        const auto options = optionsFromBits (bits);
        // 16 option sets times 4 seeds times 200 rolls. Each combination gets its own pair of
        // fresh generators.
        for (juce::int64 seed : { 1, 7, 12345, 987654321 })
        {
            juce::Random actual (seed), expected (seed);
            for (int i = 0; i < 200; ++i)
            {
                const auto got = chords::roll (actual, options);
                const auto want = referenceRoll (expected, options);
                ASSERT_EQ (got, want) << "options " << bits << " seed " << seed << " roll " << i;
                // The seed check catches a roll that yields the right chord but draws a different
                // number of times.
                ASSERT_EQ (actual.getSeed(), expected.getSeed()) << "options " << bits << " roll " << i;
            }
        }
    }
}

TEST (Roller, ProducesOnlyWhatItsOptionsAllow)
{
    // One generator serves all 16 option sets. 2000 rolls each is enough to expect at least one
    // sus chord and one ninth whenever the options allow them.
    juce::Random r (99);
    for (int bits = 0; bits < 16; ++bits)
    {
        const auto o = optionsFromBits (bits);
        bool sawSus = false, sawNinth = false;
        for (int i = 0; i < 2000; ++i)
        {
            const auto c = chords::roll (r, o);
            const auto& roots = o.simplify ? chords::simpleRoots() : chords::fullRoots();
            ASSERT_TRUE (roots.contains (c.root));

            if (o.simplify)
            {
                EXPECT_NE (c.quality, Quality::augmented);
            }
            if (! o.sevenths)
            {
                EXPECT_EQ (c.seventh, Seventh::none);
            }
            if (! o.sevenths || ! o.ninths)
            {
                EXPECT_FALSE (c.ninth);
            }

            if (c.quality == Quality::sus2 || c.quality == Quality::sus4)
            {
                sawSus = true;
                EXPECT_TRUE (o.sus);
                EXPECT_EQ (c.seventh, o.sevenths ? Seventh::seventh : Seventh::none);
                EXPECT_FALSE (c.ninth);
            }
            if (o.sevenths && c.quality == Quality::diminished && o.simplify)
            {
                EXPECT_EQ (c.seventh, Seventh::seventh);
            }
            sawNinth |= c.ninth;
        }
        // A sus chord must appear exactly when sus is on, and a ninth exactly when both sevenths
        // and ninths are on.
        EXPECT_EQ (sawSus, o.sus) << bits;
        EXPECT_EQ (sawNinth, o.sevenths && o.ninths) << bits;
    }
}

TEST (Roller, SimplifyChangesTheSequenceForTheSameSeed)
{
    RollOptions simple;
    simple.simplify = true;
    // Both generators start from 42. The different pool sizes (12 against 17 roots, 7 against 8
    // qualities) shift the draws, so more than half of the 20 rolls should differ.
    juce::Random a (42), b (42);
    int differing = 0;
    for (int i = 0; i < 20; ++i)
        differing += chords::roll (a, simple) != chords::roll (b, RollOptions {}) ? 1 : 0;
    EXPECT_GT (differing, 10);
}

TEST (RootLists, HoldTheNamesInTheirOrder)
{
    EXPECT_EQ (chords::fullRoots().joinIntoString (" "), "A Ab A# B Bb C C# D Db D# E Eb F F# G Gb G#");
    EXPECT_EQ (chords::simpleRoots().joinIntoString (" "), "A Bb B C C# D Eb E F F# G Ab");
    // fullRoots returns a reference to one shared list, not a new list per call.
    EXPECT_EQ (&chords::fullRoots(), &chords::fullRoots());
}

TEST (ChordText, NamesEveryKindOfChord)
{
    // Quality and seventh are raw ints cast to the enums so that values like 9 and -1 can be
    // named. The expected texts show quality 0 to 5 as major, minor, diminished, augmented, sus2,
    // sus4, and seventh 0 to 3 as none, seventh, major seventh, flat-five seventh.
    struct Case { const char* root; int quality, seventh; bool ninth; const char* text; };
    const Case cases[] = {
        { "C", 0, 2, false, "CMaj7" },      { "A", 1, 1, false, "Am7" },
        { "G#", 1, 3, false, "G#m7b5" },    { "D", 2, 1, false, "Ddim7" },
        { "F#", 3, 2, false, "F#+Maj7" },   { "B", 1, 2, false, "Bm(Maj7)" },
        { "F", 0, 1, true, "F9" },          { "A", 5, 1, false, "A7sus4" },
        { "C", 1, 0, true, "Cm(add9)" },    { "C", 3, 1, false, "C+7" },
        { "C", 0, 0, false, "C" },          { "C", 0, 2, true, "CMaj9" },
        { "C", 0, 0, true, "Cadd9" },       { "C", 2, 2, false, "Cdim(Maj7)" },
        { "C", 0, 3, false, "C7b5" },       { "C", 4, 0, false, "Csus2" },
        { "C", 4, 1, true, "C7sus2" },
        // Chords only a saved state can hold.
        { "C", 1, 3, true, "Cm" },          { "C", 4, 2, false, "Csus2" },
        { "C", 5, 3, true, "Csus4" },       { "C", 2, 0, true, "Cdimadd9" },
        { "C", 9, 1, false, "C7" },         { "C", -1, 0, false, "C" },
        { "", 1, 1, false, "m7" },
    };

    for (const auto& c : cases)
    {
        Chord chord;
        chord.root = c.root;
        chord.quality = static_cast<Quality> (c.quality);
        chord.seventh = static_cast<Seventh> (c.seventh);
        chord.ninth = c.ninth;
        EXPECT_EQ (chord.text(), juce::String (c.text)) << c.root << " " << c.quality << " " << c.seventh;
    }
}

// Root comparison is case-sensitive, and the ninth flag takes part in equality.
TEST (ChordEquality, ComparesRootTextExactly)
{
    Chord a, b;
    a.root = "C";
    b.root = "c";
    EXPECT_NE (a, b);
    b.root = "C";
    EXPECT_EQ (a, b);
    b.ninth = true;
    EXPECT_NE (a, b);
}

TEST (PitchClass, MapsAnyTextToAPitchClass)
{
    // Ordinary names map as usual (C 0, A 9, Bb 10). Any other text, empty, lowercase or
    // non-ASCII, still yields a class in 0..11; for example "" gives 9 and "c" gives 7.
    struct Case { juce::String name; int pc; };
    const Case cases[] = {
        { "C", 0 },  { "A", 9 },   { "Bb", 10 }, { "C#", 1 },  { "Ab", 8 },  { "B#", 0 },
        { "Cb", 11 }, { "G#", 8 }, { "E#", 5 },  { "Fb", 4 },  { "c", 7 },   { "", 9 },
        { "H", 7 },  { "@", 9 },   { "#", 10 },  { "b", 6 },   { "Gbb", 6 }, { "Cbx", 0 },
        { juce::String (juce::CharPointer_UTF8 ("\xc3\x89")), 7 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chords::pcOf (c.name), c.pc) << c.name;
}
