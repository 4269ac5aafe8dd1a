/*
 * Paints the hardware look's metal surfaces, section plates and key faces with gradients, keeping
 * no state between calls. brushedMetal picks the plate painter (vertical shading under a top
 * sheen) or the panel painter (bands across the width under clipped sheens). plate draws plate
 * metal, then screws, an optional accent tab and a shadowed label. button paints a key face, lays
 * an accent glow over it in a transparency layer scaled by the lit amount, and returns a caption
 * colour blended by that same amount.
 */
#include "BrushedMetal.h"

#include "Colours.h"
#include "Fonts.h"
#include "HardwarePrimitives.h"

#include <cmath>

namespace ui::hw
{
namespace
{
// The final true makes the gradient radial: it is centred on (x1, y1) and reaches `to` at the
// distance from there to (x2, y2).
juce::ColourGradient radial (juce::Colour from, float x1, float y1, juce::Colour to, float x2, float y2)
{
    return { from, x1, y1, to, x2, y2, true };
}

void plateMetal (juce::Graphics& g, juce::Rectangle<float> area, float r)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    auto base = juce::ColourGradient::vertical (plateTop, plateBottom, area);
    base.addColour (0.46, plateMiddle);
    g.setGradientFill (base);
    g.fillRoundedRectangle (area, r);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The sheen rectangle has square corners, so clipping to the rounded outline keeps it off
        // the corners.
        g.reduceClipRegion (roundedRect (area, r));
        g.setGradientFill (juce::ColourGradient::vertical (plateSheen, y, clearWhite, y + 0.3f * h));
        // For h = 100 the sheen covers the top 30 units, fading from plateSheen at y to clear at y
        // + 30.
        g.fillRect (juce::Rectangle<float> (x, y, w, juce::jmax (0.3f * h, 0.0f)));
    }

    g.setColour (metalLine);
    // Reducing by half a unit keeps the 1-unit stroke wholly inside the area.
    g.drawRoundedRectangle (area.reduced (0.5f), r, 1.0f);

    g.setColour (plateTopLine);
    // Both edge lines stop a corner radius short of each end, where the curve begins.
    g.drawLine (x + r, y + 1.0f, x + w - r, y + 1.0f, 1.0f);

    g.setColour (plateFootLine);
    g.drawLine (x + r, y + h - 1.0f, x + w - r, y + h - 1.0f, 1.0f);
}

void panelMetal (juce::Graphics& g, juce::Rectangle<float> area, float r)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Nearly horizontal and slightly falling: the bands read as brushing across the panel.
    const auto bands = std::size (panelBands);
    juce::ColourGradient base (panelBands[0].colour, x, y, panelBands[bands - 1].colour, x + w, y + 0.12f * h, false);
    // The test i + 1 < bands skips the first and last stops, which are already the gradient's
    // ends; with nine bands it adds the seven from 0.13 to 0.89.
    for (size_t i = 1; i + 1 < bands; ++i)
        base.addColour (panelBands[i].position, panelBands[i].colour);
    g.setGradientFill (base);
    g.fillRoundedRectangle (area, r);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (roundedRect (area, r));

        // Each sheen is clear (leaves the pixel as it is) over most of the panel, so it is
        // filled only where it may not be: a few units beyond its reach, which is the same
        // picture at any scale the panel is drawn at, for a fraction of the work.
        auto sheen = [&g, area] (const juce::ColourGradient& gradient, juce::Rectangle<float> reach)
        {
            // The part is cut to the panel, so a reach lying wholly outside it draws nothing.
            const auto part = area.getIntersection (reach.expanded (3.0f));
            if (part.isEmpty())
                return;
            g.setGradientFill (gradient);
            g.fillRect (part);
        };

        // A radial sheen reaches as far as its circle.
        auto radialSheen = [&sheen] (juce::Colour from, float x1, float y1, float x2, float y2)
        {
            // For w = 800 and h = 200, the first sheen is centred 240 units in with a radius of
            // 400; its reach, cut to the panel and widened by 3, spans x to x + 643 over the full
            // height.
            const auto radius = juce::Point<float> (x1, y1).getDistanceFrom ({ x2, y2 });
            sheen (radial (from, x1, y1, clearWhite, x2, y2),
                   juce::Rectangle<float> (x1 - radius, y1 - radius, 2.0f * radius, 2.0f * radius));
        };

        radialSheen (panelSheenLeft, x + 0.3f * w, y - 0.15f * h, x + 0.8f * w, y - 0.15f * h);
        radialSheen (panelSheenBlue, x + 0.88f * w, y + 1.18f * h, x + 0.3f * w, y + 0.55f * h);
        radialSheen (panelSheenRight, x + w, y - 0.08f * h, x + 0.55f * w, y + 0.3f * h);

        // The sweep is clear at both ends, 0.3w and 0.9w, and its reach is exactly that span.
        juce::ColourGradient across (clearWhite, x + 0.3f * w, y, clearWhite, x + 0.9f * w, y, false);
        across.addColour (0.42, panelAcrossPeak);
        across.addColour (0.7, panelAcrossTail);
        sheen (across, juce::Rectangle<float> (x + 0.3f * w, y, 0.6f * w, h));

        // Shading at the top and the foot, clear from a fifth of the way down to four fifths.
        auto down = juce::ColourGradient::vertical (panelDownTop, panelDownBottom, area);
        down.addColour (0.2, clearWhite);
        down.addColour (0.8, clearWhite);
        // The clear middle is 0.6h tall. For h = 20 it is 12, so two 4-unit strips are filled; for
        // h = 10 it is 6, no more than 8, so the area is filled once instead of twice.
        if (0.6f * h > 8.0f)
        {
            sheen (down, juce::Rectangle<float> (x, y, w, 0.2f * h));
            sheen (down, juce::Rectangle<float> (x, y + 0.8f * h, w, 0.2f * h));
        }
        else
        {
            sheen (down, area);  // the two would overlap
        }

        // The foot shade darkens only the last 10 units and stays inside the rounded clip.
        g.setGradientFill (juce::ColourGradient::vertical (clear, y + h - 10.0f, panelFootShade, y + h));
        g.fillRect (juce::Rectangle<float> (x, y + h - 10.0f, w, 10.0f));
    }

    g.setColour (topEdgeLight);
    // A 2-unit line centred at y + 1.5 covers y + 0.5 to y + 2.5.
    g.drawLine (x + r, y + 1.5f, x + w - r, y + 1.5f, 2.0f);

    g.setColour (metalLine);
    g.drawRoundedRectangle (area.reduced (0.5f), r, 1.0f);
}
} // namespace

void brushedMetal (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool plateStyle)
{
    if (plateStyle)
        plateMetal (g, area, corner);
    else
        panelMetal (g, area, corner);
}

// The corner radius is 10, and the screws sit 10 units in from the top corners at different slot
// angles.
void plate (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
            juce::Colour accent, float)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth();

    brushedMetal (g, area.toFloat(), 10.0f, true);

    screw (g, { (float) x + 10.0f, (float) y + 10.0f }, 5.0f, 42.0f);
    screw (g, { (float) (x + w) - 10.0f, (float) y + 10.0f }, 5.0f, -20.0f);

    auto lx = (float) x + 22.0f;

    // With a tab, the tab spans x + 22 to x + 42 and the label moves to x + 50; without one, the
    // label starts at x + 22.
    if (accent.getAlpha() != 0)
    {
        g.setColour (accent);
        g.fillRoundedRectangle (lx, (float) y + 13.0f, 20.0f, 4.0f, 2.0f);
        lx = (float) x + 50.0f;
    }

    g.setFont (makeFont (15.5f).boldened());

    shadowedText (g, label, juce::Rectangle<int> ((int) lx, y + 7, w, 18).toFloat(), juce::Justification::centredLeft,
                  plateLabel);
}

float perceivedBrightness (juce::Colour colour)
{
    const auto r = colour.getFloatRed(), gr = colour.getFloatGreen(), b = colour.getFloatBlue();
    // The weights sum to 1, so white gives 1. Pure green gives about 0.83 and takes a dark
    // caption; pure blue gives about 0.26 and takes a light one.
    return std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * b * b);
}

juce::Colour button (juce::Graphics& g, juce::Rectangle<float> area, float lit, juce::Colour accent,
                     bool highlighted, bool down)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    constexpr float corner = 4.0f;

    lit = juce::jlimit (0.0f, 1.0f, lit);

    // When pressed, the light and dark ends swap, so the face is shaded from below.
    auto face = juce::ColourGradient::vertical (down ? keyFaceDark : keyFaceLight, down ? keyFaceLight : keyFaceDark, area);
    face.addColour (0.46, keyFaceMiddle);
    g.setGradientFill (face);
    g.fillRoundedRectangle (area, corner);

    g.setColour (metalLine);
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);

    if (! down)
    {
        g.setColour (topEdgeLight);
        g.drawLine (x + 3.0f, y + 1.0f, x + w - 3.0f, y + 1.0f, 1.0f);
    }

    const auto unlitCaption = highlighted ? keyCaptionHover : keyCaption;

    // Below this amount the glow would be all but invisible, so the layer is skipped and only the
    // unlit caption is returned.
    if (lit <= 0.004f)
        return unlitCaption;

    // Everything drawn in the layer is composited once at opacity `lit`, so overlapping glow parts
    // do not stack up.
    g.beginTransparencyLayer (lit);
    {
        auto glow = juce::ColourGradient::vertical (accent.interpolatedWith (juce::Colours::white, 0.18f),
                                                    accent.interpolatedWith (juce::Colours::black, 0.22f), area);
        glow.addColour (0.52, accent);
        g.setGradientFill (glow);
        g.fillRoundedRectangle (area, corner);

        g.setGradientFill (juce::ColourGradient::vertical (clear, y + h - 7.0f, keyFootShade, y + h));
        g.fillRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), corner);

        g.setColour (litKeyTopLine);
        g.drawLine (x + 4.0f, y + 1.0f, x + w - 4.0f, y + 1.0f, 1.0f);

        g.setColour (accent.interpolatedWith (juce::Colours::black, 0.55f));
        g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    }
    g.endTransparencyLayer();

    const auto litCaption = perceivedBrightness (accent) > 0.45f ? keyCaptionOnBright : keyCaptionOnDark;
    // At a lit amount of 0.5 the caption lies halfway between its unlit and lit colours.
    return unlitCaption.interpolatedWith (litCaption, lit);
}
} // namespace ui::hw
