#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The program's own per-user preference file, apart from the settings file the
// standalone wrapper keeps. Its only keys are "tourSeen_" + a tour key.
namespace ui
{
// Whether the tour with this key was finished or skipped: the preference "tourSeen_" +
// key, false when absent. Keys are case-sensitive. Message thread.
bool tourSeen (const juce::String& tourKey);

// The preference file itself ("Ruzel.settings" in the per-user folder "Ruzel"), made on the
// first call and kept until exit, which saves any change not yet written. Changes are
// written 3000 ms after they are made unless the caller saves at once. For the kit's own
// use (tourSeen and the tour overlay).
juce::PropertiesFile& userPrefs();
} // namespace ui
