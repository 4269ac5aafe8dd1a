// libFuzzer target for what the update check takes from outside. Each input is given to
// every step in the form the program gives it outside bytes:
// - as a body: the bytes as fetched, read and answered as the background task does;
// - as a response head: split into lines as libcurl hands them over, its Location read by
//   locationOf and decided on by nextRedirect; and the bytes as a Location value as they
//   are;
// - as the text of a page member in a document otherwise good, so the page reaches the
//   page check as the reader hands it on;
// - as a juce::String the framework made from the bytes without checking them
//   (createStringFromData keeps ill-formed UTF-8), which the page and version checks
//   must read safely.
// After each, rules of this file's own check the result: a verdict is empty or a short
// version of digits and dots with a page that passes a check of its own here; an alert
// shows no other text and opens only such a page; a redirect leads only to such a page.
// They read every text as bytes (the raw UTF-8 up to its zero), never through the
// framework's copies, which write past their end for such strings.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/HttpFetch.h"
#include "ui/UpdateCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "Update fuzz: %s\n", what);
    std::abort();
}

std::string_view bytesOf (const juce::String& text)
{
    return text.toRawUTF8();
}

// A second opinion on a page, written apart from the program's: https, printable ASCII
// without the characters a URL may never hold, no user-info, a host, not too long.
bool looksLikeASafePage (std::string_view page)
{
    if (page.substr (0, 8) != "https://" || page.size() > 2048)
        return false;

    for (const auto byte : page)
    {
        const auto c = (unsigned char) byte;

        if (c <= ' ' || c >= 127 || std::strchr ("\"<>\\^`{|}", c) != nullptr)
            return false;
    }

    const auto rest = page.substr (8);
    const auto authority = rest.substr (0, rest.find_first_of ("/?#"));

    return ! authority.empty() && authority.find ('@') == std::string_view::npos && authority[0] != ':';
}

bool isShortDigitsAndDots (std::string_view version)
{
    return ! version.empty() && version.size() <= 32 && version[0] >= '0' && version[0] <= '9'
        && version.find_first_not_of ("0123456789.") == std::string_view::npos;
}

bool isPrintableAscii (std::string_view text)
{
    for (const auto byte : text)
        if ((unsigned char) byte < ' ' || (unsigned char) byte >= 127)
            return false;

    return true;
}

const juce::String slug ("tarvolin");
const juce::String product = ui::productPage (slug);
constexpr std::string_view current = "https://updates.example/updates/ruzel.json";

// A verdict as the reader gives it.
void checkVerdict (const ui::UpdateVerdict& verdict)
{
    require (verdict.version.isEmpty() == verdict.page.isEmpty(), "half a verdict");

    if (verdict.version.isNotEmpty())
    {
        require (isShortDigitsAndDots (bytesOf (verdict.version)), "a version that is not short digits and dots");
        require (bytesOf (verdict.page) == bytesOf (product) || looksLikeASafePage (bytesOf (verdict.page)),
                 "an unsafe page was kept");
    }
}

// The alert chosen for any verdict, the reader's or one made by hand.
void checkAlert (const ui::UpdateVerdict& verdict)
{
    const auto alert = ui::chooseUpdateAlert (verdict, slug, "Ruzel Tarvolin", "0.7.0");
    const auto failed = ! isShortDigitsAndDots (bytesOf (verdict.version));
    const auto page = bytesOf (alert.pageToOpen);

    require (alert.okCancel == (alert.title != "Check for Updates" || failed),
             "an alert that does not match its verdict");
    require (page.empty() || page == bytesOf (product)
                 || (page == bytesOf (verdict.page) && looksLikeASafePage (page)),
             "the alert opens a page the document did not give, or an unsafe one");
    require (isPrintableAscii (bytesOf (alert.message)), "the alert shows a control or non-ASCII character");
}

void checkRedirect (std::string_view location)
{
    const auto step = ui::nextRedirect (current, 302, location, 0);

    if (step.kind == ui::RedirectStep::Kind::follow)
        require (looksLikeASafePage (step.address), "a redirect to an unsafe address");
    else
        require (step.kind == ui::RedirectStep::Kind::giveUp, "a redirect read as a body");
}

// The lines libcurl hands the header callback: each up to and with its line feed.
std::vector<std::string> headLines (std::string_view bytes)
{
    std::vector<std::string> lines;

    while (! bytes.empty())
    {
        const auto end = std::min (bytes.find ('\n'), bytes.size() - 1) + 1;
        lines.emplace_back (bytes.substr (0, end));
        bytes.remove_prefix (end);
    }

    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    const std::string_view bytes (reinterpret_cast<const char*> (data), size);

    // The body.
    const auto verdict = ui::readUpdateDocument (bytes, slug);
    checkVerdict (verdict);
    checkAlert (verdict);

    // A response head, and the bytes as one Location value.
    const auto location = ui::locationOf (headLines (bytes));
    require (location.size() <= size, "a Location longer than its head");
    checkRedirect (location);
    checkRedirect (bytes);

    // The bytes as a page member's text.
    const auto document = std::string (R"({ "tarvolin": { "version": "0.8.0", "page": ")")
                        + std::string (bytes) + "\" } }";
    const auto withPage = ui::readUpdateDocument (document, slug);
    checkVerdict (withPage);
    checkAlert (withPage);

    // Without escapes or quotes the member's text is the page, byte for byte.
    if (withPage.page.isNotEmpty() && bytesOf (withPage.page) != bytesOf (product)
        && bytes.find_first_of ("\\\"") == std::string_view::npos)
        require (bytesOf (withPage.page) == bytes, "the page differs from the document's text");

    // A string the framework holds as it got it. Made from a copy that ends in a zero:
    // createStringFromData reads one byte past data that is only a byte-order mark.
    const std::string terminated (bytes);
    const auto held = juce::String::createStringFromData (terminated.c_str(), (int) size);

    if (ui::isAcceptablePage (held))
        require (looksLikeASafePage (bytesOf (held)), "an unsafe page was accepted");

    checkAlert ({ held, held });

    return 0;
}
