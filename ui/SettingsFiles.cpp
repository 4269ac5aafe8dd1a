#include "SettingsFiles.h"

#include "../engine/XmlTextCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Everything is decided from the file's bytes, read once; a FIFO or a device in the file's
// place would block or never end, so only a plain file is opened at all.
Verdict inspect (const juce::File& file)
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

    juce::MemoryBlock bytes;
    // One byte more than the cap, in case the file grew since it was measured.
    in.readIntoMemoryBlock (bytes, (ssize_t) maxSettingsFileBytes + 1);
    if (in.getStatus().failed())
        return Verdict::damaged;

    return ruzel::xmlTextIsSafe (static_cast<const char*> (bytes.getData()), bytes.getSize(), maxSettingsFileBytes)
               ? Verdict::safe
               : Verdict::damaged;
}

// Renames the file to "<name>.damaged" beside it, replacing an older copy; the copy, or
// File() when the rename failed.
juce::File moveAside (const juce::File& file)
{
    const auto copy = file.getSiblingFile (file.getFileName() + ".damaged");
    if (copy.isDirectory() ? ! copy.deleteRecursively() : (copy.exists() && ! copy.deleteFile()))
        return {};

    if (std::rename (file.getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8()) != 0)
        return {};

    return copy;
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

std::vector<DamagedSettingsFile> takeDamagedSettingsFiles()
{
    auto& list = damagedList();
    const juce::ScopedLock sl (list.lock);
    return std::exchange (list.files, {});
}

juce::String damagedSettingsMessage (const std::vector<DamagedSettingsFile>& damaged)
{
    juce::StringArray lines;
    for (const auto& entry : damaged)
    {
        const auto path = entry.file.getFullPathName().quoted();
        lines.add (entry.copy != juce::File()
                       ? "Couldn't read " + path + ". It was kept as " + entry.copy.getFullPathName().quoted()
                       : "Couldn't read " + path + ", and it could not be moved aside: it was left as it is and will not be written over");
    }

    // Only what the damaged file held is lost: the other file, when healthy, was read.
    const auto started = juce::String (JucePlugin_Name) + " started without the settings ";
    if (lines.size() == 1)
        return lines[0] + "; " + started + "it held.";

    return lines.joinIntoString (".\n") + ".\n\n" + started + "they held.";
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
