#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Metal surfaces and key faces of the hardware look. Stateless painters with the same
// contract as those in HardwarePrimitives.h; message thread only.
namespace ui::hw
{
// A metal surface with rounded corners. Plate style (true): a darker face shaded top to
// bottom, for section plates and cards. Panel style (false): light and dark bands across
// the width under faint sheens, for the whole instrument panel.
void brushedMetal (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool plateStyle);

// A section plate: plate-style metal, two screws and the label (drawn as given, in its own
// letter case) over a dark shadow. A non-transparent accent adds a small coloured tab
// before the label. The last argument is accepted for callers' convenience and has no
// effect on the drawing.
void plate (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
            juce::Colour accent, float);

// The face of a hardware key, raised or pressed (down), lit in the accent by `lit`
// (clamped to 0..1). Returns the colour for the key's caption: light on an unlit or dark
// key (brighter when highlighted), dark on a bright lit one, blended by the lit amount.
// The highlighted flag changes only that colour.
juce::Colour button (juce::Graphics& g, juce::Rectangle<float> area, float lit, juce::Colour accent,
                     bool highlighted, bool down);

// Perceived brightness 0..1 of a colour, sqrt (0.241 R² + 0.691 G² + 0.068 B²); above 0.45
// a lit key takes a dark caption.
float perceivedBrightness (juce::Colour colour);
} // namespace ui::hw
