#include "Wordmark.h"

namespace ui
{
void drawWordmark (juce::Graphics&, const juce::Image&, juce::Rectangle<int>) {}
} // namespace ui
