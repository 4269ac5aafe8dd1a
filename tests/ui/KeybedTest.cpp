/*
 * Checks the keybed painter against pixel positions worked out from its layout: which notes are
 * black, where keys fall, how lit keys fill and glow, how many layer images it makes, and what it
 * draws for empty ranges. Most cases render octaveBed into a 540 x 130 image through
 * uitest::render and sample pixels, sorting colours with the ivory, purplish and purpleLean
 * helpers below. Where the layer images must be counted, a uitest::Recording is used instead.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/Keybed.h"

using uitest::channelDistance;

namespace
{
// One octave, C4 to C5, in a bed whose keys area is (24, 14, 480, 92): white keys 60 px
// apart, C# over x 65.4..102.6, D# over 125.4..162.6, F# over 245.4..282.6, black keys
// 53.36 px long.
const juce::Rectangle<float> octaveBed (20, 10, 488, 100);

// Paints the keybed for notes low..high, C4 to C5 by default, with lit giving each note's light
// amount. The 540 x 130 image leaves room around the bed for glow and overhanging keys.
juce::Image octave (const std::function<float (int)>& lit, int low = 60, int high = 72)
{
    return uitest::render (540, 130, [&] (juce::Graphics& g) { ui::hw::keybed (g, octaveBed, low, high, lit, ui::colors::purple); });
}

float none (int) { return 0.0f; }

std::function<float (int)> only (int note, float amount)
{
    return [=] (int n) { return n == note ? amount : 0.0f; };
}

// A colour counts as ivory when red is above 100 and red and blue differ by under 25. Purplish
// needs blue to exceed green by more than 60, and purpleLean gives that difference as a number, so
// a tint can be compared between two renders.
bool ivory (juce::Colour c) { return c.getRed() > 100 && std::abs ((int) c.getRed() - (int) c.getBlue()) < 25; }
bool purplish (juce::Colour c) { return (int) c.getBlue() > (int) c.getGreen() + 60; }
int purpleLean (juce::Colour c) { return (int) c.getBlue() - (int) c.getGreen(); }
} // namespace

TEST (Keybed, LayoutOfTheMonitorRange)
{
    EXPECT_TRUE (ui::hw::isBlackKey (-11));
    EXPECT_FALSE (ui::hw::isBlackKey (-12));

    // MIDI 24..96 spans six octaves plus the top C, with five black keys an octave, so 30 black
    // keys; the other 43 notes are white.
    int blacks = 0;
    for (int n = 24; n <= 96; ++n)
        blacks += ui::hw::isBlackKey (n) ? 1 : 0;
    EXPECT_EQ (blacks, 30);

    // A 438 px bed inset 4 on each side leaves 430 px for 43 white keys: a pitch of 10, with a 1
    // px gap making each key 9 wide. C# is 0.62 of a pitch wide and centred on the line at x 14,
    // so it starts at 14 - 3.1 = 10.9. Its length is 0.58 of the 92 px key height, 53.36. The
    // layer reaches 16 px past the keys area on every side: 4 - 16 = -12 and 430 + 32 = 462.
    const auto layout = ui::hw::keybedLayout ({ 0, 0, 438, 100 }, 24, 96);
    EXPECT_EQ (layout.whiteKeys, 43);
    EXPECT_FLOAT_EQ (layout.pitch, 10.0f);
    EXPECT_EQ (layout.whiteKey (0), juce::Rectangle<float> (4, 4, 9, 92));
    EXPECT_EQ (layout.whiteKey (42), juce::Rectangle<float> (424, 4, 9, 92));
    const auto cSharp = layout.blackKey (1);
    EXPECT_FLOAT_EQ (cSharp.getX(), 10.9f);
    EXPECT_FLOAT_EQ (cSharp.getWidth(), 6.2f);
    EXPECT_FLOAT_EQ (cSharp.getHeight(), 53.36f);
    EXPECT_EQ (layout.layer, juce::Rectangle<int> (-12, -12, 462, 124));
}

TEST (Keybed, DrawsIvoryKeysWithGapsBlackKeysAndTheirShadow)
{
    const auto image = octave (none);

    // Samples each white key's centre at y 90, below the black keys' front edge at 14 + 53.36, and
    // its rightmost column, which should be the dark gap.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (ivory (image.getPixelAt (24 + 60 * i + 30, 90))) << "white key " << i;
        EXPECT_LT (image.getPixelAt (24 + 60 * i + 59, 90).getRed(), 40) << "gap after white key " << i;
    }

    // These are the centres of C#, D#, F#, G# and A#; x 206 is just right of the E/F line at 204,
    // where no black key sits.
    for (int x : { 84, 144, 264, 324, 384 })
        EXPECT_LT (image.getPixelAt (x, 40).getRed(), 50) << "black key at " << x;
    EXPECT_TRUE (ivory (image.getPixelAt (204 + 2, 40))) << "no black key between E and F";

    // Just below C#'s front edge its shadow falls on D; far from any black key, E is clear.
    EXPECT_LT (image.getPixelAt (90, 70).getRed() + 20, image.getPixelAt (190, 70).getRed());

    // Inside the bed but above the keys area, which begins at y 14; y 5 lies above the bed's top
    // at 10.
    EXPECT_EQ (image.getPixelAt (20 + 244, 10 + 2).getAlpha(), 255) << "the bed";
    EXPECT_EQ (image.getPixelAt (264, 5).getAlpha(), 0) << "nothing lit, no glow";
}

TEST (Keybed, LitKeysFillFromTheBottom)
{
    // E spans y 14..106; fills reach up h * max (lit, 0.15).
    struct Case { float lit; float yFraction; bool accent; };
    // E is white key 2, x 144..204, sampled at its centre 174. Lit 0.001 still fills 0.15 x 92 =
    // 13.8 px, up to y 92.2, so y 101 is accent and y 83 ivory. Lit 0.5 fills 46 px, up to y 60,
    // so y 87.6 is accent and y 41.6 ivory. Lit 0 draws no fill.
    const Case cases[] {
        { 0.0f, 0.95f, false },
        { 0.001f, 0.95f, true }, { 0.001f, 0.75f, false },
        { 0.5f, 0.8f, true },    { 0.5f, 0.3f, false },
        { 0.999f, 0.1f, true },
    };

    for (const auto& c : cases)
    {
        const auto pixel = octave (only (64, c.lit)).getPixelAt (174, (int) (14 + 92 * c.yFraction));
        EXPECT_EQ (purplish (pixel), c.accent) << c.lit << " at " << c.yFraction << ": " << pixel.toDisplayString (true);
        if (! c.accent)
        {
            EXPECT_TRUE (ivory (pixel)) << c.lit << " at " << c.yFraction;
        }
    }

    // Half of D#'s 53.36 px fills from about y 40.7 down to its front at 67.4, so y 60 is lit and
    // y 25 stays dark key.
    const auto blackHalf = octave (only (63, 0.5f));
    EXPECT_TRUE (purplish (blackHalf.getPixelAt (144, 60))) << "D# lit from its front";
    EXPECT_LT (blackHalf.getPixelAt (144, 25).getRed(), 50) << "and dark above";
}

TEST (Keybed, LitKeysGlowOverTheirNeighboursButUnderBlackKeys)
{
    // x 207 is 3 px into F, and y 8 is above the bed. The pixel at x 144, y 30 is on D#, drawn
    // over E's glow, so it is unchanged. x 165 is on E just right of D#'s edge at 162.6.
    const auto unlit = octave (none);
    const auto litE = octave (only (64, 1.0f));

    EXPECT_GT (purpleLean (litE.getPixelAt (207, 40)), purpleLean (unlit.getPixelAt (207, 40)) + 10) << "on F, next to E";
    EXPECT_GT (litE.getPixelAt (174, 8).getAlpha(), 0) << "the glow spreads past the bed";
    EXPECT_EQ (litE.getPixelAt (144, 30), unlit.getPixelAt (144, 30)) << "D# covers E's glow";

    const auto litDSharp = octave (only (63, 1.0f));
    EXPECT_GT (purpleLean (litDSharp.getPixelAt (165, 40)), purpleLean (unlit.getPixelAt (165, 40)) + 10) << "on E, next to D#";
    EXPECT_TRUE (purplish (litDSharp.getPixelAt (144, 30)));
}

TEST (Keybed, GlowAndShadowImagesOnlyWhereNeeded)
{
    struct Case { int low, high; std::function<float (int)> lit; size_t images; };
    // The counts show one layer image for the black keys' shadow whenever a black key is in range,
    // one more for a lit white key and one for a lit black key. Each image is 480 + 2 x 16 = 512
    // wide.
    const Case cases[] {
        { 64, 65, none, 0 },          // E and F: no black key, nothing lit
        { 64, 65, only (65, 1), 1 },  // the white glow
        { 60, 72, none, 1 },          // the black keys' shadow
        { 60, 72, only (60, 0.3f), 2 },
        { 60, 72, only (61, 0.3f), 2 },
        { 60, 72, [] (int n) { return n == 60 || n == 61 ? 1.0f : 0.0f; }, 3 },
    };

    for (const auto& c : cases)
    {
        const uitest::Recording bed (540, 130, [&] (juce::Graphics& g) { ui::hw::keybed (g, octaveBed, c.low, c.high, c.lit, ui::colors::purple); });
        EXPECT_EQ (bed.log->images.size(), c.images) << c.low << ".." << c.high;

        for (const auto& area : bed.log->images)
            EXPECT_EQ (area.getWidth(), 512) << "layer images cover the keys and 16 px around";
    }
}

TEST (Keybed, DegenerateRangesDrawOnlyTheBed)
{
    struct Case { int low, high; float width; };

    // Each case leaves no keys: low above high, a range holding only the black C#, or a bed 8 px
    // wide whose 4 px insets leave no keys area. Every note is lit, yet the scan must find no red
    // or blue above 0x30, while the bed still shows over the black fill.
    for (const auto& c : { Case { 60, 59, 488 }, Case { 61, 61, 488 }, Case { 60, 72, 8 } })
    {
        const auto image = uitest::render (540, 130, [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colours::black);
            ui::hw::keybed (g, octaveBed.withWidth (c.width), c.low, c.high, [] (int) { return 1.0f; }, ui::colors::purple);
        });

        EXPECT_GT (image.getPixelAt (20 + (int) c.width / 2, 60).getRed(), 0x08) << "the bed";
        bool anyKey = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                anyKey = anyKey || image.getPixelAt (x, y).getRed() > 0x30 || image.getPixelAt (x, y).getBlue() > 0x30;
        EXPECT_FALSE (anyKey) << c.low << ".." << c.high << " in " << c.width;
    }
}

TEST (Keybed, BlackKeysAtTheEndsOverhangTheKeysArea)
{
    // 61..72: seven white keys 68.57 px apart, C# from 24 - 21.26.
    const auto startsBlack = octave (none, 61, 72);
    // C# therefore starts at x 2.74, so column 5 falls on it and column 1 stays outside.
    EXPECT_EQ (startsBlack.getPixelAt (5, 30).getAlpha(), 255);
    EXPECT_LT (startsBlack.getPixelAt (5, 30).getRed(), 50);
    EXPECT_EQ (startsBlack.getPixelAt (1, 30).getAlpha(), 0);

    // 60..70: six white keys 80 px apart, A# up to 504 + 24.8.
    const auto endsBlack = octave (none, 60, 70);
    // A# therefore ends at 528.8, between the sampled columns 525 and 531.
    EXPECT_EQ (endsBlack.getPixelAt (525, 30).getAlpha(), 255);
    EXPECT_EQ (endsBlack.getPixelAt (531, 30).getAlpha(), 0);
}
