#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <vector>

// The program's two XML settings files (the standalone wrapper's and the preference file)
// are opened through one guard: a file that could stop the framework's XML reader, or that
// it cannot parse, is moved aside and never written over, and the program starts on
// defaults. A missing file is simply a first start. The instrument's state in the
// wrapper's file is looked at too: a state the instrument cannot read is kept in a copy of
// the file before anything writes over it, and the file's other settings are still read.
namespace ui
{
// The largest settings file read: 1 MiB. The wrapper's file holds a device setup, a few
// numbers and a state of under 1 KB in base 64, the preference file a few flags; anything
// near this size did not come from the program.
constexpr size_t maxSettingsFileBytes = 1024 * 1024;

// The wrapper's key for the instrument's state, in the framework's base-64 form.
inline constexpr const char* stateKey = "filterState";

// A settings file that could not be read, or whose instrument state could not.
struct DamagedSettingsFile
{
    juce::File file;
    // Where the file now is ("<name>.damaged" beside it), or File() when it could not be
    // moved; it is then left where it is and not written to. For a refused state: a
    // byte-identical copy of the file there, or File() when none could be made.
    juce::File copy;
    // Only the instrument's state was refused: the file stays in place and its other
    // settings were read.
    bool stateOnly = false;
};

// Opens the settings file at `file` with these options after the guard has looked at it.
// A damaged file (unreadable, not a plain file, over maxSettingsFileBytes, failing the XML
// text check, which here also checks every attribute value the framework would parse as
// XML, or still refused by the framework) is renamed to "<name>.damaged", replacing an
// older copy, and noted in the process-wide list below; the file returned then starts
// empty. When the file cannot be moved the one returned has no file at all, so it never
// writes over it (its save() fails). Message thread.
std::unique_ptr<juce::PropertiesFile> openGuardedSettings (const juce::File& file,
                                                           const juce::PropertiesFile::Options& options);

// The same, at the file the options name.
std::unique_ptr<juce::PropertiesFile> openGuardedSettings (const juce::PropertiesFile::Options& options);

// The size a state text declares, when the text has the form the framework's base-64
// writer gives: ASCII digits declaring at most maxSettingsFileBytes, a '.', then only
// characters of its alphabet. Nothing otherwise. The framework's reader allocates whatever
// size the digits say (a negative one throws), so no other text may reach it.
std::optional<size_t> declaredStateSize (const juce::String& text);

// Before the standalone holder reads `settings`: a state text (stateKey) of any other form
// than the one above counts as a state the instrument refused (see noteRefusedState) and
// is removed from `settings`, so the instrument starts on its defaults. True when the
// holder will hand the instrument a state, so that its answer tells whether it was taken;
// false for no state (an absent or empty text, or one declaring no bytes: a first start).
// Message thread.
bool screenStateInSettings (juce::PropertiesFile& settings);

// The instrument refused the state in this settings file, which was otherwise read: copies
// the file byte for byte to "<name>.damaged" beside it (replacing an older copy) and notes
// it in the list below. The file stays where it is. Call it before anything writes to the
// file. Message thread.
void noteRefusedState (const juce::File& file);

// The damaged files noted since the last call, in the order they were found; the list is
// empty afterwards, so each file is told once.
std::vector<DamagedSettingsFile> takeDamagedSettingsFiles();

// What the user is told about these files.
juce::String damagedSettingsMessage (const std::vector<DamagedSettingsFile>& damaged);

// Tells the user, in one alert titled "Settings Not Read", about every damaged file noted so
// far; nothing when there is none. Message thread, once the main window is up.
void showDamagedSettingsAlert();

// Why writing the file fails, in words the user can act on ("the folder is read-only", "the
// disk is full", "a folder is in the way"): found by trying to write beside it, as the
// framework's save does. Message thread.
juce::String describeWriteFailure (const juce::File& file);
} // namespace ui
