/*
 * Draws the hardware-style rotary knob layer by layer from the back: a gradient body, a full-sweep
 * track with the value arc and its glow, eleven ticks, a shadowed and knurled skirt, a cap and a
 * rotated pointer. Every size is a fraction of r, half the smaller side of the bounds, and line
 * widths have pixel floors so small knobs keep visible strokes. The arc helpers, radialLine and
 * the pointer rotation all measure angles in radians clockwise from 12 o'clock.
 */
#include "Knob.h"

#include "HardwarePrimitives.h"

#include <cmath>

namespace ui::hw
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

juce::Path arc (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::PathStrokeType arcStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt };
}

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (arc (cx, cy, radius, from, to), arcStroke (thickness));
}

// Angle 0 points straight up and grows clockwise: x adds r·sin and y subtracts r·cos because
// screen y grows downward, matching addCentredArc's angles.
void radialLine (juce::Graphics& g, float cx, float cy, float angle, float r1, float r2, float thickness)
{
    const auto s = std::sin (angle), c = std::cos (angle);
    g.drawLine (cx + r1 * s, cy - r1 * c, cx + r2 * s, cy - r2 * c, thickness);
}

void disc (juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}

// A radial gradient centred at (cx, fromY) whose radius reaches toY; a centre above the knob's
// centre puts the highlight toward the top.
template <size_t N>
juce::ColourGradient radialFill (float cx, float fromY, float toY, const ColourStop (&stops)[N])
{
    juce::ColourGradient gradient;
    gradient.isRadial = true;
    gradient.point1 = { cx, fromY };
    gradient.point2 = { cx, toY };

    for (const auto& stop : stops)
        gradient.addColour (stop.position, stop.colour);

    return gradient;
}
} // namespace

float knobAngle (float proportion) noexcept
{
    // Example: 0.5 gives 1.25π + 0.75π = 2π, 12 o'clock; 1.2 is clamped to 1 and gives 2.75π.
    return knobStartAngle + juce::jlimit (0.0f, 1.0f, proportion) * knobSweep;
}

void knob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, juce::Colour accent,
           bool bipolar)
{
    const auto r = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto cx = bounds.getCentreX(), cy = bounds.getCentreY();

    const auto a = knobAngle (proportion);
    // 2π is the middle of the sweep, so a bipolar value below 0.5 gives an arc running
    // counterclockwise from 12 o'clock.
    const auto s = bipolar ? 2.0f * pi : knobStartAngle;

    // Body.
    const auto R = 0.95f * r;
    g.setGradientFill (radialFill (cx, cy - 0.24f * R, cy + 0.9f * R,
                                   knobBody));
    disc (g, cx, cy, R);

    // Track, value glow and value arc.
    const auto arcRadius = 0.753f * r, arcThickness = 0.186f * r;
    strokeArc (g, cx, cy, arcRadius, knobStartAngle, knobStartAngle + knobSweep, knobTrack, arcThickness);

    const auto valueArc = arc (cx, cy, arcRadius, s, a);

    // A value arc under 0.05 rad, such as a bipolar knob near its centre, gets no glow.
    if (std::abs (a - s) > 0.05f)
    {
        juce::Path outline;
        arcStroke (arcThickness).createStrokedPath (outline, valueArc);
        dropGlow (g, outline, accent.withAlpha ((juce::uint8) 0x73), 9);
    }

    g.setColour (accent);
    g.strokePath (valueArc, arcStroke (arcThickness));

    // Ticks every 27 degrees over the sweep.
    g.setColour (knobTicks);
    // Eleven ticks: 10 × 0.15π = 1.5π, so the first and last land exactly on the ends of the
    // sweep.
    for (int k = 0; k <= 10; ++k)
        radialLine (g, cx, cy, knobStartAngle + (float) k * 0.15f * pi, 0.879f * r, 0.941f * r, juce::jmax (0.028f * r, 1.0f));

    // Skirt with its shadows, highlight, shade and knurling.
    const auto S = 0.641f * r;
    // The offset discs go down before the skirt, so only their lower rims show, as shadows below
    // it.
    g.setColour (knobSkirtShadow);
    disc (g, cx, cy + 0.1f * r, S + 0.1f * r);
    g.setColour (knobSkirtShade);
    disc (g, cx, cy + 0.06f * r, S + 0.04f * r);

    g.setGradientFill (radialFill (cx, cy - 0.4f * S, cy + 0.96f * S,
                                   knobSkirt));
    disc (g, cx, cy, S);

    strokeArc (g, cx, cy, S - 1.0f, -1.1f, 1.1f, knobTicks, juce::jmax (0.035f * r, 1.0f));
    strokeArc (g, cx, cy, S - 2.0f, pi - 1.2f, pi + 1.2f, knobSkirtShade, juce::jmax (0.08f * r, 1.5f));

    g.setColour (knobKnurl);
    // Thirty knurl lines, one every 12 degrees, on the ring between the cap and the skirt edge.
    for (int i = 0; i < 30; ++i)
        radialLine (g, cx, cy, (float) i * 2.0f * pi / 30.0f, 0.42f * r, 0.615f * r, juce::jmax (0.022f * r, 0.8f));

    // Cap.
    const auto C = 0.308f * r;
    g.setColour (knobCapShadow);
    disc (g, cx, cy + 0.03f * r, C + 0.025f * r);

    g.setGradientFill (radialFill (cx, cy - 0.36f * C, cy + C,
                                   knobCap));
    disc (g, cx, cy, C);

    strokeArc (g, cx, cy, C - 0.8f, -1.2f, 1.2f, knobCapRim, 1.0f);

    // Pointer: a capsule from 0.24r to 0.65r, bright at its tip.
    const auto pw = juce::jmax (0.077f * r, 2.2f);
    juce::Path pointer;
    // Built pointing straight up, from 0.65r to 0.24r above the centre, then rotated about the
    // centre to the value angle.
    pointer.addRoundedRectangle (cx - pw / 2.0f, cy - 0.65f * r, pw, 0.65f * r - 0.24f * r, pw / 2.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (a, cx, cy));

    const auto sa = std::sin (a), ca = std::cos (a);
    // The gradient ends use the same sin/cos mapping, so they sit at the rotated tip and base, the
    // base 70% toward black.
    g.setGradientFill ({ accent, cx + 0.65f * r * sa, cy - 0.65f * r * ca,
                         accent.interpolatedWith (juce::Colours::black, 0.7f), cx + 0.24f * r * sa, cy - 0.24f * r * ca, false });
    g.fillPath (pointer);
}
} // namespace ui::hw
