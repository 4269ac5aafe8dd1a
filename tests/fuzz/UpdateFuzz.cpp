// libFuzzer target for the update document. Each input is a body as the fetch hands it
// on, read and answered as the background task does; the same bytes are also tried as a
// page and as a redirect's Location. After each: the verdict is empty or a short version
// of digits and dots with a page that passes a check of its own here; the alert shows no
// other text and opens only such a page; a redirect leads only to such a page.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/UpdateCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "Update fuzz: %s\n", what);
    std::abort();
}

// A second opinion on a page, written apart from the program's: https, printable ASCII
// without the characters a URL may never hold, no user-info, a host, not too long.
bool looksLikeASafePage (const juce::String& page)
{
    if (! page.startsWith ("https://") || page.getNumBytesAsUTF8() > 2048)
        return false;

    for (auto p = page.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c <= ' ' || c >= 127 || std::strchr ("\"<>\\^`{|}", (int) c) != nullptr)
            return false;
    }

    const auto authority = page.substring (8).upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);
    return ! authority.containsChar ('@') && ! authority.startsWithChar (':')
        && authority.isNotEmpty();
}

bool isShortDigitsAndDots (const juce::String& version)
{
    return version.length() <= 32 && version[0] >= '0' && version[0] <= '9'
        && version.containsOnly ("0123456789.");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    const auto body = juce::String::createStringFromData (data, (int) size);
    const auto product = ui::productPage ("tarvolin");

    const auto verdict = ui::readUpdateDocument (body, "tarvolin");
    require (verdict.version.isEmpty() == verdict.page.isEmpty(), "half a verdict");

    if (verdict.version.isNotEmpty())
    {
        require (isShortDigitsAndDots (verdict.version), "a version that is not short digits and dots");
        require (verdict.page == product || looksLikeASafePage (verdict.page), "an unsafe page was kept");
    }

    const auto alert = ui::chooseUpdateAlert (verdict, "tarvolin", "Ruzel Tarvolin", "0.7.0");
    require (alert.okCancel == (alert.title != "Check for Updates" || verdict.version.isEmpty()),
             "an alert that does not match its verdict");
    require (alert.pageToOpen.isEmpty() || alert.pageToOpen == product
                 || alert.pageToOpen == verdict.page,
             "the alert opens a page the document did not give");

    for (auto p = alert.message.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        require (c >= ' ' && c < 127, "the alert shows a control or non-ASCII character");
    }

    if (ui::isAcceptablePage (body))
        require (looksLikeASafePage (body), "an unsafe page was accepted");

    const auto step = ui::nextRedirect ("https://updates.example/updates/ruzel.json", 302, body, 0);
    if (step.kind == ui::RedirectStep::Kind::follow)
        require (looksLikeASafePage (step.address), "a redirect to an unsafe address");

    return 0;
}
