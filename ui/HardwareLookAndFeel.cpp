/*
 * Paints the framework's standard controls in the hardware style through one LookAndFeel_V4
 * subclass, reached only through the hardwareLookAndFeel singleton. Free helpers in the anonymous
 * namespace draw the shared parts: the plain slider track, the tempo read-out and the slide
 * switch. How lit a key or switch looks comes from hw::litAmount, so setting a button's lit
 * property moves its caption, face and thumb together. Disabled keys and switches are painted into
 * a half-opacity transparency layer clipped to the control's bounds, rather than recoloured piece
 * by piece.
 */
#include "HardwareLookAndFeel.h"

#include "BrushedMetal.h"
#include "Colours.h"
#include "Fonts.h"
#include "HardwarePrimitives.h"
#include "Knob.h"

#include <BinaryData.h>

#include <cmath>

namespace ui
{
namespace
{
// How strongly a disabled key's face and caption are drawn.
constexpr float disabledAlpha = 0.5f;

// Draws a horizontal track vertically centred on cy: a 6 px well, a two-layer fill from the left
// edge to the thumb, and a 15 px thumb centred on the clamped position. For x 10, width 100 and
// sliderPos 130, pos clamps to 110 and the fill is 100 px wide, so the thumb stays within the
// track's ends.
void drawStandardTrack (juce::Graphics& g, int x, float cy, int width, float sliderPos, juce::Slider& slider)
{
    const auto fx = (float) x, fw = (float) width;

    hw::insetWell (g, { fx, cy - 3.0f, fw, 6.0f }, 3.0f);

    auto fill = slider.findColour (juce::Slider::trackColourId);
    if (fill.getAlpha() < 40)
        fill = colors::green;  // an unset or nearly clear track colour still shows

    const auto pos = juce::jlimit (fx, fx + fw, sliderPos);
    const auto fillWidth = juce::jmax (pos - fx, 0.0f);

    // A translucent 8 px halo at alpha 0x59 sits under the solid 6 px bar, giving the fill a soft
    // edge.
    g.setColour (fill.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (fx, cy - 4.0f, fillWidth, 8.0f, 3.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (fx, cy - 3.0f, fillWidth, 6.0f, 3.0f);

    // tx and ty place the thumb's 15 px box so that its centre is pos on the track's centre line.
    const auto tx = pos - 7.5f, ty = cy - 7.5f;
    g.setGradientFill (juce::ColourGradient::vertical (hw::thumbTop, ty, hw::thumbBottom, ty + 15.0f));
    g.fillEllipse (tx, ty, 15.0f, 15.0f);
    g.setColour (hw::thumbHighlight);
    g.drawEllipse (tx + 0.5f, ty + 0.5f, 14.0f, 14.0f, 1.0f);
}

// Paints the LED read-out in layers: a gradient body, a faint LED tint, a clipped glare, the rim,
// the glowing value with its BPM caption, a progress bar along the bottom and, last, scanlines
// over all of it.
void drawTempoReadout (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Slider& slider)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto cx = x + w / 2.0f;

    // The top colour is made more saturated and the bottom one taken halfway toward the deep
    // colour, so the body runs from bright to dark.
    const auto c1 = hw::readoutTop.withMultipliedSaturation (1.4f);
    const auto c2 = hw::readoutBottom.interpolatedWith (hw::readoutDeep, 0.5f);
    g.setGradientFill (juce::ColourGradient::vertical (c1, y, c2, y + h));
    g.fillRoundedRectangle (bounds, 8.0f);

    g.setColour (hw::led.withAlpha ((juce::uint8) 0x0d));
    // The inset sizes are clamped at zero, so a read-out smaller than the insets draws empty
    // shapes instead of negative ones.
    g.fillRoundedRectangle (x + 2.0f, y + 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f), 6.0f);

    {
        // This save state ends with the block, so the clip to the rounded body holds for the glare
        // only and the rim below is drawn unclipped.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (hw::roundedRect (bounds, 8.0f));
        // A linear gradient from the glare colour at the top-left corner to clear at the body's
        // horizontal centre, halfway down.
        g.setGradientFill ({ hw::readoutGlare, x, y, hw::clearWhite, cx, y + h / 2.0f, false });
        g.fillRect (bounds);
    }

    g.setColour (hw::readoutRim);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f, 1.0f);

    // A disabled read-out keeps its digit colour but at alpha 0x8c.
    const auto led = slider.isEnabled() ? hw::readoutDigits : hw::readoutDigits.withAlpha ((juce::uint8) 0x8c);

    // The value without its unit; the caption says what it is.
    const auto text = slider.getTextFromValue (slider.getValue()).upToFirstOccurrenceOf (" ", false, false);

    const auto valueFont = makeFont (18.0f).boldened();
    const auto captionFont = makeFont (10.0f).boldened();
    // Both widths come from laid-out glyphs, so the group can be centred before anything is drawn.
    const auto vw = stringBounds (valueFont, text).getWidth();
    const auto bw = stringBounds (captionFont, "BPM").getWidth();

    // Value and caption as one group, 4 px apart, centred.
    const auto tx = (int) (cx - (vw + 4.0f + bw) / 2.0f);
    // For cx 100, a value 30 px wide and a caption 20 px wide, the group is 54 px and starts at tx
    // 73; the caption then starts at 107.
    const auto Y = juce::roundToInt (y), H = juce::roundToInt (h);

    g.setFont (valueFont);
    // The value box is its measured width truncated to int plus two pixels, so it still covers the
    // measured text, and four pixels shorter than the body so the value stands above the progress
    // bar.
    hw::glowText (g, text, { tx, Y, (int) vw + 2, juce::jmax (H - 4, 0) }, juce::Justification::centredLeft, led, 4);

    g.setFont (captionFont);
    // The caption uses the digit colour at 80 % of its alpha and sits at the bottom of a box one
    // pixel shorter than the value's.
    g.setColour (led.withMultipliedAlpha (0.8f));
    g.drawText ("BPM", juce::Rectangle<int> (tx + (int) vw + 4, Y, (int) bw + 2, juce::jmax (H - 5, 0)),
                juce::Justification::bottomLeft, true);

    // The span is at least 1, so a slider whose minimum equals its maximum gives p 0 instead of
    // dividing by zero. With range 60..200 and value 130, p is 0.5 and the bar fills half of the
    // width less 10 px.
    const auto span = juce::jmax (slider.getMaximum() - slider.getMinimum(), 1.0);
    const auto p = (slider.getValue() - slider.getMinimum()) / span;
    g.setColour (hw::readoutBarTrack);
    g.fillRoundedRectangle (x + 5.0f, y + h - 5.0f, w - 10.0f, 2.0f, 1.0f);
    g.setColour (led);
    // The lit bar is at least 2 px wide, so the minimum still shows a dot at the left.
    g.fillRoundedRectangle (x + 5.0f, y + h - 5.0f, juce::jmax ((float) ((w - 10.0f) * p), 2.0f), 2.0f, 1.0f);

    // This save state lasts to the end of the function, keeping the scanlines, one pixel every
    // three rows, inside the rounded body.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (hw::roundedRect (bounds, 8.0f));
    g.setColour (hw::readoutScanline);
    for (auto yy = y; yy < y + h; yy += 3.0f)
        g.fillRect (juce::Rectangle<float> (x, yy, w, 1.0f));
}

// A slide switch: the slot, the lit track and its glow (when asked for), the thumb and the label.
void drawSwitch (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool withGlow)
{
    // The slot is 38 by 18 px at x 5 and centred vertically, with y0 its top: a 30 px tall button
    // gives y0 6.
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto y0 = h * 0.5f - 9.0f;
    // litAmount is not clamped, so it is clamped here before it places the thumb or sets the
    // layer's opacity.
    const auto lit = juce::jlimit (0.0f, 1.0f, hw::litAmount (button));
    const auto accent = button.findColour (juce::ToggleButton::tickColourId);
    const juce::Rectangle<float> slot (5.0f, y0, 38.0f, 18.0f);

    hw::insetWell (g, slot, 9.0f);

    // Below this the lit pill would not show, so its glow and layer are skipped.
    if (lit > 0.004f)
    {
        const auto pill = hw::roundedRect (slot, 9.0f);
        // The glow is drawn before the clip is narrowed, so it can spread beyond the slot.
        if (withGlow)
            hw::dropGlow (g, pill, accent.withAlpha (lit * 0.55f), 7);

        // The layer is an image the size of the clip: keep it to the slot, outside
        // which it stays empty.
        juce::Graphics::ScopedSaveState state (g);
        // The clip reaches one pixel past the slot's integer bounds; when nothing of that is
        // visible, the layer is skipped.
        if (g.reduceClipRegion (slot.getSmallestIntegerContainer().expanded (1)))
        {
            // The layer's opacity is lit itself, so the coloured pill fades in as the switch turns
            // on.
            g.beginTransparencyLayer (lit);
            g.setGradientFill (juce::ColourGradient::vertical (accent.interpolatedWith (juce::Colours::black, 0.3f), y0,
                                                               accent, y0 + 18.0f));
            g.fillPath (pill);
            g.setColour (hw::switchPillLine);
            g.drawLine (14.0f, y0 + 1.0f, 34.0f, y0 + 1.0f, 1.2f);
            g.endTransparencyLayer();
        }
    }

    // The thumb slides from x 7 at lit 0 to x 27 at lit 1, x 17 at 0.5; its 14 px face then ends
    // at 41, inside the slot's right end at 43.
    const auto tx = 7.0f + lit * 20.0f, ty = y0 + 2.0f;

    g.setColour (hw::switchKnobShadow);
    // The shadow is a slightly larger ellipse shifted 0.8 px down under the thumb.
    g.fillEllipse (tx - 0.4f, ty + 0.8f, 14.8f, 14.8f);

    // A radial gradient centred toward the thumb's upper left, light to dark with a middle stop at
    // 0.6, makes the thumb look domed.
    juce::ColourGradient body (hw::switchKnobLight, tx + 5.6f, ty + 4.48f,
                               hw::switchKnobDark, tx + 14.0f, ty + 14.0f, true);
    body.addColour (0.6, hw::switchKnobMid);
    g.setGradientFill (body);
    g.fillEllipse (tx, ty, 14.0f, 14.0f);

    g.setColour (hw::thumbHighlight);
    g.drawLine (tx + 3.5f, ty + 1.0f, tx + 10.5f, ty + 1.0f, 1.0f);

    auto label = button.findColour (juce::ToggleButton::textColourId);
    if (highlighted)
        label = label.brighter (0.3f);

    // The label starts at x 52, clear of the slot, and its width is clamped at zero for buttons
    // narrower than that.
    const auto textWidth = juce::jmax (0.0f, w - 52.0f);
    g.setFont (makeFont (14.0f).boldened());
    hw::shadowedText (g, button.getButtonText(), { 52.0f, 0.0f, textWidth, h }, juce::Justification::centredLeft, label);
}

// All its drawing goes through the helpers above and the hw painters, and its font overrides route
// every control's text through makeFont.
class HardwareLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The colours set here are defaults; a component that sets its own colour for the same ID
    // keeps that colour.
    HardwareLookAndFeel()
    {
        // Every font that names no typeface, in every window, gets the embedded face. If
        // the data cannot be read the framework's default face simply stays.
        setDefaultSansSerifTypeface (juce::Typeface::createSystemTypefaceFor (
            BinaryData::SpaceGroteskMedium_ttf, (size_t) BinaryData::SpaceGroteskMedium_ttfSize));

        setColour (juce::TextButton::buttonOnColourId, hw::led);
        setColour (juce::TextButton::textColourOffId, hw::keyCaption);
        setColour (juce::TextButton::textColourOnId, hw::keyCaptionOnBright);
        setColour (juce::ToggleButton::textColourId, hw::switchLabel);
        setColour (juce::ToggleButton::tickColourId, hw::led);

        // The framework outlines a bar slider without a text box in this colour; the tempo
        // read-out has its own rounded rim.
        setColour (juce::Slider::textBoxOutlineColourId, hw::clear);
    }

    ~HardwareLookAndFeel() override = default;

    // The background colour argument is ignored: the face takes its accent from buttonOnColourId
    // and its lit level from litAmount.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                               bool highlighted, bool down) override
    {
        const auto area = button.getLocalBounds().toFloat();
        const auto accent = button.findColour (juce::TextButton::buttonOnColourId);

        // A disabled key is an unlit face at half strength, as the framework dims its own.
        if (! button.isEnabled())
        {
            juce::Graphics::ScopedSaveState state (g);
            // A transparency layer is an image the size of the clip, so the clip is first cut to
            // the key; when nothing of the key is visible no layer is made.
            if (g.reduceClipRegion (button.getLocalBounds()))
            {
                g.beginTransparencyLayer (disabledAlpha);
                hw::button (g, area, 0.0f, accent, false, false);
                g.endTransparencyLayer();
            }
            return;
        }

        // The face's accent is the on colour; the caption is coloured in drawButtonText.
        hw::button (g, area, hw::litAmount (button), accent, highlighted, down);
    }

    // Caption fonts are 62 % of the key height, at most 16.5: a 20 px key gets 12.4, a 30 px key
    // 16.5.
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override
    {
        return makeFont (juce::jmin ((float) buttonHeight * 0.62f, 16.5f));
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool) override
    {
        // A disabled key shows no light: its caption is the unlit one at half alpha.
        const bool enabled = button.isEnabled();
        const auto lit = enabled ? hw::litAmount (button) : 0.0f;

        // The caption blends from the off colour to the on colour by lit: at lit 0.25 it is a
        // quarter of the way to the on colour.
        auto colour = button.findColour (juce::TextButton::textColourOffId)
                          .interpolatedWith (button.findColour (juce::TextButton::textColourOnId), lit);
        // Hover brightens the caption only while the key is less than half lit; a disabled key is
        // only dimmed.
        if (! enabled)
            colour = colour.withMultipliedAlpha (disabledAlpha);
        else if (highlighted && lit < 0.5f)
            colour = colour.brighter (0.4f);

        // A positive "fontSize" property sets the caption height; if it is missing, zero, negative
        // or NaN, the height is half the key's height up to 13, so a 22 px key gets 11.
        auto height = (float) (double) button.getProperties().getWithDefault ("fontSize", 0.0);
        if (! (height > 0.0f))
            height = juce::jmin ((float) button.getHeight() * 0.5f, 13.0f);

        g.setColour (colour);

        // The embedded face has no glyph for the midline ellipsis: three dots stand in for it,
        // sized from the font height as the glyph would be.
        static const juce::String midlineEllipsis = juce::String::fromUTF8 ("\xe2\x8b\xaf");
        // The dots are 0.18 of the height across and 0.42 apart centre to centre, centred on the
        // key: at height 12 that is 2.16 px dots 5.04 px apart.
        if (button.getButtonText() == midlineEllipsis)
        {
            const auto d = 0.18f * height, pitch = 0.42f * height;
            const auto centre = button.getLocalBounds().toFloat().getCentre();
            for (int i = -1; i <= 1; ++i)
                g.fillEllipse (centre.x + (float) i * pitch - d / 2.0f, centre.y - d / 2.0f, d, d);
            return;
        }

        // Captions are drawn upper-case, centred on the key and shortened with an ellipsis when
        // too wide.
        g.setFont (makeFont (height));
        g.drawText (button.getButtonText().toUpperCase(), button.getLocalBounds().toFloat(),
                    juce::Justification::centred, true);
    }

    // An enabled switch gets its glow and hover brightening; a disabled one is drawn without
    // either into a clipped half-opacity layer.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool) override
    {
        if (button.isEnabled())
        {
            drawSwitch (g, button, highlighted, true);
            return;
        }

        // A disabled switch: the whole of it at half strength, its state still shown by the
        // thumb and the track, but no glow around it.
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (button.getLocalBounds()))
        {
            g.beginTransparencyLayer (disabledAlpha);
            drawSwitch (g, button, false, false);
            g.endTransparencyLayer();
        }
    }

    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override
    {
        const auto x = (float) area.getX(), y = (float) area.getY();
        const auto w = (float) area.getWidth(), h = (float) area.getHeight();

        g.setGradientFill ({ colors::purple.withAlpha ((juce::uint8) 0x8c), x + 10.0f, y + 4.0f, colors::cyan.withAlpha ((juce::uint8) 0x8c), x + w - 10.0f, y + 4.0f, false });
        g.fillRect (juce::Rectangle<float> (x + 10.0f, y + 4.0f, w - 20.0f, 1.5f));

        g.setFont (makeFont (13.5f).boldened());
        g.setColour (colors::text);
        g.drawText (sectionName.toUpperCase(),
                    juce::Rectangle<float> (x + 12.0f, y + 4.0f, juce::jmax (0.0f, w - 24.0f), juce::jmax (0.0f, h - 4.0f)),
                    juce::Justification::centredLeft, true);
    }

    juce::Font getPopupMenuFont() override { return makeFont (16.0f); }

    // Only the box's size is used, so all combo boxes of one size look the same: a well with a
    // chevron 8 px wide ending 10 px from the right edge.
    void drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&) override
    {
        const auto w = (float) width, h = (float) height;

        hw::insetWell (g, { 0.0f, 0.0f, w, h }, 4.0f);

        juce::Path chevron;
        chevron.startNewSubPath (w - 18.0f, h / 2.0f - 2.0f);
        chevron.lineTo (w - 14.0f, h / 2.0f + 2.5f);
        chevron.lineTo (w - 10.0f, h / 2.0f - 2.0f);
        g.setColour (hw::chevron);
        g.strokePath (chevron, juce::PathStrokeType (1.6f));
    }

    juce::Font getComboBoxFont (juce::ComboBox&) override { return makeFont (14.5f); }

    // Label fonts are 72 % of the label's height, at most 15.5, so a 20 px label gets 14.4.
    juce::Font getLabelFont (juce::Label& label) override
    {
        return makeFont (juce::jmin ((float) label.getHeight() * 0.72f, 15.5f));
    }

    // Only the component ID decides: the slider with ID bpm gets the read-out, any other linear
    // slider the track centred on its height.
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float, float, const juce::Slider::SliderStyle, juce::Slider& slider) override
    {
        // Every linear slider is drawn as a horizontal track, whatever its style.
        if (slider.getComponentID() == "bpm")
            drawTempoReadout (g, juce::Rectangle<int> (x, y, width, height).toFloat(), slider);
        else
            drawStandardTrack (g, x, (float) y + (float) height * 0.5f, width, sliderPos, slider);
    }

    // The framework's proportion is passed on as is; bipolar comes from the range alone: -1..1 and
    // -5..5 sum to 0 and count, 0..1 sums to 1 and does not.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                           float, float, juce::Slider& slider) override
    {
        // A range symmetric about zero reads from 12 o'clock.
        const bool bipolar = std::abs (slider.getMinimum() + slider.getMaximum()) < 0.001;
        hw::knob (g, juce::Rectangle<int> (x, y, width, height).toFloat(), proportion,
                  slider.findColour (juce::Slider::rotarySliderFillColourId), bipolar);
    }
};
} // namespace

// The look-and-feel is a function-local static, built on the first call and destroyed at exit;
// each call returns the same object.
juce::LookAndFeel& hardwareLookAndFeel()
{
    static HardwareLookAndFeel lnf;
    return lnf;
}
} // namespace ui
