/*
 * Renders the hardware-style drawing helpers into images and checks them by sampling pixels, by
 * where alpha falls and by what a recording Graphics logged. The palette test pins each colour
 * constant to its ARGB value; the others cover how litAmount reads a button, the shading of an
 * inset well, the size limit and spread of dropGlow, the placement of glowText, the threshold and
 * clamp of keyBloom and ledDot, and the slot angle and lighting of a screw. render, hasInk,
 * channelDistance and the other image helpers come from UiTestSupport.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/HardwarePrimitives.h"

using uitest::channelDistance;
using uitest::hasInk;
using uitest::render;

TEST (Palette, HoldsTheThirteenColoursAndTheHardwareConstants)
{
    // Each constant is paired with its expected ARGB; a mismatch is reported by its index in this
    // list.
    const std::vector<std::pair<juce::Colour, juce::uint32>> cases {
        { ui::colors::background, 0xff0a0a0f }, { ui::colors::panel, 0xff12121a },
        { ui::colors::control, 0xff22222f },    { ui::colors::border, 0xff2a2a3a },
        { ui::colors::text, 0xffe8e8f0 },       { ui::colors::secondary, 0xff8888a0 },
        { ui::colors::purple, 0xff7c3aed },     { ui::colors::cyan, 0xff06b6d4 },
        { ui::colors::amber, 0xfff59e0b },      { ui::colors::green, 0xff10b981 },
        { ui::colors::red, 0xffef4444 },        { ui::colors::playing, 0xff22c55e },
        { ui::colors::ice, 0xff9bdcf0 },        { ui::hw::metalLine, 0xff0b0c0e },
        { ui::hw::led, 0xff10b981 },
    };

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (cases[i].first.getARGB(), cases[i].second) << "entry " << i;
}

TEST (LitAmount, PropertyWinsOverToggleStateAndIsNotClamped)
{
    struct Case { bool toggled; bool hasProperty; double property; float expected; };
    // The litAmt property, when set, decides alone: toggled with 0.0 gives 0, and 1.3 and -0.25
    // come back unchanged. Without it, the toggle state gives 1 or 0.
    const Case cases[] {
        { true, false, 0.0, 1.0f },
        { false, false, 0.0, 0.0f },
        { true, true, 0.0, 0.0f },
        { false, true, 0.5, 0.5f },
        { false, true, 1.3, 1.3f },
        { true, true, -0.25, -0.25f },
    };

    for (const auto& c : cases)
    {
        // A fresh button for each case, so a property set in one case cannot carry into the next.
        juce::TextButton button;
        button.setToggleState (c.toggled, juce::dontSendNotification);
        if (c.hasProperty)
            button.getProperties().set ("litAmt", c.property);

        EXPECT_EQ (ui::hw::litAmount (button), c.expected) << c.toggled << " " << c.hasProperty << " " << c.property;
    }
}

TEST (InsetWell, ShadesTopToBottomWithAShadowLineAndALowerLip)
{
    const auto image = render (120, 80, [] (juce::Graphics& g) { ui::hw::insetWell (g, { 10, 10, 100, 60 }, 6); });

    // The well spans y 10 to 69: a row near the top must match the darker shade and a row near the
    // bottom the lighter one, within 2 per channel.
    EXPECT_LE (channelDistance (image.getPixelAt (60, 14), juce::Colour (0xff101114)), 2);
    EXPECT_LE (channelDistance (image.getPixelAt (60, 66), juce::Colour (0xff1a1b20)), 2);

    // The inner shadow along the top edge, the faint lip along the bottom one.
    EXPECT_LT (image.getPixelAt (60, 10).getRed() + 4, image.getPixelAt (60, 13).getRed());
    // Row 69 is the well's last row; it must be brighter than row 67 just above it.
    EXPECT_GT (image.getPixelAt (60, 69).getRed(), image.getPixelAt (60, 67).getRed());

    // Pixel (10, 10) is the well's corner; the radius of 6 leaves it partly transparent.
    EXPECT_LT (image.getPixelAt (10, 10).getAlpha(), 255) << "rounded corner";
    // Rows 0 to 9 lie above the well and must stay empty.
    EXPECT_FALSE (hasInk (image, { 0, 0, 120, 10 }));
}

TEST (DropGlow, SpreadsSoftlyAroundTheShapeInItsColour)
{
    // Half-alpha colour: the centre of a filled shape should keep alpha near 0x80.
    const juce::Colour colour (0x8006b6d4);
    juce::Path square;
    square.addRectangle (40, 40, 20, 20);

    const auto image = render (100, 100, [&] (juce::Graphics& g) { ui::hw::dropGlow (g, square, colour, 6); });

    const auto centre = image.getPixelAt (50, 50);
    EXPECT_NEAR (centre.getAlpha(), 0x80, 4);
    // The sample's alpha is forced to 0x80 so the comparison weighs only its RGB against the
    // colour.
    EXPECT_LE (channelDistance (centre.withAlpha ((juce::uint8) 0x80), colour), 4);

    EXPECT_LT (image.getPixelAt (40, 50).getAlpha(), 0x70) << "the edge is blurred, not drawn sharp";
    // The square covers columns 40 to 59; columns 37 and 62 each lie three pixels outside it, so
    // equal alpha there shows the glow is centred.
    EXPECT_GT (image.getPixelAt (37, 50).getAlpha(), 0) << "the glow reaches beyond the shape";
    EXPECT_NEAR (image.getPixelAt (37, 50).getAlpha(), image.getPixelAt (62, 50).getAlpha(), 2) << "centred on it";
    EXPECT_FALSE (hasInk (image, { 0, 0, 32, 100 })) << "nothing beyond the padded image";
}

TEST (DropGlow, DrawsNothingWhenThePaddedImageWouldExceed4096Pixels)
{
    // Radius 2 pads by 4 on each side, so 4088 whole pixels of shape is the widest glow.
    struct Case { float x, width; bool horizontal; bool drawn; };
    // With padding 4 per side, width 4088 gives 4088 + 8 = 4096 (drawn) and 4089 gives 4097 (not
    // drawn). At x 0.5, width 4087 ends at 4087.5 and widens to 4088 whole pixels (drawn); width
    // 4088 widens to 4089 (not drawn).
    const Case cases[] {
        { 0.0f, 4088.0f, true, true },  { 0.0f, 4089.0f, true, false },
        { 0.5f, 4087.0f, true, true },  { 0.5f, 4088.0f, true, false },  // bounds widen to whole pixels
        { 0.0f, 4088.0f, false, true }, { 0.0f, 4089.0f, false, false },
    };

    for (const auto& c : cases)
    {
        juce::Path p;
        if (c.horizontal)
            p.addRectangle (c.x, 10.0f, c.width, 10.0f);
        else
            p.addRectangle (10.0f, c.x, 10.0f, c.width);

        // The shape reaches far past the 40 by 40 image, so any ink at all shows the glow was
        // drawn.
        const auto image = render (40, 40, [&] (juce::Graphics& g) { ui::hw::dropGlow (g, p, juce::Colours::white, 2); });
        EXPECT_EQ (hasInk (image), c.drawn) << c.x << " + " << c.width << (c.horizontal ? " wide" : " high");
    }
}

TEST (GlowText, GlowSitsUnderTheGlyphsForEveryJustification)
{
    uitest::ScopedHardwareLook look;
    const auto font = ui::makeFont (18.0f).boldened();
    const juce::Rectangle<int> area (20, 10, 160, 30);
    const juce::String text ("HI-FI 42");
    const auto cyan = juce::Colour (0xff06b6d4);

    // Centred left, centred and centred right, so an offset that only one alignment gets wrong
    // still shows.
    for (juce::Justification justification : { juce::Justification::centredLeft, juce::Justification::centred,
                                              juce::Justification::centredRight })
    {
        // A clear text colour leaves the glow alone in the image: it ignores that alpha.
        const auto glow = render (200, 50, [&] (juce::Graphics& g)
        {
            g.setFont (font);
            ui::hw::glowText (g, text, area, justification, cyan.withAlpha ((juce::uint8) 0), 4);
        });
        const auto plain = render (200, 50, [&] (juce::Graphics& g)
        {
            g.setFont (font);
            g.setColour (cyan);
            g.drawText (text, area, justification, true);
        });

        ASSERT_TRUE (hasInk (glow));
        // Alpha centroids of the glow and of the same text drawn plainly must agree within 0.6 px
        // on both axes, which places the glow under the glyphs.
        const auto glowCentre = uitest::alphaCentroid (glow, glow.getBounds());
        const auto textCentre = uitest::alphaCentroid (plain, plain.getBounds());
        EXPECT_NEAR (glowCentre.x, textCentre.x, 0.6f) << justification.getFlags();
        EXPECT_NEAR (glowCentre.y, textCentre.y, 0.6f) << justification.getFlags();

        const auto sample = glow.getPixelAt (juce::roundToInt (glowCentre.x), juce::roundToInt (glowCentre.y));
        EXPECT_GT (sample.getAlpha(), 0);
        // Alpha is forced to 1 so only RGB is compared: the glow must carry the colour's RGB even
        // though its alpha was 0.
        EXPECT_LE (channelDistance (sample.withAlpha (1.0f), cyan), 6) << "the glow is the colour's RGB";
    }
}

TEST (GlowText, EmptyOrBlankTextDrawsNoGlow)
{
    uitest::ScopedHardwareLook look;

    // An empty string and a string of spaces only; neither may leave any ink.
    for (auto text : { "", "   " })
    {
        const auto image = render (100, 40, [&] (juce::Graphics& g)
        {
            g.setFont (ui::makeFont (18.0f));
            ui::hw::glowText (g, text, { 10, 5, 80, 30 }, juce::Justification::centred, juce::Colours::white, 4);
        });
        EXPECT_FALSE (hasInk (image)) << "'" << text << "'";
    }
}

TEST (KeyBloom, GlowsAroundTheComponentAboveTheThreshold)
{
    // The key spans x 60 to 139 inside a 200 by 100 parent; the bloom is drawn in the parent's
    // coordinates.
    juce::Component parent, key;
    parent.setBounds (0, 0, 200, 100);
    parent.addAndMakeVisible (key);
    key.setBounds (60, 30, 80, 40);

    auto bloom = [&] (float amount)
    {
        return render (200, 100, [&] (juce::Graphics& g) { ui::hw::keyBloom (g, key, ui::colors::purple, amount, 6.0f); });
    };

    struct Case { float amount; bool glows; };
    // 0.01 still draws nothing while 0.011 glows, so the amount must exceed 0.01; zero and
    // negative amounts draw nothing.
    for (const auto& c : { Case { -1.0f, false }, Case { 0.0f, false }, Case { 0.01f, false },
                           Case { 0.011f, true }, Case { 0.5f, true } })
        EXPECT_EQ (hasInk (bloom (c.amount)), c.glows) << c.amount;

    const auto full = bloom (1.0f);
    // An amount of 3 renders exactly as 1, so amounts are capped at 1.
    EXPECT_TRUE (uitest::sameImage (bloom (3.0f), full)) << "amounts above 1 count as 1";
    // x 54 is six pixels left of the key's edge at 60, within the radius of 6.
    EXPECT_GT (full.getPixelAt (54, 50).getAlpha(), 0) << "beyond the key's left edge";
    EXPECT_GT (full.getPixelAt (54, 50).getAlpha(), bloom (0.5f).getPixelAt (54, 50).getAlpha());
}

TEST (LedDot, BezelAlwaysLitFaceAndGlowByLevel)
{
    const auto green = ui::colors::green;
    auto led = [&] (float level)
    {
        // Recording keeps the rendered image together with a log of what was drawn, such as images
        // and layers.
        return uitest::Recording (40, 40, [&] (juce::Graphics& g) { ui::hw::ledDot (g, { 20, 20 }, level, green, 10); });
    };

    // At 0.004 the picture equals the unlit one and no glow image is logged, so levels that low
    // light nothing.
    const auto dark = led (0.0f), threshold = led (0.004f), full = led (1.0f);
    EXPECT_TRUE (uitest::sameImage (dark.image, threshold.image)) << "0.004 draws the bezel and rim only";
    EXPECT_TRUE (dark.log->images.empty());
    // The LED is 10 px wide at (20, 20); unlit, rows 0 to 13 stay empty because no glow reaches
    // them.
    EXPECT_FALSE (hasInk (dark.image, { 0, 0, 40, 14 }));
    EXPECT_TRUE (uitest::sameImage (led (2.0f).image, full.image)) << "levels above 1 count as 1";

    // Fully lit, the glow reaches row 12, beyond the bezel.
    EXPECT_GT (full.image.getPixelAt (20, 12).getAlpha(), 0) << "glow beyond the bezel";
    const auto face = full.image.getPixelAt (20, 23);
    // The face must be clearly green: its green channel at least 80 above its red.
    EXPECT_GT ((int) face.getGreen(), (int) face.getRed() + 80) << "lit face in the LED colour";
    EXPECT_GT (full.image.getPixelAt (19, 18).getRed(), face.getRed()) << "whiter towards its highlight";

    // The glow image of a 10 px LED: 10 px plus radius 8 and 2 px on each side.
    const auto half = led (0.5f);
    ASSERT_EQ (half.log->images.size(), 1u);
    // 10 px plus 8 + 2 on each side gives 30 px; centred on 20, it starts at 20 − 15 = 5.
    EXPECT_EQ (half.log->images[0], juce::Rectangle<int> (5, 5, 30, 30));
    // A single layer is logged, and its value equals the level of 0.5.
    EXPECT_EQ (half.log->layers, std::vector<float> { 0.5f });
}

TEST (Screw, SlotTurnsWithTheAngle)
{
    struct Case { float degrees; bool horizontal; };

    // The slot is darker than the head: a darker pixel two to the right than two below means a
    // horizontal slot. 0° and 180° give horizontal, ±90° vertical.
    for (const auto& c : { Case { 0.0f, true }, Case { 90.0f, false }, Case { 180.0f, true }, Case { -90.0f, false } })
    {
        const auto image = render (40, 40, [&] (juce::Graphics& g) { ui::hw::screw (g, { 20, 20 }, 5.0f, c.degrees); });
        const auto alongX = image.getPixelAt (22, 20).getBrightness();
        const auto alongY = image.getPixelAt (20, 22).getBrightness();
        EXPECT_EQ (alongX < alongY, c.horizontal) << c.degrees;
    }

    const auto image = render (40, 40, [] (juce::Graphics& g) { ui::hw::screw (g, { 20, 20 }, 5.0f, 0.0f); });
    // The upper-left point is brighter than the lower-right one.
    EXPECT_GT (image.getPixelAt (18, 17).getBrightness(), image.getPixelAt (23, 23).getBrightness()) << "lit from the upper left";
    // (20, 15) is the head's top edge for radius 5 at centre (20, 20), and rows 0 to 13 stay
    // empty.
    EXPECT_TRUE (hasInk (image, { 20, 15, 1, 1 }));
    EXPECT_FALSE (hasInk (image, { 0, 0, 40, 14 })) << "a 10-px head";
}
