#include "XmlTextCheck.h"

#include <expat.h>

namespace ruzel
{
namespace
{
class XmlTextCheck
{
public:
    static bool accepts (const char* text, size_t size, size_t maxBytes)
    {
        if (size > maxBytes)
            return false;

        // The text is always read as UTF-8, whatever its declaration claims, as the
        // framework's reader does.
        const auto parser = XML_ParserCreate ("UTF-8");
        if (parser == nullptr)
            return false;

        XmlTextCheck check { parser };
        XML_SetUserData (parser, &check);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);

        const auto status = XML_Parse (parser, text, (int) size, XML_TRUE);
        XML_ParserFree (parser);
        return status == XML_STATUS_OK && ! check.rejected;
    }

private:
    explicit XmlTextCheck (XML_Parser p) : parser (p) {}

    void reject()
    {
        rejected = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static XmlTextCheck& of (void* userData) { return *static_cast<XmlTextCheck*> (userData); }

    static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& check = of (userData);
        if (++check.depth > maxXmlElementDepth)
            check.reject();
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
    int depth = 0;
    bool rejected = false;
};
} // namespace

bool xmlTextIsSafe (const char* text, size_t size, size_t maxBytes)
{
    return XmlTextCheck::accepts (text, size, maxBytes);
}
} // namespace ruzel
