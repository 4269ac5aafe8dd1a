#include <gtest/gtest.h>

#include "engine/ChordsProcessor.h"
#include "engine/OutputRouting.h"
#include "support/Chord.h"

namespace
{
using Series = std::vector<chords::Chord>;

juce::MemoryBlock stateOf (ChordsProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock blobFromXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = xml.toUTF8();
    out.writeInt ((int) utf8.sizeInBytes() - 1);
    out.write (utf8.getAddress(), utf8.sizeInBytes() - 1);
    out.writeByte (0);
    out.flush();
    return block;
}

void load (ChordsProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

void loadXml (ChordsProcessor& p, const juce::String& xml) { load (p, blobFromXml (xml)); }

// Everything the state can change, to compare before and after.
struct Snapshot
{
    juce::String settings; // settings, pins and series
    int generation = 0;
    size_t stashSize = 0;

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
            s.add (c.root + "/" + juce::String (c.quality) + juce::String (c.seventh) + (c.ninth ? "9" : ""));
        settings = s.joinIntoString (" ");
    }

    bool operator== (const Snapshot& o) const
    {
        return settings == o.settings && generation == o.generation && stashSize == o.stashSize;
    }
};

void expectInRange (const ChordsProcessor& p)
{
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
        EXPECT_TRUE (c.quality >= 0 && c.quality <= 5);
        EXPECT_TRUE (c.seventh >= 0 && c.seventh <= 3);
    }
}
} // namespace

TEST (SavedState, UsesTheFrameworksBinaryFormWithAttributesInOrder)
{
    ChordsProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String xml (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)));
    EXPECT_FALSE (xml.containsChar ('\n'));
    EXPECT_TRUE (xml.startsWith ("<?xml"));

    const char* order[] = { "seriesLength", "useSevenths", "simplify", "sus", "ninths", "bpm", "barsPerChord",
                            "octaves", "smoothVoicing", "openVoicing", "bassNote", "earMode", "metronome",
                            "clickVol", "autoRoll", "autoRollLoops", "output", "synthVol", "noteVelocity" };
    int at = 0;
    for (auto name : order)
    {
        const int next = xml.indexOf (at, juce::String (" ") + name + "=");
        ASSERT_GT (next, at) << name;
        at = next;
    }
    EXPECT_TRUE (xml.contains ("output=\"piano\""));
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
    ruzel::applyOutputChoice ("synth:bells", a.builtInSound, a.flavour, a.midiTarget, true);
    a.synthVol = -3.5f;
    a.noteVelocity = 100;
    a.setSeriesLength (6);
    a.series[1] = chord ("Gb", 3, 2, true);
    a.series[5] = chord ("weird root", 5, 1);
    a.pins[1] = a.pins[5] = true;
    a.pins[7] = true; // beyond the series: not saved

    ChordsProcessor b;
    b.rollSeries();
    const auto historyBefore = b.history;
    const int generation = b.seriesGeneration;
    load (b, stateOf (a));

    a.pins[7] = false;
    EXPECT_EQ (Snapshot (b).settings, Snapshot (a).settings);
    EXPECT_EQ (b.series, a.series);
    EXPECT_EQ (b.seriesLength, 6);
    EXPECT_EQ (b.flavour.load(), 9);
    EXPECT_EQ (b.bpm.load(), 133.5f);
    EXPECT_TRUE (b.pins[1] && b.pins[5] && ! b.pins[7]);
    EXPECT_EQ (b.history, historyBefore);
    EXPECT_GT (b.seriesGeneration, generation);
    EXPECT_TRUE (b.resetOnSwap.load());
}

TEST (SavedState, FitsTheStoredSeriesToTheStoredLength)
{
    juce::String tenChords;
    for (int i = 0; i < 10; ++i)
        tenChords << "<Chord root=\"" << juce::String::charToString ((juce::juce_wchar) ('A' + (i % 7)))
                  << juce::String (i) << "\" pinned=\"" << (i % 2 == 0 ? "1" : "0") << "\"/>";

    ChordsProcessor p;
    loadXml (p, "<ChordsState seriesLength=\"4\"><Series>" + tenChords + "</Series></ChordsState>");
    ASSERT_EQ (p.series.size(), 4u);
    EXPECT_EQ (p.series[0].root, "A0");
    EXPECT_EQ (p.series[3].root, "D3");
    ASSERT_EQ (p.stash.size(), 6u);
    EXPECT_EQ (p.stash[0].root, "E4");
    EXPECT_EQ (p.stash[5].root, "C9");
    const bool expectedPins[8] = { true, false, true, false, true, false, true, false };
    EXPECT_TRUE (std::equal (std::begin (p.pins), std::end (p.pins), expectedPins));

    // Two chords for a length of five: the rest is rolled with the restored dice.
    ChordsProcessor q;
    q.random.setSeed (3);
    juce::Random expected (3);
    loadXml (q, "<ChordsState seriesLength=\"5\" simplify=\"0\"><Series><Chord root=\"C\"/>"
                "<Whatever root=\"D\" quality=\"1\"/></Series></ChordsState>");
    ASSERT_EQ (q.series.size(), 5u);
    EXPECT_EQ (q.series[0], chord ("C"));
    EXPECT_EQ (q.series[1], chord ("D", 1)) << "children count whatever their name";
    chords::RollOptions full;
    for (size_t i = 2; i < 5; ++i)
        EXPECT_EQ (q.series[i], chords::roll (expected, full));
}

TEST (SavedState, AppliesDefaultsClampsAndTheLegacyOctave)
{
    struct Case { const char* attributes; std::function<bool (const ChordsProcessor&)> check; const char* what; };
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
        p.octaves = 7;
        p.bpm = 90.0f;
        loadXml (p, juce::String ("<ChordsState ") + c.attributes + "><Series><Chord root=\"C\" quality=\"9\" seventh=\"-1\"/></Series></ChordsState>");
        EXPECT_TRUE (c.check (p)) << c.what;
        EXPECT_EQ (p.series[0].quality, 5) << c.what;
        EXPECT_EQ (p.series[0].seventh, 0) << c.what;
    }
}

TEST (SavedState, StateWithoutChordsKeepsTheSeriesButClearsPins)
{
    ChordsProcessor p;
    const auto before = p.series;
    p.pins[0] = true;
    loadXml (p, "<ChordsState seriesLength=\"7\"/>");
    EXPECT_EQ (p.series, before);
    EXPECT_EQ (p.seriesLength, 7);
    EXPECT_FALSE (p.pins[0]);
    EXPECT_FALSE (p.swapPending.load());
}

TEST (SavedState, IgnoresBlocksThatAreNotAState)
{
    ChordsProcessor p;
    p.bpm = 90.0f;
    const Snapshot before (p);

    auto withLength = [] (juce::MemoryBlock b, juce::uint32 length)
    {
        static_cast<juce::uint32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return b;
    };
    const auto valid = blobFromXml ("<ChordsState bpm=\"120\"/>");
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

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        load (p, blocks[i]);
        EXPECT_TRUE (Snapshot (p) == before) << "block " << i;
    }
    p.setStateInformation (nullptr, 100);
    EXPECT_TRUE (Snapshot (p) == before);

    // A huge length field is cut to the data that is there.
    load (p, withLength (valid, 0x7fffffff));
    EXPECT_EQ (p.bpm.load(), 120.0f);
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

    for (int round = 0; round < 100000; ++round)
    {
        juce::MemoryBlock blob;
        switch (round % 5)
        {
            case 0: // random bytes, sometimes with the right magic
            {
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
                for (int k = 1 + r.nextInt (4); --k >= 0;)
                    static_cast<juce::uint8*> (blob.getData())[r.nextInt ((int) blob.getSize())] ^= (juce::uint8) (1 + r.nextInt (255));
                break;
            }
            case 3: // truncated
                blob = juce::MemoryBlock (valid.getData(), (size_t) r.nextInt ((int) valid.getSize()));
                break;
            default: // attributes with odd values
            {
                const char* names[] = { "seriesLength", "bpm", "octave", "octaves", "clickVol", "synthVol",
                                        "noteVelocity", "barsPerChord", "autoRollLoops", "simplify", "output" };
                const char* values[] = { "-1", "1e300", "-1e300", "nan", "inf", "abc", "", "99999999999",
                                         "0x10", "7.5", "true", "synth:pluck" };
                auto value = [&] { return values[r.nextInt ((int) std::size (values))]; };
                juce::String xml ("<ChordsState");
                for (auto name : names)
                    if (r.nextBool())
                        xml << " " << name << "=\"" << value() << "\"";
                xml << "><Series>";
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
        if (p.seriesGeneration == before.generation)
        {
            ASSERT_TRUE (Snapshot (p) == before) << "a rejected block changed something, round " << round;
        }
        else
        {
            ++accepted;
            expectInRange (p);
            if (::testing::Test::HasFailure())
                FAIL() << "round " << round;
        }
    }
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
    loadXml (p, "<ChordsState seriesLength=\"3\"><Series>" + chordsXml + "</Series></ChordsState>");
    ASSERT_EQ (p.series.size(), 3u);
    EXPECT_EQ (p.series[2].root, "x>y/2");
    EXPECT_EQ (p.series[2].quality, 1);
    EXPECT_EQ (p.stash.size(), 97u);
}
