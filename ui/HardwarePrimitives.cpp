/*
 * Implements the hw painters as free functions over a graphics context. Several build on one
 * another: glowText, keyBloom and ledDot all call dropGlow, which lays a path into a padded mask
 * and hands it, with a byte key built from that path, to kept::shadow to blur and draw. A button's
 * lit amount lives in its property set under one identifier, written by setLitAmount and read by
 * litAmount, so painters and animators share it without state here. Painters that clip, transform
 * or open layers do so inside a ScopedSaveState.
 */
#include "HardwarePrimitives.h"

#include "KeptBlurs.h"

#include <cmath>

namespace ui::hw
{
namespace
{
// The property name used by both litAmount and setLitAmount; they agree only through this one key.
const juce::Identifier litKey { "litAmt" };

// Larger glow images would cost far more than any panel shape needs; such shapes get none.
constexpr double maxGlowImageSide = 4096.0;
} // namespace

juce::Path roundedRect (juce::Rectangle<float> area, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (area, corner);
    return p;
}

void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, juce::Colour shadow)
{
    // The glyphs stay within a font height of the area (its shadow a pixel more): a label
    // that cannot touch the clip is not laid out at all.
    const auto reach = g.getCurrentFont().getHeight() + 2.0f;
    // When the text cannot show, the colour is still set, so the context is left as it would be
    // after drawing.
    if (! g.clipRegionIntersects (area.expanded (reach).getSmallestIntegerContainer()))
    {
        g.setColour (colour);
        return;
    }

    g.setColour (shadow);
    // The shadow goes first so the text is drawn over it.
    g.drawText (text, area.translated (1.0f, 1.0f), justification, true);
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}

void glassSheenOver (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (roundedRect (area, corner));
    // The sheen fades linearly from the top-left corner to clear at 45 % of the width and 75 % of
    // the height, and stays clear beyond that.
    g.setGradientFill ({ glassSheen, area.getX(), area.getY(),
                         clearWhite, area.getX() + 0.45f * area.getWidth(), area.getY() + 0.75f * area.getHeight(), false });
    g.fillRect (area);
}

void insetWell (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (wellTop, wellBottom, area));
    g.fillRoundedRectangle (area, corner);

    g.setColour (wellTopShadow);
    // The shadow and light lines stop a corner radius short of each side, so they stay on the
    // straight edges.
    g.drawLine (x + corner, y + 0.8f, x + w - corner, y + 0.8f, 1.4f);

    g.setColour (wellBottomLight);
    g.drawLine (x + corner, y + h - 0.8f, x + w - corner, y + h - 0.8f, 1.0f);
}

void dropGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius)
{
    // The mask is padded by the radius plus two pixels on each side, giving the blur room to
    // spread.
    const int pad = radius + 2;
    const auto bounds = path.getBounds();

    // Sized in doubles first: a huge path must not overflow the int conversion.
    const double left = std::floor ((double) bounds.getX());
    const double top = std::floor ((double) bounds.getY());
    const double right = std::ceil ((double) bounds.getRight());
    const double bottom = std::ceil ((double) bounds.getBottom());
    const double width = (right - left) + 2.0 * pad;
    const double height = (bottom - top) + 2.0 * pad;

    // The negated test also rejects NaN sizes. Bounds from x 10.3 to 50.7 with radius 7 give pad
    // 9, left 10, right 51 and width 41 + 18 = 59.
    if (! (width >= 1.0 && height >= 1.0 && width <= maxGlowImageSide && height <= maxGlowImageSide))
        return;

    const int ix = (int) left, iy = (int) top;
    const int w = (int) width, h = (int) height;

    // Nothing of the glow can land outside this area.
    if (! g.clipRegionIntersects ({ ix - pad, iy - pad, w, h }))
        return;

    // The mask is filled from the path as placed in it, which is also its key.
    auto placed = path;
    // The path is shifted so its floored top-left sits at (pad, pad) in the mask; shapes that
    // differ only by a whole-pixel offset thus get the same key.
    placed.applyTransform (juce::AffineTransform::translation ((float) (pad - ix), (float) (pad - iy)));
    juce::MemoryOutputStream key;
    kept::appendPathKey (key, placed);

    juce::Graphics::ScopedSaveState state (g);
    // The transform puts the mask's origin back at the floored bounds less the pad, so the glow
    // lands under the original path.
    g.addTransform (juce::AffineTransform::translation ((float) (ix - pad), (float) (iy - pad)));
    kept::shadow (g, key.getMemoryBlock(), { w, h }, radius, colour, {},
                  [&placed] (juce::Graphics& mg) { mg.fillPath (placed); });
}

void glowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification, juce::Colour colour, int glowRadius)
{
    const auto font = g.getCurrentFont();

    juce::GlyphArrangement glyphs;
    // The curtail width is so large that the whole line is laid out before its ink is measured.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);

    juce::Rectangle<float> ink;
    bool haveInk = false;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto b = glyphs.getGlyph (i).getBounds();

        // Glyphs with no area, such as spaces, are left out of the ink box.
        if (b.getWidth() > 0.0f && b.getHeight() > 0.0f)
        {
            ink = haveInk ? ink.getUnion (b) : b;
            haveInk = true;
        }
    }

    // With no ink, as for empty or all-space text, no glow is drawn but the text still is.
    if (glyphs.getNumGlyphs() > 0 && haveInk && ink.getWidth() > 0.0f && ink.getHeight() > 0.0f)
    {
        float dx;

        // Centred text in an area at x 0, 100 wide, with ink at x 1, 40 wide, gives dx 50 - 20 - 1
        // = 29; left-justified text starts at the area's x.
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            dx = (float) (area.getX() + area.getWidth() / 2) - ink.getWidth() / 2.0f - ink.getX();
        else if (justification.testFlags (juce::Justification::right))
            dx = (float) (area.getX() + area.getWidth()) - ink.getWidth() - ink.getX();
        else
            dx = (float) area.getX();

        // Where drawText puts the baseline of vertically centred text.
        const auto fontHeight = font.getHeight();
        const auto ascent = font.getAscent(), descent = font.getDescent();
        // The font height is split in the ratio of ascent to descent: height 18 with ascent 14 and
        // descent 4 gives 14, and in a 30 px tall area at y 0 the baseline is 6 + 14 = 20.
        const auto fontAscent = ascent + descent > 0.0f ? fontHeight * ascent / (ascent + descent) : 0.0f;
        const auto baseline = (float) area.getY() + ((float) area.getHeight() - fontHeight) / 2.0f + fontAscent;

        juce::Path outline;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            juce::Path glyphPath;
            glyphs.getGlyph (i).createPath (glyphPath);
            outline.addPath (glyphPath);
        }

        outline.applyTransform (juce::AffineTransform::translation (dx, baseline));
        dropGlow (g, outline, colour.withAlpha ((juce::uint8) 0x99), glowRadius);
    }

    g.setColour (colour);
    // The text is drawn after its glow so it stands sharp over it.
    g.drawText (text, area.toFloat(), justification, true);
}

void keyBloom (juce::Graphics& g, const juce::Component& component, juce::Colour colour,
               float amount, float cornerRadius)
{
    amount = juce::jlimit (0.0f, 1.0f, amount);

    if (amount <= 0.01f)
        return;

    // The component's bounds are in its parent's coordinates, which is why this is painted into
    // the parent's context.
    const auto shape = roundedRect (component.getBounds().toFloat(), cornerRadius);

    // A wide glow of radius 15 and a tighter one of radius 6, each scaled by amount: at amount 1
    // their alphas are 0.5 and 0.45.
    dropGlow (g, shape, colour.withAlpha (0.5f * amount), 15);
    dropGlow (g, shape, colour.withAlpha (0.45f * amount), 6);
}

float litAmount (const juce::Button& button)
{
    // Without a stored amount the toggle state decides: on draws fully lit, off unlit.
    const juce::var fallback (button.getToggleState() ? 1.0 : 0.0);
    return (float) (double) button.getProperties().getWithDefault (litKey, fallback);
}

void setLitAmount (juce::Button& button, float amount)
{
    button.getProperties().set (litKey, (double) amount);
}

void ledDot (juce::Graphics& g, juce::Point<float> centre, float level, juce::Colour colour,
             float diameter)
{
    const auto d = diameter, r = d / 2.0f;
    const juce::Rectangle<float> box (centre.x - r, centre.y - r, d, d);

    level = juce::jlimit (0.0f, 1.0f, level);

    // The bezel is a radial gradient lit from 40 % across and 35 % down, darkening toward the far
    // corner.
    g.setGradientFill ({ bezelLight, box.getX() + 0.4f * d, box.getY() + 0.35f * d,
                         bezelDark, box.getX() + d, box.getY() + d, true });
    g.fillEllipse (box);

    // The rim is inset 0.3 px on each side, its size clamped at zero for tiny LEDs.
    const auto rimSide = juce::jmax (d - 0.6f, 0.0f);
    g.setColour (rimShadow);
    g.drawEllipse ({ box.getX() + 0.3f, box.getY() + 0.3f, rimSide, rimSide }, 0.8f);

    // At level 0.004 or less only the bezel is drawn.
    if (level <= 0.004f)
        return;

    juce::Path face;
    face.addEllipse (box);
    // The glow radius follows the diameter, so a 10 px LED glows 8 px, at alpha 0.85 times the
    // level.
    dropGlow (g, face, colour.withAlpha (0.85f * level), (int) (0.8f * d));

    // A layer is an image the size of the clip: keep it to the lens, outside which the
    // layer is empty and blending it changes nothing.
    juce::Graphics::ScopedSaveState state (g);
    if (! g.reduceClipRegion (box.getSmallestIntegerContainer().expanded (1)))
        return;

    // The lens is painted at full strength and faded as a whole by the layer's opacity, so level
    // 0.5 shows it at half strength.
    g.beginTransparencyLayer (level);
    g.setGradientFill ({ colour.interpolatedWith (juce::Colours::white, 0.55f),
                         box.getX() + 0.4f * d, box.getY() + 0.35f * d,
                         colour, centre.x, box.getY() + d, true });
    g.fillEllipse (box);
    g.endTransparencyLayer();
}

void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotDegrees)
{
    // The head is designed at radius 5; other sizes are that head scaled.
    const auto s = radius / 5.0f;
    // s scales the radius-5 design: radius 10 gives s 2 and a 20 px head.
    const auto cx = centre.x, cy = centre.y;

    juce::ColourGradient dome (screwLight, cx - 1.0f * s, cy - 1.6f * s,
                               screwDark, cx + 5.0f * s, cy + 5.0f * s, true);
    dome.addColour (0.58, bezelDark);
    g.setGradientFill (dome);
    g.fillEllipse (cx - 5.0f * s, cy - 5.0f * s, 10.0f * s, 10.0f * s);

    g.setColour (rimShadow);
    g.drawEllipse (cx - 4.7f * s, cy - 4.7f * s, 9.4f * s, 9.4f * s, 0.6f * s);

    juce::Path slot;
    slot.addRoundedRectangle (cx - 2.9f * s, cy - 0.6f * s, 5.8f * s, 1.2f * s, 0.6f * s);
    g.setColour (screwSlot);
    // 0.0174533 turns degrees into radians; the slot rotates about the head's centre.
    g.fillPath (slot, juce::AffineTransform::rotation (slotDegrees * 0.0174533f, cx, cy));
}
} // namespace ui::hw
