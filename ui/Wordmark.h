#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// The logo over its soft drop shadow, fitted to the area's width and centred in its height
// (keeping the logo's proportions). The shadowed logo is rendered once at three times the
// drawn size and kept, process-wide, until the drawn size changes. Draws nothing for an
// invalid image. Leaves the context's resampling quality high. Message thread only.
void drawWordmark (juce::Graphics& g, const juce::Image& logo, juce::Rectangle<int> area);

// How many times the shadowed logo has been baked since start-up; lets tests see the cache.
int wordmarkBakeCount() noexcept;
} // namespace ui
