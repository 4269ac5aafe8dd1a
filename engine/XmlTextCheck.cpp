#include "XmlTextCheck.h"

#include <juce_core/juce_core.h>

#include <expat.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace ruzel
{
namespace
{
// XML 1.0's Char production.
bool isXmlChar (uint32_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

// The framework's writer gives no leading zeros, so seven digits hold every code point it
// writes; a run this short cannot overflow the sum its reader gathers the digits in.
constexpr size_t maxReferenceDigits = 7;

// Copies the text into `out` with each decimal reference to a character XML 1.0 does not
// allow replaced by one Expat takes: a control character by a space, which the framework's
// reader may skip as white space too (so a value that starts with one and then '<' is
// still found and checked below), anything else by U+FFFD, which is neither white space nor
// markup to either reader. False, with `out` untouched, when there is no such reference:
// the text is then checked where it is.
bool allowFrameworkReferences (const char* text, size_t size, std::string& out)
{
    auto found = false;
    size_t copied = 0;
    for (size_t i = 0; i < size;)
    {
        const auto* ampersand = static_cast<const char*> (std::memchr (text + i, '&', size - i));
        if (ampersand == nullptr)
            break;

        const auto start = (size_t) (ampersand - text);
        i = start + 1;
        if (i >= size || text[i] != '#')
            continue;

        auto end = i + 1;
        uint32_t code = 0;
        size_t digits = 0;
        while (end < size && digits <= maxReferenceDigits && text[end] >= '0' && text[end] <= '9')
        {
            code = code * 10 + (uint32_t) (text[end] - '0');
            ++end;
            ++digits;
        }

        // Everything else, "&#0;" and hexadecimal references among it, is Expat's to judge.
        if (digits == 0 || digits > maxReferenceDigits || end >= size || text[end] != ';' || code == 0
            || code > 0x10ffff || isXmlChar (code))
            continue;

        if (! found)
            out.reserve (size + size / 4);
        found = true;
        out.append (text + copied, start - copied);
        out += code < 0x20 ? "&#32;" : "&#65533;";
        copied = end + 1;
        i = copied;
    }

    if (found)
        out.append (text + copied, size - copied);
    return found;
}

// Whether the framework's reader may skip this character as white space before a value's
// first '<': whatever its isWhitespace says (which follows the locale) and, whatever the
// locale, every code point up to U+0020 and the Unicode spaces.
bool mayBeWhiteSpace (uint32_t c)
{
    switch (c)
    {
        case 0x85: case 0xa0: case 0x1680: case 0x180e: case 0x2028: case 0x2029:
        case 0x202f: case 0x205f: case 0x3000: case 0xfeff:
            return true;
        default:
            return c <= 0x20 || (c >= 0x2000 && c <= 0x200b)
                   || juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c);
    }
}

// Where the framework's reader would start reading this attribute value (UTF-8 from Expat,
// ended by a zero) as XML: its first '<' when only white space comes before it, else
// nullptr.
const char* markupIn (const char* value)
{
    const auto* p = reinterpret_cast<const unsigned char*> (value);
    for (;;)
    {
        if (*p == '<')
            return reinterpret_cast<const char*> (p);
        if (*p == 0)
            return nullptr;

        uint32_t c = *p;
        int length = 1;
        if (c >= 0xf0)
        {
            c &= 0x07;
            length = 4;
        }
        else if (c >= 0xe0)
        {
            c &= 0x0f;
            length = 3;
        }
        else if (c >= 0xc0)
        {
            c &= 0x1f;
            length = 2;
        }

        for (int k = 1; k < length; ++k)
        {
            if ((p[k] & 0xc0) != 0x80)
                return nullptr;
            c = (c << 6) | (uint32_t) (p[k] & 0x3f);
        }

        if (! mayBeWhiteSpace (c))
            return nullptr;
        p += length;
    }
}

class XmlTextCheck
{
public:
    static bool accepts (const char* text, size_t size, size_t maxBytes, XmlValues values)
    {
        if (size > maxBytes)
            return false;

        // The text is always read as UTF-8, whatever its declaration claims, as the
        // framework's reader does.
        const auto parser = XML_ParserCreate ("UTF-8");
        if (parser == nullptr)
            return false;

        auto safe = false;
        {
            XmlTextCheck check { parser, maxBytes, values, maxXmlElementDepth };
            safe = check.parse (text, size);
        }
        XML_ParserFree (parser);
        return safe;
    }

private:
    XmlTextCheck (XML_Parser p, size_t cap, XmlValues v, int deepest)
        : parser (p), maxBytes (cap), values (v), maxDepth (deepest)
    {
    }

    ~XmlTextCheck()
    {
        if (valueParser != nullptr)
            XML_ParserFree (valueParser);
    }

    XmlTextCheck (const XmlTextCheck&) = delete;
    XmlTextCheck& operator= (const XmlTextCheck&) = delete;

    bool parse (const char* text, size_t size)
    {
        std::string allowed;
        if (allowFrameworkReferences (text, size, allowed))
        {
            text = allowed.data();
            size = allowed.size();
        }

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);

        const auto status = XML_Parse (parser, text, (int) size, XML_TRUE);
        return status == XML_STATUS_OK && ! rejected;
    }

    // A value's XML, from its '<' to its end. The framework saves such a value as a child of
    // the element that holds it, so it may nest only as deep as is left below that element:
    // a value read now is read again after the next save.
    bool valueIsSafe (const char* markup, int depthLeft)
    {
        const auto size = std::strlen (markup);
        if (size > maxBytes)
            return false;

        // One parser, reset for each, serves all the values of a text: a hostile file may
        // hold tens of thousands. Each reset would draw a fresh hash salt from the system,
        // a system call per value; one per text, from a generator seeded at random, is as
        // unknown to the file's author.
        if (valueParser == nullptr)
        {
            valueParser = XML_ParserCreate ("UTF-8");
            // One generator per thread: the check runs on any thread.
            thread_local juce::Random saltSource;
            valueSalt = (unsigned long) saltSource.nextInt64() | 1u;
        }
        else if (XML_ParserReset (valueParser, "UTF-8") != XML_TRUE)
        {
            return false;
        }

        if (valueParser == nullptr || XML_SetHashSalt (valueParser, valueSalt) != 1)
            return false;

        XmlTextCheck check { valueParser, maxBytes, XmlValues::asText, depthLeft };
        return check.parse (markup, size);
    }

    void reject()
    {
        rejected = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static XmlTextCheck& of (void* userData) { return *static_cast<XmlTextCheck*> (userData); }

    static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char** attributes)
    {
        auto& check = of (userData);
        if (++check.depth > check.maxDepth)
        {
            check.reject();
            return;
        }

        // The settings files keep their values on the top element's children; the
        // attributes below those are only ever text.
        if (check.values != XmlValues::mayHoldXml || check.depth != 2)
            return;

        for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
        {
            if (const auto* markup = markupIn (attribute[1]); markup != nullptr
                && ! check.valueIsSafe (markup, check.maxDepth - check.depth))
            {
                check.reject();
                return;
            }
        }
    }

    static void XMLCALL endElement (void* userData, const XML_Char*) { --of (userData).depth; }

    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        of (userData).reject();
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).reject();
    }

    XML_Parser parser;
    const size_t maxBytes;
    const XmlValues values;
    const int maxDepth;
    XML_Parser valueParser = nullptr;
    unsigned long valueSalt = 0;
    int depth = 0;
    bool rejected = false;
};
} // namespace

bool xmlTextIsSafe (const char* text, size_t size, size_t maxBytes, XmlValues values)
{
    return XmlTextCheck::accepts (text, size, maxBytes, values);
}
} // namespace ruzel
