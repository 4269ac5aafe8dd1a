#include <gtest/gtest.h>

#include "engine/ChordsProcessor.h"
#include "engine/PianoZones.h"

#include <cmath>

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
} // namespace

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
