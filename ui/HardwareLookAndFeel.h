#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The hardware look for the framework's standard controls: text buttons as keys,
// toggle buttons as slide switches, combo boxes as wells, sliders as tracks or knobs,
// the slider with component ID "bpm" as an LED read-out, and the embedded typeface
// as the default sans-serif face.
//
// One instance per process, made on the first call and kept until exit. Install it
// with juce::Desktop::setDefaultLookAndFeel (message thread).
juce::LookAndFeel& hardwareLookAndFeel();
} // namespace ui
