#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The rotary knob of the hardware look.
namespace ui::hw
{
// The knob sweeps 1.5π clockwise from 1.25π (lower left) to 2.75π (lower right);
// angles are radians clockwise from 12 o'clock.
constexpr float knobStartAngle = 1.25f * juce::MathConstants<float>::pi;
constexpr float knobSweep = 1.5f * juce::MathConstants<float>::pi;

// The pointer angle for a proportion (clamped to 0..1).
float knobAngle (float proportion) noexcept;

// One knob centred in the bounds: body, value arc in the accent (from 12 o'clock when
// bipolar, else from the start of the sweep), ticks, knurled skirt, cap and pointer.
void knob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, juce::Colour accent,
           bool bipolar);
} // namespace ui::hw
