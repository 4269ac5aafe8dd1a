#include <gtest/gtest.h>

#include "TemporaryHome.h"
#include "ui/Preferences.h"

namespace
{
// What the next start of the program would read: a fresh file object over the same file.
bool onDisk (const juce::String& key)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Ruzel";
    options.folderName = "Ruzel";
    options.filenameSuffix = "settings";
    juce::PropertiesFile again (ui::userPrefs().getFile(), options);
    return again.getBoolValue (key, false);
}
} // namespace

TEST (Preferences, LivesInTheTemporaryHome)
{
    const auto file = ui::userPrefs().getFile();
    EXPECT_EQ (file.getFileName(), "Ruzel.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Ruzel");
    EXPECT_TRUE (file.isAChildOf (testing_support::temporaryHome()));
}

TEST (Preferences, AnAbsentKeyReadsFalse)
{
    EXPECT_FALSE (ui::tourSeen ("neverWritten"));
    EXPECT_FALSE (ui::tourSeen (""));
}

TEST (Preferences, ASavedKeyReadsTrueNowAndAtTheNextStart)
{
    ASSERT_FALSE (ui::tourSeen ("prefsTest"));

    ui::userPrefs().setValue ("tourSeen_prefsTest", true);
    ASSERT_TRUE (ui::userPrefs().saveIfNeeded());

    EXPECT_TRUE (ui::tourSeen ("prefsTest"));
    EXPECT_TRUE (onDisk ("tourSeen_prefsTest"));
}

TEST (Preferences, KeysAreCaseSensitive)
{
    ui::userPrefs().setValue ("tourSeen_CaseTest", true);
    ASSERT_TRUE (ui::userPrefs().saveIfNeeded());

    EXPECT_TRUE (ui::tourSeen ("CaseTest"));
    EXPECT_FALSE (ui::tourSeen ("casetest"));
    EXPECT_FALSE (ui::tourSeen ("CASETEST"));
    EXPECT_FALSE (onDisk ("tourSeen_casetest"));
}
