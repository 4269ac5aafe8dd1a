#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
// The about box's text: what the program is for, how to use it, how to reach the maker and
// the credits. Lines separated by single line feeds, none at the end. The product page in
// it comes from the update host build setting, the e-mail address from contactEmail.
extern const juce::String aboutText;

// The maker's e-mail address, a build setting (CMake cache variable RUZEL_CONTACT_EMAIL).
juce::String contactEmail();
} // namespace ui
