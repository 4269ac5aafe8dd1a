/*
 * Tests for how the hardware look draws sliders: the linear track with its thumb and fill, the LED
 * tempo read-out used when a slider's ID is "bpm", and the rotary knob with its pointer, value arc
 * and glow. Each test draws through the fixture's look-and-feel or the knob helpers, either into a
 * Recording, whose log lists fills, glyphs and images, or into a plain rendered image. It then
 * checks the sizes and colours of those fills, the glyph positions, or single pixels.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Knob.h"

#include <cmath>

using uitest::channelDistance;
using uitest::Recording;

namespace
{
// Knob angles are in radians; the cases below write them as multiples of pi.
constexpr float pi = juce::MathConstants<float>::pi;

struct SliderLookTest : public ::testing::Test
{
    uitest::ScopedHardwareLook look;
    // This reference is bound to the look that is declared just above it, so the look must stay
    // declared first or the reference would point at an unbuilt member.
    juce::LookAndFeel& lnf = look.lnf;

    // The track runs from x 10 to 210 in a 220 x 30 image.
    Recording track (juce::Slider& slider, float position)
    {
        // The slider is drawn 200 px wide at x 10, and the position is a pixel x with minimum and
        // maximum passed as 0.
        return Recording (220, 30, [&] (juce::Graphics& g)
        {
            lnf.drawLinearSlider (g, 10, 0, 200, 30, position, 0, 0, juce::Slider::LinearHorizontal, slider);
        });
    }

    Recording readout (juce::Slider& slider)
    {
        // The read-out covers the whole 120 x 40 image; it takes its value from the slider, so the
        // position argument is left at 0.
        return Recording (120, 40, [&] (juce::Graphics& g)
        {
            lnf.drawLinearSlider (g, 0, 0, 120, 40, 0, 0, 0, juce::Slider::LinearHorizontal, slider);
        });
    }

    // The "bpm" ID is what switches the look to the read-out, and zero decimal places make 120
    // show as "120".
    static void tempo (juce::Slider& slider, double min, double max, double value, const juce::String& suffix = " bpm")
    {
        slider.setComponentID ("bpm");
        slider.setRange (min, max);
        slider.setNumDecimalPlacesToDisplay (0);
        slider.setTextValueSuffix (suffix);
        slider.setValue (value, juce::dontSendNotification);
    }
};

// The colour must have low red with high green and blue; the amber and the dark body colours fail
// this check.
bool cyanish (juce::Colour c) { return c.getRed() < 60 && c.getGreen() > 100 && c.getBlue() > 120; }

// The angle is measured clockwise from 12 o'clock because y grows downwards, and the result is
// floored to a pixel: angle 0 at radius 30 about (50, 50) gives (50, 20).
juce::Point<int> onCircle (float cx, float cy, float radius, float angle)
{
    return { (int) std::floor (cx + radius * std::sin (angle)), (int) std::floor (cy - radius * std::cos (angle)) };
}
} // namespace

TEST_F (SliderLookTest, TrackThumbFollowsThePositionWithinTheTrack)
{
    struct Case { float position; float centre; };

    // Positions outside the track clamp to its ends: -50 centres the thumb at 10 and 500 centres
    // it at 210.
    for (const auto& c : { Case { -50, 10 }, Case { 10, 10 }, Case { 110, 110 }, Case { 500, 210 } })
    {
        juce::Slider slider;
        const auto drawn = track (slider, c.position);

        const auto thumbs = drawn.log->fillsOfSize (15, 15);  // the thumb, then its 1-px ring
        ASSERT_EQ (thumbs.size(), 2u) << c.position;
        EXPECT_TRUE (thumbs[0].fill.isGradient());
        EXPECT_FLOAT_EQ (thumbs[0].bounds.getCentreX(), c.centre) << c.position;
        EXPECT_FLOAT_EQ (thumbs[0].bounds.getCentreY(), 15.0f);

        // At position 110 the fill is 100 x 6. At 210 it is 200 wide, the same as the well, so two
        // 200 x 6 fills match; at 10 there is no fill to count.
        const auto fillWidth = c.centre - 10;
        if (fillWidth > 0)  // a full fill has the size of the well under it
        {
            EXPECT_EQ (drawn.log->fillsOfSize (fillWidth, 6).size(), fillWidth < 200 ? 1u : 2u) << c.position;
        }
    }

    juce::Slider slider;
    slider.setColour (juce::Slider::trackColourId, ui::colors::amber);
    const auto image = track (slider, 110).image;
    // The thumb is sampled at its centre, the fill at x 60 to its left, and the bare well at x 160
    // to its right.
    EXPECT_LE (channelDistance (image.getPixelAt (110, 15), juce::Colour (0xff2e3036)), 6) << "thumb";
    EXPECT_LE (channelDistance (image.getPixelAt (60, 15), ui::colors::amber), 4) << "fill";
    EXPECT_LE (channelDistance (image.getPixelAt (160, 15), juce::Colour (0xff151619)), 4) << "empty well";
}

TEST_F (SliderLookTest, NearlyClearTrackColoursFallBackToGreen)
{
    struct Case { juce::uint8 alpha; bool own; };

    // The cutoff lies between alpha 39 and 40: below it the track colour is replaced by the
    // fallback green, and from 40 up the slider's own colour is kept.
    for (const auto& c : { Case { 0, false }, Case { 39, false }, Case { 40, true }, Case { 255, true } })
    {
        juce::Slider slider;
        const auto own = ui::colors::amber.withAlpha (c.alpha);
        slider.setColour (juce::Slider::trackColourId, own);
        const auto drawn = track (slider, 110);

        const auto expected = c.own ? own : juce::Colour (0xff10b981);
        const auto fills = drawn.log->fillsOfSize (100, 6);
        ASSERT_EQ (fills.size(), 1u);
        EXPECT_EQ (fills[0].fill.colour, expected) << (int) c.alpha;
        const auto glows = drawn.log->fillsOfSize (100, 8);
        ASSERT_EQ (glows.size(), 1u);
        // The 8 px glow under the 100 px fill uses the same chosen colour at alpha 0x59.
        EXPECT_EQ (glows[0].fill.colour, expected.withAlpha ((juce::uint8) 0x59)) << (int) c.alpha;
    }
}

TEST_F (SliderLookTest, OnlyTheExactIdBpmIsALedReadout)
{
    for (auto [id, isReadout] : { std::pair { "bpm", true }, std::pair { "BPM", false }, std::pair { "", false } })
    {
        juce::Slider slider;
        tempo (slider, 40, 240, 120);
        // This overrides the "bpm" ID that tempo set, so only the exact, case-sensitive ID gives
        // glyphs and no 15 x 15 thumb.
        slider.setComponentID (id);
        const auto drawn = track (slider, 60);
        EXPECT_EQ (drawn.log->fillsOfSize (15, 15).empty(), isReadout) << id;
        EXPECT_EQ (drawn.log->glyphs.empty(), ! isReadout) << id;
    }
}

TEST_F (SliderLookTest, ReadoutShowsTheValueAndCaptionAsOneCentredGroup)
{
    const auto valueFont = ui::makeFont (18.0f).boldened();
    const auto captionFont = ui::makeFont (10.0f).boldened();

    struct Case { juce::String suffix; double value; juce::String shown; };
    // Whatever the suffix, the caption is always "BPM", and only the number changes.
    for (const auto& c : { Case { " bpm", 120, "120" }, Case { "", 95, "95" }, Case { " 1/4 note", 60, "60" } })
    {
        juce::Slider slider;
        tempo (slider, 40, 240, c.value, c.suffix);
        const auto drawn = readout (slider);
        const auto& glyphs = drawn.log->glyphs;

        const auto digits = uitest::glyphNumbers (valueFont, c.shown);
        const auto caption = uitest::glyphNumbers (captionFont, "BPM");
        ASSERT_EQ (glyphs.size(), digits.size() + caption.size()) << c.shown;
        EXPECT_EQ (uitest::glyphNumbers ({ glyphs.begin(), glyphs.begin() + (long) digits.size() }), digits);
        EXPECT_EQ (uitest::glyphNumbers ({ glyphs.begin() + (long) digits.size(), glyphs.end() }), caption);

        const auto& first = glyphs.front();
        const auto& firstCaption = glyphs[digits.size()];
        EXPECT_FLOAT_EQ (first.font.getHeight(), 18.0f);
        EXPECT_TRUE (first.font.isBold());
        EXPECT_FLOAT_EQ (firstCaption.font.getHeight(), 10.0f);
        EXPECT_TRUE (firstCaption.font.isBold());

        const auto vw = ui::stringBounds (valueFont, c.shown).getWidth();
        const auto bw = ui::stringBounds (captionFont, "BPM").getWidth();
        // The value, a 4 px gap and the caption are centred as one group on x 60 and truncated to
        // int. For example, vw 30 and bw 20 give tx = (int) (60 - 27) = 33, and the caption then
        // starts at 33 + 30 + 4 = 67.
        const auto tx = (int) (60.0f - (vw + 4.0f + bw) / 2.0f);
        EXPECT_FLOAT_EQ (first.origin.x, (float) tx) << c.shown;
        EXPECT_FLOAT_EQ (firstCaption.origin.x, (float) (tx + (int) vw + 4)) << c.shown;
        EXPECT_GT (firstCaption.origin.y, first.origin.y) << "caption sits low";

        // The only image drawn is the glow behind the digits.
        ASSERT_EQ (drawn.log->images.size(), 1u) << "the digits glow";
    }
}

TEST_F (SliderLookTest, ReadoutDimsWhenDisabled)
{
    for (bool enabled : { true, false })
    {
        juce::Component parent;
        juce::Slider slider;
        // Disabling the parent disables the slider too, so this checks that the look follows the
        // effective enabled state.
        parent.addChildComponent (slider);
        tempo (slider, 40, 240, 120);
        parent.setEnabled (enabled);

        const auto drawn = readout (slider);
        const auto& glyphs = drawn.log->glyphs;
        // Six glyphs: "120" followed by "BPM".
        ASSERT_EQ (glyphs.size(), 6u);
        // When disabled the digits drop from alpha 0xff to 0x8c and the caption from 0xcc to 0x70;
        // the colour itself does not change.
        EXPECT_EQ (glyphs.front().colour, juce::Colour (enabled ? 0xff4dcba1 : 0x8c4dcba1)) << enabled;
        EXPECT_EQ (glyphs.back().colour, juce::Colour (enabled ? 0xcc4dcba1 : 0x704dcba1)) << enabled;

        const auto meter = drawn.log->fillsOfSize (44, 2);  // 120 of 40..240
        ASSERT_EQ (meter.size(), 1u);
        EXPECT_EQ (meter[0].fill.colour, juce::Colour (enabled ? 0xff4dcba1 : 0x8c4dcba1));
    }
}

// The framework outlines a bar slider without a text box in the text-box outline colour;
// the look makes that clear, so the whole slider paints exactly the read-out and nothing
// outside its rounded corners.
TEST_F (SliderLookTest, ReadoutSliderPaintsNoOutlineOfItsOwn)
{
    juce::Slider slider;
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tempo (slider, 30, 300, 120, " BPM");
    slider.setSize (120, 40);
    // The hardware look makes the text-box outline fully transparent.
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId).getAlpha(), 0);

    // The framework keeps a 1 px border round a bar; the outline went there.
    const auto whole = uitest::render (120, 40, [&] (juce::Graphics& g) { slider.paintEntireComponent (g, false); });
    const auto readoutOnly = uitest::render (120, 40, [&] (juce::Graphics& g)
    {
        // The read-out is drawn inside the 1 px border, so the two images can only match if
        // nothing is painted in that border.
        lnf.drawLinearSlider (g, 1, 1, 118, 38, 0, 0, 0, juce::Slider::LinearBar, slider);
    });
    EXPECT_TRUE (uitest::sameImage (whole, readoutOnly));

    // Because the read-out has rounded corners, the four corner pixels stay empty.
    for (const auto corner : { juce::Point<int> (0, 0), { 119, 0 }, { 0, 39 }, { 119, 39 } })
        EXPECT_EQ (whole.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
}

TEST_F (SliderLookTest, ReadoutMeterFollowsTheValue)
{
    struct Case { double min, max, value; float width; };
    // These cases fit a width of 110 times the value's proportion of the range, never less than 2:
    // 140 of 40..240 is 0.5, giving 55. A span of 0.5 is divided by 1 instead, so 0.5 gives 55
    // rather than 110.
    const Case cases[] {
        { 40, 240, 40, 2.0f }, { 40, 240, 240, 110.0f }, { 40, 240, 140, 55.0f },
        { 0, 0.5, 0.5, 55.0f }, { 0, 0.5, 0, 2.0f },  // a span below 1 divides by 1
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        tempo (slider, c.min, c.max, c.value);
        const auto drawn = readout (slider);

        std::vector<float> widths;
        // Only fills lying on y 35 with height 2 are kept; the first is the full 110 px background
        // and the second is the meter.
        for (const auto& f : drawn.log->fills)
            if (std::abs (f.bounds.getY() - 35.0f) < 0.01f && std::abs (f.bounds.getHeight() - 2.0f) < 0.01f)
                widths.push_back (f.bounds.getWidth());

        ASSERT_EQ (widths.size(), 2u) << c.value;
        EXPECT_FLOAT_EQ (widths[0], 110.0f) << "meter background";
        EXPECT_NEAR (widths[1], c.width, 1e-3f) << c.min << ".." << c.max << " at " << c.value;
    }
}

TEST_F (SliderLookTest, KnobPointerAngle)
{
    struct Case { float proportion; float angle; };
    // The expected angle is 1.25 pi plus 1.5 pi times the proportion clamped to 0..1; for example,
    // 0.25 gives 1.625 pi, and -0.2 and 1.5 clamp to the two ends.
    const Case cases[] {
        { -0.2f, 1.25f * pi }, { 0.0f, 1.25f * pi }, { 0.25f, 1.625f * pi }, { 0.5f, 2.0f * pi },
        { 1.0f, 2.75f * pi },  { 1.5f, 2.75f * pi },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (ui::hw::knobAngle (c.proportion), c.angle);

        const auto image = uitest::render (100, 100, [&] (juce::Graphics& g) { ui::hw::knob (g, { 0, 0, 100, 100 }, c.proportion, ui::colors::cyan, false); });

        // The pointer runs from radius 12 to 32.5, brightest at its tip; the skirt around it is dark.
        const auto tip = onCircle (50, 50, 30, c.angle);
        EXPECT_TRUE (cyanish (image.getPixelAt (tip.x, tip.y))) << c.proportion << ": " << image.getPixelAt (tip.x, tip.y).toDisplayString (true);
        const auto beside = onCircle (50, 50, 30, c.angle + 0.6f);
        EXPECT_FALSE (cyanish (image.getPixelAt (beside.x, beside.y))) << c.proportion;
    }
}

TEST_F (SliderLookTest, ValueArcStartsAtTwelveForRangesSymmetricAboutZero)
{
    // Proportion 0.25: the pointer at 1.625 pi, the arc either from 1.25 pi or from 12 o'clock.
    struct Case { double min, max; bool bipolar; };

    // Only exact symmetry counts: -0.5..0.501 is drawn from the start of the sweep, not from 12
    // o'clock.
    for (const auto& c : { Case { 0, 10, false }, Case { -12, 12, true }, Case { -0.5, 0.501, false }, Case { -1, 1, true } })
    {
        juce::Slider slider;
        slider.setRange (c.min, c.max);
        slider.setColour (juce::Slider::rotarySliderFillColourId, ui::colors::cyan);
        const auto image = uitest::render (100, 100, [&] (juce::Graphics& g)
        {
            lnf.drawRotarySlider (g, 0, 0, 100, 100, 0.25f, 0, 0, slider);
        });

        // Radius 37.65 lies on the value arc. At 1.45 pi the sample is between the sweep start and
        // the pointer, which only a unipolar arc covers; at 1.8 pi it is between the pointer and
        // 12 o'clock, which only a bipolar arc covers.
        const auto early = onCircle (50, 50, 37.65f, 1.45f * pi), late = onCircle (50, 50, 37.65f, 1.8f * pi);
        EXPECT_EQ (cyanish (image.getPixelAt (early.x, early.y)), ! c.bipolar) << c.min << ".." << c.max;
        EXPECT_EQ (cyanish (image.getPixelAt (late.x, late.y)), c.bipolar) << c.min << ".." << c.max;
    }
}

TEST_F (SliderLookTest, KnobValueGlowNeedsAVisibleArc)
{
    struct Case { float proportion; bool bipolar; bool glow; };
    // The glow appears only once the arc spans about 0.05 radians: 0.0106 × 1.5 pi ≈ 0.0500 gives
    // no glow and 0.0107 gives one. A bipolar arc at 0.505 spans only about 0.024.
    const Case cases[] {
        { 0.0f, false, false },    { 0.0106f, false, false }, { 0.0107f, false, true },
        { 0.5f, true, false },     { 0.505f, true, false },   { 0.25f, true, true },
        { 1.0f, false, true },
    };

    for (const auto& c : cases)
    {
        const Recording knob (100, 100, [&] (juce::Graphics& g) { ui::hw::knob (g, { 0, 0, 100, 100 }, c.proportion, ui::colors::amber, c.bipolar); });
        EXPECT_EQ (knob.log->images.size(), c.glow ? 1u : 0u) << c.proportion << (c.bipolar ? " bipolar" : "");
    }
}

TEST_F (SliderLookTest, KnobIsCentredAndSizedByTheShorterSide)
{
    const auto image = uitest::render (100, 60, [] (juce::Graphics& g) { ui::hw::knob (g, { 0, 0, 100, 60 }, 0.0f, ui::colors::amber, false); });

    // r = 30 about (50, 30); the body reaches 28.5.
    for (auto [x, y] : { std::pair { 23, 30 }, std::pair { 76, 30 }, std::pair { 50, 3 }, std::pair { 50, 56 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;
    // These points lie about 29 to 30 px from the centre, outside the 28.5 px body, while the
    // points above, at 26 to 27 px, lie inside it.
    for (auto [x, y] : { std::pair { 20, 30 }, std::pair { 79, 30 }, std::pair { 50, 0 }, std::pair { 50, 59 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}
