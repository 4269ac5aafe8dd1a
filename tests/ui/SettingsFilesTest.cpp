#include <gtest/gtest.h>

#include "TemporaryHome.h"
#include "ui/SettingsFiles.h"
#include "ui/StateSaveSchedule.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace
{
const juce::String healthyText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                                 "<PROPERTIES>\n"
                                 "  <VALUE name=\"audioSetup\">\n"
                                 "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                 "audioInputDeviceName=\"system\" audioDeviceRate=\"44100.0\"/>\n"
                                 "  </VALUE>\n"
                                 "  <VALUE name=\"shouldMuteInput\" val=\"1\"/>\n"
                                 "  <VALUE name=\"filterState\" val=\"1051.VMjLgTH...\"/>\n"
                                 "  <VALUE name=\"windowX\" val=\"460\"/>\n"
                                 "  <VALUE name=\"windowY\" val=\"177\"/>\n"
                                 "</PROPERTIES>\n";

juce::String repeated (const char* text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

juce::MemoryBlock garbage()
{
    juce::Random random (16);
    juce::MemoryBlock bytes (4096);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}

// A file's place: empty, or holding these bytes, or a folder with a file in it.
struct Damage
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes; // nullptr: a folder instead of the file
};

const Damage damages[] = {
    { "deep nesting", [] { return bytesOf ("<PROPERTIES>" + repeated ("<a>", 100000) + repeated ("</a>", 100000) + "</PROPERTIES>"); } },
    { "processing instruction then text", [] { return bytesOf ("<PROPERTIES><?x?>!"); } },
    { "320 kB of ampersands", [] { return bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"" + repeated ("&", 320 * 1024) + "\"/></PROPERTIES>"); } },
    { "cut in half", [] { return bytesOf (healthyText.substring (0, healthyText.length() / 2)); } },
    { "malformed element in the device setup", [] { return bytesOf (healthyText.replace ("<DEVICESETUP ", "<DEVICESETUP <")); } },
    { "garbage", [] { return garbage(); } },
    { "empty", [] { return juce::MemoryBlock(); } },
    { "document type declaration", [] { return bytesOf ("<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaa\">]><PROPERTIES><VALUE name=\"a\" val=\"&a;\"/></PROPERTIES>"); } },
    { "over 1 MiB", [] { return bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"" + repeated ("x", 1024 * 1024) + "\"/></PROPERTIES>"); } },
    { "well-formed but not the properties form", [] { return bytesOf ("<SETTINGS><VALUE name=\"windowX\" val=\"1\"/></SETTINGS>"); } },
    { "a folder in place of the file", nullptr },
};

class SettingsFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testing_support::temporaryHome().getNonexistentChildFile ("settings-guard", "");
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile ("Ruzel Tarvolin.settings");
        copy = folder.getChildFile ("Ruzel Tarvolin.settings.damaged");
        ui::takeDamagedSettingsFiles();
    }

    void TearDown() override { folder.deleteRecursively(); }

    std::unique_ptr<juce::PropertiesFile> open() const
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Ruzel Tarvolin";
        options.filenameSuffix = ".settings";
        return ui::openGuardedSettings (file, options);
    }

    // Bytes compared as std::string: the framework's comparison of two empty blocks hands
    // null pointers to memcmp.
    static std::string textOf (const juce::MemoryBlock& bytes)
    {
        return bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    static std::string contentOf (const juce::File& f)
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        return textOf (bytes);
    }

    void put (const Damage& damage) const
    {
        if (damage.bytes == nullptr)
        {
            ASSERT_TRUE (file.createDirectory());
            ASSERT_TRUE (file.getChildFile ("inside").replaceWithText ("kept"));
        }
        else
        {
            // The framework deletes a file replaced with no bytes; an empty file is made.
            const auto bytes = damage.bytes();
            ASSERT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
        }
    }

    juce::File folder, file, copy;
};
} // namespace

TEST_F (SettingsFiles, ADamagedFileIsMovedAsideIntactAndTheProgramStartsOnDefaults)
{
    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        put (damage);
        const auto before = damage.bytes != nullptr ? textOf (damage.bytes()) : std::string();

        const auto started = std::chrono::steady_clock::now();
        auto settings = open();
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started);
        std::printf ("[ guard    ] %-40s %8.2f ms\n", damage.name, took.count());

        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        EXPECT_FALSE (file.exists());
        if (damage.bytes != nullptr)
        {
            EXPECT_EQ (contentOf (copy), before);
        }
        else
        {
            EXPECT_EQ (copy.getChildFile ("inside").loadFileAsString(), "kept");
        }

        const auto listed = ui::takeDamagedSettingsFiles();
        ASSERT_EQ (listed.size(), 1u);
        EXPECT_EQ (listed[0].file, file);
        EXPECT_EQ (listed[0].copy, copy);

        // The session saves into a fresh file; the copy stays as it was.
        settings->setValue ("windowX", 12);
        EXPECT_TRUE (settings->save());
        settings.reset();
        EXPECT_TRUE (file.existsAsFile());
        if (damage.bytes != nullptr)
        {
            EXPECT_EQ (contentOf (copy), before);
        }

        EXPECT_TRUE (ui::takeDamagedSettingsFiles().empty());
        file.deleteRecursively();
        copy.deleteRecursively();
    }
}

TEST_F (SettingsFiles, AHealthyFileIsReadAndLeftAlone)
{
    ASSERT_TRUE (file.replaceWithText (healthyText));
    const auto before = contentOf (file);
    ASSERT_FALSE (before.empty());

    {
        auto settings = open();
        EXPECT_TRUE (settings->isValidFile());
        EXPECT_EQ (settings->getIntValue ("windowX"), 460);
        EXPECT_NE (settings->getXmlValue ("audioSetup"), nullptr);
    }

    EXPECT_EQ (contentOf (file), before);
    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (ui::takeDamagedSettingsFiles().empty());
}

TEST_F (SettingsFiles, AMissingFileIsAFirstStartAndSaysNothing)
{
    {
        auto settings = open();
        EXPECT_TRUE (settings->isValidFile());
        EXPECT_EQ (settings->getAllProperties().size(), 0);
    }

    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (ui::takeDamagedSettingsFiles().empty());
}

// Opening a FIFO for reading would wait for a writer for ever.
TEST_F (SettingsFiles, AFifoInPlaceOfTheFileIsMovedAsideUnopened)
{
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    const auto settings = open();

    struct stat info {};
    ASSERT_EQ (::lstat (copy.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (ui::takeDamagedSettingsFiles().size(), 1u);
}

TEST_F (SettingsFiles, ASecondDamagedFileReplacesTheOlderCopy)
{
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>first"));
    open();
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>second"));
    open();

    EXPECT_EQ (copy.loadFileAsString(), "<PROPERTIES>second");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (ui::takeDamagedSettingsFiles().size(), 2u);
}

TEST_F (SettingsFiles, ACopyFolderInTheWayIsReplacedToo)
{
    ASSERT_TRUE (copy.createDirectory());
    ASSERT_TRUE (copy.getChildFile ("old").replaceWithText ("old"));
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>"));
    open();

    EXPECT_EQ (copy.loadFileAsString(), "<PROPERTIES>");
}

TEST_F (SettingsFiles, TheMessageNamesEachFileAndItsCopy)
{
    EXPECT_EQ (ui::damagedSettingsMessage ({ { file, copy } }),
               "Couldn't read \"" + file.getFullPathName() + "\". It was kept as \"" + copy.getFullPathName()
                   + "\"; Ruzel Tarvolin started without the settings it held.");

    const auto other = folder.getChildFile ("Ruzel.settings");
    const auto both = ui::damagedSettingsMessage ({ { file, copy }, { other, {} } });
    EXPECT_TRUE (both.contains (copy.getFullPathName()));
    EXPECT_TRUE (both.contains ("\"" + other.getFullPathName() + "\", and it could not be moved aside"));
    EXPECT_TRUE (both.endsWith ("started without the settings they held."));
}

TEST_F (SettingsFiles, AWriteFailureSaysWhatIsInTheWay)
{
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (ui::describeWriteFailure (file), "a folder of that name is in the way of the file");

    const auto notAFolder = folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    EXPECT_TRUE (ui::describeWriteFailure (notAFolder.getChildFile ("a.settings")).contains ("is a file, not a folder"));

    // A file that can be written leaves no probe behind.
    const auto writable = folder.getChildFile ("fine.settings");
    ui::describeWriteFailure (writable);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*write-test*"), 0);
}

namespace
{
juce::MemoryBlock state (const char* text) { return { text, std::strlen (text) }; }
} // namespace

TEST (StateSaveSchedule, WritesAChangedStateAtMostEveryTwoSecondsAndNotDuringADrag)
{
    ui::StateSaveSchedule schedule (state ("on disk"));

    struct Step
    {
        const char* state;
        double nowMs;
        bool buttonDown;
        bool due;
        const char* why;
    };
    const Step steps[] = {
        { "on disk", 1000, false, false, "the state equals what is on disk" },
        { "rolled", 1000, true, false, "a button is held" },
        { "rolled", 1100, false, true, "the state changed" },
        { "rolled", 1200, false, false, "written already" },
        { "rolled twice", 1600, false, false, "less than 2 s since the last write" },
        { "rolled twice", 3099, false, false, "still less than 2 s" },
        { "rolled twice", 3100, true, false, "2 s passed but a button is held" },
        { "rolled twice", 3100, false, true, "2 s passed" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.why);
        const auto s = state (step.state);
        const auto due = schedule.isDue (s, step.nowMs, step.buttonDown);
        EXPECT_EQ (due, step.due);
        if (due)
        {
            EXPECT_FALSE (schedule.recordWrite (s, step.nowMs, {}));
        }
    }
    EXPECT_FALSE (schedule.isUnsaved (state ("rolled twice")));
}

TEST (StateSaveSchedule, AFailedWriteIsToldOncePerCauseAndRetried)
{
    ui::StateSaveSchedule schedule ({});
    const auto s = state ("rolled");

    ASSERT_TRUE (schedule.isDue (s, 0, false));
    EXPECT_TRUE (schedule.recordWrite (s, 0, "the disk is full"));
    EXPECT_TRUE (schedule.isUnsaved (s));

    EXPECT_FALSE (schedule.isDue (s, 1999, false));
    ASSERT_TRUE (schedule.isDue (s, 2000, false));
    EXPECT_FALSE (schedule.recordWrite (s, 2000, "the disk is full"));
    EXPECT_TRUE (schedule.recordWrite (s, 4000, "the folder is on a read-only disk"));
    EXPECT_FALSE (schedule.recordWrite (s, 6000, "the disk is full"));

    // Once a write works, the same cause is news again.
    EXPECT_FALSE (schedule.recordWrite (s, 8000, {}));
    EXPECT_FALSE (schedule.isUnsaved (s));
    EXPECT_TRUE (schedule.recordWrite (state ("rolled again"), 10000, "the disk is full"));
}
