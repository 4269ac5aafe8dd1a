/*
 * Checks the hardware look-and-feel held by the fixture's ScopedHardwareLook: the instance and
 * font it sets, its colour ids, the font heights it picks per control, and how keys, switches,
 * popup section headers and combo boxes are drawn. Most checks read a uitest::Recording, which
 * logs the glyphs, fills, layers and images a draw call makes next to the rendered image; others
 * sample pixels from uitest::render. The litAmt and fontSize properties on a button steer how it
 * is drawn, and brightenedBy and mix give the expected caption colours.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"

using uitest::channelDistance;
using uitest::Recording;

namespace
{
// 255 - (255 - c) / divisor, truncated, on red, green and blue.
juce::Colour brightenedBy (juce::Colour c, float divisor)
{
    // Worked example: off's red 0xc0 = 192 with divisor 1.4 gives 255 - 63 / 1.4 = 210, the cast
    // dropping the fraction. Green 196 gives 212.86, truncated to 212.
    auto ch = [divisor] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / divisor); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

juce::Colour mix (juce::Colour a, juce::Colour b, float t)
{
    // A linear blend per channel, rounded, with alpha forced to 255. For off and on at t 0.4, red
    // is 192 + (7 - 192) x 0.4 = 118.
    auto ch = [t] (juce::uint8 x, juce::uint8 y) { return (juce::uint8) juce::roundToInt ((float) x + ((float) y - (float) x) * t); };
    return juce::Colour (ch (a.getRed(), b.getRed()), ch (a.getGreen(), b.getGreen()), ch (a.getBlue(), b.getBlue()), (juce::uint8) 255);
}

struct HardwareLookTest : public ::testing::Test
{
    // lnf is declared after look, so it is bound only after look has been constructed; swapping
    // the two members would bind it to an unconstructed object.
    uitest::ScopedHardwareLook look;
    juce::LookAndFeel& lnf = look.lnf;

    // Both helpers draw the button unpressed into an image of its size and return the Recording,
    // so tests read both the logged draw calls and the pixels.
    Recording buttonText (juce::TextButton& button, bool highlighted)
    {
        return Recording (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, highlighted, false); });
    }

    Recording toggle (juce::ToggleButton& button, bool highlighted = false)
    {
        return Recording (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) { lnf.drawToggleButton (g, button, highlighted, false); });
    }
};
} // namespace

TEST_F (HardwareLookTest, SetsTheEmbeddedFaceAndItsColours)
{
    // The fixture's look must be the very object the app-wide accessor returns, and it must derive
    // from LookAndFeel_V4.
    EXPECT_EQ (&ui::hardwareLookAndFeel(), &lnf) << "one instance";
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&lnf), nullptr);

    auto typeface = ui::makeFont (14.0f).getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().containsIgnoreCase ("Space Grotesk")) << typeface->getName();

    const std::pair<int, juce::uint32> colours[] {
        { juce::TextButton::buttonOnColourId, 0xff10b981 }, { juce::TextButton::textColourOffId, 0xffc0c4d0 },
        { juce::TextButton::textColourOnId, 0xff07120d },   { juce::ToggleButton::textColourId, 0xffaeb2c0 },
        { juce::ToggleButton::tickColourId, 0xff10b981 },
    };
    // Each colour id must resolve through findColour on the look itself to exactly this ARGB
    // value.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lnf.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST_F (HardwareLookTest, FontHeights)
{
    juce::TextButton button;
    juce::Label label;
    juce::ComboBox combo;

    struct Case { const char* what; juce::Font font; float height; };
    const auto cases = [&]
    {
        std::vector<Case> c;
        // The pairs fit a text button font of 0.62 of the button height, capped at 16.5: 10 gives
        // 6.2, 26 gives 16.12, and 30 would give 18.6 but stops at 16.5. Labels take 0.72 of their
        // height, capped at 15.5, so 40 gives 15.5 rather than 28.8.
        for (auto [h, expected] : { std::pair { 10, 6.2f }, std::pair { 26, 16.12f }, std::pair { 30, 16.5f } })
            c.push_back ({ "text button", lnf.getTextButtonFont (button, h), expected });
        for (auto [h, expected] : { std::pair { 10, 7.2f }, std::pair { 20, 14.4f }, std::pair { 40, 15.5f } })
        {
            // getLabelFont reads the label's own height, so the label is resized before each call.
            label.setSize (100, h);
            c.push_back ({ "label", lnf.getLabelFont (label), expected });
        }
        c.push_back ({ "popup menu", lnf.getPopupMenuFont(), 16.0f });
        c.push_back ({ "combo box", lnf.getComboBoxFont (combo), 14.5f });
        return c;
    }();

    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.font.getHeight(), c.height, 1e-4f) << c.what;
        EXPECT_FALSE (c.font.isBold()) << c.what;
        // Every font here is requested by the default sans-serif name and is not bold.
        EXPECT_EQ (c.font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << c.what;
    }
}

TEST_F (HardwareLookTest, ButtonTextHeightUpperCaseAndColour)
{
    struct Case { int height; bool hasFontSize; double fontSize; float expected; };
    // With no fontSize property, or with 0 or -3, the caption height follows the button: 20 px
    // gives 10 and 30 px gives 13. A positive fontSize of 19 is used as given, on a 20 px button
    // as on a 60 px one.
    const Case cases[] {
        { 20, false, 0, 10.0f }, { 30, false, 0, 13.0f }, { 20, true, 19, 19.0f },
        { 60, true, 19, 19.0f }, { 20, true, 0, 10.0f },  { 30, true, -3, 13.0f },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("Roll");
        button.setSize (120, c.height);
        if (c.hasFontSize)
            button.getProperties().set ("fontSize", c.fontSize);

        const auto drawn = buttonText (button, false);
        ASSERT_EQ (drawn.log->glyphs.size(), 4u);
        const auto& font = drawn.log->glyphs[0].font;
        EXPECT_FLOAT_EQ (font.getHeight(), c.expected) << c.height << " " << c.fontSize;
        EXPECT_FALSE (font.isBold());
        // Four glyphs for "Roll" whose numbers equal those of "ROLL" in the same font show that
        // the caption is upper-cased before drawing.
        EXPECT_EQ (uitest::glyphNumbers (drawn.log->glyphs), uitest::glyphNumbers (font, "ROLL"));
    }

    const juce::Colour off (0xffc0c4d0), on (0xff07120d);
    struct ColourCase { double lit; bool highlighted; juce::Colour expected; };
    // Without highlighting, the colour is the off-to-on blend at litAmt. Highlighting brightens
    // the blend by 1.4 at litAmt 0 and 0.4, but at 0.5 the colour is the plain blend.
    const ColourCase colours[] {
        { 0.0, false, off },
        { 1.0, false, on },
        { 0.0, true, brightenedBy (off, 1.4f) },
        { 0.4, true, brightenedBy (mix (off, on, 0.4f), 1.4f) },
        { 0.5, true, mix (off, on, 0.5f) },
        { 0.3, false, mix (off, on, 0.3f) },
    };

    for (const auto& c : colours)
    {
        juce::TextButton button ("Roll");
        button.setSize (80, 24);
        button.getProperties().set ("litAmt", c.lit);

        const auto drawn = buttonText (button, c.highlighted);
        ASSERT_FALSE (drawn.log->glyphs.empty());
        const auto colour = drawn.log->glyphs[0].colour;
        // A tolerance of 2 per channel allows for rounding differences between the look's
        // arithmetic and these helpers.
        EXPECT_LE (channelDistance (colour, c.expected), 2) << c.lit << " " << c.highlighted << ": " << colour.toDisplayString (true);
    }

    juce::TextButton own ("Go");
    own.setSize (80, 24);
    own.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    // Setting textColourOffId on the button itself replaces the look's off colour.
    EXPECT_EQ (buttonText (own, false).log->glyphs[0].colour, juce::Colours::red) << "the button's own colour wins";
}

TEST_F (HardwareLookTest, KeyFaceTakesItsAccentFromTheOnColourOnly)
{
    // Draws a toggled-on key's background, with yellow passed as the background colour, optionally
    // after giving the button one colour id.
    auto face = [&] (int colourId, juce::Colour colour)
    {
        juce::TextButton button ("Roll");
        button.setSize (80, 30);
        button.setToggleState (true, juce::dontSendNotification);
        if (colourId != 0)
            button.setColour (colourId, colour);

        return uitest::render (80, 30, [&] (juce::Graphics& g)
        {
            lnf.drawButtonBackground (g, button, juce::Colours::yellow, false, false);
        });
    };

    // The plain face's centre is near the default on colour 0xff10b981, so the yellow argument
    // does not reach it. Setting buttonColourId leaves every pixel unchanged, while
    // buttonOnColourId red moves the centre to red.
    const auto plain = face (0, {});
    EXPECT_LE (channelDistance (plain.getPixelAt (40, 15), juce::Colour (0xff10b981)), 12);
    EXPECT_TRUE (uitest::sameImage (face (juce::TextButton::buttonColourId, juce::Colours::red), plain));
    EXPECT_LE (channelDistance (face (juce::TextButton::buttonOnColourId, ui::colors::red).getPixelAt (40, 15), ui::colors::red), 12);
}

// A disabled key is drawn like the framework's own: an unlit face at half strength and
// the unlit caption at half alpha, whatever its lit amount; enabled again, it is drawn
// exactly as before it was disabled.
TEST_F (HardwareLookTest, ADisabledKeyIsDrawnAtHalfStrengthWithoutItsLight)
{
    // Each case sets its own accent, off and on colours and lit amount, so one table covers an
    // unlit word, a lit word and a one-symbol caption.
    struct Case
    {
        const char* what;
        juce::String text;
        double lit;
        juce::Colour accent, off, on;
    };

    const Case cases[] {
        { "an unlit key", "Back", 0.0, juce::Colour (0xff10b981), ui::colors::text, juce::Colour (0xff07120d) },
        { "a lit key", "Next", 1.0, ui::colors::cyan, ui::colors::text, ui::colors::background },
        { "the menu key's dots", juce::String::fromUTF8 ("\xe2\x8b\xaf"), 0.0, juce::Colour (0xff10b981),
          juce::Colour (0xffc0c4d0), juce::Colour (0xff07120d) },
    };

    auto maxAlpha = [] (const juce::Image& image)
    {
        int most = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                most = juce::jmax (most, (int) image.getPixelAt (x, y).getAlpha());
        return most;
    };

    // Counts pixels with alpha over 40 whose blue exceeds red by more than 60, the sign of the
    // cyan light.
    auto cyanPixels = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getAlpha() > 40 && c.getBlue() > c.getRed() + 60 ? 1 : 0;
            }
        return n;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::TextButton button (c.text);
        button.setSize (96, 30);
        button.setColour (juce::TextButton::buttonOnColourId, c.accent);
        button.setColour (juce::TextButton::textColourOffId, c.off);
        button.setColour (juce::TextButton::textColourOnId, c.on);
        button.getProperties().set ("litAmt", c.lit);

        auto face = [&] { return uitest::render (96, 30, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, {}, false, false); }); };
        auto caption = [&] { return uitest::render (96, 30, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); }); };
        auto whole = [&] { return uitest::render (96, 30, [&] (juce::Graphics& g) { button.paintEntireComponent (g, false); }); };

        const auto enabledFace = face(), enabledWhole = whole();
        // Renders the caption as it looks at litAmt 0, then restores the case's lit amount so the
        // disabled renders below see the button as configured.
        const auto unlitCaption = [&]
        {
            button.getProperties().set ("litAmt", 0.0);
            const auto image = caption();
            button.getProperties().set ("litAmt", c.lit);
            return image;
        }();

        button.setEnabled (false);
        const auto disabledFace = face(), disabledCaption = caption(), disabledWhole = whole();

        EXPECT_EQ (maxAlpha (enabledFace), 255);
        // Enabled, some face pixel is fully opaque; disabled, the most opaque face pixel is near
        // half of 255.
        EXPECT_NEAR (maxAlpha (disabledFace), 128, 1) << "the face at half strength";
        EXPECT_NEAR (maxAlpha (disabledCaption), maxAlpha (unlitCaption) / 2, 2) << "the unlit caption at half alpha";
        // For the lit case, this shows that disabling removes the light rather than only dimming
        // it.
        EXPECT_EQ (cyanPixels (disabledWhole), 0) << "no light";

        // The glyph colour check runs only for captions longer than one character, so the dots
        // case skips it.
        if (c.text.length() > 1)
        {
            const auto drawn = buttonText (button, false);
            ASSERT_FALSE (drawn.log->glyphs.empty());
            // Even the lit key's caption takes the off colour, at half its alpha.
            EXPECT_EQ (drawn.log->glyphs[0].colour, c.off.withMultipliedAlpha (0.5f));
        }

        button.setEnabled (true);
        // Re-enabling must leave nothing behind from the disabled draws.
        EXPECT_TRUE (uitest::sameImage (whole(), enabledWhole)) << "enabled again, every pixel as before";
        if (c.lit > 0.5)
        {
            EXPECT_GT (cyanPixels (enabledWhole), 100) << "an enabled lit key shows its light";
        }
    }
}

TEST_F (HardwareLookTest, ToggleSlidesItsThumbAndLightsItsTrack)
{
    // When litAmt is set, it drives the thumb and layers; otherwise the toggle state does. The
    // thumb moves from 7 to 27 px: 0.004 gives 7 + 20 x 0.004 = 7.08, 0.5 gives 17, and 1.3 is
    // held at 27. A layer with the lit amount as its opacity, up to 1, comes with one glow image;
    // at 0.004 there is neither.
    struct Case { bool hasLit; double lit; bool toggled; float thumbX; std::vector<float> layers; size_t glows; };
    const Case cases[] {
        { false, 0, false, 7.0f, {}, 0 },
        { false, 0, true, 27.0f, { 1.0f }, 1 },
        { true, 0.004, true, 7.08f, {}, 0 },
        { true, 0.5, false, 17.0f, { 0.5f }, 1 },
        { true, 1.3, false, 27.0f, { 1.0f }, 1 },
    };

    for (const auto& c : cases)
    {
        juce::ToggleButton button ("Simplify");
        button.setSize (160, 30);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        if (c.hasLit)
            button.getProperties().set ("litAmt", c.lit);

        const auto drawn = toggle (button);
        const auto thumbs = drawn.log->fillsOfSize (14, 14);
        ASSERT_EQ (thumbs.size(), 1u);
        EXPECT_NEAR (thumbs[0].bounds.getX(), c.thumbX, 1e-3f) << c.lit;
        // A 14 px thumb in a 30 px button sits at y (30 - 14) / 2 = 8.
        EXPECT_FLOAT_EQ (thumbs[0].bounds.getY(), 8.0f);
        EXPECT_EQ (drawn.log->layers, c.layers) << c.lit;
        ASSERT_EQ (drawn.log->images.size(), c.glows) << c.lit;
        if (c.glows > 0)
        {
            EXPECT_EQ (drawn.log->images[0], juce::Rectangle<int> (-4, -3, 56, 36)) << "slot glow, radius 7";
        }
    }

    juce::ToggleButton button ("Simplify");
    button.setSize (160, 30);
    const auto bold14 = ui::makeFont (14.0f).boldened();
    // The label is drawn twice, first as a shadow in 0xcc000000 and then in its own colour, so the
    // log holds twice the text's glyph count.
    const auto expected = uitest::glyphNumbers (bold14, "Simplify");

    for (bool highlighted : { false, true })
    {
        const auto drawn = toggle (button, highlighted);
        const auto& glyphs = drawn.log->glyphs;
        ASSERT_EQ (glyphs.size(), 2 * expected.size());
        EXPECT_EQ (uitest::glyphNumbers ({ glyphs.begin(), glyphs.begin() + (long) expected.size() }), expected) << "not upper-cased";
        EXPECT_EQ (glyphs.front().colour, juce::Colour (0xcc000000));
        EXPECT_EQ (glyphs.back().colour, highlighted ? juce::Colour (0xffc0c3ce) : juce::Colour (0xffaeb2c0));
        // Compares the first glyph of each pass: the shadow lies one pixel right of the text.
        EXPECT_FLOAT_EQ (glyphs.front().origin.x, glyphs[expected.size()].origin.x + 1.0f) << "shadow one pixel right";
        EXPECT_FLOAT_EQ (glyphs.back().font.getHeight(), 14.0f);
        EXPECT_TRUE (glyphs.back().font.isBold());
    }

    const auto onImage = [&]
    {
        juce::ToggleButton on ("");
        on.setSize (60, 30);
        on.setToggleState (true, juce::dontSendNotification);
        return toggle (on).image;
    }();
    // With no litAmt set and the toggle on, the track at (10, 20) is drawn near ui::colors::green.
    EXPECT_LE (channelDistance (onImage.getPixelAt (10, 20), ui::colors::green), 40) << "lit track in the tick colour";
}

// A disabled switch is the same drawing at half strength, without the glow around its
// track: on or off still shows by the thumb and the track.
TEST_F (HardwareLookTest, ADisabledSwitchIsDrawnAtHalfStrengthWithoutItsGlow)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        juce::ToggleButton button ("Simplify");
        button.setSize (160, 30);
        button.setToggleState (on, juce::dontSendNotification);

        const auto enabled = toggle (button);
        button.setEnabled (false);
        const auto disabled = toggle (button);

        // Disabled, the switch is drawn inside one layer at 0.5 opacity and makes no glow image,
        // while the thumb still sits at 27 or 7 by the toggle state.
        EXPECT_EQ (disabled.log->layers.front(), 0.5f);
        EXPECT_EQ (disabled.log->images.size(), 0u) << "no glow";
        const auto thumbs = disabled.log->fillsOfSize (14, 14);
        ASSERT_EQ (thumbs.size(), 1u);
        EXPECT_FLOAT_EQ (thumbs[0].bounds.getX(), on ? 27.0f : 7.0f);

        // Every pixel at about half the alpha it has when enabled, the glow's apart.
        const juce::Point<int> points[] { { 30, 15 }, { 12, 15 }, { 60, 15 } };
        for (const auto pt : points)
        {
            const auto a = enabled.image.getPixelAt (pt.x, pt.y).getAlpha();
            // A tolerance of 2 on a / 2 allows for rounding when compositing at half strength.
            EXPECT_NEAR (disabled.image.getPixelAt (pt.x, pt.y).getAlpha(), a / 2, 2) << pt.toString();
        }
        if (on)
        {
            // x 2 lies left of the slot, so only the enabled switch's glow can reach it; disabled,
            // nothing is drawn there.
            EXPECT_GT (enabled.image.getPixelAt (2, 15).getAlpha(), 0) << "the glow reaches left of the slot";
        }
        EXPECT_EQ (disabled.image.getPixelAt (2, 15).getAlpha(), 0);

        button.setEnabled (true);
        // As with the key, re-enabling restores exactly the enabled image.
        EXPECT_TRUE (uitest::sameImage (toggle (button).image, enabled.image));
    }
}

TEST_F (HardwareLookTest, SectionHeaderRuleAndCapitalTitle)
{
    // The title is upper-cased, bold 13.5 in 0xffe8e8f0, and starts at x 12 or later. The rule at
    // y 4 is transparent at x 5, purple at alpha 0x8c at x 11, and near cyan at x 188.
    const Recording header (200, 24, [&] (juce::Graphics& g) { lnf.drawPopupMenuSectionHeader (g, { 0, 0, 200, 24 }, "Synth sounds"); });

    const auto& glyphs = header.log->glyphs;
    ASSERT_FALSE (glyphs.empty());
    EXPECT_EQ (uitest::glyphNumbers (glyphs), uitest::glyphNumbers (ui::makeFont (13.5f).boldened(), "SYNTH SOUNDS"));
    EXPECT_TRUE (glyphs[0].font.isBold());
    EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), 13.5f);
    EXPECT_EQ (glyphs[0].colour, juce::Colour (0xffe8e8f0));
    EXPECT_GE (glyphs[0].origin.x, 12.0f);

    const auto left = header.image.getPixelAt (11, 4), right = header.image.getPixelAt (188, 4);
    EXPECT_EQ (left.getAlpha(), 0x8c);
    EXPECT_LE (channelDistance (left.withAlpha ((juce::uint8) 255), ui::colors::purple), 4);
    EXPECT_LE (channelDistance (right.withAlpha ((juce::uint8) 255), ui::colors::cyan), 4);
    EXPECT_EQ (header.image.getPixelAt (5, 4).getAlpha(), 0);
}

TEST_F (HardwareLookTest, ComboBoxIsAWellWithAChevron)
{
    juce::ComboBox combo;
    // Draws the combo box unpressed with an empty button area. The chevron grey is expected at
    // (104, 15) within 30, the well colour at the centre within 3, and a slightly different dark
    // colour at (106, 11), above the chevron, within 4.
    const auto image = uitest::render (120, 30, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 120, 30, false, 0, 0, 0, 0, combo); });

    EXPECT_LE (channelDistance (image.getPixelAt (104, 15), juce::Colour (0xff7f8496)), 30) << "chevron";
    EXPECT_LE (channelDistance (image.getPixelAt (60, 15), juce::Colour (0xff151619)), 3) << "well";
    EXPECT_LE (channelDistance (image.getPixelAt (106, 11), juce::Colour (0xff131417)), 4) << "open at the top";
}
