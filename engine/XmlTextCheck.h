#pragma once

#include <cstddef>

// Whether a text may be handed to the framework's XML reader. That reader is not made for
// hostile input: it recurses once per element without a limit, loops for ever on some
// processing instructions and is quadratic in a run of '&'. So every XML text the
// program reads from disk (a saved state, the settings files) first passes this check.
namespace ruzel
{
// The parser and the tree conversion recurse per element; no text the program writes
// nests anywhere near this deep.
constexpr int maxXmlElementDepth = 64;

// Whether the check looks inside attribute values.
enum class XmlValues
{
    // Values are only text to whoever reads the XML (a saved state).
    asText,
    // The framework's settings files keep each value in an attribute of one of the top
    // element's children, and parse a value that starts with '<' after white space as XML
    // in turn: such a value must pass the same check, from its '<' on, nested no deeper
    // than it will sit once the framework has saved it as that child's own child. One
    // level: the values inside it, and the attributes of elements further down, are never
    // parsed.
    mayHoldXml
};

// True when the text is at most maxBytes long and Expat finds it well-formed UTF-8 XML
// (read as UTF-8 whatever its declaration says, as the framework's reader does), nested no
// deeper than maxXmlElementDepth, and free of the markup the program never writes:
// document type declarations (whose entities could expand without bound) and processing
// instructions. A decimal character reference to a character XML 1.0 does not allow
// (a control character, a surrogate, U+FFFE, U+FFFF) is accepted as an allowed one: the
// framework's writer gives such characters in that form and its reader takes them back.
// Any thread; nothing is shared.
bool xmlTextIsSafe (const char* text, size_t size, size_t maxBytes, XmlValues values = XmlValues::asText);
} // namespace ruzel
