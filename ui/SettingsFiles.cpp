#include "SettingsFiles.h"

#include "../engine/XmlTextCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui
{
namespace
{
struct DamagedList
{
    juce::CriticalSection lock;
    std::vector<DamagedSettingsFile> files;
};

DamagedList& damagedList()
{
    static DamagedList list;
    return list;
}

void noteDamaged (const DamagedSettingsFile& damaged)
{
    auto& list = damagedList();
    const juce::ScopedLock sl (list.lock);
    list.files.push_back (damaged);
}

enum class Verdict
{
    missing,
    safe,
    damaged
};

// The file's bytes, read once; a FIFO or a device in the file's place would block or never
// end, so only a plain file no larger than the cap is opened at all. Safe when they were
// read.
Verdict readSettingsBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Verdict::missing : Verdict::damaged;

    if (S_ISLNK (info.st_mode) && ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Verdict::damaged;

    if (! S_ISREG (info.st_mode) || (size_t) info.st_size > maxSettingsFileBytes)
        return Verdict::damaged;

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return Verdict::damaged;

    // One byte more than the cap, in case the file grew since it was measured.
    in.readIntoMemoryBlock (bytes, (ssize_t) maxSettingsFileBytes + 1);
    return in.getStatus().failed() ? Verdict::damaged : Verdict::safe;
}

// Everything is decided from the file's bytes. The framework parses as XML every value
// that looks like XML (the device setup when it is read, all of them on every save), so
// those are checked as the file is.
Verdict inspect (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (const auto read = readSettingsBytes (file, bytes); read != Verdict::safe)
        return read;

    return ruzel::xmlTextIsSafe (static_cast<const char*> (bytes.getData()), bytes.getSize(), maxSettingsFileBytes,
                                 ruzel::XmlValues::mayHoldXml)
               ? Verdict::safe
               : Verdict::damaged;
}

juce::File copyPlaceOf (const juce::File& file) { return file.getSiblingFile (file.getFileName() + ".damaged"); }

// Makes room for a new copy: an older copy, file or folder, goes.
bool clearPlace (const juce::File& copy)
{
    return copy.isDirectory() ? copy.deleteRecursively() : (! copy.exists() || copy.deleteFile());
}

// Renames the file to "<name>.damaged" beside it, replacing an older copy; the copy, or
// File() when the rename failed.
juce::File moveAside (const juce::File& file)
{
    const auto copy = copyPlaceOf (file);
    if (! clearPlace (copy))
        return {};

    if (std::rename (file.getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8()) != 0)
        return {};

    return copy;
}

// Writes the bytes to a fresh file beside `target`, on disk, then renames it over the
// target: a copy that is there is whole. Readable by the user alone, whatever the file
// it copies allowed.
bool writeWhole (const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto part = target.getSiblingFile ("." + target.getFileName() + ".part");
    ::unlink (part.getFullPathName().toRawUTF8());
    const auto fd = ::open (part.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    size_t written = 0;
    while (written < bytes.getSize())
    {
        const auto n = ::write (fd, data + written, bytes.getSize() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += (size_t) n;
    }

    const auto whole = written == bytes.getSize() && ::fsync (fd) == 0;
    const auto closed = ::close (fd) == 0;
    // The rename replaces an older copy that is a file; a folder has to go first.
    if (whole && closed && (! target.isDirectory() || target.deleteRecursively())
        && std::rename (part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    ::unlink (part.getFullPathName().toRawUTF8());
    return false;
}

// Copies the file byte for byte to "<name>.damaged" beside it, replacing an older copy; the
// copy, or File() when it could not be made.
juce::File copyAside (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (readSettingsBytes (file, bytes) != Verdict::safe)
        return {};

    const auto copy = copyPlaceOf (file);
    return writeWhole (copy, bytes) ? copy : juce::File();
}

juce::String reasonFor (int error)
{
    switch (error)
    {
        case EACCES:
        case EPERM:  return "the folder is not writable (permission denied)";
        case EROFS:  return "the folder is on a read-only disk";
        case ENOSPC:
        case EDQUOT: return "the disk is full";
        default:     return juce::String (std::strerror (error)).toLowerCase();
    }
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openGuardedSettings (const juce::File& file,
                                                           const juce::PropertiesFile::Options& options)
{
    auto verdict = inspect (file);
    std::unique_ptr<juce::PropertiesFile> settings;

    if (verdict != Verdict::damaged)
    {
        settings = std::make_unique<juce::PropertiesFile> (file, options);
        // Well-formed XML that is not the framework's properties form.
        if (! settings->isValidFile())
            verdict = Verdict::damaged;
    }

    if (verdict != Verdict::damaged)
        return settings;

    const auto copy = moveAside (file);
    noteDamaged ({ file, copy });

    // The file is gone from its place, so this one starts empty and saves there. A file
    // that could not be moved is not read and never written over.
    return std::make_unique<juce::PropertiesFile> (copy != juce::File() ? file : juce::File(), options);
}

std::unique_ptr<juce::PropertiesFile> openGuardedSettings (const juce::PropertiesFile::Options& options)
{
    return openGuardedSettings (options.getDefaultFile(), options);
}

std::optional<size_t> declaredStateSize (const juce::String& text)
{
    // The alphabet of the framework's MemoryBlock::toBase64Encoding.
    constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    const auto dot = bytes.find ('.');
    if (dot == 0 || dot == std::string_view::npos)
        return {};

    size_t size = 0;
    for (const auto c : bytes.substr (0, dot))
    {
        if (c < '0' || c > '9')
            return {};
        size = size * 10 + (size_t) (c - '0');
        if (size > maxSettingsFileBytes)
            return {};
    }

    if (bytes.find_first_not_of (alphabet, dot + 1) != std::string_view::npos)
        return {};

    return size;
}

bool screenStateInSettings (juce::PropertiesFile& settings)
{
    const auto text = settings.getValue (stateKey);
    if (text.isEmpty())
        return false;

    const auto size = declaredStateSize (text);
    if (! size.has_value())
    {
        // Copied first: the removal marks the settings for a save.
        noteRefusedState (settings.getFile());
        settings.removeValue (stateKey);
        return false;
    }

    // The holder hands on no state of no bytes.
    return *size > 0;
}

void noteRefusedState (const juce::File& file)
{
    noteDamaged ({ file, copyAside (file), true });
}

std::vector<DamagedSettingsFile> takeDamagedSettingsFiles()
{
    auto& list = damagedList();
    const juce::ScopedLock sl (list.lock);
    return std::exchange (list.files, {});
}

juce::String damagedSettingsMessage (const std::vector<DamagedSettingsFile>& damaged)
{
    const juce::String name (JucePlugin_Name);
    juce::StringArray unread, refusedStates;
    for (const auto& entry : damaged)
    {
        const auto path = entry.file.getFullPathName().quoted();
        const auto copy = entry.copy.getFullPathName().quoted();
        const auto hasCopy = entry.copy != juce::File();
        if (entry.stateOnly)
        {
            refusedStates.add ("Couldn't read the instrument's state in " + path
                               + ". Only the state was not read: the other settings in that file were. "
                               + (hasCopy ? "A copy of the file was kept as " + copy + ", and "
                                          : "No copy of the file could be made, so the next save will write over "
                                            "the state it held; ")
                               + name + " started on the instrument's default state.");
        }
        else
        {
            unread.add (hasCopy ? "Couldn't read " + path + ". It was kept as " + copy
                                : "Couldn't read " + path + ", and it could not be moved aside: it was left as it is and will not be written over");
        }
    }

    // Only what a damaged file held is lost: the other file, when healthy, was read.
    juce::StringArray paragraphs;
    const auto started = name + " started without the settings ";
    if (unread.size() == 1)
        paragraphs.add (unread[0] + "; " + started + "it held.");
    else if (unread.size() > 1)
        paragraphs.add (unread.joinIntoString (".\n") + ".\n\n" + started + "they held.");

    paragraphs.addArray (refusedStates);
    return paragraphs.joinIntoString ("\n\n");
}

void showDamagedSettingsAlert()
{
    const auto damaged = takeDamagedSettingsFiles();
    if (damaged.empty())
        return;

    juce::AlertWindow::showMessageBoxAsync (juce::AlertWindow::WarningIcon, "Settings Not Read",
                                            damagedSettingsMessage (damaged));
}

juce::String describeWriteFailure (const juce::File& file)
{
    if (file.isDirectory())
        return "a folder of that name is in the way of the file";

    const auto folder = file.getParentDirectory();
    if (folder.existsAsFile())
        return folder.getFullPathName().quoted() + " is a file, not a folder";

    if (! folder.isDirectory())
    {
        if (const auto made = folder.createDirectory(); made.failed())
            return "its folder could not be made (" + made.getErrorMessage().toLowerCase() + ")";
    }

    // The framework writes a temporary file beside the settings and renames it over them:
    // try the same with a file the size of a settings file.
    const auto probe = folder.getNonexistentChildFile ("." + file.getFileName() + "-write-test", "");
    const auto fd = ::open (probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return reasonFor (errno);

    const std::vector<char> block (16 * 1024, ' ');
    auto error = 0;
    if (::write (fd, block.data(), block.size()) != (ssize_t) block.size() || ::fsync (fd) != 0)
        error = errno != 0 ? errno : ENOSPC;
    ::close (fd);
    ::unlink (probe.getFullPathName().toRawUTF8());

    if (error != 0)
        return reasonFor (error);

    return "the file could not be replaced";
}
} // namespace ui
