#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The gallery: images of the kit's painters and controls in representative states,
// written as PNG files for a person to look at. Any test source adds its own images
// with a file-scope gallery::Image; the gallery test renders them all.
namespace gallery
{
struct Entry
{
    juce::String name;  // file name without ".png"
    int width, height;
    std::function<void (juce::Graphics&)> paint;
};

std::vector<Entry>& entries();

struct Image
{
    Image (juce::String name, int width, int height, std::function<void (juce::Graphics&)> paint);
};

// Paints a component and its children into the context at its own position.
void paintComponent (juce::Graphics& g, juce::Component& component);
} // namespace gallery
