/*
 * Pixel tests for the hardware painters. They cover brushed metal in its plate and panel styles,
 * plates with a label, an optional accent tab and screws, and key faces with their caption colour
 * and perceived brightness. Each test paints through uitest::render or a Recording. It then
 * compares sampled pixels to expected colours within a per-channel tolerance, or compares the
 * glyphs and images the Recording logged.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/BrushedMetal.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"

using uitest::channelDistance;
using uitest::render;

TEST (BrushedMetal, PlateStyleShadesDownAndOutlinesBeforeItsHighlight)
{
    const auto image = render (200, 100, [] (juce::Graphics& g) { ui::hw::brushedMetal (g, { 0, 0, 200, 100 }, 10, true); });

    // Mid-height is lighter than near the bottom, so the plate shades downward.
    EXPECT_LE (channelDistance (image.getPixelAt (100, 50), juce::Colour (0xff1d2025)), 2);
    EXPECT_LE (channelDistance (image.getPixelAt (100, 95), juce::Colour (0xff141519)), 2);
    // The left edge is exactly the outline colour.
    EXPECT_EQ (image.getPixelAt (0, 50), ui::hw::metalLine);
    // The top row is redder than the outline, so the highlight is drawn after the outline there.
    EXPECT_GT (image.getPixelAt (100, 0).getRed(), ui::hw::metalLine.getRed()) << "highlight over the outline";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
}

TEST (BrushedMetal, PanelStyleBandsAcrossTheWidthAndOutlinesLast)
{
    const auto image = render (400, 200, [] (juce::Graphics& g) { ui::hw::brushedMetal (g, { 0, 0, 400, 200 }, 16, false); });

    // The base runs from (0, 0) to (400, 24): x 155 at row 20 sits on the 0.39 stop, x 203 on 0.51.
    EXPECT_LE (channelDistance (image.getPixelAt (155, 20), juce::Colour (0xff424b5d)), 6);
    // This is the same row, 48 px further right, on the next stop.
    EXPECT_LE (channelDistance (image.getPixelAt (203, 20), juce::Colour (0xff23262c)), 6);
    EXPECT_LE (channelDistance (image.getPixelAt (2, 100), juce::Colour (0xff131417)), 6);

    // Row 197 must be more than 10 red steps darker than row 185.
    EXPECT_LT (image.getPixelAt (200, 197).getRed() + 10, image.getPixelAt (200, 185).getRed()) << "bottom shade";
    // Unlike the plate style, the outline is drawn after the highlight, so row 0 is exactly
    // metalLine and the highlight shows only from row 1.
    EXPECT_EQ (image.getPixelAt (200, 0), ui::hw::metalLine) << "outline drawn over the highlight";
    EXPECT_GT (image.getPixelAt (200, 1).getRed(), image.getPixelAt (200, 5).getRed() + 4) << "top highlight";
}

TEST (Plate, LabelStartsAfterTheTabOnlyWhenThereIsOne)
{
    uitest::ScopedHardwareLook look;
    const auto labelColour = juce::Colour (0xffc2c5d0);

    // It scans columns left to right, each over rows 7 to 24, for the first pixel within 30 of the
    // label colour. It returns -1 if none is found.
    auto leftmostLabelColumn = [&] (const juce::Image& image)
    {
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 7; y < 25; ++y)
                if (channelDistance (image.getPixelAt (x, y), labelColour) < 30)
                    return x;
        return -1;
    };

    struct Case { juce::Colour accent; int labelFrom; bool tab; };
    // With a transparent accent there is no tab and the label starts near x 22. With a red accent
    // a tab is drawn and the label moves to about x 50. Each start is allowed 4 px.
    for (const auto& c : { Case { juce::Colours::transparentBlack, 22, false }, Case { ui::colors::red, 50, true } })
    {
        const uitest::Recording plate (300, 120, [&] (juce::Graphics& g) { ui::hw::plate (g, { 0, 0, 300, 120 }, "LOOP", c.accent, 0.0f); });

        const auto left = leftmostLabelColumn (plate.image);
        EXPECT_GE (left, c.labelFrom);
        EXPECT_LE (left, c.labelFrom + 4);
        // The pixel at (32, 15) is red exactly when a tab is drawn.
        EXPECT_EQ (channelDistance (plate.image.getPixelAt (32, 15), ui::colors::red) < 10, c.tab);

        // Shadow one pixel right and down, then the label, in bold 15.5.
        const auto& glyphs = plate.log->glyphs;
        // There are eight glyphs: "LOOP" once as the shadow (0 to 3), then once as the label (4 to
        // 7).
        ASSERT_EQ (glyphs.size(), 8u);
        EXPECT_EQ (glyphs[0].colour, juce::Colour (0xcc000000));
        EXPECT_EQ (glyphs[4].colour, labelColour);
        EXPECT_FLOAT_EQ (glyphs[0].origin.x, glyphs[4].origin.x + 1.0f);
        EXPECT_FLOAT_EQ (glyphs[0].origin.y, glyphs[4].origin.y + 1.0f);
        EXPECT_FLOAT_EQ (glyphs[4].font.getHeight(), 15.5f);
        EXPECT_TRUE (glyphs[4].font.isBold());
        // The label's glyph numbers must match those the bold 15.5 font gives "LOOP", so the text
        // is drawn unchanged.
        EXPECT_EQ (uitest::glyphNumbers ({ glyphs.begin() + 4, glyphs.end() }),
                   uitest::glyphNumbers (ui::makeFont (15.5f).boldened(), "LOOP")) << "label drawn as given";
    }

    const auto metal = render (300, 120, [] (juce::Graphics& g) { ui::hw::brushedMetal (g, { 0, 0, 300, 120 }, 10, true); });
    // With no label and no accent, the plate differs from plate-style metal with the same
    // arguments only at the screws near the top corners. The centre matches pixel for pixel.
    const auto plate = render (300, 120, [] (juce::Graphics& g) { ui::hw::plate (g, { 0, 0, 300, 120 }, "", juce::Colours::transparentBlack, 0.0f); });
    EXPECT_NE (plate.getPixelAt (10, 7), metal.getPixelAt (10, 7)) << "left screw";
    EXPECT_NE (plate.getPixelAt (290, 7), metal.getPixelAt (290, 7)) << "right screw";
    EXPECT_EQ (plate.getPixelAt (150, 80), metal.getPixelAt (150, 80));
}

TEST (KeyFace, CaptionColourFollowsLitAmountAndAccentBrightness)
{
    const juce::Colour green (0xff22c55e), purple (0xff7c3aed);
    struct Case { float lit; juce::Colour accent; bool highlighted; juce::uint32 expected; };
    // An amount of 0.004 draws as unlit, -1 clamps to unlit and 2.5 clamps to lit. Unlit captions
    // brighten when highlighted. The bright green accent (brightness 0.65) gets a dark caption
    // when lit, and the darker purple (0.39) gets a light one, whether highlighted or not.
    const Case cases[] {
        { 0.004f, green, false, 0xffc0c4d0 },
        { 0.004f, green, true, 0xffe8eaf1 },
        { -1.0f, green, false, 0xffc0c4d0 },
        { 1.0f, green, false, 0xff07120d },
        { 1.0f, purple, false, 0xffd6d9e4 },
        { 1.0f, purple, true, 0xffd6d9e4 },
        { 2.5f, green, true, 0xff07120d },
        { 0.5f, purple, false, 0xffcbceda },  // halfway from 0xffc0c4d0 to 0xffd6d9e4
    };

    for (const auto& c : cases)
    {
        juce::Colour caption;
        // button returns the caption colour. The render is only there to supply a Graphics.
        render (80, 30, [&] (juce::Graphics& g) { caption = ui::hw::button (g, { 0, 0, 80, 30 }, c.lit, c.accent, c.highlighted, false); });
        EXPECT_LE (channelDistance (caption, juce::Colour (c.expected)), 1)
            << c.lit << " " << c.accent.toDisplayString (true) << " " << c.highlighted << ": " << caption.toDisplayString (true);
    }
}

TEST (KeyFace, PerceivedBrightness)
{
    struct Case { juce::uint32 colour; float expected; };
    // Pure red gives 0.4909 and pure blue 0.2608, so the channels are weighted unequally.
    for (const auto& c : { Case { 0xff22c55e, 0.65f }, Case { 0xff7c3aed, 0.39f }, Case { 0xffffffff, 1.0f },
                           Case { 0xff000000, 0.0f }, Case { 0xffff0000, 0.4909f }, Case { 0xff0000ff, 0.2608f } })
        EXPECT_NEAR (ui::hw::perceivedBrightness (juce::Colour (c.colour)), c.expected, 0.01f) << std::hex << c.colour;
}

TEST (KeyFace, RaisedAndPressedFacesAndTheLitLayer)
{
    // Draws an 80 by 30 red-accent key that is never highlighted, at the given lit amount and
    // pressed state.
    auto face = [] (float lit, bool down)
    {
        return render (80, 30, [=] (juce::Graphics& g) { ui::hw::button (g, { 0, 0, 80, 30 }, lit, ui::colors::red, false, down); });
    };

    const auto raised = face (0, false), pressed = face (0, true);
    EXPECT_LE (channelDistance (raised.getPixelAt (40, 13), juce::Colour (0xff23252b)), 1);
    EXPECT_LE (channelDistance (raised.getPixelAt (40, 28), juce::Colour (0xff191a1e)), 2);
    // Near the bottom, a pressed face is lighter than a raised one.
    EXPECT_LE (channelDistance (pressed.getPixelAt (40, 28), juce::Colour (0xff30323a)), 3);
    EXPECT_EQ (raised.getPixelAt (0, 15), ui::hw::metalLine);

    // The top highlight: raised keys always, pressed keys only when lit.
    EXPECT_GT (raised.getPixelAt (40, 1).getRed(), raised.getPixelAt (40, 2).getRed() + 4);
    // An unlit pressed key has no highlight: row 1 is no redder than row 2.
    EXPECT_LE (pressed.getPixelAt (40, 1).getRed(), pressed.getPixelAt (40, 2).getRed());
    const auto pressedLit = face (1, true);
    EXPECT_GT (pressedLit.getPixelAt (40, 1).getGreen(), pressedLit.getPixelAt (40, 3).getGreen() + 40);

    // Lit faces: the accent over the key, outlined in the accent darkened 55 %, at the lit opacity.
    const auto lit = face (1, false), half = face (0.5f, false);
    EXPECT_LE (channelDistance (lit.getPixelAt (40, 15), ui::colors::red), 12);
    EXPECT_LE (channelDistance (lit.getPixelAt (0, 15), ui::colors::red.interpolatedWith (juce::Colours::black, 0.55f)), 1);
    // At the centre, the lower face and the outline, half lit is midway between unlit and lit to
    // within 2. So the lit layer is blended at the lit amount.
    for (auto [x, y] : { std::pair { 40, 15 }, std::pair { 40, 27 }, std::pair { 0, 15 } })
    {
        const auto a = raised.getPixelAt (x, y), b = lit.getPixelAt (x, y), m = half.getPixelAt (x, y);
        EXPECT_NEAR (m.getRed(), (a.getRed() + b.getRed()) / 2, 2) << x << "," << y;
        EXPECT_NEAR (m.getGreen(), (a.getGreen() + b.getGreen()) / 2, 2) << x << "," << y;
    }

    // A lit amount of 3 draws exactly like 1, and 0.004 exactly like 0.
    EXPECT_TRUE (uitest::sameImage (face (3, false), lit));
    EXPECT_TRUE (uitest::sameImage (face (0.004f, false), raised));
}
