/*
 * Tests the guard that opens settings files: a file that cannot be read safely is moved aside to a
 * ".damaged" copy and the session starts with no settings, while healthy and missing files are
 * left alone. Each case is queued and taken by takeDamagedSettingsFiles, whose result also feeds
 * damagedSettingsMessage. Further tests cover the checks on the instrument state stored in the
 * file (declaredStateSize, screenStateInSettings, noteRefusedState), describeWriteFailure, and how
 * StateSaveSchedule spaces state saves. The fixture gives each test a new folder under the
 * temporary home and empties the damage queue first, so anything listed comes from that test
 * alone.
 */
#include <gtest/gtest.h>

#include "TemporaryHome.h"
#include "engine/ChordsProcessor.h"
#include "tests/support/State.h"
#include "ui/SettingsFiles.h"
#include "ui/StateSaveSchedule.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace
{
// A well-formed file in the properties form, holding an XML-valued device setup, a window position
// and a state value; the state tests swap in their own state text.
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

// Built as a std::string and converted once at the end.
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
    // Seeded with 16, so every call yields the same 4096 bytes; the damage test relies on that
    // when it calls the generator a second time.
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

// Each entry is a file the guard must refuse: malformed, too large, too deep, of the wrong form,
// or not a file at all.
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
    // The framework parses as XML every value that starts with '<' after white space: the
    // device setup when it is read, all of them on every save.
    { "a value nested 160,000 deep", [] { return bytesOf ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + repeated ("&lt;a>", 160000) + "\"/></PROPERTIES>"); } },
    { "a nested value behind white space",
      [] { return bytesOf ("<PROPERTIES><VALUE name=\"tourSeen_main\" val=\"&#28;&#9;&#12288;&#160; " + repeated ("&lt;a>", 20000) + "\"/></PROPERTIES>"); } },
    // Saved, such a value becomes the child of its VALUE element, two levels below the top.
    { "a value nested 63 deep", [] { return bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"" + repeated ("&lt;a>", 63) + repeated ("&lt;/a>", 63) + "\"/></PROPERTIES>"); } },
    { "a value with a processing instruction", [] { return bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"&lt;a>&lt;?x?>!&lt;/a>\"/></PROPERTIES>"); } },
    { "a value that is not well-formed", [] { return bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"&lt;a>&lt;b>\"/></PROPERTIES>"); } },
};

class SettingsFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name not yet taken, so every test starts in an empty
        // folder.
        folder = testing_support::temporaryHome().getNonexistentChildFile ("settings-guard", "");
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile ("Ruzel Tarvolin.settings");
        copy = folder.getChildFile ("Ruzel Tarvolin.settings.damaged");
        // Drops anything queued before this test, so the counts asserted later are this test's
        // own.
        ui::takeDamagedSettingsFiles();
    }

    // Recursive deletion also takes away copies, folders and the FIFO.
    void TearDown() override { folder.deleteRecursively(); }

    std::unique_ptr<juce::PropertiesFile> open() const
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Ruzel Tarvolin";
        options.filenameSuffix = ".settings";
        // The file is passed explicitly; the options give the name and suffix.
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

    // A null generator puts a folder holding a file named "inside" at the file's path, so the test
    // can check the moved folder still holds it.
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
            // An ASSERT in this helper returns only from put, not from the calling test, which
            // goes on.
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
        // The generator is called again for the expected bytes; garbage is seeded, so they match
        // what was written.
        const auto before = damage.bytes != nullptr ? textOf (damage.bytes()) : std::string();

        // Each case's time to open is printed, so a slow parse shows in the log; no limit is
        // asserted.
        const auto started = std::chrono::steady_clock::now();
        auto settings = open();
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started);
        std::printf ("[ guard    ] %-40s %8.2f ms\n", damage.name, took.count());

        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        // The damaged file must be gone from its place, so a later save cannot overwrite the copy.
        EXPECT_FALSE (file.exists());
        if (damage.bytes != nullptr)
        {
            EXPECT_EQ (contentOf (copy), before);
        }
        else
        {
            EXPECT_EQ (copy.getChildFile ("inside").loadFileAsString(), "kept");
        }

        // Exactly one entry per case, since the previous case's entry was already taken.
        const auto listed = ui::takeDamagedSettingsFiles();
        ASSERT_EQ (listed.size(), 1u);
        EXPECT_EQ (listed[0].file, file);
        EXPECT_EQ (listed[0].copy, copy);

        // The session saves into a fresh file; the copy stays as it was.
        settings->setValue ("windowX", 12);
        // Saving writes a new file at the original path; the copy must keep the damaged bytes.
        EXPECT_TRUE (settings->save());
        settings.reset();
        EXPECT_TRUE (file.existsAsFile());
        if (damage.bytes != nullptr)
        {
            EXPECT_EQ (contentOf (copy), before);
        }

        // Taking the list empties it, so a second call finds nothing.
        EXPECT_TRUE (ui::takeDamagedSettingsFiles().empty());
        // Both are removed, so the next case starts with neither the file nor a copy.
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

    // Reading a healthy file does not rewrite it, byte for byte.
    EXPECT_EQ (contentOf (file), before);
    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (ui::takeDamagedSettingsFiles().empty());
}

TEST_F (SettingsFiles, AMissingFileIsAFirstStartAndSaysNothing)
{
    {
        // A missing file opens as valid and empty, and is not created by opening or closing it
        // unchanged.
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
    // A FIFO with mode 0600 stands at the settings path.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    const auto settings = open();

    struct stat info {};
    // lstat looks at the copy itself, so it shows that the FIFO was renamed rather than read.
    ASSERT_EQ (::lstat (copy.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (ui::takeDamagedSettingsFiles().size(), 1u);
}

TEST_F (SettingsFiles, ASecondDamagedFileReplacesTheOlderCopy)
{
    // Two damaged files in turn: the second copy replaces the first, the folder holds only that
    // copy, and both incidents are listed.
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
    // A copy path taken by a folder with a file in it still gives way to the new copy.
    ASSERT_TRUE (copy.createDirectory());
    ASSERT_TRUE (copy.getChildFile ("old").replaceWithText ("old"));
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>"));
    open();

    EXPECT_EQ (copy.loadFileAsString(), "<PROPERTIES>");
}

TEST_F (SettingsFiles, TheMessageNamesEachFileAndItsCopy)
{
    // One whole-file incident gives one sentence naming the file and its copy.
    EXPECT_EQ (ui::damagedSettingsMessage ({ { file, copy } }),
               "Couldn't read \"" + file.getFullPathName() + "\". It was kept as \"" + copy.getFullPathName()
                   + "\"; Ruzel Tarvolin started without the settings it held.");

    const auto other = folder.getChildFile ("Ruzel.settings");
    // An empty copy means the file could not be moved aside; with two files the message turns
    // plural.
    const auto both = ui::damagedSettingsMessage ({ { file, copy }, { other, {} } });
    EXPECT_TRUE (both.contains (copy.getFullPathName()));
    EXPECT_TRUE (both.contains ("\"" + other.getFullPathName() + "\", and it could not be moved aside"));
    EXPECT_TRUE (both.endsWith ("started without the settings they held."));

    // A refused state: the file was read but for the state.
    const auto stateLine = "Couldn't read the instrument's state in \"" + file.getFullPathName()
                           + "\". Only the state was not read: the other settings in that file were. ";
    // The third field marks an incident where only the state was refused.
    EXPECT_EQ (ui::damagedSettingsMessage ({ { file, copy, true } }),
               stateLine + "A copy of the file was kept as \"" + copy.getFullPathName()
                   + "\", and Ruzel Tarvolin started on the instrument's default state.");
    EXPECT_EQ (ui::damagedSettingsMessage ({ { file, {}, true } }),
               stateLine + "No copy of the file could be made, so the next save will write over the state it held; "
                           "Ruzel Tarvolin started on the instrument's default state.");

    // A whole-file incident and a state incident give two paragraphs, separated by a blank line.
    const auto mixed = ui::damagedSettingsMessage ({ { other, other.withFileExtension ("settings.damaged") }, { file, copy, true } });
    EXPECT_TRUE (mixed.startsWith ("Couldn't read \"" + other.getFullPathName() + "\". It was kept as"));
    EXPECT_TRUE (mixed.contains ("started without the settings it held.\n\n" + stateLine));
}

TEST_F (SettingsFiles, ValuesHoldingXmlWithinTheLimitsAreRead)
{
    struct Case
    {
        const char* what;
        juce::String value; // as written in the file
    };
    // Values that hold XML but stay within the guard's limits: 62 levels passes where the damages
    // list refuses 63, and only text that starts with '<' after white space is parsed.
    const Case cases[] = {
        { "a value nested 62 deep", repeated ("&lt;a>", 62) + repeated ("&lt;/a>", 62) },
        { "XML after white space", "&#10; &#12288;&lt;DEVICESETUP deviceType=&quot;JACK&quot;/>" },
        { "a '<' after other text", "x &lt; y &lt;a" },
        // One level: the framework never parses the values inside a value.
        { "a value's own value starting with '<'", "&lt;a b=&quot;&amp;lt;c&quot;/>" },
        { "a control character in a value's XML", "&lt;a b=&quot;&amp;#1;&quot;>&amp;#31;&lt;/a>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each value is written into an otherwise minimal file.
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"v\" val=\"" + c.value + "\"/></PROPERTIES>"));

        const auto settings = open();
        EXPECT_TRUE (ui::takeDamagedSettingsFiles().empty());
        EXPECT_FALSE (copy.exists());

        juce::PropertiesFile::Options options;
        // A plain PropertiesFile with default options reads the same file unguarded; the guarded
        // read must return the same value.
        juce::PropertiesFile plain (file, options);
        EXPECT_EQ (settings->getValue ("v"), plain.getValue ("v"));
        EXPECT_TRUE (settings->getValue ("v").isNotEmpty());

        // What is read once is read again after the framework has saved it its own way
        // (a value holding XML as the VALUE element's child).
        ASSERT_TRUE (plain.save());
        // The file was rewritten in the framework's own form by plain.save(), and the guard must
        // still accept it.
        const auto saved = open();
        EXPECT_TRUE (ui::takeDamagedSettingsFiles().empty());
        EXPECT_FALSE (copy.exists());
        EXPECT_EQ (saved->getValue ("v"), juce::PropertiesFile (file, options).getValue ("v"));
        // Removed so one failing case cannot cause failures in the cases after it.
        copy.deleteFile();
    }
}

// The framework's writer gives every character outside its plain set as "&#N;", those XML
// 1.0 refuses too, and its reader takes them back.
TEST_F (SettingsFiles, AFileTheFrameworkWroteWithEveryCharacterItEscapesIsReadBack)
{
    const auto chars = [] (std::initializer_list<juce::juce_wchar> codes)
    {
        juce::String text;
        for (const auto c : codes)
            text += juce::String::charToString (c);
        return text;
    };
    juce::String controls;
    // Every control code from 1 to 31.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        controls += juce::String::charToString (c);

    // One value per group of characters the writer escapes, plus markup and line breaks.
    const std::pair<const char*, juce::String> values[] = {
        { "lastStateFile", chars ({ 0x1c }) + "bung.state" },
        { "controls", controls + chars ({ 0x7f }) },
        { "notCharacters", chars ({ 0xfffe, 0xffff, 0xd800, 0xdfff }) + "x" },
        { "beyondAscii", juce::String::fromUTF8 ("G\xc3\xa9 \xe2\x82\xac ") + chars ({ 0x1f3b9, 0x10ffff }) },
        { "markup", "\"quoted\" 'single' & a > b <c>" },
        { "lines", "one\ntwo\r\nthree\rfour\tfive" },
    };
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("name", controls + chars ({ 0xfffe }));

    {
        juce::PropertiesFile written (file, {});
        for (const auto& [key, text] : values)
            written.setValue (key, text);
        // Stored as an element, whose attribute holds the references in turn.
        written.setValue ("audioSetup", &setup);
        ASSERT_TRUE (written.save());
    }
    // This confirms the writer really stored 0x1c as the reference &#28;, so the read below covers
    // that escape.
    ASSERT_TRUE (file.loadFileAsString().contains ("val=\"&#28;bung.state\""));

    const auto settings = open();
    EXPECT_TRUE (ui::takeDamagedSettingsFiles().empty());
    EXPECT_TRUE (file.existsAsFile());
    for (const auto& [key, text] : values)
        EXPECT_EQ (settings->getValue (key), text) << key;

    const auto setupRead = settings->getXmlValue ("audioSetup");
    ASSERT_NE (setupRead, nullptr);
    // The device setup's attribute, with its own escaped characters, comes back equal.
    EXPECT_EQ (setupRead->getStringAttribute ("name"), setup.getStringAttribute ("name"));
}

namespace
{
// A state block as the processor reads it: magic number, length, text, zero.
juce::String stateText (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The length is in UTF-8 bytes, not characters; the stream writes integers little-endian.
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    // Flushed so the block holds every byte before it is encoded.
    out.flush();
    // The framework's base64 form begins with the byte count and a dot, which is the form the
    // cases below check.
    return block.toBase64Encoding();
}

juce::String withState (const juce::String& state)
{
    // Only the state value in healthyText changes; the other settings stay as they are.
    return healthyText.replace ("1051.VMjLgTH...", state);
}
} // namespace

TEST_F (SettingsFiles, OnlyAStateTextOfTheFrameworksBase64FormIsHandedOn)
{
    struct Case
    {
        juce::String text;
        std::optional<size_t> size;
    };
    // Leading zeros are accepted (007 gives 7) and maxSettingsFileBytes is the largest size
    // allowed, one more is refused. Signs, spaces, a missing count or dot, '=', '/' and non-ASCII
    // characters are all refused.
    const Case cases[] = {
        { "12.ABCDEFGHIJKLMNOPQ", 12 },
        { "0.", 0 },
        { "007.", 7 },
        { "5.AZaz09+.", 5 },
        { "1048576.A", ui::maxSettingsFileBytes },
        { "1048577.A", {} },
        { "-1.A", {} },
        { "2000000000.A", {} },
        { "4294967297.A", {} }, // 1 to the framework's reader, whose sum wraps
        { " 12.A", {} },
        { "+12.A", {} },
        { "12", {} },
        { ".A", {} },
        { "12.AB CD", {} },
        { "12.AB=", {} },
        { "12.AB/", {} },
        { juce::String::fromUTF8 ("12.AB\xc3\xa9"), {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::declaredStateSize (c.text), c.size) << c.text;

    ChordsProcessor p;
    const auto state = stateOf (p);
    // A real processor state, encoded, declares its true byte count.
    EXPECT_EQ (ui::declaredStateSize (state.toBase64Encoding()), state.getSize());
}

// The app's start: the guard, the screen, the holder's read of the state, then the
// processor's answer.
TEST_F (SettingsFiles, AStateTheInstrumentRefusesIsKeptInACopyAndTheOtherSettingsAreRead)
{
    // taken: handed on and accepted. noState: nothing to hand on. refusedByTheInstrument: handed
    // on, then rejected by the processor. refusedForItsForm: screened out before it reaches the
    // processor.
    enum class Outcome
    {
        taken,
        noState,
        refusedByTheInstrument,
        refusedForItsForm
    };
    struct Case
    {
        const char* what;
        std::optional<juce::String> state; // the filterState value; nothing: no such key
        Outcome outcome;
    };
    // An encoded state from a fresh processor, which the processor will accept.
    const auto valid = [] { ChordsProcessor p; return stateOf (p).toBase64Encoding(); }();
    const Case cases[] = {
        { "a state the program wrote", valid, Outcome::taken },
        { "no state", std::nullopt, Outcome::noState },
        { "an empty state", juce::String(), Outcome::noState },
        { "a state of no bytes", juce::String ("0."), Outcome::noState },
        { "a wrong magic number", juce::String ("12.ABCDEFGHIJKLMNOPQ"), Outcome::refusedByTheInstrument },
        { "not a ChordsState", stateText ("<OtherState bpm=\"90\"/>"), Outcome::refusedByTheInstrument },
        { "nesting over 64", stateText ("<ChordsState>" + repeated ("<a>", 64) + repeated ("</a>", 64) + "</ChordsState>"),
          Outcome::refusedByTheInstrument },
        { "a text over the state's cap", stateText ("<ChordsState>" + repeated (" ", 256 * 1024) + "</ChordsState>"),
          Outcome::refusedByTheInstrument },
        { "a negative size", juce::String ("-1.A"), Outcome::refusedForItsForm },
        { "a size of 2 GB", juce::String ("2000000000.A"), Outcome::refusedForItsForm },
        { "a character outside the alphabet", juce::String ("12.ABC=D"), Outcome::refusedForItsForm },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Without a state, the whole filterState line is removed, so the key is absent.
        auto text = c.state.has_value() ? withState (*c.state)
                                        : healthyText.replace ("  <VALUE name=\"filterState\" val=\"1051.VMjLgTH...\"/>\n", "");
        ASSERT_TRUE (file.replaceWithText (text));
        const auto before = contentOf (file);
        // An older copy, here a folder, gives way.
        ASSERT_TRUE (copy.getChildFile ("old").create().wasOk());

        auto settings = open();
        // The file as a whole is healthy, so opening it lists nothing.
        ASSERT_TRUE (ui::takeDamagedSettingsFiles().empty());

        // The return value says whether a state is handed on; a state of bad form has its key
        // removed from the settings.
        const auto handed = ui::screenStateInSettings (*settings);
        ChordsProcessor processor;
        juce::MemoryBlock data;
        // The app's own path: decode the value and hand it to the processor only if there are
        // bytes.
        if (data.fromBase64Encoding (settings->getValue ("filterState")) && data.getSize() > 0)
            processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (handed, data.getSize() > 0);
        // Only a state the processor rejected is noted here. One refused for its form never gets
        // this far, yet the test expects it listed, so screenStateInSettings records it itself.
        if (handed && ! processor.tookLastState())
            ui::noteRefusedState (file);

        const auto refused = c.outcome == Outcome::refusedByTheInstrument || c.outcome == Outcome::refusedForItsForm;
        EXPECT_EQ (handed, c.outcome == Outcome::taken || c.outcome == Outcome::refusedByTheInstrument);
        EXPECT_EQ (processor.tookLastState(), c.outcome == Outcome::taken);
        // The key stays unless the state was refused for its form.
        EXPECT_EQ (settings->containsKey ("filterState"), c.state.has_value() && c.outcome != Outcome::refusedForItsForm);

        // Nothing has been written, the file is where it was and its other settings are read.
        EXPECT_EQ (contentOf (file), before);
        // Nothing has been written and the other settings are still read.
        EXPECT_EQ (settings->getIntValue ("windowX"), 460);
        EXPECT_NE (settings->getXmlValue ("audioSetup"), nullptr);

        const auto listed = ui::takeDamagedSettingsFiles();
        if (refused)
        {
            EXPECT_EQ (contentOf (copy), before);
            ASSERT_EQ (listed.size(), 1u);
            EXPECT_EQ (listed[0].file, file);
            EXPECT_EQ (listed[0].copy, copy);
            EXPECT_TRUE (listed[0].stateOnly);
        }
        else
        {
            // Without a refusal the old copy, a folder, is left untouched and nothing is listed.
            EXPECT_TRUE (copy.isDirectory());
            EXPECT_TRUE (listed.empty());
        }

        // The settings object is released before its copy is deleted.
        settings.reset();
        copy.deleteRecursively();
    }
}

// 255 − 9 = 246 letters plus the 9 of ".settings" make a 255-character name, and ".damaged" would
// add 8 more.
TEST_F (SettingsFiles, AStateCopyThatCannotBeMadeIsToldAndTheFileStays)
{
    // "<name>.damaged" is longer than a file name may be.
    const auto longName = folder.getChildFile (std::string (255 - 9, 's') + ".settings");
    {
        // Written in place: the framework's temporary file beside it would have too long a name.
        juce::FileOutputStream out (longName);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.writeText (withState ("12.ABCDEFGHIJKLMNOPQ"), false, false, nullptr));
    }
    const auto before = contentOf (longName);

    // Called directly, without opening the file, as the app does after the processor refuses a
    // state.
    ui::noteRefusedState (longName);

    EXPECT_EQ (contentOf (longName), before);
    const auto listed = ui::takeDamagedSettingsFiles();
    ASSERT_EQ (listed.size(), 1u);
    // An empty File for the copy means none could be made.
    EXPECT_EQ (listed[0].copy, juce::File());
    EXPECT_TRUE (listed[0].stateOnly);
    EXPECT_TRUE (ui::damagedSettingsMessage (listed).contains ("No copy of the file could be made"));
    // Only the original file remains in the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (SettingsFiles, AWriteFailureSaysWhatIsInTheWay)
{
    ASSERT_TRUE (file.createDirectory());
    // A folder at the file's path is named as the cause.
    EXPECT_EQ (ui::describeWriteFailure (file), "a folder of that name is in the way of the file");

    const auto notAFolder = folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    // The parent path is a plain file, which is named as the cause.
    EXPECT_TRUE (ui::describeWriteFailure (notAFolder.getChildFile ("a.settings")).contains ("is a file, not a folder"));

    // A file that can be written leaves no probe behind.
    const auto writable = folder.getChildFile ("fine.settings");
    // The answer is ignored; what matters is that no file matching *write-test* is left behind.
    ui::describeWriteFailure (writable);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*write-test*"), 0);
}

namespace
{
// The bytes of the text without its terminating zero.
juce::MemoryBlock state (const char* text) { return { text, std::strlen (text) }; }
} // namespace

TEST (StateSaveSchedule, WritesAChangedStateAtMostEveryTwoSecondsAndNotDuringADrag)
{
    // The schedule starts knowing which state is already on disk.
    ui::StateSaveSchedule schedule (state ("on disk"));

    struct Step
    {
        const char* state;
        double nowMs;
        bool buttonDown;
        bool due;
        const char* why;
    };
    // A write at 1100 makes the next one due at 1100 + 2000 = 3100, so 3099 is 1 ms short. A held
    // button delays a write even when one is due.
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
            // An empty cause means the write worked; recordWrite returns whether the user must be
            // told, so success returns false.
            EXPECT_FALSE (schedule.recordWrite (s, step.nowMs, {}));
        }
    }
    // After the last write, the state held matches what is on disk.
    EXPECT_FALSE (schedule.isUnsaved (state ("rolled twice")));
}

TEST (StateSaveSchedule, AFailedWriteIsToldOncePerCauseAndRetried)
{
    // The schedule starts with an empty block on disk, so any state is unsaved.
    ui::StateSaveSchedule schedule ({});
    const auto s = state ("rolled");

    ASSERT_TRUE (schedule.isDue (s, 0, false));
    // The first failure is told, and the state stays unsaved.
    EXPECT_TRUE (schedule.recordWrite (s, 0, "the disk is full"));
    EXPECT_TRUE (schedule.isUnsaved (s));

    // A failed write starts the 2 s wait too: due again at 2000, not at 1999.
    EXPECT_FALSE (schedule.isDue (s, 1999, false));
    ASSERT_TRUE (schedule.isDue (s, 2000, false));
    // The same cause again is not told, and a new cause is. The first cause returning at 6000 is
    // still not told, so each cause is told once, not each change of cause.
    EXPECT_FALSE (schedule.recordWrite (s, 2000, "the disk is full"));
    EXPECT_TRUE (schedule.recordWrite (s, 4000, "the folder is on a read-only disk"));
    EXPECT_FALSE (schedule.recordWrite (s, 6000, "the disk is full"));

    // Once a write works, the same cause is news again.
    EXPECT_FALSE (schedule.recordWrite (s, 8000, {}));
    // A success clears the causes already told, so the disk-full failure at 10000 is told again.
    EXPECT_FALSE (schedule.isUnsaved (s));
    EXPECT_TRUE (schedule.recordWrite (state ("rolled again"), 10000, "the disk is full"));
}
