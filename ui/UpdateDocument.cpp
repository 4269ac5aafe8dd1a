// The update document's reader. The fetched bytes go to nlohmann-json's SAX parser as
// they are: it checks the grammar and the UTF-8 (overlong forms, surrogates and stray
// bytes are errors), reads numbers without overflow and recurses nowhere, and the handler
// below keeps only the two values the verdict needs, refusing a document nested deeper
// than maxUpdateDocumentDepth before it goes on. No tree is built and no juce::String
// sees a byte before it has been checked.
#include "UpdateCheck.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace ui
{
namespace
{
using Json = nlohmann::json;

// The text of a number given as a double, with the spelling the lexer kept. Integers too
// long for 64 bits come here too, and are taken by their digits. A fraction written
// plainly is taken as written; one written with an exponent has no decimal spelling of
// its own and is taken by the framework's text of its value (8e-1 gives "0.8"). A whole
// number written with a point or an exponent (1.0, 1e5) has no text here.
std::string numberText (double value, const std::string& written)
{
    // The lexer writes the locale's decimal point in place of "."; any character that is
    // no digit, sign or exponent mark is that point.
    std::string text;
    auto point = false, exponent = false, fractionDigits = false;

    for (const auto c : written)
    {
        if (c >= '0' && c <= '9')
        {
            fractionDigits = fractionDigits || (point && c != '0');
            text += c;
        }
        else if (c == 'e' || c == 'E')
        {
            exponent = true;
        }
        else if (c == '-' || c == '+')
        {
            text += c;
        }
        else
        {
            point = true;
            text += '.';
        }
    }

    if (exponent)
    {
        if (! std::isfinite (value) || value == std::floor (value))
            return {};

        return juce::var (value).toString().toStdString();
    }

    return point && ! fractionDigits ? std::string() : text;
}

// Follows the SAX events with the nesting depth and keeps, of the member named `slug` in
// the root object, its "version" text and its "page" string; any later member of the same
// name replaces what an earlier one gave. Returning false stops the parser, which then
// reports failure.
class UpdateDocumentHandler final : public nlohmann::json_sax<Json>
{
public:
    explicit UpdateDocumentHandler (std::string productSlug) : slug (std::move (productSlug)) {}

    // Only meaningful after the parser has gone through the whole document.
    bool hasProduct() const { return productIsObject; }
    const std::string& version() const { return productVersion; }
    const std::optional<std::string>& page() const { return productPage; }

    bool null() override                                  { return value ({}); }
    bool boolean (bool) override                          { return value ({}); }
    bool number_unsigned (number_unsigned_t n) override   { return value (std::to_string (n)); }
    // The lexer reports a number with a minus sign here, so its text never begins with a
    // digit.
    bool number_integer (number_integer_t) override       { return value ({}); }
    bool number_float (number_float_t n, const string_t& written) override { return value (numberText (n, written)); }
    bool string (string_t& text) override                 { return value (text, true); }
    bool binary (binary_t&) override                      { return false; }

    bool start_object (std::size_t) override
    {
        const auto role = nextValue;

        if (! container())
            return false;

        if (depth == 2 && role == Role::product)
            enterProduct();

        return true;
    }

    bool start_array (std::size_t) override
    {
        // A root that is no object holds no product; nothing more need be read.
        return depth > 0 && container();
    }

    bool end_object() override
    {
        if (depth == 2)
            insideProduct = false;

        --depth;
        return true;
    }

    bool end_array() override
    {
        --depth;
        return true;
    }

    bool key (string_t& name) override
    {
        if (depth == 1)
            nextValue = name == slug ? Role::product : Role::none;
        else if (depth == 2 && insideProduct)
            nextValue = name == "version" ? Role::version : name == "page" ? Role::page : Role::none;
        else
            nextValue = Role::none;

        return true;
    }

    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    enum class Role { none, product, version, page };

    // An array or object opens: the value it stands for is none of the wanted scalars.
    bool container()
    {
        scalar (std::nullopt, false);
        return ++depth <= maxUpdateDocumentDepth;
    }

    bool value (std::optional<std::string> text, bool isString = false)
    {
        // A root that is no object holds no product.
        if (depth == 0)
            return false;

        scalar (std::move (text), isString);
        return true;
    }

    // Takes the value that follows a key at the level where it is wanted; `text` is the
    // value's text when it has one.
    void scalar (std::optional<std::string> text, bool isString)
    {
        const auto role = std::exchange (nextValue, Role::none);

        if (depth == 1 && role == Role::product)
        {
            // Replaced by a value that is no object; an object opens through enterProduct.
            productIsObject = false;
            productVersion.clear();
            productPage.reset();
        }
        else if (depth == 2 && insideProduct && role == Role::version)
        {
            productVersion = text.value_or (std::string());
        }
        else if (depth == 2 && insideProduct && role == Role::page)
        {
            productPage = isString ? std::move (text) : std::nullopt;
        }
    }

    void enterProduct()
    {
        productIsObject = true;
        insideProduct = true;
        productVersion.clear();
        productPage.reset();
    }

    const std::string slug;
    int depth = 0;
    Role nextValue = Role::none;
    bool productIsObject = false;
    bool insideProduct = false;
    std::string productVersion;
    std::optional<std::string> productPage;
};

juce::String fromCheckedUtf8 (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}
} // namespace

UpdateVerdict readUpdateDocument (std::string_view body, const juce::String& slug)
{
    // The parser takes a zero byte outside a string for the end of the text; here it is
    // no part of any document.
    if (slug.isEmpty() || body.empty() || body.size() > (std::size_t) maxUpdateDocumentBytes
        || std::memchr (body.data(), 0, body.size()) != nullptr)
        return {};

    UpdateDocumentHandler handler (slug.toStdString());

    if (! Json::sax_parse (body.data(), body.data() + body.size(), &handler)
        || ! handler.hasProduct() || ! isUsableVersionBytes (handler.version()))
        return {};

    const auto& page = handler.page();

    return { fromCheckedUtf8 (handler.version()),
             page.has_value() && isAcceptablePageBytes (*page) ? fromCheckedUtf8 (*page)
                                                              : productPage (slug) };
}
} // namespace ui
