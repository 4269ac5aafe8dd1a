// A chord card: paints its chord and reports clicks on its pin, eye and body.
#include "ChordsEditor.h"

#include "../ui/Colours.h"
#include "../ui/Fonts.h"
#include "../ui/HardwarePrimitives.h"

namespace
{
constexpr float corner = 10.0f;
// The glow radius is shared by the bar's glow in paintFace and by progressArea's reach, so the
// band repainted for a progress change always covers the glow. With 5, the reach is 5 + 2 + 1 = 8
// px above the bar.
constexpr int progressGlowRadius = 5;
constexpr int progressGlowAlpha = 0xcc;

// The eye over a hidden name: an almond outline, a pupil and a slash with a dark edge.
void paintEye (juce::Graphics& g, float w, float h, float fontSize, bool lit, juce::Colour accent)
{
    const auto colour = lit ? accent.brighter (0.15f).withAlpha ((juce::uint8) 0xeb)
                            : ui::colors::purple.interpolatedWith (ui::hw::cardDimText, 0.45f).withAlpha ((juce::uint8) 0xc7);

    const float cx = w / 2.0f, cy = h / 2.0f;
    // At the cards' 40 px font, width is 36.8 px (0.92 × 40 is under 1.04 × 40), so the half-width
    // a is 18.4 px.
    const float width = juce::jmin (0.92f * fontSize, 2.0f * 0.52f * fontSize);
    const float a = width / 2.0f;

    juce::Path outline;
    outline.startNewSubPath (cx - a, cy);
    // Each quadratic's control point lies 0.95a off the axis, so the curve's peak lies half that
    // out. At font 40 that is about 8.7 px above and below centre, which gives an almond about
    // 17.5 px tall.
    outline.quadraticTo (cx, cy - 0.95f * a, cx + a, cy);
    outline.quadraticTo (cx, cy + 0.95f * a, cx - a, cy);
    outline.closeSubPath();

    juce::Path pupil;
    // The pupil's radius is a third of the half-width: 6.3 px at font 40.
    const float r = 0.34f * a;
    pupil.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    // The slash runs from lower left to upper right. At font 40, s is 20.6, so its ends sit 16.1
    // px left and right of centre and 9.5 px below and above it.
    const float s = 0.56f * width;
    juce::Path slash;
    slash.startNewSubPath (cx - 0.78f * s, cy + 0.46f * s);
    slash.lineTo (cx + 0.78f * s, cy - 0.46f * s);

    // At font 40 the stroke is 2.4 px. The 1.4 px floor keeps the outline visible at small fonts.
    const float t = juce::jmax (0.13f * a, 1.4f);
    const auto stroke = [] (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    // The outline and pupil glow as one path, so their glows blend instead of stacking.
    if (lit)
    {
        juce::Path both (outline);
        both.addPath (pupil);
        ui::hw::dropGlow (g, both, colour.withAlpha ((juce::uint8) 0x73), 7);
    }

    g.setColour (colour);
    g.strokePath (outline, stroke (t));
    g.fillPath (pupil);

    // The slash is painted twice: first the dark edge at 2.6 times the thickness, then the colour
    // over it, so it stands apart from the outline it crosses.
    g.setColour (ui::hw::eyeSlashEdge);
    g.strokePath (slash, stroke (2.6f * t));
    g.setColour (colour);
    g.strokePath (slash, stroke (t));
}
} // namespace

ChordsEditor::ChordCard::ChordCard() = default;
ChordsEditor::ChordCard::~ChordCard() = default;

void ChordsEditor::ChordCard::mouseUp (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    // A drag, or a release outside the card, does nothing, so scrolling or sliding off a card
    // never triggers it.
    if (e.mouseWasDraggedSinceMouseDown() || ! getLocalBounds().contains (at))
        return;

    const float x = (float) at.x, y = (float) at.y;
    const float w = (float) getWidth(), h = (float) getHeight();

    // The pin's target is a 26 px square, 4 px in from the top-right corner; both the amber dot
    // and the ring are drawn inside it. It is tested first, so a click there never also reveals or
    // jumps.
    if (x >= w - 30.0f && x < w - 4.0f && y >= 4.0f && y < 30.0f)
    {
        if (onPin)
            onPin();
        return;
    }

    if (hidden)
    {
        // Far larger than the drawn eye, so a reveal is easy to hit.
        const float ew = juce::jmax (juce::jmin (3.2f * fontSize, w - 24.0f), 64.0f);
        const float eh = juce::jmax (juce::jmin (1.6f * fontSize, h - 24.0f), 44.0f);

        // For a 200 × 120 card at font 40, the target is 128 × 64 px, centred. The floors of 64 ×
        // 44 px keep it usable on small cards.
        if (x >= (w - ew) / 2.0f && x < (w + ew) / 2.0f && y >= (h - eh) / 2.0f && y < (h + eh) / 2.0f)
        {
            if (onReveal)
                onReveal();
            return;
        }
    }

    // Reached only when neither the pin nor the eye took the click.
    if (clickable && onJump)
        onJump();
}

juce::Rectangle<int> ChordsEditor::ChordCard::progressArea() const
{
    // The bar lies from 7 to 4 px above the foot; its glow's image reaches its radius and
    // 2 px of padding beyond the bar's whole pixels.
    const int reach = progressGlowRadius + 2 + 1;
    // For a card 120 px high, top is 105: the bar covers rows 113 to 116, and its glow reaches 8
    // px above the bar, so the band runs from 105 to the foot.
    const int top = getHeight() - 7 - reach;
    // The intersection clips the band when the card is shorter than it (top negative).
    return juce::Rectangle<int> (0, top, getWidth(), getHeight() - top).getIntersection (getLocalBounds());
}

void ChordsEditor::ChordCard::paint (juce::Graphics& g)
{
    // The key holds every input paintFace reads (size, text, font size, progress, flags), so any
    // change to them gives kept a different key. clickable is left out because the face does not
    // depend on it.
    juce::MemoryOutputStream key;
    key.writeInt (getWidth());
    key.writeInt (getHeight());
    key.writeString (text);
    key.writeFloat (fontSize);
    key.writeFloat (progress);
    // The four flags are packed into one byte: an active, pinned card gives 1 + 4 = 5.
    key.writeByte ((char) ((active ? 1 : 0) | (pending ? 2 : 0) | (pinned ? 4 : 0) | (hidden ? 8 : 0)));

    kept.paint (g, *this, key.getMemoryBlock(), [this] (juce::Graphics& fg) { paintFace (fg); });
}

void ChordsEditor::ChordCard::paintFace (juce::Graphics& g) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);
    const bool lit = active || pending;
    // A pending card takes cyan even when it is also active.
    const auto accent = pending ? ui::colors::cyan : ui::colors::purple;

    g.setGradientFill (juce::ColourGradient::vertical (ui::hw::cardTop, ui::hw::cardBottom, bounds));
    g.fillRoundedRectangle (bounds, corner);

    // A shade over the top 10 px, fading to clear, on top of the full-height gradient.
    g.setGradientFill (juce::ColourGradient::vertical (ui::hw::cardTopShade, 0.0f, ui::hw::clear, 10.0f));
    g.fillRoundedRectangle (bounds, corner);

    ui::hw::glassSheenOver (g, bounds, corner);

    g.setColour (ui::hw::caseRim);
    // The half-pixel inset puts the 1 px rim on pixel centres, so it stays sharp.
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    if (lit)
    {
        g.setColour (accent.interpolatedWith (juce::Colours::black, 0.35f).withAlpha ((juce::uint8) 0xf2));
        g.drawRoundedRectangle (bounds.reduced (1.2f), 9.0f, 1.6f);
    }

    if (hidden)
    {
        paintEye (g, w, h, fontSize, lit, accent);
    }
    else
    {
        // The embedded face is Medium: the panel's bold.
        g.setFont (ui::makeFont (fontSize));

        if (lit)
        {
            ui::hw::glowText (g, text, getLocalBounds(), juce::Justification::centred,
                              accent.brighter (0.35f).withAlpha (accent.getAlpha()), 7);
        }
        else
        {
            g.setColour (ui::colors::purple.interpolatedWith (ui::hw::cardDimText, 0.45f));
            g.drawText (text, bounds, juce::Justification::centred, true);
        }
    }

    if (active && progress > 0.0f)
    {
        juce::Path bar;
        // The progress is clamped to 1, so the bar never passes its end. With w = 200 and progress
        // 0.5, it starts at x = 8 and runs 92 px.
        bar.addRoundedRectangle (juce::Rectangle<float> (8.0f, h - 7.0f, (w - 16.0f) * juce::jmin (progress, 1.0f), 3.0f),
                                 1.5f);
        ui::hw::dropGlow (g, bar, ui::colors::purple.withAlpha ((juce::uint8) progressGlowAlpha), progressGlowRadius);
        g.setColour (ui::colors::purple.brighter (0.15f));
        g.fillPath (bar);
    }

    if (pinned)
    {
        ui::hw::ledDot (g, { w - 17.0f, 17.0f }, 1.0f, ui::colors::amber, 12.0f);
    }
    else
    {
        g.setColour (ui::hw::pinRing);
        g.drawEllipse (w - 22.5f, 11.5f, 11.0f, 11.0f, 1.2f);
    }
}
