// The program's application object. It runs the framework's standalone window and plug-in
// holder as the framework's own application would, with the same settings file, so that
// settings saved by earlier versions load as before; on top of that it guards the settings
// file before the framework reads it, keeps it no more than a few seconds behind the panel,
// and ends on SIGTERM, SIGINT and SIGHUP as the close button does. With no display to open
// it says so and ends with status 1, its files untouched. Only the Standalone
// target compiles this file: the tests and benchmarks have their own main().
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "../engine/ChordsProcessor.h"
#include "DisplayCheck.h"
#include "SettingsFiles.h"
#include "StateSaveSchedule.h"
#include "UpdateCheck.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace
{
// The wrapper's settings file: "~/.config/<product name>.settings", XML. Keys written by the
// framework: "audioSetup", "shouldMuteInput", "filterState", "lastStateFile", "windowX",
// "windowY".
juce::PropertiesFile::Options wrapperSettingsOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    return options;
}

// A stop signal only writes its number into this pipe; the message thread reads it and
// does the rest.
int stopSignalPipe[2] = { -1, -1 };

void onStopSignal (int signalNumber)
{
    const auto savedErrno = errno;
    const auto byte = (char) signalNumber;
    [[maybe_unused]] const auto written = ::write (stopSignalPipe[1], &byte, 1);
    errno = savedErrno;
}

// The text in double quotes, on one line whatever it holds: quotes, backslashes and control
// characters escaped.
std::string quotedOnOneLine (const char* text)
{
    std::string quoted = "\"";
    for (auto* c = text; *c != 0; ++c)
    {
        const auto byte = (unsigned char) *c;
        if (byte == '"' || byte == '\\')
        {
            quoted += '\\';
            quoted += *c;
        }
        else if (byte < 0x20 || byte == 0x7f)
        {
            char escaped[5];
            std::snprintf (escaped, sizeof (escaped), "\\x%02x", byte);
            quoted += escaped;
        }
        else
        {
            quoted += *c;
        }
    }
    return quoted + "\"";
}

// What a start without a display says. The framework treats an empty DISPLAY as unset (and
// then tries ":0.0" by itself).
std::string noDisplayMessage (const juce::String& applicationName)
{
    const auto* display = std::getenv ("DISPLAY");
    const auto why = display == nullptr || *display == 0
                         ? std::string ("and DISPLAY is not set.")
                         : "and none could be opened at DISPLAY=" + quotedOnOneLine (display) + ".";
    return applicationName.toStdString() + " needs a graphical display, " + why;
}

class MainWindow : public juce::StandaloneFilterWindow
{
public:
    MainWindow (const juce::String& title, juce::PropertySet* settings, std::function<void()> onCloseButton)
        : juce::StandaloneFilterWindow (
              title,
              juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
              settings, false),
          closeButton (std::move (onCloseButton))
    {
    }

    void closeButtonPressed() override { closeButton(); }

private:
    std::function<void()> closeButton;
};

class StandaloneApp : public juce::JUCEApplication,
                      private juce::Timer
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // The framework's window reads the primary display without checking that there is
        // one; with no X server to reach there is none. The window system is asked before
        // the desktop is made, which would write into the home (see DisplayCheck.h).
        // Nothing has been read or written yet.
        if (! ui::canOpenDisplay() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::cerr << noDisplayMessage (getApplicationName()) << std::endl;
            setApplicationReturnValue (1);
            quit();  // the framework then calls shutdown() without running the message loop
            return;
        }

        // A signal during start-up waits in the pipe until the message loop runs.
        installStopSignals();

        const auto options = wrapperSettingsOptions (getApplicationName());
        settingsPath = options.getDefaultFile();
        settings = ui::openGuardedSettings (options);
        // A state text the framework's base-64 reader cannot take safely goes before the
        // holder reads it.
        const auto stateHanded = ui::screenStateInSettings (*settings);

        // The holder creates the processor, restores the device setup and the last state,
        // then connects the processor to the device; the window's content builds the editor.
        window = std::make_unique<MainWindow> (getApplicationName(), settings.get(), [this] { quitAsked(); });
        window->setVisible (true);

        // A state the instrument refused is kept in a copy of the file now, before the first
        // save (a timer's, so not before this returns) writes over it.
        if (const auto* processor = dynamic_cast<const ChordsProcessor*> (window->getAudioProcessor());
            stateHanded && processor != nullptr && ! processor->tookLastState())
            ui::noteRefusedState (settingsPath);

        // The schedule decides when to write; ticks every 500 ms keep a change at most about
        // 2.5 s from the disk.
        schedule.emplace (stateInSettings());
        startTimer (500);

        // Both settings files have been read by now (the preference file while the editor
        // was built); a damaged one is told once, over the window.
        juce::MessageManager::callAsync ([] { ui::showDamagedSettingsAlert(); });
    }

    void shutdown() override
    {
        ui::cancelUpdateChecks();  // no check may outlive the message manager
        stopTimer();
        if (stopSignalPipe[0] >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (stopSignalPipe[0]);

        // The window's destructor records its position and the holder's the device setup.
        window = nullptr;
        if (settings != nullptr)  // none after a start without a display
            settings->saveIfNeeded();
    }

    void systemRequestedQuit() override { quitAsked(); }

private:
    void installStopSignals()
    {
        if (::pipe2 (stopSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        juce::LinuxEventLoop::registerFdCallback (stopSignalPipe[0], [this] (int fd)
        {
            char bytes[16];
            while (::read (fd, bytes, sizeof (bytes)) > 0)
            {
            }
            quitOnSignal();
        });

        // Replaces the framework's own SIGINT handler, installed when the message loop was
        // made, which only ends the loop.
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
            sigaction (signalNumber, &action, nullptr);
    }

    juce::MemoryBlock stateInSettings() const
    {
        juce::MemoryBlock state;
        if (! state.fromBase64Encoding (settings->getValue ("filterState")))
            state.reset();
        return state;
    }

    juce::MemoryBlock currentState() const
    {
        juce::MemoryBlock state;
        if (auto* processor = window != nullptr ? window->getAudioProcessor() : nullptr)
            processor->getStateInformation (state);
        return state;
    }

    // Writes the settings file through the holder's own save; empty when it worked, else
    // why it did not.
    juce::String writeSettings()
    {
        window->pluginHolder->savePluginState();
        return settings->save() ? juce::String() : ui::describeWriteFailure (settingsPath);
    }

    juce::String couldNotSave (const juce::String& reason) const
    {
        return "Couldn't save your settings to " + settingsPath.getFullPathName() + ": " + reason;
    }

    void timerCallback() override
    {
        if (window == nullptr || window->getAudioProcessor() == nullptr)
            return;

        const auto state = currentState();
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (! schedule->isDue (state, now, juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()))
            return;

        const auto failure = writeSettings();
        if (schedule->recordWrite (state, now, failure))
            juce::AlertWindow::showMessageBoxAsync (juce::AlertWindow::WarningIcon, "Couldn't Save Settings",
                                                    couldNotSave (failure) + ".");
    }

    // What the window destructor records, written now so that the save below holds it.
    void storeWindowPosition()
    {
        settings->setValue ("windowX", window->getX());
        settings->setValue ("windowY", window->getY());
    }

    // The close button or the system: save, and when that fails with work unsaved, ask.
    void quitAsked()
    {
        if (quitting || askingToQuit)
            return;

        if (window == nullptr)
        {
            quitNow();
            return;
        }

        const auto state = currentState();
        storeWindowPosition();
        const auto failure = writeSettings();
        schedule->recordWrite (state, juce::Time::getMillisecondCounterHiRes(), failure);

        if (failure.isEmpty() || ! schedule->isUnsaved (state))
        {
            quitNow();
            return;
        }

        askingToQuit = true;
        juce::AlertWindow::showOkCancelBox (
            juce::AlertWindow::WarningIcon, "Quit without saving?",
            couldNotSave (failure) + ".\n\nQuit anyway and lose the changes made since they were last saved?",
            "Quit", "Cancel", nullptr,
            juce::ModalCallbackFunction::create ([this] (int result)
            {
                askingToQuit = false;
                if (result != 0)
                    quitNow();
            }));
    }

    // A stop signal: save and end without asking, as nobody may be there to answer. The
    // exit status says whether the settings could be saved.
    void quitOnSignal()
    {
        if (window == nullptr || quitting)
            return;

        storeWindowPosition();
        if (writeSettings().isNotEmpty())
            setApplicationReturnValue (1);
        quitNow();
    }

    void quitNow()
    {
        quitting = true;
        stopTimer();

        // An open alert or dialog is closed first, then the loop ends.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] { juce::JUCEApplicationBase::quit(); });
        else
            quit();
    }

    juce::File settingsPath;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<MainWindow> window;
    std::optional<ui::StateSaveSchedule> schedule;
    bool quitting = false;
    bool askingToQuit = false;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (StandaloneApp)
