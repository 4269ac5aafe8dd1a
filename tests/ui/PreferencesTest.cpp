/*
 * Checks the user preferences file while the home directory is a temporary one: its file and
 * folder names, that a tour flag reads false until written, that a saved flag reads true both in
 * memory and on disk, and that flag names match case exactly.
 */
#include <gtest/gtest.h>

#include "TemporaryHome.h"
#include "ui/Preferences.h"

namespace
{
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

    // tourSeen ("prefsTest") reads the key made by prefixing tourSeen_, so writing that key
    // directly sets the flag.
    ui::userPrefs().setValue ("tourSeen_prefsTest", true);
    ASSERT_TRUE (ui::userPrefs().saveIfNeeded());

    EXPECT_TRUE (ui::tourSeen ("prefsTest"));
    EXPECT_TRUE (testing_support::preferenceOnDisk ("tourSeen_prefsTest"));
}

TEST (Preferences, KeysAreCaseSensitive)
{
    ui::userPrefs().setValue ("tourSeen_CaseTest", true);
    ASSERT_TRUE (ui::userPrefs().saveIfNeeded());

    EXPECT_TRUE (ui::tourSeen ("CaseTest"));
    EXPECT_FALSE (ui::tourSeen ("casetest"));
    EXPECT_FALSE (ui::tourSeen ("CASETEST"));
    EXPECT_FALSE (testing_support::preferenceOnDisk ("tourSeen_casetest"));
}
