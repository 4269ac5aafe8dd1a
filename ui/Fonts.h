#pragma once

#include <juce_graphics/juce_graphics.h>

// Every font of the panel comes from here: the default sans-serif typeface (which the
// hardware look-and-feel sets to the embedded face) at a framework font height.
namespace ui
{
// A font of the given height and style flags (juce::Font::plain, bold, ...) in the
// default typeface. Bold faces are usually made with makeFont (h).boldened().
juce::Font makeFont (float height, int styleFlags = juce::Font::plain);

// The layout box of the text set on one line in the font, whitespace included: its
// width is what the text advances.
juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text);
} // namespace ui
