#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Colours.h"

// The small painters of the hardware look: shadowed text, the glass sheen, recessed
// wells, glows, glowing text, the bloom around a lit key, LEDs and screws; with them a
// rounded-rectangle path and the lit amount a button is drawn with.
//
// The painters take the graphics context first and keep no state of their own; the
// blurs of the glows are kept between paints (ui/KeptBlurs.h), which changes no pixel.
// Each leaves the context's colour or fill as it last set it (set your own before
// drawing again); transforms, clips and transparency layers are undone before they
// return. Message thread only.
namespace ui::hw
{
// A path of the rectangle with rounded corners, for clipping or filling.
juce::Path roundedRect (juce::Rectangle<float> area, float corner);

// The text in the context's current font, justified in the area and shortened with an
// ellipsis when too long, over a copy in `shadow` one pixel right and down.
void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, juce::Colour shadow = textShadow);

// The faint diagonal sheen over a card or the MONITOR glass, clipped to its rounded area.
void glassSheenOver (juce::Graphics& g, juce::Rectangle<float> area, float corner);

// A recessed well over the area, with the given corner radius.
void insetWell (juce::Graphics& g, juce::Rectangle<float> area, float corner);

// A soft glow of the path's shape in the colour (its alpha included), spreading about
// `radius` pixels beyond it. The shape itself is not drawn; draw it afterwards if it
// should stand sharp on its glow. Shapes whose padded bounds exceed 4096 px a side
// draw nothing.
void dropGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius);

// The text in the context's current font and the colour, justified in the area and
// shortened with an ellipsis when too long, over a glow of its own glyphs (the colour
// at alpha 0x99, whatever its own alpha). Pass a vertically centred justification:
// the glow sits where vertically centred text sits.
void glowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification, juce::Colour colour, int glowRadius);

// A glow around the component's rectangle, painted into its parent's context (call it
// from the parent's paint). The amount is clamped to 0..1; 0.01 or less draws nothing.
void keyBloom (juce::Graphics& g, const juce::Component& component, juce::Colour colour,
               float amount, float cornerRadius);

// How far the button is drawn lit: its "litAmt" property, or 1 / 0 from its toggle
// state when it has none. Not clamped.
float litAmount (const juce::Button& button);

// Sets the "litAmt" property that litAmount reads (stored as a double). Repaints nothing.
void setLitAmount (juce::Button& button, float amount);

// An LED with its bezel, lit by `level` (clamped to 0..1).
void ledDot (juce::Graphics& g, juce::Point<float> centre, float level, juce::Colour colour,
             float diameter);

// A slotted screw head; the slot is turned by `slotDegrees`. Drawn for radius 5,
// other radii scale the whole head.
void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotDegrees);
} // namespace ui::hw
