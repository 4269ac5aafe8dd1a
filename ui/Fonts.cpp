#include "Fonts.h"

namespace ui
{
juce::Font makeFont (float height, int styleFlags)
{
    // No typeface name: the default sans-serif, resolved through the look-and-feel.
    return juce::Font (height, styleFlags);
}

juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    return arrangement.getBoundingBox (0, -1, true);
}
} // namespace ui
