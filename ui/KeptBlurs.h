#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Blurred shapes kept between paints.
//
// The panel's glows (lit keys, LEDs, glowing text, the blooms under keys and cards) are
// soft shadows of shapes that rarely change, and blurring them is most of a paint. A
// shadow depends only on its mask and radius; its colour and place are applied when it
// is drawn. So the blur of a mask is kept under a key that fixes the mask, and drawn the
// way juce::DropShadow draws its own, giving the same pixels on any renderer.
//
// A key is kept from its second request on: a shape seen once (a window dragged through
// sizes, a progress bar that grows every tick) costs no blur it would never reuse. The
// store holds at most a few tens of megabytes and drops the least recently drawn blurs
// first. Message thread only.
namespace ui::kept
{
// Whether painters reuse what earlier paints kept: on unless turned off (tests paint a
// reference with it off). Covers the blurs here and the panel's kept pictures; the
// wordmark's baked image is kept whatever this says.
bool enabled() noexcept;
void setEnabled (bool shouldKeep) noexcept;

// Whether a picture kept from an earlier paint may be copied into this context in place
// of painting: keeping is on, and the context is the software renderer at one device
// pixel per unit, where copying an opaque pixel gives exactly that pixel.
bool copiesExactly (juce::Graphics& g);

// Draws exactly what juce::DropShadow (colour, radius, offset).drawForImage (g, mask)
// draws, where the mask is a transparent ARGB image of `size` into which `paintMask` has
// painted (in white). `key` must fix everything paintMask paints; size and radius are
// added to it here. Leaves the context's colour set to `colour`.
void shadow (juce::Graphics& g, const juce::MemoryBlock& key, juce::Point<int> size, int radius,
             juce::Colour colour, juce::Point<int> offset, const std::function<void (juce::Graphics&)>& paintMask);

// The key of a path as it is filled: its winding rule and every point, bit for bit.
void appendPathKey (juce::MemoryOutputStream& key, const juce::Path& path);

// What the store holds now, for tests.
struct Usage
{
    int blurs = 0;        // kept blurred images
    int seen = 0;         // keys asked for once, not blurred yet
    size_t bytes = 0;     // pixels of the kept images
};
Usage usage();
void clear();
} // namespace ui::kept
