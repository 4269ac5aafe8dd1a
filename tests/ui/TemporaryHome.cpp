/*
 * Points HOME at a fresh temporary folder for the whole test run through a googletest global
 * environment, then restores or unsets the old value and deletes the folder at teardown.
 * preferenceOnDisk reads a key back through a second properties file over the user-preference
 * file.
 */
#include "TemporaryHome.h"

#include <juce_data_structures/juce_data_structures.h>

#include "ui/Preferences.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace testing_support
{
namespace
{
juce::File& home()
{
    // A function-local static, so the environment can set it during program start whatever order
    // other statics are built in.
    static juce::File dir;
    return dir;
}

class TemporaryHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home() = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("ruzel-test-home", "");
        ASSERT_TRUE (home().createDirectory());

        // Kept so TearDown can put back the caller's HOME; when there was none, TearDown unsets it
        // instead.
        if (const auto* previous = std::getenv ("HOME"))
            previousHome = previous;

        setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");

        home().deleteRecursively();
    }

private:
    std::optional<std::string> previousHome;
};

// Registered while the program starts, so it is in place before any test runs.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);
} // namespace

juce::File temporaryHome()
{
    return home();
}
bool preferenceOnDisk (const juce::String& key)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Ruzel";
    options.folderName = "Ruzel";
    options.filenameSuffix = "settings";
    // A separate object that loads from disk, so values held only in memory by the preference
    // object read as false.
    juce::PropertiesFile again (ui::userPrefs().getFile(), options);
    return again.getBoolValue (key, false);
}
} // namespace testing_support
