#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
// The HOME of this test run: a fresh temporary folder, set before the first test and
// removed after the last, so nothing the tests save (the preference file above all)
// reaches the real user's home.
juce::File temporaryHome();

// What the next start of the program would read from the preference file: a fresh
// file object over the same file.
bool preferenceOnDisk (const juce::String& key);
} // namespace testing_support
