#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
// The about box's text: what the program is for, how to use it, how to reach the maker and
// the credits. Plain ASCII, lines separated by single line feeds, none at the end. The
// product page in it comes from the update host build setting.
extern const juce::String aboutText;
} // namespace ui
