#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <juce_gui_basics/juce_gui_basics.h>

#include "HttpFetch.h"

// The user-started update check: fetch the maker's small version document, compare it
// with the running version and answer in an alert box that may open a download page.
//
// checkForUpdates is the whole check. The pieces below it are the check's steps, kept
// callable on their own so each can be exercised without a network or a window.
namespace ui
{
// Asks the update service whether a newer version than `runningVersion` exists for the
// product `slug` and tells the user in an alert box. Returns at once: the request runs on
// a short-lived background thread and the answer comes back on the message thread.
// Every failure ends in one alert that offers the product page. Asked again before the
// answer has come, it starts nothing more: the one alert answers both. Message thread.
void checkForUpdates (const juce::String& slug, const juce::String& appName,
                      const juce::String& runningVersion);

// Cancels every running check (see startUpdateCheck) and waits up to `waitMs` for their
// threads to end; a cancelled check presents nothing. A cancel ends a check at once, even
// during a name look-up that hangs; a thread still running after the wait is left to end
// by itself, as a last resort. Returns how many were left so. The app calls this as it
// quits, while the message manager and the framework are still there for a check's last
// steps. Message thread.
int cancelUpdateChecks (int waitMs = 1000);

// The maker's update host, a build setting (CMake cache variable RUZEL_UPDATE_HOST).
juce::String updateHost();

// https://<update host>/apps/<slug>: the download page when the document names none.
juce::String productPage (const juce::String& slug);

// https://<update host>/updates/ruzel.json: where the version document lives.
juce::URL updateDocumentAddress();

// Bodies longer than this are not version documents; reading stops one byte past it and
// the check counts as failed.
constexpr int maxUpdateDocumentBytes = 256 * 1024;

// Documents nested deeper than this (arrays and objects, the root counting as the first
// level) are refused: nothing a version document needs lies that deep.
constexpr int maxUpdateDocumentDepth = 64;

// How long a fetch may take. connectionMs bounds each request's name look-up, connection
// and handshake (a request then also fails when fewer than 100 bytes a second arrive for
// that long, rounded up to whole seconds); totalMs bounds the whole fetch, redirects and
// bodies included, however slowly the bytes come. A value of 0 sets no limit.
struct FetchLimits
{
    int connectionMs = 10000;
    int totalMs = 20000;
};

// The body of a plain GET of `address`, as the bytes that arrived, following redirects
// as nextRedirect decides; the empty string when a request fails or stalls past the
// limits, a redirect is refused, the body exceeds maxUpdateDocumentBytes, or `cancel`
// is cancelled. Blocks, for no longer than limits.totalMs; any thread.
std::string fetchUpdateDocument (const juce::URL& address, FetchLimits limits = {},
                                 FetchCancellation* cancel = nullptr);

// At most this many redirects are followed on the way to the document.
constexpr int maxUpdateRedirects = 5;

// What to do with a response: read its body, follow a redirect, or give up.
struct RedirectStep
{
    enum class Kind { readBody, follow, giveUp };
    Kind kind = Kind::giveUp;
    std::string address;  // for follow: where to (an address isAcceptablePage accepts)
};

// The decision for a response with `statusCode` and `location` (its Location header's
// bytes, empty when none; see locationOf) to a request for `current`, after
// `redirectsSoFar` redirects. A redirect (301, 302, 303, 307, 308) is followed only to an
// acceptable https address (see isAcceptablePage; a reference beginning with "/" or "//"
// is taken against `current`; blanks around it do not count), and only up to
// maxUpdateRedirects of them; any other redirect gives up. Every other status reads the
// body.
RedirectStep nextRedirect (std::string_view current, int statusCode, std::string_view location,
                           int redirectsSoFar);

// A version's dot-separated parts as numbers: "0.10.0" gives 0, 10, 0; empty parts count
// as parts ("1..2" gives 1, 0, 2), an empty text gives none; each part is read like the C
// library's atoi (leading blanks and a sign, up to the first non-digit, 0 without digits).
juce::Array<int> versionParts (const juce::String& version);

// Whether `fetched` is a later version than `running`, part by part, a missing part
// counting as 0 (so 0.7 equals 0.7.0).
bool isNewerVersion (const juce::String& fetched, const juce::String& running);

// What a fetched document says about the product: its newest version and download page,
// both empty when the document is unusable.
struct UpdateVerdict
{
    juce::String version;
    juce::String page;
};

// Whether `page` may be opened in the browser: a well-formed absolute https URL
// ("https" exactly, a non-empty host with no user-info, an optional port of digits), at
// most 2048 bytes, made only of the characters RFC 3986 allows where they stand (so no
// spaces, quotes, backslashes, control bytes or non-ASCII; a "%" only before two hex
// digits). Nothing is repaired: a page that fails is refused whole. The check reads the
// bytes the string holds up to its terminating zero, whatever they are: a string the
// framework made from unchecked bytes may hold ill-formed UTF-8, which is refused.
bool isAcceptablePage (const juce::String& page);

// The same check over bytes, before any juce::String holds them.
bool isAcceptablePageBytes (std::string_view page);

// Whether `version` is a version as the alert shows it and the comparison reads it: at
// most 32 bytes of digits and dots, beginning with a digit.
bool isUsableVersionBytes (std::string_view version);

// Reads the document's bytes as they arrived: strict JSON (RFC 8259, UTF-8, an optional
// byte-order mark) whose root object's member `slug` is an object with a "version" and
// an optional "page"; where a name repeats, the last one counts. The version, a string or
// a number, counts only when isUsableVersionBytes accepts its text: a string as it is, an
// integer by its digits, a fraction by its decimal text (0.8 and 0.10 as written; 8e-1
// gives "0.8"), while a whole number written with a point or an exponent (1e5, 1.0) is
// refused. The page is used only when isAcceptablePage says so, the product page
// otherwise. A document that is longer than maxUpdateDocumentBytes, nested deeper than
// maxUpdateDocumentDepth, not well-formed (ill-formed UTF-8, a lone surrogate escape, a
// zero byte anywhere) or holding a number beyond a double's range is refused whole.
// Anything unusable gives an empty verdict. Any thread.
UpdateVerdict readUpdateDocument (std::string_view body, const juce::String& slug);

// One of the check's three alert boxes, described rather than shown.
struct UpdateAlert
{
    bool okCancel = false;  // two buttons; otherwise one "OK" button
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::InfoIcon;
    juce::String title, message;
    juce::String firstButton, secondButton;  // empty for the single-button box
    juce::String pageToOpen;                 // opened by the first button; empty: nothing
};

// The alert that answers a verdict for the running version: failure (empty verdict, or a
// version that readUpdateDocument would not give), update available, or up to date. A
// page that isAcceptablePage refuses is replaced by the product page.
UpdateAlert chooseUpdateAlert (const UpdateVerdict& verdict, const juce::String& slug,
                               const juce::String& appName, const juce::String& runningVersion);

// Shows the alert asynchronously; its first button opens pageToOpen in the default
// browser, through openDownloadPage. Message thread.
void showUpdateAlert (const UpdateAlert& alert);

// Opens the page in the default browser (launchBrowser) when isAcceptablePage says so;
// anything else is refused. Returns whether a browser was started. Message thread (it may
// block for a moment, see launchBrowser).
bool openDownloadPage (const juce::String& page);

// The check with both of its ends exchangeable: fetches `documentAddress` on a background
// thread and hands the chosen alert to `present` on the message thread, unless the check
// is cancelled first (cancelUpdateChecks). One check runs at a time: from a start until
// its alert is handed over, another start begins nothing, its arguments unused, and the
// running check's one alert answers it. checkForUpdates is this with
// updateDocumentAddress(), the default limits and showUpdateAlert. Returns false when the
// thread could not be started (nothing else happens then). Message thread.
bool startUpdateCheck (const juce::String& slug, const juce::String& appName,
                       const juce::String& runningVersion, const juce::URL& documentAddress,
                       std::function<void (const UpdateAlert&)> present,
                       FetchLimits limits = {});
} // namespace ui
