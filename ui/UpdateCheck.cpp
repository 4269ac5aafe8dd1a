#include "UpdateCheck.h"

#include "BrowserLaunch.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#ifndef RUZEL_UPDATE_HOST
 #error "RUZEL_UPDATE_HOST is set by the build (CMake cache variable of the same name)"
#endif

namespace ui
{
namespace
{
// A plain literal: productPage also builds the about text during static initialisation.
constexpr const char* secureScheme = "https://";

constexpr int maxPageBytes = 2048;
constexpr int maxVersionLength = 32;

bool isDigit (juce::juce_wchar c)      { return c >= '0' && c <= '9'; }
bool isAlpha (juce::juce_wchar c)      { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isOneOf (juce::juce_wchar c, const char* set) { return c > 0 && c < 128 && std::strchr (set, (int) c) != nullptr; }
bool isUnreserved (juce::juce_wchar c) { return isAlpha (c) || isDigit (c) || isOneOf (c, "-._~"); }
bool isSubDelim (juce::juce_wchar c)   { return isOneOf (c, "!$&'()*+,;="); }

// Whether `text` is made of `allowed` characters and of "%" followed by two hex digits
// (RFC 3986's pct-encoded), and nothing else.
template <typename Allowed>
bool consistsOf (const juce::String& text, Allowed allowed)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '%')
        {
            for (int digit = 0; digit < 2; ++digit)
                if (p.isEmpty() || juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance()) < 0)
                    return false;
        }
        else if (! allowed (c))
        {
            return false;
        }
    }

    return true;
}

// RFC 3986's host: a bracketed IP literal, or a registered name (or IPv4 address).
bool isHost (const juce::String& host)
{
    if (host.startsWithChar ('['))
        return host.length() > 2 && host.endsWithChar (']')
            && host.substring (1, host.length() - 1)
                   .containsOnly ("0123456789abcdefABCDEF:.");

    return host.isNotEmpty()
        && consistsOf (host, [] (juce::juce_wchar c) { return isUnreserved (c) || isSubDelim (c); });
}

// The authority part of an https address: a host and an optional ":port", no user-info.
bool isAuthority (const juce::String& authority)
{
    if (authority.containsChar ('@'))
        return false;

    const auto hostEnd = authority.startsWithChar ('[') ? authority.indexOfChar (']') + 1
                                                        : authority.indexOfChar (':');
    if (hostEnd <= 0)
        return hostEnd < 0 && isHost (authority);

    const auto port = authority.substring (hostEnd);
    return isHost (authority.substring (0, hostEnd))
        && (port.isEmpty() || (port.startsWithChar (':') && port.substring (1).containsOnly ("0123456789")));
}

// Path, query and fragment: RFC 3986's pchar and "/", plus "?" after the query begins; one
// "#" at most.
bool isPathQueryAndFragment (const juce::String& rest)
{
    const auto pchar = [] (juce::juce_wchar c)
    {
        return isUnreserved (c) || isSubDelim (c) || c == ':' || c == '@' || c == '/';
    };
    const auto queryChar = [pchar] (juce::juce_wchar c) { return pchar (c) || c == '?'; };

    const auto beforeFragment = rest.upToFirstOccurrenceOf ("#", false, false);
    const auto fragment = rest.fromFirstOccurrenceOf ("#", false, false);
    const auto path = beforeFragment.upToFirstOccurrenceOf ("?", false, false);
    const auto query = beforeFragment.fromFirstOccurrenceOf ("?", false, false);

    return consistsOf (path, pchar) && consistsOf (query, queryChar) && consistsOf (fragment, queryChar);
}

// A version as the alert shows it and the comparison reads it: digits and dots only,
// beginning with a digit, short.
bool isUsableVersion (const juce::String& version)
{
    return version.length() <= maxVersionLength && isDigit (version[0])
        && version.containsOnly ("0123456789.");
}

// The text of a "version" value. Strings as they are, integers by their digits. The reader
// keeps any number with a point or an exponent as a double and forgets how it was
// written: a fraction is taken by the framework's text of it (0.8 gives "0.8"), while a
// whole one is refused, since 1e5 and 100000.0 can no longer be told apart. Anything else
// (true, null, arrays, objects) has no text here.
juce::String versionText (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64())
        return value.toString();

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (std::isfinite (number) && number != std::floor (number))
            return value.toString();
    }

    return {};
}

// Whether the framework's JSON reader can take `text` without harm. It recurses once per
// array and object, so the nesting is held to maxUpdateDocumentDepth; and it gathers a
// number's integer part in a 64-bit integer and its exponent in an int, with no check for
// overflow, so those are held to 18 and 9 digits, and a minus sign must be followed by a
// digit (the reader takes whatever character follows it as the first digit). The scan
// reads the same characters as the reader and skips strings the way it does: in double
// or single quotes, a backslash escaping the next character. Where the two could differ
// (a stray quote or sign), the reader stops with a syntax error at that point, so the
// scan never counts less than the reader meets.
bool fitsTheJsonReader (const juce::String& text)
{
    enum class Number { none, integer, fraction, exponent };

    auto depth = 0;
    juce::juce_wchar quote = 0;  // inside a string: the quote that ends it
    auto number = Number::none;
    auto digits = 0;
    auto afterMinus = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();

            continue;
        }

        if (number != Number::none)
        {
            if (isDigit (c))
            {
                const auto limit = number == Number::integer ? 18 : number == Number::exponent ? 9 : INT_MAX;

                if (++digits > limit)
                    return false;

                continue;
            }

            if (c == '.' && number == Number::integer)
            {
                number = Number::fraction;
                continue;
            }

            if ((c == 'e' || c == 'E') && number != Number::exponent)
            {
                number = Number::exponent;
                digits = 0;
                continue;
            }

            if ((c == '+' || c == '-') && number == Number::exponent && digits == 0)
                continue;

            number = Number::none;
        }

        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;

        if (afterMinus && ! isDigit (c))
            return false;

        afterMinus = false;

        if (isDigit (c))
        {
            number = Number::integer;
            digits = 1;
        }
        else if (c == '-')
        {
            afterMinus = true;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxUpdateDocumentDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }
    }

    return true;
}

// The scheme and authority of an address ("https://host:port"), empty when it has none.
juce::String originOf (const juce::String& address)
{
    const auto schemeEnd = address.indexOf ("://");

    if (schemeEnd <= 0)
        return {};

    auto end = address.length();

    for (const auto delimiter : { '/', '?', '#' })
    {
        const auto at = address.indexOfChar (schemeEnd + 3, delimiter);

        if (at >= 0)
            end = juce::jmin (end, at);
    }

    return address.substring (0, end);
}

// Cancels a stream once the deadline has passed: the framework's stream bounds the
// connection and a stalled transfer, but not a whole transfer whose bytes trickle in, and a
// server may send a few bytes now and then for ever. cancel() is the framework's way to end
// a blocking connect or read from another thread.
class StreamDeadline : private juce::Thread
{
public:
    StreamDeadline (juce::WebInputStream& streamToWatch, double deadlineMs)
        : juce::Thread ("update fetch deadline"), stream (streamToWatch), deadline (deadlineMs)
    {}

    ~StreamDeadline() override
    {
        stopThread (-1);
    }

    bool start()
    {
        return startThread();
    }

    bool hasPassed() const
    {
        return passed.load();
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            const auto left = deadline - juce::Time::getMillisecondCounterHiRes();

            if (left <= 0)
            {
                passed = true;
                stream.cancel();
                return;
            }

            wait ((int) std::ceil (left));
        }
    }

    juce::WebInputStream& stream;
    const double deadline;
    std::atomic<bool> passed { false };
};

// atoi's reading of a part, without its undefined behaviour on overflow: out-of-range
// numbers are held at the ends of int.
int partValue (const juce::String& part)
{
    const auto value = std::strtol (part.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
}
} // namespace

bool isAcceptablePage (const juce::String& page)
{
    if (page.getNumBytesAsUTF8() > (size_t) maxPageBytes || ! page.startsWith (secureScheme))
        return false;

    const auto afterScheme = page.substring ((int) std::strlen (secureScheme));
    auto authorityEnd = afterScheme.indexOfAnyOf ("/?#");

    if (authorityEnd < 0)
        authorityEnd = afterScheme.length();

    return isAuthority (afterScheme.substring (0, authorityEnd))
        && isPathQueryAndFragment (afterScheme.substring (authorityEnd));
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

RedirectStep nextRedirect (const juce::String& current, int statusCode,
                           const juce::String& location, int redirectsSoFar)
{
    using Kind = RedirectStep::Kind;

    if (statusCode != 301 && statusCode != 302 && statusCode != 303 && statusCode != 307
        && statusCode != 308)
        return { Kind::readBody, {} };

    if (redirectsSoFar >= maxUpdateRedirects)
        return { Kind::giveUp, {} };

    auto target = location.trim();

    if (target.startsWith ("//"))
        target = current.upToFirstOccurrenceOf ("://", false, false) + ":" + target;
    else if (target.startsWithChar ('/'))
        target = originOf (current) + target;

    if (! isAcceptablePage (target))
        return { Kind::giveUp, {} };

    return { Kind::follow, target };
}

juce::String fetchUpdateDocument (const juce::URL& address, FetchLimits limits)
{
    const auto deadline = limits.totalMs > 0
                            ? juce::Time::getMillisecondCounterHiRes() + limits.totalMs
                            : std::numeric_limits<double>::infinity();
    auto url = address;

    for (int redirects = 0;; ++redirects)
    {
        // No automatic redirects: each one is looked at here before it is followed.
        juce::WebInputStream stream (url, false);
        stream.withNumRedirectsToFollow (0);

        if (limits.connectionMs > 0)
            stream.withConnectionTimeout (limits.connectionMs);

        StreamDeadline watchdog (stream, deadline);

        // connect() also succeeds on a request that failed (refused, no name); isError tells.
        if ((limits.totalMs > 0 && ! watchdog.start()) || ! stream.connect (nullptr)
            || stream.isError() || watchdog.hasPassed())
            return {};

        const auto step = nextRedirect (url.toString (true), stream.getStatusCode(),
                                        stream.getResponseHeaders()["Location"], redirects);

        if (step.kind == RedirectStep::Kind::giveUp)
            return {};

        if (step.kind == RedirectStep::Kind::follow)
        {
            url = juce::URL::createWithoutParsing (step.address);
            continue;
        }

        // Read one byte past the limit, so an oversized body is told from one that fits.
        juce::MemoryOutputStream body;
        char buffer[8192];

        while (body.getDataSize() <= (size_t) maxUpdateDocumentBytes)
        {
            const auto wanted = juce::jmin ((int) sizeof (buffer),
                                            maxUpdateDocumentBytes + 1 - (int) body.getDataSize());
            const auto got = stream.read (buffer, wanted);

            if (got <= 0)
                break;

            body.write (buffer, (size_t) got);
        }

        // A body cut short (a cancel, a dropped connection) is no document.
        if (watchdog.hasPassed() || stream.isError()
            || body.getDataSize() > (size_t) maxUpdateDocumentBytes)
            return {};

        return juce::String::createStringFromData (body.getData(), (int) body.getDataSize());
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

UpdateVerdict readUpdateDocument (const juce::String& body, const juce::String& slug)
{
    if (slug.isEmpty() || body.getNumBytesAsUTF8() > (size_t) maxUpdateDocumentBytes
        || ! fitsTheJsonReader (body))
        return {};

    const auto root = juce::JSON::parse (body);

    if (! root.isObject())
        return {};

    const auto product = root.getProperty (juce::Identifier (slug), {});

    if (! product.isObject())
        return {};

    const auto version = versionText (product.getProperty ("version", {}));

    if (! isUsableVersion (version))
        return {};

    const auto pageValue = product.getProperty ("page", {});
    auto page = pageValue.isString() ? pageValue.toString() : juce::String();

    if (! isAcceptablePage (page))
        page = productPage (slug);

    return { version, page };
}

UpdateAlert chooseUpdateAlert (const UpdateVerdict& verdict, const juce::String& slug,
                               const juce::String& appName, const juce::String& runningVersion)
{
    UpdateAlert alert;

    if (! isUsableVersion (verdict.version))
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
    return juce::Thread::launch ([slug, appName, runningVersion, documentAddress, limits,
                                  present = std::move (present)]
    {
        const auto verdict = readUpdateDocument (fetchUpdateDocument (documentAddress, limits),
                                                 slug);

        // With the message loop gone (quitting) the verdict is dropped unseen.
        juce::MessageManager::callAsync ([verdict, slug, appName, runningVersion, present]
        {
            if (present != nullptr)
                present (chooseUpdateAlert (verdict, slug, appName, runningVersion));
        });
    });
}

void checkForUpdates (const juce::String& slug, const juce::String& appName,
                      const juce::String& runningVersion)
{
    startUpdateCheck (slug, appName, runningVersion, updateDocumentAddress(), showUpdateAlert);
}
} // namespace ui
