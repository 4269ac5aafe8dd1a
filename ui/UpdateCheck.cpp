#include "UpdateCheck.h"

#include <climits>
#include <cstdlib>

#ifndef RUZEL_UPDATE_HOST
 #error "RUZEL_UPDATE_HOST is set by the build (CMake cache variable of the same name)"
#endif

namespace ui
{
namespace
{
// A plain literal: productPage also builds the about text during static initialisation.
constexpr const char* secureScheme = "https://";

bool beginsWithDigit (const juce::String& text)
{
    const auto c = text[0];
    return c >= '0' && c <= '9';
}

// atoi's reading of a part, without its undefined behaviour on overflow: out-of-range
// numbers are held at the ends of int.
int partValue (const juce::String& part)
{
    const auto value = std::strtol (part.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
}
} // namespace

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

juce::String fetchUpdateDocument (const juce::URL& address)
{
    auto stream = address.createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));

    if (stream == nullptr)
        return {};

    // Read one byte past the limit, so an oversized body is told from one that fits.
    juce::MemoryOutputStream body;
    body.writeFromInputStream (*stream, maxUpdateDocumentBytes + 1);

    if (body.getDataSize() > (size_t) maxUpdateDocumentBytes)
        return {};

    return juce::String::createStringFromData (body.getData(), (int) body.getDataSize());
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
    if (slug.isEmpty() || body.getNumBytesAsUTF8() > (size_t) maxUpdateDocumentBytes)
        return {};

    const auto root = juce::JSON::parse (body);

    if (! root.isObject())
        return {};

    const auto product = root.getProperty (juce::Identifier (slug), {});

    if (! product.isObject())
        return {};

    const auto version = product.getProperty ("version", {}).toString();

    if (! beginsWithDigit (version))
        return {};

    auto page = product.getProperty ("page", {}).toString();

    if (! page.startsWith (secureScheme))
        page = productPage (slug);

    return { version, page };
}

UpdateAlert chooseUpdateAlert (const UpdateVerdict& verdict, const juce::String& slug,
                               const juce::String& appName, const juce::String& runningVersion)
{
    UpdateAlert alert;

    if (verdict.version.isEmpty())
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
        alert.pageToOpen = verdict.page;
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
    if (! page.startsWith (secureScheme))
        return false;

    return juce::URL (page).launchInDefaultBrowser();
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
                       std::function<void (const UpdateAlert&)> present)
{
    return juce::Thread::launch ([slug, appName, runningVersion, documentAddress,
                                  present = std::move (present)]
    {
        const auto verdict = readUpdateDocument (fetchUpdateDocument (documentAddress), slug);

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
