#include "UpdateCheck.h"

#include "BrowserLaunch.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifndef RUZEL_UPDATE_HOST
 #error "RUZEL_UPDATE_HOST is set by the build (CMake cache variable of the same name)"
#endif

namespace ui
{
namespace
{
// A plain literal: productPage also builds the about text during static initialisation.
constexpr const char* secureScheme = "https://";

constexpr std::size_t maxPageBytes = 2048;
constexpr std::size_t maxVersionBytes = 32;

// The address rules work on bytes: a byte of 0x80 or more is in none of these sets.
bool isDigit (char c)      { return c >= '0' && c <= '9'; }
bool isAlpha (char c)      { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit (char c)   { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isOneOf (char c, const char* set) { return c != 0 && std::strchr (set, c) != nullptr; }
bool isUnreserved (char c) { return isAlpha (c) || isDigit (c) || isOneOf (c, "-._~"); }
bool isSubDelim (char c)   { return isOneOf (c, "!$&'()*+,;="); }

bool startsWith (std::string_view text, std::string_view start)
{
    return text.substr (0, start.size()) == start;
}

template <typename Allowed>
bool allOf (std::string_view text, Allowed allowed)
{
    return std::all_of (text.begin(), text.end(), allowed);
}

// Whether `text` is made of `allowed` characters and of "%" followed by two hex digits
// (RFC 3986's pct-encoded), and nothing else.
template <typename Allowed>
bool consistsOf (std::string_view text, Allowed allowed)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%')
        {
            if (text.size() - i < 3 || ! isHexDigit (text[i + 1]) || ! isHexDigit (text[i + 2]))
                return false;

            i += 2;
        }
        else if (! allowed (text[i]))
        {
            return false;
        }
    }

    return true;
}

// RFC 3986's host: a bracketed IP literal, or a registered name (or IPv4 address).
bool isHost (std::string_view host)
{
    if (startsWith (host, "["))
        return host.size() > 2 && host.back() == ']'
            && allOf (host.substr (1, host.size() - 2),
                      [] (char c) { return isHexDigit (c) || c == ':' || c == '.'; });

    return ! host.empty()
        && consistsOf (host, [] (char c) { return isUnreserved (c) || isSubDelim (c); });
}

// The authority part of an https address: a host and an optional ":port", no user-info.
bool isAuthority (std::string_view authority)
{
    if (authority.find ('@') != std::string_view::npos)
        return false;

    const auto hostEnd = startsWith (authority, "[") ? authority.find (']') : authority.find (':');

    if (hostEnd == std::string_view::npos)
        return ! startsWith (authority, "[") && isHost (authority);

    // A bracketed host ends after its "]".
    const auto portStart = startsWith (authority, "[") ? hostEnd + 1 : hostEnd;
    const auto port = authority.substr (portStart);

    return portStart > 0 && isHost (authority.substr (0, portStart))
        && (port.empty() || (port[0] == ':' && allOf (port.substr (1), isDigit)));
}

// Path, query and fragment: RFC 3986's pchar and "/", plus "?" after the query begins; one
// "#" at most.
bool isPathQueryAndFragment (std::string_view rest)
{
    const auto pchar = [] (char c)
    {
        return isUnreserved (c) || isSubDelim (c) || c == ':' || c == '@' || c == '/';
    };
    const auto queryChar = [pchar] (char c) { return pchar (c) || c == '?'; };

    const auto hash = rest.find ('#');
    const auto beforeFragment = rest.substr (0, hash);
    const auto fragment = hash == std::string_view::npos ? std::string_view() : rest.substr (hash + 1);
    const auto question = beforeFragment.find ('?');
    const auto path = beforeFragment.substr (0, question);
    const auto query = question == std::string_view::npos ? std::string_view() : beforeFragment.substr (question + 1);

    return consistsOf (path, pchar) && consistsOf (query, queryChar) && consistsOf (fragment, queryChar);
}

// The bytes a juce::String holds, up to its terminating zero. Not getNumBytesAsUTF8: that
// re-encodes what it decodes, and under-counts bytes the framework took in ill-formed.
std::string_view bytesOf (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    return { raw, std::strlen (raw) };
}

// Blanks as the framework's trim() sees them: space, tab, line ends, vertical tab, form feed.
std::string_view trimmed (std::string_view text)
{
    const auto isBlank = [] (char c) { return c == ' ' || (c >= 9 && c <= 13); };

    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);

    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);

    return text;
}

// The scheme of an address ("https" of "https://host/x"); all of it when it has none.
std::string_view schemeOf (std::string_view address)
{
    return address.substr (0, address.find ("://"));
}

// The scheme and authority of an address ("https://host:port"), empty when it has none.
std::string_view originOf (std::string_view address)
{
    const auto schemeEnd = address.find ("://");

    if (schemeEnd == 0 || schemeEnd == std::string_view::npos)
        return {};

    return address.substr (0, address.find_first_of ("/?#", schemeEnd + 3));
}

// The checks whose threads have not been joined yet. A finished check is joined when the
// next one starts; cancelAll ends them all. One check is pending at a time, from its start
// until its answer is handed over: a start meanwhile joins it. The list is never
// destroyed: a thread left to end by itself may report to it after the app's statics are
// gone.
class RunningChecks
{
public:
    struct Check
    {
        FetchCancellation cancellation;
        std::thread thread;
        bool ended = false;     // under the list's lock
        bool answered = false;  // under the list's lock: its answer was handed over or dropped
    };

    using Work = std::function<void (const std::shared_ptr<Check>&)>;

    static RunningChecks& instance()
    {
        static auto* const checks = new RunningChecks();
        return *checks;
    }

    // Runs `work` on a thread of its own, unless a check is pending: that one's answer
    // answers this start too. A check leaves the list only joined or detached, so the
    // last reference to it, wherever it goes, never holds a joinable thread.
    bool start (Work work)
    {
        joinEnded();

        const std::scoped_lock guard (lock);

        if (pending != nullptr && ! pending->answered)
            return true;

        const auto check = std::make_shared<Check>();

        try
        {
            check->thread = std::thread ([this, check, task = std::move (work)]() mutable
            {
                task (check);
                // Its copies of the check's texts and callback go before it counts as ended.
                task = nullptr;
                markEnded (*check);
            });
        }
        catch (const std::system_error&)
        {
            return false;
        }

        checks.push_back (check);
        pending = check;
        return true;
    }

    // The check's answer was handed over, or will never be: the next start begins anew.
    void markAnswered (Check& check)
    {
        const std::scoped_lock guard (lock);
        check.answered = true;
    }

    int cancelAll (int waitMs)
    {
        std::vector<std::shared_ptr<Check>> cancelled;
        {
            const std::scoped_lock guard (lock);
            cancelled.swap (checks);
            pending = nullptr;
        }

        for (const auto& check : cancelled)
            check->cancellation.cancel();

        std::vector<bool> ended;
        {
            std::unique_lock guard (lock);
            endedSignal.wait_for (guard, std::chrono::milliseconds (juce::jmax (0, waitMs)), [&cancelled]
            {
                return std::all_of (cancelled.begin(), cancelled.end(), [] (const auto& c) { return c->ended; });
            });

            for (const auto& check : cancelled)
                ended.push_back (check->ended);
        }

        auto left = 0;

        for (size_t i = 0; i < cancelled.size(); ++i)
        {
            if (ended[i])
            {
                cancelled[i]->thread.join();
            }
            else
            {
                cancelled[i]->thread.detach();
                ++left;
            }
        }

        return left;
    }

private:
    RunningChecks() = default;

    void markEnded (Check& check)
    {
        const std::scoped_lock guard (lock);
        check.ended = true;
        endedSignal.notify_all();
    }

    void joinEnded()
    {
        std::vector<std::shared_ptr<Check>> finished;
        {
            const std::scoped_lock guard (lock);
            const auto firstEnded = std::stable_partition (checks.begin(), checks.end(),
                                                           [] (const auto& c) { return ! c->ended; });
            finished.assign (firstEnded, checks.end());
            checks.erase (firstEnded, checks.end());
        }

        for (const auto& check : finished)
            check->thread.join();
    }

    std::mutex lock;
    std::condition_variable endedSignal;
    std::vector<std::shared_ptr<Check>> checks;
    std::shared_ptr<Check> pending;  // the latest started; its thread is in `checks` until joined
};

// atoi's reading of a part, without its undefined behaviour on overflow: out-of-range
// numbers are held at the ends of int.
int partValue (const juce::String& part)
{
    const auto value = std::strtol (part.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
}
} // namespace

bool isAcceptablePageBytes (std::string_view page)
{
    if (page.size() > maxPageBytes || ! startsWith (page, secureScheme))
        return false;

    const auto afterScheme = page.substr (std::strlen (secureScheme));
    const auto authorityEnd = std::min (afterScheme.find_first_of ("/?#"), afterScheme.size());

    return isAuthority (afterScheme.substr (0, authorityEnd))
        && isPathQueryAndFragment (afterScheme.substr (authorityEnd));
}

bool isAcceptablePage (const juce::String& page)
{
    return isAcceptablePageBytes (bytesOf (page));
}

bool isUsableVersionBytes (std::string_view version)
{
    return ! version.empty() && version.size() <= maxVersionBytes && isDigit (version[0])
        && allOf (version, [] (char c) { return isDigit (c) || c == '.'; });
}

juce::String updateHost()
{
    return RUZEL_UPDATE_HOST;
}

juce::String productPage (const juce::String& slug)
{
    return juce::String (secureScheme) + updateHost() + "/apps/" + slug;
}

juce::URL updateDocumentAddress()
{
    return juce::URL (juce::String (secureScheme) + updateHost() + "/updates/ruzel.json");
}

RedirectStep nextRedirect (std::string_view current, int statusCode, std::string_view location,
                           int redirectsSoFar)
{
    using Kind = RedirectStep::Kind;

    if (statusCode != 301 && statusCode != 302 && statusCode != 303 && statusCode != 307
        && statusCode != 308)
        return { Kind::readBody, {} };

    if (redirectsSoFar >= maxUpdateRedirects)
        return { Kind::giveUp, {} };

    const auto reference = trimmed (location);
    std::string target;

    if (startsWith (reference, "//"))
        target.append (schemeOf (current)).append (":");
    else if (startsWith (reference, "/"))
        target.append (originOf (current));

    target.append (reference);

    if (! isAcceptablePageBytes (target))
        return { Kind::giveUp, {} };

    return { Kind::follow, std::move (target) };
}

std::string fetchUpdateDocument (const juce::URL& address, FetchLimits limits, FetchCancellation* cancel)
{
    HttpRequest request;
    request.url = address.toString (true).toStdString();
    request.connectionMs = juce::jmax (0, limits.connectionMs);
    request.maxBodyBytes = (std::size_t) maxUpdateDocumentBytes;

    // One deadline for the whole chain of requests.
    if (limits.totalMs > 0)
        request.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limits.totalMs);

    for (int redirects = 0;; ++redirects)
    {
        auto response = fetchOnce (request, cancel);

        // A body cut short (a cancel, a dropped connection, the deadline) is no document.
        if (response.outcome != HttpResponse::Outcome::complete)
            return {};

        auto step = nextRedirect (request.url, (int) response.status, locationOf (response.headerLines),
                                  redirects);

        if (step.kind == RedirectStep::Kind::giveUp)
            return {};

        if (step.kind == RedirectStep::Kind::readBody)
            return std::move (response.body);

        request.url = std::move (step.address);
    }
}

juce::Array<int> versionParts (const juce::String& version)
{
    juce::Array<int> parts;

    for (const auto& part : juce::StringArray::fromTokens (version, ".", ""))
        parts.add (partValue (part));

    return parts;
}

bool isNewerVersion (const juce::String& fetched, const juce::String& running)
{
    const auto a = versionParts (fetched);
    const auto b = versionParts (running);

    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const auto x = a[i];  // out of range reads 0
        const auto y = b[i];

        if (x != y)
            return x > y;
    }

    return false;
}

UpdateAlert chooseUpdateAlert (const UpdateVerdict& verdict, const juce::String& slug,
                               const juce::String& appName, const juce::String& runningVersion)
{
    UpdateAlert alert;

    if (! isUsableVersionBytes (bytesOf (verdict.version)))
    {
        alert.okCancel = true;
        alert.icon = juce::MessageBoxIconType::WarningIcon;
        alert.title = "Check for Updates";
        alert.message = "Couldn't reach the update service. Open the download page instead?";
        alert.firstButton = "Open";
        alert.secondButton = "Close";
        alert.pageToOpen = productPage (slug);
    }
    else if (isNewerVersion (verdict.version, runningVersion))
    {
        alert.okCancel = true;
        alert.icon = juce::MessageBoxIconType::InfoIcon;
        alert.title = "Update Available";
        alert.message = appName + " " + verdict.version + " is available (you have "
                      + runningVersion + ").";
        alert.firstButton = "Get It";
        alert.secondButton = "Later";
        alert.pageToOpen = isAcceptablePage (verdict.page) ? verdict.page : productPage (slug);
    }
    else
    {
        alert.okCancel = false;
        alert.icon = juce::MessageBoxIconType::InfoIcon;
        alert.title = "Check for Updates";
        alert.message = "You're up to date. " + appName + " " + runningVersion + ".";
    }

    return alert;
}

bool openDownloadPage (const juce::String& page)
{
    return isAcceptablePage (page) && launchBrowser (page);
}

void showUpdateAlert (const UpdateAlert& alert)
{
    if (! alert.okCancel)
    {
        juce::AlertWindow::showMessageBoxAsync (alert.icon, alert.title, alert.message);
        return;
    }

    // Only the first button acts; the second, the close box and Escape leave it alone.
    auto onClose = juce::ModalCallbackFunction::create ([page = alert.pageToOpen] (int result)
    {
        if (result == 1)
            openDownloadPage (page);
    });

    juce::AlertWindow::showOkCancelBox (alert.icon, alert.title, alert.message,
                                        alert.firstButton, alert.secondButton, nullptr, onClose);
}

bool startUpdateCheck (const juce::String& slug, const juce::String& appName,
                       const juce::String& runningVersion, const juce::URL& documentAddress,
                       std::function<void (const UpdateAlert&)> present, FetchLimits limits)
{
    return RunningChecks::instance().start ([slug, appName, runningVersion, documentAddress, limits,
                                             present = std::move (present)] (const std::shared_ptr<RunningChecks::Check>& check)
    {
        const auto body = fetchUpdateDocument (documentAddress, limits, &check->cancellation);

        if (check->cancellation.isCancelled())
            return;

        const auto verdict = readUpdateDocument (body, slug);

        // With the message loop gone (quitting) the verdict is dropped unseen; a cancel
        // that comes while the message waits in the queue drops it too.
        const auto posted = juce::MessageManager::callAsync ([check, verdict, slug, appName, runningVersion, present]
        {
            RunningChecks::instance().markAnswered (*check);

            if (present != nullptr && ! check->cancellation.isCancelled())
                present (chooseUpdateAlert (verdict, slug, appName, runningVersion));
        });

        if (! posted)
            RunningChecks::instance().markAnswered (*check);
    });
}

int cancelUpdateChecks (int waitMs)
{
    return RunningChecks::instance().cancelAll (waitMs);
}

void checkForUpdates (const juce::String& slug, const juce::String& appName,
                      const juce::String& runningVersion)
{
    startUpdateCheck (slug, appName, runningVersion, updateDocumentAddress(), showUpdateAlert);
}
} // namespace ui
