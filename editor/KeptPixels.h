#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The finished pixels of one view of the panel, kept between paints.
//
// The MONITOR keyboard and the chord cards cost more to paint than the rest of the panel,
// yet their pictures change only with a few values of their own. A view that paints
// through one of these gets back the pixels of an earlier paint when its key and
// everything painted beneath it are as they were then. What lies beneath is painted
// afresh at every paint and compared, so nothing the parent draws can go stale under the
// view. Copying kept pixels gives exactly what painting would only where it is a plain
// copy, so the view paints itself as usual unless:
// - the context is the software renderer at one device pixel per unit;
// - the view is untransformed, fully opaque, has no effect, and no earlier sibling that is
//   showing overlaps it;
// - its parent paints every pixel beneath it opaque.
// The view is painted into a picture at its place in the parent, so that its shapes meet
// the pixel grid as they do when the panel is painted from its own origin (as the
// backdrop behind it is kept). Pixels are kept from the second paint with the same key
// on. Message thread only.
class KeptPixels
{
public:
    // Paints what the view's parent paints, in the parent's coordinates. Unset, the view
    // always paints itself.
    std::function<void (juce::Graphics&)> paintParent;

    // Called from the view's paint: paints it with `paintFace`, or copies the pixels kept
    // for this key. `key` must fix everything paintFace paints.
    void paint (juce::Graphics& g, const juce::Component& view, const juce::MemoryBlock& key,
                const std::function<void (juce::Graphics&)>& paintFace);

    // Whether the last paint copied kept pixels.
    bool lastPaintWasKept() const noexcept { return copied; }

private:
    bool canKeep (juce::Graphics& g, const juce::Component& view) const;
    static juce::Image& scratchFor (const juce::Component& parent);
    // What the parent paints under the view, painted into the scratch picture.
    juce::Image paintBeneath (const juce::Component& view);

    juce::MemoryBlock seenKey, keptKey;
    juce::Image keptBeneath, keptFace;
    bool copied = false;
};
