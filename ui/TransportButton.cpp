/*
 * Paints the PLAY/STOP key from its toggle state: hw::button draws the face, lit when on, and
 * returns the caption colour used by the marks and label. Playing adds a small square; stopped
 * adds a green gradient wash and a play arrow, leaving the text column from x 26.
 */
#include "TransportButton.h"

#include "BrushedMetal.h"
#include "Colours.h"
#include "Fonts.h"

namespace ui
{
TransportButton::TransportButton (const juce::String& name) : juce::Button (name)
{
    // A click flips the toggle, which paintButton reads as playing.
    setClickingTogglesState (true);
}

TransportButton::~TransportButton() = default;

void TransportButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool playing = getToggleState();

    const auto caption = hw::button (g, { 0.0f, 0.0f, w, h }, playing ? 1.0f : 0.0f,
                                     colors::playing, highlighted, down);

    if (playing)
    {
        g.setColour (caption);
        // A 10 by 10 square centred vertically, ending at x 20, clear of the text at 26.
        g.fillRoundedRectangle (10.0f, h / 2.0f - 5.0f, 10.0f, 10.0f, 1.5f);
    }
    else
    {
        // A faint green wash, so the stopped key still reads as the transport.
        g.setGradientFill (juce::ColourGradient::vertical (colors::playing.withAlpha ((juce::uint8) (highlighted ? 0x33 : 0x24)), 0.0f,
                                                           colors::playing.withAlpha ((juce::uint8) 0x0a), h));
        // jmax keeps the inset non-negative on keys under 2 pixels.
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 4.0f);

        g.setColour (hw::transportArrow);
        juce::Path arrow;
        arrow.addTriangle (10.0f, h / 2.0f - 6.5f, 10.0f, h / 2.0f + 6.5f, 21.5f, h / 2.0f);
        g.fillPath (arrow);
    }

    g.setFont (makeFont (14.0f));
    // The label starts at x 26, leaves 3 pixels at the right, and gets an ellipsis if too long.
    g.drawText (playing ? "STOP" : "PLAY", juce::Rectangle<int> (26, 0, getWidth() - 29, getHeight()),
                juce::Justification::centredLeft, true);
}
} // namespace ui
