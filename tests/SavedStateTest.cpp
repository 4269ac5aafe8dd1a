/*
 * Tests how ChordsProcessor saves and restores its state: the byte layout of a saved block, a full
 * round trip, and defaults and clamps for odd values. They also check that a block the processor
 * does not accept leaves every setting, the series, the stash and the series generation as they
 * were. blobFromXml and blobFromBytes build blocks by hand, Snapshot captures all that a load can
 * change, and expectInRange checks the ranges an accepted load must keep. Loads that could hang
 * run through timedLoad. A fuzz loop relies on the rule that a load is taken exactly when
 * seriesGeneration moves.
 */
#include <gtest/gtest.h>

#include "engine/ChordsProcessor.h"
#include "engine/OutputRouting.h"
#include "support/AllocationCounter.h"
#include "support/Chord.h"
#include "support/ProcessorDriver.h"
#include "support/SilentMidiPort.h"
#include "support/State.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace
{
using Series = std::vector<chords::Chord>;

// Wraps XML text as a saved block: the 32-bit magic, then the byte count of the UTF-8 text, the
// text itself and one zero byte. writeInt writes little-endian, matching what the first SavedState
// test reads back from stateOf.
juce::MemoryBlock blobFromXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = xml.toUTF8();
    // sizeInBytes counts the terminating zero, so one is taken off and the zero is written on its
    // own after the text. A three-byte text gives a length field of 3 and a block of 12 bytes.
    out.writeInt ((int) utf8.sizeInBytes() - 1);
    out.write (utf8.getAddress(), utf8.sizeInBytes() - 1);
    out.writeByte (0);
    out.flush();
    return block;
}

// Loads hand-written XML in the same block form that a saved state uses.
void loadXml (ChordsProcessor& p, const juce::String& xml) { load (p, blobFromXml (xml)); }

// Builds a block byte by byte, for layouts blobFromXml cannot make, such as a chosen length field
// or no final zero.
juce::MemoryBlock blobFromBytes (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block (bytes.size());
    size_t i = 0;
    for (auto b : bytes)
        block[i++] = (char) b;
    return block;
}

// Loads on a worker thread, so that a load that never ends stops the run at once
// instead of at the suite's time-out. Returns the seconds the load took.
double timedLoad (ChordsProcessor& p, const juce::MemoryBlock& block, const char* what)
{
    const auto start = std::chrono::steady_clock::now();
    std::promise<void> done;
    auto finished = done.get_future();
    // The lambda captures by reference. That holds only because the worker is joined, or the
    // process ends, before this frame returns.
    std::thread worker ([&] { load (p, block); done.set_value(); });
    if (finished.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
        std::fprintf (stderr, "Loading \"%s\" did not end within 20 s\n", what);
        // std::_Exit ends the process without unwinding. A hung worker cannot be stopped, and
        // destroying it while still joinable would call std::terminate.
        std::_Exit (1);
    }
    worker.join();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Everything the state can change, to compare before and after.
struct Snapshot
{
    juce::String settings; // settings, pins and series
    // An accepted load raises this value, so comparing it tells a rejected block apart from an
    // accepted one that happened to leave the settings alike.
    int generation = 0;
    // Chords kept aside beyond the series length; a rejected block must not change their count.
    size_t stashSize = 0;

    // Joins every field into one space-separated string: floats fixed to six decimals, pins shown
    // as P or -, and each chord as root/ followed by its quality and seventh digits and a 9 when
    // it has a ninth. Two snapshots therefore compare as strings plus the generation and stash
    // size.
    explicit Snapshot (const ChordsProcessor& p) : generation (p.seriesGeneration), stashSize (p.stash.size())
    {
        juce::StringArray s;
        s.add (juce::String (p.seriesLength));
        for (bool b : { p.useSevenths, p.simplify, p.sus, p.ninths, p.smoothVoicing.load(), p.openVoicing.load(),
                        p.bassNote.load(), p.earMode.load(), p.metronome.load(), p.autoRoll.load(),
                        p.builtInSound.load() })
            s.add (b ? "1" : "0");
        for (float f : { p.bpm.load(), p.clickVol.load(), p.synthVol.load() })
            s.add (juce::String (f, 6));
        for (int i : { p.barsPerChord.load(), p.octaves.load(), p.autoRollLoops.load(), p.noteVelocity.load(),
                       p.flavour.load() })
            s.add (juce::String (i));
        for (auto pin : p.pins)
            s.add (pin ? "P" : "-");
        for (const auto& c : p.series)
            s.add (c.root + "/" + juce::String ((int) c.quality) + juce::String ((int) c.seventh) + (c.ninth ? "9" : ""));
        settings = s.joinIntoString (" ");
    }

    // Equal only when the text, the generation and the stash size all match.
    bool operator== (const Snapshot& o) const
    {
        return settings == o.settings && generation == o.generation && stashSize == o.stashSize;
    }
};

// The ranges every accepted load must leave, including a series whose size equals seriesLength.
// The fuzz loop and the damaged-state cases call this after each accepted block.
void expectInRange (const ChordsProcessor& p)
{
    EXPECT_EQ ((int) p.series.size(), p.seriesLength);
    EXPECT_GE (p.seriesLength, 1);
    EXPECT_LE (p.seriesLength, 8);
    EXPECT_TRUE (p.bpm.load() >= 30.0f && p.bpm.load() <= 300.0f) << p.bpm.load();
    EXPECT_TRUE (p.clickVol.load() >= -12.0f && p.clickVol.load() <= 12.0f);
    EXPECT_TRUE (p.synthVol.load() >= -24.0f && p.synthVol.load() <= 6.0f);
    EXPECT_TRUE (p.barsPerChord.load() >= 1 && p.barsPerChord.load() <= 4);
    EXPECT_TRUE (p.octaves.load() >= 1 && p.octaves.load() <= 7);
    EXPECT_TRUE (p.autoRollLoops.load() >= 1 && p.autoRollLoops.load() <= 8);
    EXPECT_TRUE (p.noteVelocity.load() >= 1 && p.noteVelocity.load() <= 127);
    EXPECT_TRUE (p.flavour.load() >= 0 && p.flavour.load() <= 9);
    for (const auto& c : p.series)
    {
        EXPECT_TRUE ((int) c.quality >= 0 && (int) c.quality <= 5);
        EXPECT_TRUE ((int) c.seventh >= 0 && (int) c.seventh <= 3);
    }
}
} // namespace

TEST (SavedState, UsesTheFrameworksBinaryFormWithAttributesInOrder)
{
    ChordsProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // Eight header bytes, at least one text byte and the final zero make ten, so the size must
    // exceed nine.
    ASSERT_GT (block.getSize(), 9u);
    // The magic appears as four bytes in little-endian order, lowest byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field counts the text without its zero byte: the total minus the eight header
    // bytes and that zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts after the eight header bytes and ends at its zero byte.
    const juce::String xml (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)));
    // The saved text must be on a single line.
    EXPECT_FALSE (xml.containsChar ('\n'));
    EXPECT_TRUE (xml.startsWith ("<?xml"));

    const char* order[] = { "seriesLength", "useSevenths", "simplify", "sus", "ninths", "bpm", "barsPerChord",
                            "octaves", "smoothVoicing", "openVoicing", "bassNote", "earMode", "metronome",
                            "clickVol", "autoRoll", "autoRollLoops", "output", "synthVol", "noteVelocity" };
    int at = 0;
    for (auto name : order)
    {
        // A leading space and a trailing '=' make each name match only as a whole attribute.
        // Searching from the previous match means a missing attribute, or one written earlier than
        // its place in the list, fails the next assertion.
        const int next = xml.indexOf (at, juce::String (" ") + name + "=");
        ASSERT_GT (next, at) << name;
        at = next;
    }
    // A fresh processor saves its output choice as piano.
    EXPECT_TRUE (xml.contains ("output=\"piano\""));
    // <Series> is eight characters long, so the first chord must follow its opening tag directly,
    // with nothing between.
    EXPECT_EQ (xml.indexOf ("<Series>"), xml.indexOf ("<Chord ") - 8);
}

TEST (SavedState, RoundTripsEverySettingTheSeriesAndPins)
{
    ChordsProcessor a;
    a.useSevenths = true;
    a.simplify = false;
    a.sus = true;
    a.ninths = true;
    a.bpm = 133.5f;
    a.barsPerChord = 2;
    a.octaves = 5;
    a.smoothVoicing = true;
    a.openVoicing = true;
    a.bassNote = true;
    a.earMode = true;
    a.metronome = true;
    a.clickVol = -7.25f;
    a.autoRoll = false;
    a.autoRollLoops = 4;
    // The bells sound is stored through the output choice; the checks below expect it to come back
    // as flavour 9.
    ruzel::applyOutputChoice ("synth:bells", a.builtInSound, a.flavour, a.midiTarget, true);
    a.synthVol = -3.5f;
    a.noteVelocity = 100;
    a.setSeriesLength (6);
    a.series[1] = chord ("Gb", 3, 2, true);
    a.series[5] = chord ("weird root", 5, 1);
    a.pins[1] = a.pins[5] = true;
    a.pins[7] = true; // beyond the series: not saved

    ChordsProcessor b;
    // Rolling first gives b a history and a series of its own. The checks then show that a load
    // replaces the series but leaves the history alone.
    b.rollSeries();
    const auto historyBefore = b.history;
    const int generation = b.seriesGeneration;
    load (b, stateOf (a));

    // Pin 7 lies past the six-chord series and is not saved, so it is cleared on a before the
    // snapshots are compared.
    a.pins[7] = false;
    EXPECT_EQ (Snapshot (b).settings, Snapshot (a).settings);
    EXPECT_EQ (b.series, a.series);
    EXPECT_EQ (b.seriesLength, 6);
    EXPECT_EQ (b.flavour.load(), 9);
    EXPECT_EQ (b.bpm.load(), 133.5f);
    EXPECT_TRUE (b.pins[1] && b.pins[5] && ! b.pins[7]);
    EXPECT_EQ (b.history, historyBefore);
    // An accepted load counts as a new series and sets resetOnSwap.
    EXPECT_GT (b.seriesGeneration, generation);
    EXPECT_TRUE (b.resetOnSwap.load());
}

TEST (SavedState, FitsTheStoredSeriesToTheStoredLength)
{
    // Ten chords whose roots cycle through the letters A to G with the index appended, every even
    // one pinned.
    juce::String tenChords;
    for (int i = 0; i < 10; ++i)
        tenChords << "<Chord root=\"" << juce::String::charToString ((juce::juce_wchar) ('A' + (i % 7)))
                  << juce::String (i) << "\" pinned=\"" << (i % 2 == 0 ? "1" : "0") << "\"/>";

    ChordsProcessor p;
    loadXml (p, "<ChordsState seriesLength=\"4\"><Series>" + tenChords + "</Series></ChordsState>");
    // The first four chords fill the series of length 4, and the other six go to the stash in
    // order. So stash[0] is chord 4, E4, and stash[5] is chord 9, whose letter is 'A' + 9 % 7,
    // giving C9.
    ASSERT_EQ (p.series.size(), 4u);
    EXPECT_EQ (p.series[0].root, "A0");
    EXPECT_EQ (p.series[3].root, "D3");
    ASSERT_EQ (p.stash.size(), 6u);
    EXPECT_EQ (p.stash[0].root, "E4");
    EXPECT_EQ (p.stash[5].root, "C9");
    // Pins follow the pinned attribute of the first eight chords, even those past the length of
    // four that went to the stash.
    const bool expectedPins[8] = { true, false, true, false, true, false, true, false };
    EXPECT_TRUE (std::equal (std::begin (p.pins), std::end (p.pins), expectedPins));

    // Two chords for a length of five: the rest is rolled with the restored dice.
    ChordsProcessor q;
    // Seeding both generators alike lets the test predict the chords the load rolls.
    q.random.setSeed (3);
    juce::Random expected (3);
    loadXml (q, "<ChordsState seriesLength=\"5\" simplify=\"0\"><Series><Chord root=\"C\"/>"
                "<Whatever root=\"D\" quality=\"1\"/></Series></ChordsState>");
    ASSERT_EQ (q.series.size(), 5u);
    EXPECT_EQ (q.series[0], chord ("C"));
    EXPECT_EQ (q.series[1], chord ("D", 1)) << "children count whatever their name";
    // The three rolled chords must equal what chords::roll gives with a default RollOptions and a
    // generator seeded with 3. This shows the load draws nothing from q.random before them.
    chords::RollOptions full;
    for (size_t i = 2; i < 5; ++i)
        EXPECT_EQ (q.series[i], chords::roll (expected, full));
}

TEST (SavedState, AppliesDefaultsClampsAndTheLegacyOctave)
{
    // Each case adds attributes to a state holding one chord, and its check reads the result.
    struct Case { const char* attributes; std::function<bool (const ChordsProcessor&)> check; const char* what; };
    // An empty attribute list must give the defaults, octaves 2, bpm 60 and velocity 91, not the 7
    // and 90 set before the load. The legacy octave attribute counts only when octaves is absent.
    // Out-of-range values are clamped, a bpm that is not a number takes its default, and an
    // infinite click volume reads as 0.
    const Case cases[] = {
        { "", [] (auto& p) { return p.octaves.load() == 2 && p.bpm.load() == 60.0f && p.noteVelocity.load() == 91; }, "defaults" },
        { "octave=\"4\"", [] (auto& p) { return p.octaves.load() == 4; }, "legacy octave 4" },
        { "octave=\"1\"", [] (auto& p) { return p.octaves.load() == 1; }, "legacy octave clamped" },
        { "octave=\"4\" octaves=\"3\"", [] (auto& p) { return p.octaves.load() == 3; }, "octaves wins" },
        { "octaves=\"0\"", [] (auto& p) { return p.octaves.load() == 1; }, "octaves clamp" },
        { "bpm=\"500\"", [] (auto& p) { return p.bpm.load() == 300.0f; }, "bpm clamp" },
        { "bpm=\"nan\"", [] (auto& p) { return p.bpm.load() == 60.0f; }, "bpm not a number" },
        { "clickVol=\"1e999\"", [] (auto& p) { return p.clickVol.load() == 0.0f; }, "infinite click" },
        { "synthVol=\"-99\"", [] (auto& p) { return p.synthVol.load() == -24.0f; }, "synth clamp" },
        { "noteVelocity=\"0\"", [] (auto& p) { return p.noteVelocity.load() == 1; }, "velocity clamp" },
        { "barsPerChord=\"9\" autoRollLoops=\"-3\"", [] (auto& p) { return p.barsPerChord.load() == 4 && p.autoRollLoops.load() == 1; }, "int clamps" },
        { "output=\"synth:organ\"", [] (auto& p) { return p.builtInSound.load() && p.flavour.load() == 6; }, "output" },
        { "output=\"no such device\"", [] (auto& p) { return ! p.builtInSound.load(); }, "output unheard" },
    };

    for (const auto& c : cases)
    {
        ChordsProcessor p;
        // These values differ from the defaults, which shows that a load resets whatever its state
        // leaves out.
        p.octaves = 7;
        p.bpm = 90.0f;
        // The chord's quality 9 and seventh -1 are out of range in every case.
        loadXml (p, juce::String ("<ChordsState ") + c.attributes + "><Series><Chord root=\"C\" quality=\"9\" seventh=\"-1\"/></Series></ChordsState>");
        EXPECT_TRUE (c.check (p)) << c.what;
        // Out-of-range values read as quality sus4 and seventh none, whatever the attributes say.
        EXPECT_EQ (p.series[0].quality, chords::Quality::sus4) << c.what;
        EXPECT_EQ (p.series[0].seventh, chords::Seventh::none) << c.what;
    }
}

TEST (SavedState, StateWithoutChordsFitsTheKeptSeriesToItsLength)
{
    ChordsProcessor p;
    // Shrinking from six chords to three keeps the three removed chords in the stash.
    p.setSeriesLength (6);
    p.setSeriesLength (3);
    const auto before = p.series;
    const auto stashed = p.stash;
    ASSERT_EQ (stashed.size(), 3u);
    p.pins[0] = true;

    // A state with a length but no chords keeps the current series, extends it from the stash
    // first, then adds one more chord to reach seven.
    loadXml (p, "<ChordsState seriesLength=\"7\"/>");
    ASSERT_EQ (p.series.size(), 7u);
    EXPECT_EQ (p.seriesLength, 7);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), p.series.begin()));
    EXPECT_TRUE (std::equal (stashed.begin(), stashed.end(), p.series.begin() + 3)) << "the stash first";
    // The pin set before the load does not survive it.
    EXPECT_FALSE (p.pins[0]);
    EXPECT_FALSE (p.swapPending.load()) << "nothing is pending while stopped";

    // What it saves now reads back as it is: no chord is rolled anew.
    const auto saved = stateOf (p);
    load (p, saved);
    EXPECT_EQ (stateOf (p), saved);
}

TEST (SavedState, IgnoresBlocksThatAreNotAState)
{
    ChordsProcessor p;
    p.bpm = 90.0f;
    const Snapshot before (p);

    // Rewrites the length field, the second 32-bit word, keeping it little-endian on any host.
    auto withLength = [] (juce::MemoryBlock b, juce::uint32 length)
    {
        static_cast<juce::uint32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return b;
    };
    // Each damaged block below is loaded right after this valid one, which sets bpm to 120.
    const auto valid = blobFromXml ("<ChordsState bpm=\"120\"/>");
    // In order: empty; header only; a zero length; a length with its top bit set; a root element
    // with another name; text that is not XML; a damaged magic; 200000 levels of nesting; and
    // 100000 Series tags that are never closed.
    const std::vector<juce::MemoryBlock> blocks {
        {},
        juce::MemoryBlock (valid.getData(), 8),
        withLength (valid, 0),
        withLength (valid, 0x80000000u),                        // negative when read as signed
        blobFromXml ("<OtherState bpm=\"120\"/>"),
        blobFromXml ("not a document"),
        [&] { auto b = valid; static_cast<char*> (b.getData())[0] = 'X'; return b; }(),
        blobFromXml (juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000)),
        blobFromXml ("<ChordsState>" + juce::String::repeatedString ("<Series>", 100000) + "</ChordsState>"),
    };

    EXPECT_FALSE (p.tookLastState()) << "before any state";
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        load (p, valid);
        ASSERT_TRUE (p.tookLastState());
        // bpm is set to 90 after the valid load, so a rejected block that reset or reloaded it
        // would show in the snapshot.
        p.bpm = 90.0f;
        const Snapshot loaded (p);
        load (p, blocks[i]);
        EXPECT_TRUE (Snapshot (p) == loaded) << "block " << i;
        // tookLastState reports on the most recent load only, so it turns false after each
        // rejected block.
        EXPECT_FALSE (p.tookLastState()) << "block " << i;
    }
    // A null pointer with a nonzero size is rejected as well.
    p.setStateInformation (nullptr, 100);
    EXPECT_FALSE (p.tookLastState());

    // A huge length field is cut to the data that is there.
    load (p, withLength (valid, 0x7fffffff));
    // bpm 120 comes from the valid text. So a length field larger than the block is trimmed to the
    // data, and the text is still accepted.
    EXPECT_EQ (p.bpm.load(), 120.0f);
    EXPECT_TRUE (p.tookLastState());
}

TEST (SavedState, SurvivesRandomAndDamagedBlocks)
{
    ChordsProcessor source;
    source.setSeriesLength (8);
    source.pins[3] = true;
    source.metronome = true;
    const auto valid = stateOf (source);

    ChordsProcessor p;
    juce::Random r (77);
    int accepted = 0;

    // Five kinds of block in turn, so each kind gets 20000 rounds.
    for (int round = 0; round < 100000; ++round)
    {
        juce::MemoryBlock blob;
        switch (round % 5)
        {
            case 0: // random bytes, sometimes with the right magic
            {
                // Blocks of 0 to 63 random bytes. Half of those with at least eight bytes get the
                // right magic, so the checks after it are reached.
                blob.setSize ((size_t) r.nextInt (64));
                r.fillBitsRandomly (blob.getData(), blob.getSize());
                if (blob.getSize() >= 8 && r.nextBool())
                    static_cast<juce::uint32*> (blob.getData())[0] = juce::ByteOrder::swapIfBigEndian (0x21324356u);
                break;
            }
            case 1: // a real state with a few bytes flipped
            case 2:
            {
                blob = valid;
                // One to four flips; XOR with a value from 1 to 255 always changes the chosen
                // byte.
                for (int k = 1 + r.nextInt (4); --k >= 0;)
                    static_cast<juce::uint8*> (blob.getData())[r.nextInt ((int) blob.getSize())] ^= (juce::uint8) (1 + r.nextInt (255));
                break;
            }
            case 3: // truncated
                // A prefix from empty up to one byte short of the whole state, so the final zero
                // byte is always missing.
                blob = juce::MemoryBlock (valid.getData(), (size_t) r.nextInt ((int) valid.getSize()));
                break;
            default: // attributes with odd values
            {
                const char* names[] = { "seriesLength", "bpm", "octave", "octaves", "clickVol", "synthVol",
                                        "noteVelocity", "barsPerChord", "autoRollLoops", "simplify", "output" };
                // Values that are negative, huge, not numbers, empty or of the wrong kind. They
                // also serve as chord roots, qualities, sevenths and pins.
                const char* values[] = { "-1", "1e300", "-1e300", "nan", "inf", "abc", "", "99999999999",
                                         "0x10", "7.5", "true", "synth:pluck" };
                auto value = [&] { return values[r.nextInt ((int) std::size (values))]; };
                juce::String xml ("<ChordsState");
                for (auto name : names)
                    if (r.nextBool())
                        xml << " " << name << "=\"" << value() << "\"";
                xml << "><Series>";
                // Zero to eleven chords, fewer or more than any stored length.
                for (int k = r.nextInt (12); --k >= 0;)
                    xml << "<Chord root=\"" << value() << "\" quality=\"" << value() << "\" seventh=\""
                        << value() << "\" pinned=\"" << value() << "\"/>";
                xml << "</Series></ChordsState>";
                blob = blobFromXml (xml);
                break;
            }
        }

        const Snapshot before (p);
        load (p, blob);
        // An accepted load must raise the generation and a rejected one must not, so both signals
        // have to agree every round.
        ASSERT_EQ (p.tookLastState(), p.seriesGeneration != before.generation) << "round " << round;
        if (p.seriesGeneration == before.generation)
        {
            // A rejected block must leave the snapshot exactly as it was.
            ASSERT_TRUE (Snapshot (p) == before) << "a rejected block changed something, round " << round;
        }
        else
        {
            ++accepted;
            expectInRange (p);
            // Stops at the first round that leaves a value out of range, naming that round,
            // instead of piling up failures.
            if (::testing::Test::HasFailure())
                FAIL() << "round " << round;
        }
    }
    // More than 10000 accepted blocks shows the fuzzing reaches the accepting path, not only
    // rejection.
    EXPECT_GT (accepted, 10000);
}

TEST (SavedState, AcceptsManyChordsWithMarkupCharactersInTheirValues)
{
    // '>' and '/' inside quoted values and a comment with tags in it must not count
    // as nesting: this state is flat however many chords it holds.
    juce::String chordsXml ("<!-- <a><b><c> -->");
    for (int i = 0; i < 100; ++i)
        chordsXml << "<Chord root=\"x>y/" << i << "\" quality='1'/>";

    ChordsProcessor p;
    // Three chords fill the series and the remaining 97 go to the stash. Chord 2 keeps its root
    // with '>' and '/', and its single-quoted quality 1 reads as minor.
    loadXml (p, "<ChordsState seriesLength=\"3\"><Series>" + chordsXml + "</Series></ChordsState>");
    ASSERT_EQ (p.series.size(), 3u);
    EXPECT_EQ (p.series[2].root, "x>y/2");
    EXPECT_EQ (p.series[2].quality, chords::Quality::minor);
    EXPECT_EQ (p.stash.size(), 97u);
}

TEST (SavedState, ARootWithEveryCharacterTheWriterEscapesReadsBack)
{
    // The writer gives these as "&#N;", the control characters among them.
    juce::String root;
    // Every control character from 1 to 31, then the listed values above ASCII, one beyond the
    // basic plane, and the quote, ampersand and angle brackets.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        root += juce::String::charToString (c);
    for (const juce::juce_wchar c : std::initializer_list<juce::juce_wchar> { 0x7f, 0xe9, 0xfffe, 0xffff, 0x1f3b9, '"', '&', '<', '>' })
        root += juce::String::charToString (c);

    ChordsProcessor a;
    a.series[0].root = root;
    const auto saved = stateOf (a);

    ChordsProcessor b;
    load (b, saved);
    ASSERT_TRUE (b.tookLastState());
    EXPECT_EQ (b.series[0].root, root);
    // Saving b yields the same bytes as a's block, so nothing is lost in the round trip.
    EXPECT_EQ (stateOf (b), saved);
}

TEST (SavedState, ReadsDecimalsAsTheFrameworkDoesWithoutItsOverflow)
{
    // Texts the framework converts without trouble: read exactly as it reads them.
    for (const char* text : { "133.5", "1e2", "1E+2", "  90", "12abc", "abc", "2e0000000000001", "1e-400",
                              "0.5e3", ".75e2", "1e999999999", "9e-999999999" })
    {
        ChordsProcessor p;
        loadXml (p, juce::String ("<ChordsState bpm=\"") + text + "\"/>");
        // The expected value is whatever getDoubleValue gives, clamped to 30..300, or 60 when it
        // is not finite. So 133.5 stays 133.5, 1e2 gives 100, and a text that becomes infinity
        // takes 60.
        const auto expected = juce::String (text).getDoubleValue();
        EXPECT_EQ (p.bpm.load(), std::isfinite (expected) ? (float) juce::jlimit (30.0, 300.0, expected) : 60.0f) << text;
    }

    // Exponents on which the framework's conversion overflows an int: infinity (which
    // takes the default) or zero, read without the overflow.
    struct Case { const char* attributes; std::function<bool (const ChordsProcessor&)> check; };
    // Positive exponents past any int give infinity, so bpm takes its default 60 and clickVol
    // reads 0. Negative ones give zero, which clamps bpm to 30 and lies in range for synthVol.
    const Case cases[] = {
        { "bpm=\"1e99999999999\" clickVol=\"-1E+2147483648\"",
          [] (auto& p) { return p.bpm.load() == 60.0f && p.clickVol.load() == 0.0f; } },
        { "bpm=\"1e-99999999999\" synthVol=\"-5e-2147483648\"",
          [] (auto& p) { return p.bpm.load() == 30.0f && p.synthVol.load() == 0.0f; } },
    };
    for (const auto& c : cases)
    {
        ChordsProcessor p;
        loadXml (p, juce::String ("<ChordsState ") + c.attributes + "/>");
        EXPECT_TRUE (c.check (p)) << c.attributes;
    }
}

TEST (SavedState, DamagedStatesAreRejectedOrReadQuickly)
{
    const auto cap = (int) ChordsProcessor::maxStateTextBytes;
    const juce::String shell ("<ChordsState bpm=\"90\"></ChordsState>");
    // Pads with spaces between the tags so the text is exactly size characters long. All of them
    // are ASCII, so bytes and characters agree.
    const auto padded = [&] (int size)
    {
        return "<ChordsState bpm=\"90\">" + juce::String::repeatedString (" ", size - shell.length()) + "</ChordsState>";
    };
    // Nests depth elements counting the root: depth - 1 levels of <a> inside ChordsState.
    const auto nested = [] (int depth)
    {
        return "<ChordsState bpm=\"90\">" + juce::String::repeatedString ("<a>", depth - 1)
             + juce::String::repeatedString ("</a>", depth - 1) + "</ChordsState>";
    };
    // Appends ten bytes after the text's zero byte and widens the length field to cover them, so
    // the reader must stop at the zero.
    const auto withTrailingBytes = []
    {
        auto block = blobFromXml ("<ChordsState bpm=\"90\"/>");
        block.append ("<a><?x?>&\xc3", 10);
        static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 8);
        return block;
    };

    using Check = std::function<bool (const ChordsProcessor&)>;
    // An empty check marks a case that must be rejected; any other check marks one that must be
    // accepted.
    const Check rejected;
    const Check bpm90 = [] (auto& p) { return p.bpm.load() == 90.0f; };
    struct Case { const char* what; juce::MemoryBlock blob; Check check; };
    // The first block's length of 9 covers text with no zero byte. The third gives the single byte
    // 0xc3, which starts a two-byte UTF-8 sequence that never ends. Nesting of 64 levels is
    // accepted and 65 rejected. A text at the cap is accepted, while one byte more is rejected.
    const Case cases[] = {
        { "a processing instruction inside an element",
          blobFromBytes ({ 0x56, 0x43, 0x32, 0x21, 9, 0, 0, 0, '<', 'a', '>', '<', '?', 'x', '?', '>', '!' }), rejected },
        { "a stray quote, then 30,000 open tags",
          blobFromXml ("<ChordsState><a \"><a>" + juce::String::repeatedString ("<a>", 30000)), rejected },
        { "a text cut inside a multi-byte character", blobFromBytes ({ 0x56, 0x43, 0x32, 0x21, 1, 0, 0, 0, 0xc3 }), rejected },
        { "invalid UTF-8 in a value", blobFromXml (juce::String::fromUTF8 ("<ChordsState><Series><Chord root=\"") + juce::String::charToString (0xfffe) + "\"/></Series></ChordsState>"), rejected },
        { "160 KB of bare ampersands", blobFromXml ("<ChordsState>" + juce::String::repeatedString ("&", 160000) + "</ChordsState>"), rejected },
        { "1 MB of bare ampersands", blobFromXml ("<ChordsState>" + juce::String::repeatedString ("&", 1 << 20) + "</ChordsState>"), rejected },
        { "a processing instruction after the declaration",
          blobFromXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><?x y?><ChordsState bpm=\"90\"/>"), rejected },
        { "a processing instruction at the end", blobFromXml ("<ChordsState bpm=\"90\"/><?x y?>"), rejected },
        { "a document type declaration", blobFromXml ("<!DOCTYPE ChordsState><ChordsState bpm=\"90\"/>"), rejected },
        { "entities that expand a billion times",
          blobFromXml ("<!DOCTYPE ChordsState [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                       "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                       "<ChordsState><Series><Chord root=\"&h;\"/></Series></ChordsState>"), rejected },
        { "an unknown entity", blobFromXml ("<ChordsState><Series><Chord root=\"&x;\"/></Series></ChordsState>"), rejected },
        { "a second root element", blobFromXml ("<ChordsState bpm=\"90\"/><ChordsState/>"), rejected },
        { "64 levels of elements", blobFromXml (nested (64)), bpm90 },
        { "65 levels of elements", blobFromXml (nested (65)), rejected },
        { "a text of the size cap", blobFromXml (padded (cap)), bpm90 },
        { "a text one byte over the size cap", blobFromXml (padded (cap + 1)), rejected },
        { "bytes after the text's zero byte", withTrailingBytes(), bpm90 },
        { "a declaration naming another encoding",
          blobFromXml ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ChordsState><Series><Chord root=\""
                       + juce::String::fromUTF8 ("G\xc3\xa9") + "\"/></Series></ChordsState>"),
          [] (auto& p) { return p.series[0].root == juce::String::fromUTF8 ("G\xc3\xa9"); } },
        { "entities and character references",
          blobFromXml ("<ChordsState><Series><Chord root=\"&lt;&amp;&#x47;&#98;&quot;\"/></Series></ChordsState>"),
          [] (auto& p) { return p.series[0].root == "<&Gb\""; } },
        { "a length without chords", blobFromXml ("<ChordsState seriesLength=\"7\"/>"),
          [] (auto& p) { return p.series.size() == 7u; } },
        // The framework's writer gives every character outside its plain set as "&#N;",
        // those XML does not allow too; its reader takes them back.
        { "references to characters XML does not allow",
          blobFromXml ("<ChordsState bpm=\"&#57;0\"><Series><Chord root=\"&#1;&#28;&#31;&#65534;&#65535;&#55296;\"/>"
                       "</Series></ChordsState>"),
          [] (auto& p)
          {
              // References to characters XML itself excludes, even 0xd800, are still taken in and
              // kept in the root.
              juce::String expected;
              for (const auto c : { 1, 28, 31, 0xfffe, 0xffff, 0xd800 })
                  expected += juce::String::charToString ((juce::juce_wchar) c);
              return p.bpm.load() == 90.0f && p.series[0].root == expected;
          } },
        { "a reference to the null character", blobFromXml ("<ChordsState bpm=\"90\" x=\"&#0;\"/>"), rejected },
        { "a reference beyond Unicode", blobFromXml ("<ChordsState bpm=\"90\" x=\"&#1114112;\"/>"), rejected },
        { "a hexadecimal reference to a control character", blobFromXml ("<ChordsState bpm=\"90\" x=\"&#x1C;\"/>"), rejected },
        { "a reference to a control character with a long digit run",
          blobFromXml ("<ChordsState bpm=\"90\" x=\"&#4294967324;\"/>"), rejected },
    };

    for (const auto& c : cases)
    {
        ChordsProcessor p;
        // bpm differs from the 90 that accepted cases set, so a rejected case that touched it
        // would show.
        p.bpm = 120.0f;
        const Snapshot before (p);
        const auto savedBefore = stateOf (p);

        // Each load must end within two seconds; timedLoad stops the whole run if one takes
        // twenty.
        EXPECT_LT (timedLoad (p, c.blob, c.what), 2.0) << c.what;
        EXPECT_EQ (p.tookLastState(), c.check != nullptr) << c.what;

        if (c.check == nullptr)
        {
            EXPECT_TRUE (Snapshot (p) == before) << c.what;
            // The saved bytes are compared too, which covers any state a snapshot does not hold.
            EXPECT_EQ (stateOf (p), savedBefore) << c.what;
        }
        else
        {
            EXPECT_GT (p.seriesGeneration, before.generation) << c.what;
            EXPECT_TRUE (c.check (p)) << c.what;
            expectInRange (p);
        }
    }
}

TEST (SavedState, AStateOfTheSizeCapReadsWellUnderASecond)
{
    // As many chords as fit: the heaviest text a load can be handed.
    const juce::String start ("<ChordsState seriesLength=\"8\"><Series>");
    const juce::String chordXml ("<Chord root=\"C#\" quality=\"1\" seventh=\"2\" ninth=\"1\" pinned=\"1\"/>");
    const juce::String end ("</Series></ChordsState>");
    // Bytes left for chords between the opening and closing text. As many whole chords as fit are
    // added, and the rest is padded with spaces to reach the cap exactly.
    const auto room = (int) ChordsProcessor::maxStateTextBytes - start.length() - end.length();
    const int chords = room / chordXml.length();
    const auto xml = start + juce::String::repeatedString (chordXml, chords)
                   + juce::String::repeatedString (" ", room - chords * chordXml.length()) + end;
    ASSERT_EQ ((size_t) xml.length(), ChordsProcessor::maxStateTextBytes);

    ChordsProcessor p;
    const auto seconds = timedLoad (p, blobFromXml (xml), "a state of the size cap");
    EXPECT_LT (seconds, 2.0) << "well under a second on an idle machine";
    EXPECT_EQ (p.series.size(), 8u);
    // Eight chords make the series and every other chord is stashed.
    EXPECT_EQ (p.stash.size(), (size_t) chords - 8);
}

TEST (SavedState, TheLargestStateTheProgramWritesReadsBackAndIsFarBelowTheCap)
{
    // Every setting at its longest text, eight chords with the longest names, and a
    // MIDI port with the longest identifier the system gives.
    const auto openAny = [] (const juce::String&)
    {
        // Every port name opens a SilentMidiPort, so the output choice resolves to a port without
        // depending on the system's devices.
        return std::unique_ptr<ruzel::MidiOutputDevice> (std::make_unique<SilentMidiPort>());
    };

    ChordsProcessor a;
    a.midiTarget.opener = openAny;
    a.setSeriesLength (8);
    for (size_t i = 0; i < a.series.size(); ++i)
        a.series[i] = chord (i % 2 == 0 ? "C#" : "Gb", 5, 3, true);
    std::fill (std::begin (a.pins), std::end (a.pins), true);
    for (auto* b : { &a.useSevenths, &a.simplify, &a.sus, &a.ninths })
        *b = true;
    for (auto* b : { &a.smoothVoicing, &a.openVoicing, &a.bassNote, &a.earMode, &a.metronome, &a.autoRoll })
        *b = true;
    a.bpm = 133.33333f;
    a.clickVol = -11.111111f;
    a.synthVol = -23.333333f;
    a.barsPerChord = 4;
    a.octaves = 7;
    a.autoRollLoops = 8;
    a.noteVelocity = 127;
    // A port identifier with the largest numbers makes the output text as long as it gets;
    // builtInSound must turn off for it.
    ruzel::applyOutputChoice ("2147483647-2147483647", a.builtInSound, a.flavour, a.midiTarget, true);
    ASSERT_FALSE (a.builtInSound.load());

    const auto saved = stateOf (a);
    // The cap must be more than 64 times the largest state the program writes.
    EXPECT_LT (saved.getSize() * 64, ChordsProcessor::maxStateTextBytes) << saved.getSize() << " bytes";

    ChordsProcessor b;
    b.midiTarget.opener = openAny;
    load (b, saved);
    // b must write back exactly the bytes it read.
    EXPECT_EQ (stateOf (b), saved);
}

TEST (SavedState, ARevertAfterALoadWhilePlayingGoesBackToTheHeardSeries)
{
    juce::String manyChords ("<ChordsState seriesLength=\"8\"><Series>");
    for (int i = 0; i < 200; ++i)
        manyChords << "<Chord root=\"" << (i % 2 == 0 ? "A" : "Bb") << "\"/>";
    manyChords << "</Series></ChordsState>";

    struct Case { const char* what; juce::String xml; size_t loadedLength; };
    // One state stashes 192 chords beyond its length of 8; the other has only a length.
    const Case cases[] = {
        { "200 chords for a length of 8", manyChords, 8 },
        { "a length without chords", "<ChordsState seriesLength=\"7\"/>", 7 },
    };

    for (const auto& c : cases)
    {
        for (bool revert : { true, false })
        {
            ChordsProcessor p;
            p.autoRoll = false;
            // Running 2048 samples while playing makes the current series the heard loop, as the
            // size check confirms.
            ProcessorDriver d (p);
            p.playing = true;
            d.runFor (2048);
            const auto heard = p.series;
            ASSERT_EQ (p.activeLoop.size(), heard.size());

            // A load while playing leaves a swap pending rather than changing the heard loop at
            // once.
            loadXml (p, c.xml);
            EXPECT_EQ (p.series.size(), c.loadedLength) << c.what;
            EXPECT_EQ ((int) p.series.size(), p.seriesLength) << c.what;
            EXPECT_TRUE (p.swapPending.load()) << c.what;

            if (revert)
            {
                // Reverting drops the loaded series and restores the heard one and its length.
                p.revertPendingSwap();
                EXPECT_EQ (p.series, heard) << c.what;
                EXPECT_EQ (p.seriesLength, (int) heard.size()) << c.what;
            }

            // The next 1000 blocks of 512 samples, during which a kept swap takes effect, must not
            // allocate.
            long allocations = 0;
            {
                testsupport::AllocationCounter counter;
                for (int block = 0; block < 1000; ++block)
                    d.process (512);
                allocations = counter.count();
            }
            EXPECT_EQ (allocations, 0) << c.what;
            // Without a revert the loop now plays the loaded series; with one it plays the heard
            // series.
            EXPECT_EQ (p.activeLoop.size(), revert ? heard.size() : c.loadedLength) << c.what;
        }
    }
}
