#include "BrowserLaunch.h"

#include <cerrno>
#include <csignal>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ui
{
namespace
{
// The launchers the framework tries, in its order: the desktop's own opener first.
constexpr const char* launchers[] = { "xdg-open", "/etc/alternatives/x-www-browser", "firefox",
                                      "mozilla", "google-chrome", "chromium-browser", "opera",
                                      "konqueror" };

// How long a launcher may take to say whether it opened the page. xdg-open hands the page
// on and ends at once on most desktops; one that is still running by then has started a
// browser in the foreground.
constexpr double launchWaitMs = 2000.0;

// Starts `program` (looked up on PATH) with `page` as its only argument, in a session of
// its own as the framework did, so that a terminal's Ctrl+C does not reach the browser;
// with the default signal handling and no blocked signals, whatever this process set up.
// Returns its process id, or 0 when it could not be started.
pid_t start (const char* program, const char* page)
{
    posix_spawnattr_t attributes;

    if (posix_spawnattr_init (&attributes) != 0)
        return 0;

    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF
                                               | POSIX_SPAWN_SETSID);

    char* const argv[] = { const_cast<char*> (program), const_cast<char*> (page), nullptr };
    pid_t child = 0;
    // glibc reports a program that cannot be run (missing, not executable) here.
    const auto failed = posix_spawnp (&child, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy (&attributes);

    return failed == 0 ? child : 0;
}

enum class Outcome { endedWell, failed, stillRunning };

Outcome waitFor (pid_t child, double deadlineMs)
{
    for (;;)
    {
        int status = 0;
        const auto ended = waitpid (child, &status, WNOHANG);

        if (ended == child)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? Outcome::endedWell
                                                                   : Outcome::failed;

        // Reaped elsewhere (SIGCHLD ignored): it ran, and nothing tells how it ended.
        if (ended < 0 && errno == ECHILD)
            return Outcome::endedWell;

        if (juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
            return Outcome::stillRunning;

        juce::Thread::sleep (10);
    }
}

// A launcher that outlives the wait is collected when it ends, so no zombie stays behind.
void collectLater (pid_t child)
{
    juce::Thread::launch ([child]
    {
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {}
    });
}
} // namespace

bool launchBrowser (const juce::String& page)
{
   #if JUCE_LINUX
    if (page.isEmpty())
        return false;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + launchWaitMs;

    for (const auto* launcher : launchers)
    {
        const auto child = start (launcher, page.toRawUTF8());

        if (child == 0)
            continue;

        switch (waitFor (child, deadline))
        {
            case Outcome::endedWell:    return true;
            case Outcome::stillRunning: collectLater (child); return true;
            case Outcome::failed:       break;
        }
    }

    return false;
   #else
    // Elsewhere the framework opens the page without a shell.
    return juce::URL (page).launchInDefaultBrowser();
   #endif
}
} // namespace ui
