#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
// The HOME of this test run: a fresh temporary folder, set before the first test and
// removed after the last, so nothing the tests save (the preference file above all)
// reaches the real user's home.
juce::File temporaryHome();
} // namespace testing_support
