#include <gtest/gtest.h>

#include "engine/ChordsProcessor.h"
#include "engine/PianoZones.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <PianoData.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
ruzel::PianoZone zone (int note, bool hard)
{
    ruzel::PianoZone z;
    z.note = note;
    z.hard = hard;
    z.sampleRate = 44100.0;
    return z;
}
// What the framework's own Ogg reader makes of every recording, ascending by note: the
// reference the table must equal sample for sample.
std::vector<ruzel::PianoZone> referenceTable()
{
    juce::OggVorbisAudioFormat format;
    std::vector<ruzel::PianoZone> table;
    for (int i = 0; i < PianoData::namedResourceListSize; ++i)
    {
        const juce::String name (PianoData::namedResourceList[i]);
        int size = 0;
        const auto* data = PianoData::getNamedResource (PianoData::namedResourceList[i], size);
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        if (reader == nullptr)
            continue;
        auto z = zone (name.retainCharacters ("0123456789").getIntValue(), ! name.containsIgnoreCase ("soft"));
        z.sampleRate = reader->sampleRate;
        z.samples.setSize (1, (int) reader->lengthInSamples);
        reader->read (&z.samples, 0, (int) reader->lengthInSamples, 0, true, false);
        table.push_back (std::move (z));
    }
    std::sort (table.begin(), table.end(), [] (const auto& a, const auto& b) { return a.note < b.note; });
    return table;
}

bool sameZones (const std::vector<ruzel::PianoZone>& a, const std::vector<ruzel::PianoZone>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto& x = a[i];
        const auto& y = b[i];
        if (x.note != y.note || x.hard != y.hard || x.sampleRate != y.sampleRate
            || x.samples.getNumChannels() != y.samples.getNumChannels()
            || x.samples.getNumSamples() != y.samples.getNumSamples()
            || std::memcmp (x.samples.getReadPointer (0), y.samples.getReadPointer (0),
                            sizeof (float) * (size_t) x.samples.getNumSamples()) != 0)
            return false;
    }
    return true;
}

// Two threads ask for the table at the same moment in a process that has not decoded it
// yet; exits 0 when both got the one table and it is the reference, sample for sample.
[[noreturn]] void firstUseFromTwoThreads()
{
    std::atomic<int> ready { 0 };
    const std::vector<ruzel::PianoZone>* seen[2] = {};
    auto ask = [&] (int i)
    {
        ++ready;
        while (ready.load() < 2) {}
        seen[i] = &ruzel::pianoZones();
    };
    std::thread a (ask, 0), b (ask, 1);
    a.join();
    b.join();

    if (seen[0] != seen[1])
        std::_Exit (1);
    std::_Exit (sameZones (*seen[0], referenceTable()) ? 0 : 2);
}
} // namespace

// In a fresh process of its own (the death-test machinery re-runs this program), so the
// decode really is the first.
TEST (PianoZonesDeathTest, FirstUseFromTwoThreadsGivesOneTableEqualToTheFrameworkDecode)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (firstUseFromTwoThreads(), ::testing::ExitedWithCode (0), "")
        << "1: the threads got different tables; 2: the table differs from the framework's decode";
}

TEST (PianoZones, DecodeEveryRecordingOnceForTheWholeProcess)
{
    const auto& table = ruzel::pianoZones();
    ASSERT_EQ (table.size(), 66u);

    int hard = 0;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& z = table[i];
        if (i > 0)
        {
            EXPECT_LE (table[i - 1].note, z.note) << "ascending by note";
        }
        hard += z.hard ? 1 : 0;
        EXPECT_EQ (z.sampleRate, 44100.0) << z.note;
        EXPECT_EQ (z.samples.getNumChannels(), 1) << z.note;
        EXPECT_GE (z.samples.getNumSamples(), (int) (0.39 * 44100)) << z.note;
        EXPECT_LE (z.samples.getNumSamples(), 8 * 44100 + 1) << z.note;
    }
    EXPECT_EQ (hard, 36);
    EXPECT_EQ (table.front().note, 21);
    EXPECT_EQ (table.back().note, 108);

    // A reset of the wrapper builds new processors; the decoded table stays the same.
    const float* firstSamples = table.front().samples.getReadPointer (0);
    for (int i = 0; i < 2; ++i)
    {
        ChordsProcessor p;
        EXPECT_EQ (&ruzel::pianoZones(), &table);
        EXPECT_EQ (ruzel::pianoZones().size(), 66u);
        EXPECT_EQ (ruzel::pianoZones().front().samples.getReadPointer (0), firstSamples);
    }
}

TEST (PianoZones, PickTheNearestRecordingOfTheVelocityLayer)
{
    const struct { int note, velocityByte, zoneNote; bool hard; } cases[] = {
        { 60, 64, 60, false },   // the soft layer has 60 itself
        { 60, 100, 59, true },   // hard 59 (1 away) beats 63 (3 away)
        { 61, 100, 59, true },   // 59 and 63 both 2 away: the lower wins
        { 45, 100, 47, true },   // 47 (2 away) beats 42 (3 away)
        { 45, 20, 45, false },
        { 60, 79, 60, false },   // 79 is still soft ...
        { 60, 80, 59, true },    // ... 80 is hard
        { 120, 100, 108, true },
        { 10, 100, 21, true },
        { 10, 20, 21, false },
        { 23, 1, 24, false },    // 23 is recorded hard only
    };

    for (const auto& c : cases)
    {
        const auto* z = ruzel::pickZone (c.note, (float) c.velocityByte * (1.0f / 127.0f));
        ASSERT_NE (z, nullptr) << c.note;
        EXPECT_EQ (z->note, c.zoneNote) << c.note << " at " << c.velocityByte;
        EXPECT_EQ (z->hard, c.hard) << c.note << " at " << c.velocityByte;
    }
}

TEST (PianoZones, PickFallsBackToTheOtherLayerAndFindsNothingInAnEmptyTable)
{
    const std::vector<ruzel::PianoZone> empty;
    EXPECT_EQ (ruzel::pickZone (empty, 60, 1.0f), nullptr);

    std::vector<ruzel::PianoZone> softOnly;
    softOnly.push_back (zone (40, false));
    softOnly.push_back (zone (50, false));

    for (float velocity : { 0.1f, 1.0f })
    {
        EXPECT_EQ (ruzel::pickZone (softOnly, 44, velocity), &softOnly[0]);
        EXPECT_EQ (ruzel::pickZone (softOnly, 45, velocity), &softOnly[0]) << "a tie goes to the lower note";
        EXPECT_EQ (ruzel::pickZone (softOnly, 46, velocity), &softOnly[1]);
        EXPECT_EQ (ruzel::pickZone (softOnly, 127, velocity), &softOnly[1]);
    }

    // With both layers present the wanted layer wins even when the other is nearer.
    std::vector<ruzel::PianoZone> mixed;
    mixed.push_back (zone (30, true));
    mixed.push_back (zone (60, false));
    EXPECT_EQ (ruzel::pickZone (mixed, 59, 1.0f), &mixed[0]);
    EXPECT_EQ (ruzel::pickZone (mixed, 31, 0.5f), &mixed[1]);
}
