#include "Preferences.h"

#include "SettingsFiles.h"

namespace ui
{
juce::PropertiesFile& userPrefs()
{
    // A function-local static: made once, safely even if two threads ask at once, and
    // destroyed at exit after everything made before it was first used. The guard moves a
    // damaged file aside before the framework reads it; the app tells the user once its
    // window is up. A file that cannot be written still loses the flag without a word.
    static const std::unique_ptr<juce::PropertiesFile> file = ui::openGuardedSettings ([]
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Ruzel";
        options.folderName = "Ruzel";
        options.filenameSuffix = "settings";
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }());

    return *file;
}

bool tourSeen (const juce::String& tourKey)
{
    return userPrefs().getBoolValue ("tourSeen_" + tourKey, false);
}
} // namespace ui
