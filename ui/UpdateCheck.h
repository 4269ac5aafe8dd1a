#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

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
// Every failure ends in one alert that offers the product page. Message thread.
void checkForUpdates (const juce::String& slug, const juce::String& appName,
                      const juce::String& runningVersion);

// The maker's update host, a build setting (CMake cache variable RUZEL_UPDATE_HOST).
juce::String updateHost();

// https://<update host>/apps/<slug>: the download page when the document names none.
juce::String productPage (const juce::String& slug);

// https://<update host>/updates/ruzel.json: where the version document lives.
juce::URL updateDocumentAddress();

// Bodies longer than this are not version documents; reading stops there and the check
// counts as failed.
constexpr int maxUpdateDocumentBytes = 256 * 1024;

// Documents nested deeper than this (arrays and objects) are refused unread: the
// framework's JSON reader recurses once per level, and a deep enough document would
// overflow the thread's stack.
constexpr int maxUpdateDocumentDepth = 64;

// How long a fetch may take. connectionMs bounds the name look-up, the connection and its
// handshake (whole seconds, rounded up; the framework then also gives up when fewer than
// 100 bytes arrive in as many seconds); totalMs bounds the whole fetch, redirects and
// body included, however slowly the bytes come. A value of 0 sets no limit.
struct FetchLimits
{
    int connectionMs = 10000;
    int totalMs = 20000;
};

// The body of a plain GET of `address`, or the empty string when no stream opens, the
// server fails or stalls past the limits, a redirect is refused (see nextRedirect) or the
// body exceeds maxUpdateDocumentBytes. Blocks, for no longer than limits.totalMs and about
// a second; any thread.
juce::String fetchUpdateDocument (const juce::URL& address, FetchLimits limits = {});

// At most this many redirects are followed on the way to the document.
constexpr int maxUpdateRedirects = 5;

// What to do with a response: read its body, follow a redirect, or give up.
struct RedirectStep
{
    enum class Kind { readBody, follow, giveUp };
    Kind kind = Kind::giveUp;
    juce::String address;  // for follow: where to
};

// The decision for a response with `statusCode` and `location` (its Location header,
// empty when none) to a request for `current`, after `redirectsSoFar` redirects. A
// redirect (301, 302, 303, 307, 308) is followed only to an acceptable https address (see
// isAcceptablePage; a reference beginning with "/" or "//" is taken against `current`),
// and only up to maxUpdateRedirects of them; any other redirect gives up. Every other
// status reads the body.
RedirectStep nextRedirect (const juce::String& current, int statusCode,
                           const juce::String& location, int redirectsSoFar);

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
// digits). Nothing is repaired: a page that fails is refused whole.
bool isAcceptablePage (const juce::String& page);

// Reads the document: a JSON object whose member `slug` is an object with a "version" and
// an optional "page". The version, a string or a number, counts only when its text is at
// most 32 digits and dots beginning with a digit ("0.8.0", "1.10"); a number with a
// fraction is taken by its text (0.8 gives "0.8"), while a whole one written with a point
// or an exponent (1e5, 1.0) is refused, its spelling being lost. The page is used only
// when isAcceptablePage says so, the product page otherwise. A document that is too long
// or too deep, or that holds a number too long for the framework's reader, is not read.
// Anything unusable gives an empty verdict.
UpdateVerdict readUpdateDocument (const juce::String& body, const juce::String& slug);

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
// thread and hands the chosen alert to `present` on the message thread. checkForUpdates is
// this with updateDocumentAddress(), the default limits and showUpdateAlert. Returns false
// when the thread could not be started (nothing else happens then). Message thread.
bool startUpdateCheck (const juce::String& slug, const juce::String& appName,
                       const juce::String& runningVersion, const juce::URL& documentAddress,
                       std::function<void (const UpdateAlert&)> present,
                       FetchLimits limits = {});
} // namespace ui
