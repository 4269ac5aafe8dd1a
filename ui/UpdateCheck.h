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

// The body of a plain GET of `address` with the framework's default options, or the empty
// string when no stream opens or the body exceeds maxUpdateDocumentBytes. Blocks; any
// thread.
juce::String fetchUpdateDocument (const juce::URL& address);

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

// Reads the document: a JSON object whose member `slug` is an object with a "version"
// that begins with a digit, and an optional "page" that is used only when it begins with
// "https://" (the product page otherwise). Anything else gives an empty verdict.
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

// The alert that answers a verdict for the running version: failure (empty verdict),
// update available, or up to date.
UpdateAlert chooseUpdateAlert (const UpdateVerdict& verdict, const juce::String& slug,
                               const juce::String& appName, const juce::String& runningVersion);

// Shows the alert asynchronously; its first button opens pageToOpen in the default
// browser, but only an "https://" address. Message thread.
void showUpdateAlert (const UpdateAlert& alert);

// Opens the page in the default browser when it is an "https://" address; anything else
// is refused. Returns whether it asked the browser.
bool openDownloadPage (const juce::String& page);

// The check with both of its ends exchangeable: fetches `documentAddress` on a background
// thread and hands the chosen alert to `present` on the message thread. checkForUpdates is
// this with updateDocumentAddress() and showUpdateAlert. Returns false when the thread
// could not be started (nothing else happens then). Message thread.
bool startUpdateCheck (const juce::String& slug, const juce::String& appName,
                       const juce::String& runningVersion, const juce::URL& documentAddress,
                       std::function<void (const UpdateAlert&)> present);
} // namespace ui
