#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "../support/HangingLookup.h"
#include "ui/HttpFetch.h"
#include "ui/UpdateCheck.h"

namespace
{
const juce::String running { "0.7.0" };
const juce::String appName { "Ruzel Tarvolin" };

juce::String documentWith (const juce::String& productMember)
{
    return "{ \"other\": { \"version\": \"9.9.9\" }, \"tarvolin\": " + productMember + " }";
}

juce::String documentWithVersion (const juce::String& version)
{
    return documentWith ("{ \"version\": \"" + version + "\", \"page\": \"https://dl.example/t\" }");
}

// A text as a JSON string, quotes and control characters escaped, the rest as UTF-8.
juce::String jsonString (const juce::String& text)
{
    return juce::String::fromUTF8 (nlohmann::json (text.toStdString()).dump().c_str());
}

juce::String documentWithPage (const juce::String& pageMember)
{
    return documentWith ("{ \"version\": \"0.8.0\", \"page\": " + pageMember + " }");
}

// A good document with a second member nested so that the deepest array is `depth` levels
// down, the root object counting as the first.
juce::String documentWithDepth (int depth)
{
    return "{ \"tarvolin\": { \"version\": \"0.8.0\" }, \"deep\": "
         + juce::String::repeatedString ("[", depth - 1) + juce::String::repeatedString ("]", depth - 1)
         + " }";
}

enum class Answer { failure, update, upToDate };

// What the background task hands the message thread for these bytes.
ui::UpdateAlert alertFor (const std::string& body)
{
    return ui::chooseUpdateAlert (ui::readUpdateDocument (body, "tarvolin"), "tarvolin", appName,
                                  running);
}

// The same for a text built here, as the UTF-8 bytes a server would send.
ui::UpdateAlert alertFor (const juce::String& body)
{
    return alertFor (body.toStdString());
}

Answer answerOf (const ui::UpdateAlert& alert)
{
    if (alert.title == "Update Available")
        return Answer::update;
    return alert.okCancel ? Answer::failure : Answer::upToDate;
}

Answer answerFor (const std::string& body)
{
    return answerOf (alertFor (body));
}

Answer answerFor (const juce::String& body)
{
    return answerOf (alertFor (body));
}

// A listening socket on 127.0.0.1 at an ephemeral port, with a thread that hands each
// connection to `serve` and calls `idle` between waits. Its owners declare it last, so that
// its thread has stopped before their other members go.
class LoopbackListener : private juce::Thread
{
public:
    using Serve = std::function<void (std::unique_ptr<juce::StreamingSocket>)>;

    explicit LoopbackListener (Serve serveConnection, std::function<void()> idleStep = nullptr)
        : juce::Thread ("loopback listener"), serve (std::move (serveConnection)), idle (std::move (idleStep))
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackListener() override
    {
        stopThread (5000);
    }

    int port() const
    {
        return listener.getBoundPort();
    }

    juce::URL address (const juce::String& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port()) + path);
    }

    // For `serve`: whether the test is over.
    bool stopping() const
    {
        return threadShouldExit();
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 100) == 1)
                if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
                    serve (std::move (client));

            if (idle != nullptr)
                idle();
        }
    }

    juce::StreamingSocket listener;
    const Serve serve;
    const std::function<void()> idle;
};

// A one-page HTTP server: every GET is answered with the same body, and the request lines
// are kept for the test to look at.
class LoopbackServer
{
public:
    explicit LoopbackServer (juce::String bodyToServe,
                             std::string statusAndHeaders = "HTTP/1.1 200 OK\r\nContent-Type: application/json")
        : head (std::move (statusAndHeaders)), body (bodyToServe.toStdString())
    {
    }

    juce::URL address (const juce::String& path) const
    {
        return listener.address (path);
    }

    juce::StringArray requestLines() const
    {
        const std::scoped_lock lock (mutex);
        return requests;
    }

private:
    void answer (juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos && ! listener.stopping())
        {
            if (client.waitUntilReady (true, 2000) != 1)
                return;

            const auto got = client.read (buffer, (int) sizeof (buffer), false);

            if (got <= 0)
                return;

            request.append (buffer, (size_t) got);
        }

        {
            const std::scoped_lock lock (mutex);
            requests.add (juce::String (request.substr (0, request.find ("\r\n"))));
        }

        const auto reply = head + "\r\nContent-Length: " + std::to_string (body.size())
                         + "\r\nConnection: close\r\n\r\n" + body;

        // Sent by hand: a client that hangs up early must not raise SIGPIPE, and the
        // framework's accepted sockets may refuse to block (wait for room and go on).
        for (size_t sent = 0; sent < reply.size() && ! listener.stopping();)
        {
            const auto n = ::send (client.getRawSocketHandle(), reply.data() + sent,
                                   reply.size() - sent, MSG_NOSIGNAL);

            if (n > 0)
                sent += (size_t) n;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                client.waitUntilReady (false, 100);
            else
                return;
        }

        // Let the client hang up first: closing on unread bytes would reset the connection
        // and could cost the client the end of the reply.
        while (! listener.stopping() && client.waitUntilReady (true, 2000) == 1
               && client.read (buffer, (int) sizeof (buffer), false) > 0)
        {}
    }

    const std::string head, body;
    mutable std::mutex mutex;
    juce::StringArray requests;
    LoopbackListener listener { [this] (auto client) { answer (*client); } };
};

// A server that takes every connection and holds it open: silent, or sending a response
// head and then a few bytes of its body every 100 ms, never the end.
class StallingServer
{
public:
    explicit StallingServer (bool trickles) : trickle (trickles) {}

    juce::URL address() const
    {
        return listener.address ("/updates/ruzel.json");
    }

private:
    static void send (juce::StreamingSocket& client, const std::string& bytes)
    {
        ::send (client.getRawSocketHandle(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void hold (std::unique_ptr<juce::StreamingSocket> client)
    {
        if (trickle)
            send (*client, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                           "Content-Length: 1000000\r\n\r\n{ \"tarvolin\": { \"version\": \"0.8.0\" }, \"x\": \"");
        clients.push_back (std::move (client));
    }

    void trickleSome()
    {
        if (trickle)
            for (auto& client : clients)
                send (*client, std::string (300, 'x'));
    }

    const bool trickle;
    // Only the listener's thread touches these.
    std::vector<std::unique_ptr<juce::StreamingSocket>> clients;
    LoopbackListener listener { [this] (auto client) { hold (std::move (client)); }, [this] { trickleSome(); } };
};

// A server that keeps the first bytes each connection sends, then hangs up. A client that
// starts TLS sends a handshake record first (its first byte 0x16), so this tells that an
// https address was contacted without a certificate to answer it.
class FirstBytesRecorder
{
public:
    int port() const
    {
        return listener.port();
    }

    std::vector<std::string> received() const
    {
        const std::scoped_lock lock (mutex);
        return firstBytes;
    }

private:
    void record (juce::StreamingSocket& client)
    {
        char buffer[16] {};
        const auto got = client.waitUntilReady (true, 2000) == 1
                           ? client.read (buffer, (int) sizeof (buffer), false) : 0;

        const std::scoped_lock lock (mutex);
        firstBytes.emplace_back (buffer, (size_t) juce::jmax (0, got));
    }

    mutable std::mutex mutex;
    std::vector<std::string> firstBytes;
    LoopbackListener listener { [this] (auto client) { record (*client); } };
};

// Runs an update check against `address` and pumps the message loop until its alert comes
// or `waitMs` have passed.
std::optional<ui::UpdateAlert> checkAgainst (const juce::URL& address, ui::FetchLimits limits = {},
                                             int waitMs = 10000)
{
    // Shared, so an alert arriving after the wait has given up has somewhere to land.
    auto shown = std::make_shared<std::optional<ui::UpdateAlert>>();

    EXPECT_TRUE (ui::startUpdateCheck ("tarvolin", appName, running, address,
                                       [shown] (const ui::UpdateAlert& a) { *shown = a; }, limits));

    const auto end = juce::Time::getMillisecondCounterHiRes() + waitMs;

    while (! shown->has_value() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return *shown;
}

// A port on 127.0.0.1 that a socket holds bound without listening, for as long as this
// lives: nothing else can take it, so a connection there is refused.
class RefusingPort
{
public:
    RefusingPort() : handle (::socket (AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        if (handle >= 0 && ::bind (handle, reinterpret_cast<sockaddr*> (&address), length) == 0
            && ::getsockname (handle, reinterpret_cast<sockaddr*> (&address), &length) == 0)
            port = ntohs (address.sin_port);
    }

    ~RefusingPort()
    {
        if (handle >= 0)
            ::close (handle);
    }

    RefusingPort (const RefusingPort&) = delete;
    RefusingPort& operator= (const RefusingPort&) = delete;

    juce::URL address (const juce::String& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port) + path);
    }

    const int handle;
    int port = 0;
};

struct UpdateLoopback : ::testing::Test
{
    // The test servers' requests must never wander off to a proxy from the environment.
    static void SetUpTestSuite()
    {
        const auto direct = std::string ("127.0.0.1,") + testsupport::hangingHostName + ","
                          + testsupport::slowDomain;
        setenv ("no_proxy", direct.c_str(), 1);
        setenv ("NO_PROXY", direct.c_str(), 1);
    }

    // A check a failed case left waiting would answer the next case's start.
    void TearDown() override { ui::cancelUpdateChecks(); }
};
} // namespace

TEST (VersionParts, SplitsAtDotsAndReadsEachPartLikeAtoi)
{
    const struct { const char* text; std::vector<int> parts; } cases[] = {
        { "0.7.0",     { 0, 7, 0 } },
        { "0.10.0",    { 0, 10, 0 } },
        { "1.0-beta",  { 1, 0 } },
        { "1..2",      { 1, 0, 2 } },
        { "",          {} },
        { "v1.2",      { 0, 2 } },
        { " 3.+4.-1",  { 3, 4, -1 } },
        { "7.",        { 7, 0 } },
        { "99999999999999999999", { INT_MAX } },
    };

    for (const auto& c : cases)
    {
        const auto parts = ui::versionParts (c.text);
        EXPECT_EQ (std::vector<int> (parts.begin(), parts.end()), c.parts) << c.text;
    }
}

TEST (UpdateCheck, FetchedVersionAgainstTheRunningOne)
{
    const struct { const char* fetched; Answer answer; } cases[] = {
        { "0.8.0",    Answer::update },
        { "0.7",      Answer::upToDate },  // the missing part counts 0
        { "0.7.0",    Answer::upToDate },
        { "0.7.0.1",  Answer::update },
        { "0.10.0",   Answer::update },    // numbers, not text: 10 > 7
        { "0.6.9",    Answer::upToDate },  // older is not an error
        { "1.10",     Answer::update },
        { "1.0-beta", Answer::failure },   // only digits and dots are shown and compared
        { "v0.8.0",   Answer::failure },
        { "",         Answer::failure },
    };

    for (const auto& c : cases)
        EXPECT_EQ (answerFor (documentWithVersion (c.fetched)), c.answer) << c.fetched;
}

TEST (UpdateCheck, DocumentsThatFail)
{
    const auto good = documentWithVersion ("0.8.0");
    auto huge = good;
    huge << juce::String::repeatedString (" ", ui::maxUpdateDocumentBytes);

    const struct { const char* what; juce::String body; } cases[] = {
        { "array at the root",         "[ " + documentWithVersion ("0.8.0") + " ]" },
        { "no member for the slug",    "{ \"other\": { \"version\": \"0.8.0\" } }" },
        { "member is not an object",   documentWith ("\"0.8.0\"") },
        { "no version",                documentWith ("{ \"page\": \"https://dl.example/t\" }") },
        { "version begins with a letter", documentWithVersion ("v0.8.0") },
        { "invalid JSON",              good.dropLastCharacters (1) },
        { "an error page",             "<html><body>404 Not Found</body></html>" },
        { "empty body",                "" },
        { "huge body",                 huge },
    };

    ASSERT_EQ (answerFor (good), Answer::update);

    for (const auto& c : cases)
    {
        const auto verdict = ui::readUpdateDocument (c.body.toStdString(), "tarvolin");
        EXPECT_TRUE (verdict.version.isEmpty() && verdict.page.isEmpty()) << c.what;
        EXPECT_EQ (answerFor (c.body), Answer::failure) << c.what;
    }

    // A JSON number is taken by its text.
    EXPECT_EQ (ui::readUpdateDocument (documentWith ("{ \"version\": 1.5 }").toStdString(), "tarvolin").version, "1.5");
}

TEST (UpdateCheck, OnlyAnHttpsPageIsKept)
{
    const auto product = ui::productPage ("tarvolin");
    const struct { const char* pageMember; juce::String expected; } cases[] = {
        { "",                                  product },
        { ", \"page\": \"\"",                  product },
        { ", \"page\": \"http://dl.example/t\"",  product },
        { ", \"page\": \"HTTPS://dl.example/t\"", product },
        { ", \"page\": \"javascript:alert(1)\"",  product },
        { ", \"page\": 42",                    product },
        { ", \"page\": \"https://dl.example/t\"", "https://dl.example/t" },
    };

    for (const auto& c : cases)
    {
        const auto body = documentWith (juce::String ("{ \"version\": \"0.8.0\"") + c.pageMember + " }");
        const auto alert = alertFor (body);
        EXPECT_EQ (alert.pageToOpen, c.expected) << c.pageMember;
    }

    for (const auto* page : { "", "http://dl.example/t", "file:///etc/passwd", "HTTPS://dl.example" })
        EXPECT_FALSE (ui::openDownloadPage (page)) << page;
}

// Pages a document may name: accepted ones reach the alert byte for byte, any other gives
// the product page; both the reader and openDownloadPage ask the same question.
TEST (UpdateCheck, APageIsKeptOnlyWhenItIsAWellFormedHttpsAddress)
{
    const auto product = ui::productPage ("tarvolin");
    const auto longPage = [] (int bytes)
    {
        const juce::String start ("https://dl.example/");
        return start + juce::String::repeatedString ("a", bytes - start.length());
    };

    const struct { const char* what; juce::String page; bool kept; } cases[] = {
        { "plain",                   "https://dl.example/t", true },
        { "host only",               "https://dl.example", true },
        { "port",                    "https://dl.example:8443/t", true },
        { "IPv6 literal",            "https://[::1]:8443/t", true },
        { "query and fragment",      "https://dl.example/get?a=1&b=2#top", true },
        { "sub-delimiters",          "https://dl.example/a;b=c/'d'!$(e)*+,~@:", true },
        { "percent-encoded",         "https://dl.example/a%20b%C3%A4", true },
        { "2048 bytes",              longPage (2048), true },
        { "2049 bytes",              longPage (2049), false },
        { "200 kB",                  longPage (200000), false },
        { "command substitution",    "https://x/$(touch pwned)", false },
        { "quote and semicolons",    "https://x/\"; touch pwned; \"", false },
        { "backquotes",              "https://x/`touch pwned`", false },
        { "single-quote break-out",  "https://x/'; touch pwned; '", false },
        { "user-info",               "https://a@b/", false },
        { "user and password",       "https://user:secret@dl.example/t", false },
        { "non-ASCII host",          juce::String::fromUTF8 ("https://dl.ex\xc3\xa4mple/t"), false },
        { "non-ASCII path",          juce::String::fromUTF8 ("https://dl.example/\xe2\x80\xae/t"), false },
        { "control byte",            "https://dl.example/t\a", false },
        { "newline",                 "https://dl.example/t\nclick here", false },
        { "tab",                     "https://dl.example/\tt", false },
        { "space",                   "https://dl.example/a b", false },
        { "backslash",               "https://dl.example\\@evil.example/", false },
        { "angle brackets",          "https://dl.example/<script>", false },
        { "braces and pipe",         "https://dl.example/{a}|b", false },
        { "bracket in the path",     "https://dl.example/[a]", false },
        { "two fragments",           "https://dl.example/a#b#c", false },
        { "lone percent",            "https://dl.example/100%", false },
        { "bad percent digits",      "https://dl.example/%zz", false },
        { "empty host",              "https:///t", false },
        { "port without host",       "https://:443/t", false },
        { "port that is not digits", "https://dl.example:x/t", false },
        { "unclosed IPv6 literal",   "https://[::1/t", false },
        { "upper-case scheme",       "HTTPS://dl.example/t", false },
        { "plain http",              "http://dl.example/t", false },
        { "no slashes",              "https:dl.example/t", false },
        { "scheme only",             "https://", false },
        { "leading space",           " https://dl.example/t", false },
        { "another scheme",          "javascript:alert(1)", false },
        { "empty",                   "", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ui::isAcceptablePage (c.page), c.kept) << c.what;

        const auto alert = alertFor (documentWithPage (jsonString (c.page)));
        EXPECT_EQ (answerOf (alert), Answer::update) << c.what;
        EXPECT_EQ (alert.pageToOpen, c.kept ? c.page : product) << c.what;

        if (! c.kept)
        {
            EXPECT_FALSE (ui::openDownloadPage (c.page)) << c.what;
        }
    }

    // A page that is no string is no page.
    for (const auto* member : { "true", "42", "null", "[ \"https://dl.example/t\" ]",
                                "{ \"url\": \"https://dl.example/t\" }" })
        EXPECT_EQ (alertFor (documentWithPage (member)).pageToOpen, product) << member;

    // A verdict made by hand goes through the same door.
    EXPECT_EQ (ui::chooseUpdateAlert ({ "0.8.0", "https://x/$(touch pwned)" }, "tarvolin", appName,
                                      running).pageToOpen, product);
}

// The version is shown in the alert and compared: only a short run of digits and dots.
TEST (UpdateCheck, OnlyDigitsAndDotsCountAsAVersion)
{
    const auto digitsAndDots = [] (int length) { return "\"1." + juce::String::repeatedString ("0", length - 2) + "\""; };

    const struct { const char* what; juce::String member; Answer answer; const char* shown; } cases[] = {
        { "three parts",             "\"0.8.0\"", Answer::update, "0.8.0" },
        { "two digits in a part",    "\"1.10\"", Answer::update, "1.10" },
        { "32 characters",           digitsAndDots (32), Answer::update, nullptr },
        { "33 characters",           digitsAndDots (33), Answer::failure, nullptr },
        { "text after a newline",    "\"0.8.0\\n\\nYour licence has expired, click Get It\"", Answer::failure, nullptr },
        { "exponent as text",        "\"1e5\"", Answer::failure, nullptr },
        { "pre-release suffix",      "\"0.8-beta\"", Answer::failure, nullptr },
        { "leading space",           "\" 0.8\"", Answer::failure, nullptr },
        { "trailing space",          "\"0.8 \"", Answer::failure, nullptr },
        { "leading dot",             "\".8\"", Answer::failure, nullptr },
        { "sign",                    "\"+1.0\"", Answer::failure, nullptr },
        { "full-width digits",       "\"\\uff10.\\uff18\"", Answer::failure, nullptr },
        { "control byte",            "\"0.8\\u0007\"", Answer::failure, nullptr },
        { "true",                    "true", Answer::failure, nullptr },
        { "false",                   "false", Answer::failure, nullptr },
        { "null",                    "null", Answer::failure, nullptr },
        { "an array",                "[ \"0.8.0\" ]", Answer::failure, nullptr },
        { "an object",               "{ \"major\": 1 }", Answer::failure, nullptr },
        // Numbers: integers by their digits; a fraction by its text; a whole number
        // written with a point or an exponent has lost its spelling and is refused.
        { "integer",                 "1", Answer::update, "1" },
        { "zero",                    "0", Answer::upToDate, nullptr },
        { "negative",                "-1", Answer::failure, nullptr },
        { "fraction",                "0.8", Answer::update, "0.8" },
        { "fraction with exponent",  "8e-1", Answer::update, "0.8" },
        { "1e5 as a number",         "1e5", Answer::failure, nullptr },
        { "whole with a point",      "1.0", Answer::failure, nullptr },
        { "too large for a number",  "1e999", Answer::failure, nullptr },
        { "a fraction as written",   "0.10", Answer::update, "0.10" },
        { "whole with zeros after the point", "2.00", Answer::failure, nullptr },
        { "whole with an exponent",  "1.5E+2", Answer::failure, nullptr },
        { "negative zero",           "-0", Answer::failure, nullptr },
        { "negative fraction",       "-0.8", Answer::failure, nullptr },
        { "integer beyond 64 bits",  "1234567890123456789012345", Answer::update, "1234567890123456789012345" },
    };

    for (const auto& c : cases)
    {
        const auto alert = alertFor (documentWith (juce::String ("{ \"version\": ") + c.member
                                                   + ", \"page\": \"https://dl.example/t\" }"));
        EXPECT_EQ (answerOf (alert), c.answer) << c.what;

        if (c.answer == Answer::failure)
        {
            EXPECT_EQ (alert.pageToOpen, ui::productPage ("tarvolin")) << c.what;
        }

        if (c.shown != nullptr)
        {
            EXPECT_EQ (alert.message, "Ruzel Tarvolin " + juce::String (c.shown)
                                          + " is available (you have 0.7.0).") << c.what;
        }
    }
}

// Documents shaped to break a reader: each ends in an alert, none crashes; what is not
// well-formed JSON in UTF-8 is refused whole, wherever it stands.
TEST (UpdateCheck, DocumentsShapedToBreakTheReaderFailCleanly)
{
    const std::string good = "{ \"tarvolin\": { \"version\": \"0.8.0\" }";
    const auto inGood = [&good] (const std::string& member) { return good + ", " + member + " }"; };
    const auto brackets = [] (int n) { return std::string ((size_t) n, '['); };
    const auto bytes = [] (const juce::String& text) { return text.toStdString(); };
    const auto withZero = [] (const std::string& before, const std::string& after) { return before + '\0' + after; };
    std::string objects;
    for (int i = 0; i < 60000; ++i)
        objects += "{\"a\":";

    const struct { const char* what; std::string body; Answer answer; } cases[] = {
        { "64 levels",                    bytes (documentWithDepth (64)), Answer::update },
        { "65 levels",                    bytes (documentWithDepth (65)), Answer::failure },
        { "60000 arrays",                 brackets (60000), Answer::failure },
        { "60000 objects",                objects, Answer::failure },
        { "60000 arrays after a good product", inGood ("\"deep\": " + brackets (60000)), Answer::failure },
        // Brackets in strings are text.
        { "brackets in a string",         inGood ("\"note\": \"" + brackets (60000) + "\""), Answer::update },
        { "an escaped quote",             inGood ("\"note\": \"\\\"" + brackets (60000) + "\""), Answer::update },
        { "an escaped backslash",         inGood ("\"q\": \"\\\\\", \"deep\": " + brackets (60000)), Answer::failure },
        { "single quotes are no JSON",    inGood ("\"note\": '" + brackets (3) + "'"), Answer::failure },
        // Numbers are read without overflow; one beyond a double's range is an error.
        { "19-digit integer",             inGood ("\"n\": 9999999999999999999"), Answer::update },
        { "400-digit integer",            inGood ("\"n\": 1" + std::string (400, '0')), Answer::failure },
        { "long fraction",                inGood ("\"n\": 0.12345678901234567890123456789"), Answer::update },
        { "largest exponent",             inGood ("\"n\": 1e308"), Answer::update },
        { "exponent past a double",       inGood ("\"n\": 1e309"), Answer::failure },
        { "10-digit exponent",            inGood ("\"n\": -1e9999999999"), Answer::failure },
        { "underflow to zero",            inGood ("\"n\": 1e-99999"), Answer::update },
        { "negative number",              inGood ("\"n\": -12"), Answer::update },
        { "a blank after the minus",      inGood ("\"n\": - 12"), Answer::failure },
        { "minus before a letter",        inGood ("\"n\": -z999999999999999999"), Answer::failure },
        { "a zero byte after the minus",  inGood (withZero ("\"n\": -", std::string (21, '9'))), Answer::failure },
        // Encoding: UTF-8, well-formed, nowhere a zero byte.
        { "UTF-8 in a string",            inGood ("\"note\": \"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x8E\xB9\""), Answer::update },
        { "an escaped surrogate pair",    inGood ("\"note\": \"\\ud83c\\udfb9\""), Answer::update },
        { "a byte-order mark",            "\xEF\xBB\xBF" + good + " }", Answer::update },
        { "overlong slash",               inGood ("\"note\": \"\xC0\xAF\""), Answer::failure },
        { "overlong three bytes",         inGood ("\"note\": \"\xE0\x80\xAF\""), Answer::failure },
        { "overlong four bytes",          inGood ("\"note\": \"\xF0\x84\x8B\x97\""), Answer::failure },
        { "overlong in the page",         documentWith ("{ \"version\": \"0.8.0\", \"page\": \"https://dl.example/").toStdString()
                                              + "\xF0\x84\x8B\x97\" } }", Answer::failure },
        { "an encoded surrogate",         inGood ("\"note\": \"\xED\xA0\x80\""), Answer::failure },
        { "an escaped lone surrogate",    inGood ("\"note\": \"\\ud800\""), Answer::failure },
        { "an escaped lone low surrogate", inGood ("\"note\": \"\\udc00x\""), Answer::failure },
        { "beyond U+10FFFF",              inGood ("\"note\": \"\xF4\x90\x80\x80\""), Answer::failure },
        { "a stray continuation byte",    inGood ("\"note\": \"\x80\""), Answer::failure },
        { "a lead byte cut short",        inGood ("\"note\": \"\xE2\x82\""), Answer::failure },
        { "a byte no UTF-8 holds",        inGood ("\"note\": \"\xFF\""), Answer::failure },
        { "Latin-1 in a key",             inGood ("\"K\xF6ln\": 1"), Answer::failure },
        { "non-ASCII outside a string",   inGood ("\"n\": \xC3\xA9"), Answer::failure },
        { "a raw control byte in a string", inGood ("\"note\": \"a\tb\""), Answer::failure },
        { "a zero byte in a string",      inGood (withZero ("\"note\": \"a", "b\"")), Answer::failure },
        { "a zero byte after the document", withZero (good + " }", "garbage"), Answer::failure },
        { "a zero byte as the document",  withZero ("", ""), Answer::failure },
        { "UTF-16 with its byte-order mark", std::string ("\xFF\xFE{\0}\0", 6), Answer::failure },
    };

    for (const auto& c : cases)
        EXPECT_EQ (answerFor (c.body), c.answer) << c.what;
}

// Where a name repeats the last one counts, as it did with the framework's reader.
TEST (UpdateCheck, ARepeatedNameTakesItsLastValue)
{
    const struct { const char* what; const char* body; Answer answer; const char* page; } cases[] = {
        { "a second product",          "{ \"tarvolin\": { \"version\": \"0.8.0\" }, \"tarvolin\": { \"version\": \"0.6.0\" } }",
                                       Answer::upToDate, nullptr },
        { "a second product that is no object", "{ \"tarvolin\": { \"version\": \"0.8.0\" }, \"tarvolin\": \"0.9\" }",
                                       Answer::failure, nullptr },
        { "a second product without a page", "{ \"tarvolin\": { \"version\": \"0.8.0\", \"page\": \"https://a.example/\" }, "
                                       "\"tarvolin\": { \"version\": \"0.9.0\" } }", Answer::update, "" },
        { "a second version",          "{ \"tarvolin\": { \"version\": \"0.6.0\", \"version\": \"0.8.0\" } }",
                                       Answer::update, "" },
        { "a second version that is no text", "{ \"tarvolin\": { \"version\": \"0.8.0\", \"version\": [ \"0.8.0\" ] } }",
                                       Answer::failure, nullptr },
        { "a second page",             "{ \"tarvolin\": { \"version\": \"0.8.0\", \"page\": \"https://a.example/\", "
                                       "\"page\": \"https://b.example/\" } }", Answer::update, "https://b.example/" },
        { "a second page that is no string", "{ \"tarvolin\": { \"version\": \"0.8.0\", \"page\": \"https://a.example/\", "
                                       "\"page\": 42 } }", Answer::update, "" },
        { "the names nested deeper",   "{ \"tarvolin\": { \"version\": \"0.8.0\", \"x\": { \"version\": \"9.0\", "
                                       "\"page\": \"https://c.example/\" } }, \"x\": { \"tarvolin\": { \"version\": \"9.0\" } } }",
                                       Answer::update, "" },
    };

    for (const auto& c : cases)
    {
        const auto alert = alertFor (std::string (c.body));
        EXPECT_EQ (answerOf (alert), c.answer) << c.what;

        if (c.page != nullptr)
        {
            EXPECT_EQ (alert.pageToOpen, *c.page != 0 ? juce::String (c.page) : ui::productPage ("tarvolin")) << c.what;
        }
    }
}

// The Location header from a response head's lines, wherever it stands, with its bytes as
// they came.
TEST (UpdateCheck, TheLocationIsReadFromAnyLineOfTheHead)
{
    using Lines = std::vector<std::string>;
    const struct { const char* what; Lines head; std::string location; } cases[] = {
        { "first header",            { "HTTP/1.1 302 Found", "Location: https://m.example/u", "Server: x" }, "https://m.example/u" },
        { "last header",             { "HTTP/1.1 302 Found", "Server: x", "Location: https://m.example/u" }, "https://m.example/u" },
        { "without the status line", { "Location: https://m.example/u", "Server: x" }, "https://m.example/u" },
        { "with line ends",          { "HTTP/1.1 302 Found\r\n", "Location: /u\r\n" }, "/u" },
        { "any case",                { "LOCATION: /u" }, "/u" },
        { "no blank after the colon", { "location:/u" }, "/u" },
        { "blanks around the value", { "Location: \t /u \t" }, "/u" },
        { "bytes as they came",      { "Location: /\xF0\x84\x8B\x97" }, "/\xF0\x84\x8B\x97" },
        { "an empty value",          { "Location:" }, "" },
        { "a blank before the colon", { "Location : /u" }, "" },
        { "a name ending in it",     { "Content-Location: /u" }, "" },
        { "a longer name",           { "Locations: /u" }, "" },
        { "a folded line",           { "X-Note: a", " Location: /u" }, "" },
        { "named twice",             { "Location: /a", "Location: /b" }, "" },
        { "no such header",          { "HTTP/1.1 302 Found", "Server: x" }, "" },
        { "no lines",                {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::locationOf (c.head), c.location) << c.what;
}

// The framework can hold bytes it never checked: a string made from ill-formed UTF-8
// keeps them, and copying parts of it writes past the copy's end. The checks read those
// bytes where they are and refuse them.
TEST (UpdateCheck, PagesVersionsAndRedirectsAreCheckedOverTheirBytes)
{
    const auto product = ui::productPage ("tarvolin");
    const std::string overlong = "https://dl.example/\xF0\x84\x8B\x97/t";
    const auto held = juce::String::createStringFromData (overlong.data(), (int) overlong.size());
    ASSERT_EQ (std::string (held.toRawUTF8()), overlong);

    EXPECT_FALSE (ui::isAcceptablePage (held));
    EXPECT_FALSE (ui::isAcceptablePageBytes (overlong));
    EXPECT_FALSE (ui::openDownloadPage (held));
    EXPECT_EQ (ui::chooseUpdateAlert ({ "0.8.0", held }, "tarvolin", appName, running).pageToOpen, product);

    const std::string version = "0.8\xF0\x84\x8B\x97";
    const auto heldVersion = juce::String::createStringFromData (version.data(), (int) version.size());
    EXPECT_EQ (answerOf (ui::chooseUpdateAlert ({ heldVersion, "https://dl.example/t" }, "tarvolin", appName,
                                                running)), Answer::failure);

    // A zero byte ends a juce::String's text, not the bytes.
    EXPECT_FALSE (ui::isAcceptablePageBytes (std::string ("https://dl.example/t\0x", 22)));
    EXPECT_TRUE (ui::isAcceptablePageBytes ("https://dl.example/t"));

    using Kind = ui::RedirectStep::Kind;
    const std::string from = "https://updates.example/updates/ruzel.json";
    for (const auto& location : { overlong, std::string ("/\xF0\x84\x8B\x97"), std::string ("//\xC0\xAF.example/"),
                                  std::string ("/a\0b", 4) })
        EXPECT_EQ (ui::nextRedirect (from, 302, location, 0).kind, Kind::giveUp) << location;
}

// Where a redirect may lead.
TEST (UpdateCheck, RedirectsAreFollowedOnlyToHttpsAndOnlyFiveTimes)
{
    using Kind = ui::RedirectStep::Kind;
    const std::string from = "https://updates.example:8443/updates/ruzel.json";

    const struct { int status; const char* location; int sofar; Kind kind; const char* to; } cases[] = {
        { 200, "https://elsewhere.example/x", 0, Kind::readBody, "" },
        { 404, "", 0, Kind::readBody, "" },
        { 304, "https://elsewhere.example/x", 0, Kind::readBody, "" },
        { 301, "https://mirror.example/u.json", 0, Kind::follow, "https://mirror.example/u.json" },
        { 302, "https://mirror.example/u.json", 0, Kind::follow, "https://mirror.example/u.json" },
        { 303, "https://mirror.example/u.json", 0, Kind::follow, "https://mirror.example/u.json" },
        { 307, "https://mirror.example/u.json", 0, Kind::follow, "https://mirror.example/u.json" },
        { 308, " https://mirror.example/u.json ", 4, Kind::follow, "https://mirror.example/u.json" },
        { 302, "https://mirror.example/u.json", 5, Kind::giveUp, "" },
        { 302, "/moved/ruzel.json", 0, Kind::follow, "https://updates.example:8443/moved/ruzel.json" },
        { 302, "//mirror.example/u.json", 0, Kind::follow, "https://mirror.example/u.json" },
        { 302, "http://mirror.example/u.json", 0, Kind::giveUp, "" },
        { 302, "HTTPS://mirror.example/u.json", 0, Kind::giveUp, "" },
        { 302, "ftp://mirror.example/u.json", 0, Kind::giveUp, "" },
        { 302, "file:///etc/passwd", 0, Kind::giveUp, "" },
        { 302, "https://user@mirror.example/u.json", 0, Kind::giveUp, "" },
        { 302, "https://mirror.example/a b", 0, Kind::giveUp, "" },
        { 302, "moved.json", 0, Kind::giveUp, "" },
        { 302, "", 0, Kind::giveUp, "" },
    };

    for (const auto& c : cases)
    {
        const auto step = ui::nextRedirect (from, c.status, c.location, c.sofar);
        EXPECT_EQ (step.kind, c.kind) << c.status << " " << c.location;
        EXPECT_EQ (step.address, c.to) << c.status << " " << c.location;
    }

    // A path reference from a plain-http address stays plain http.
    EXPECT_EQ (ui::nextRedirect ("http://127.0.0.1:8080/a", 302, "/b", 0).kind, Kind::giveUp);
}

TEST (UpdateCheck, TheThreeAlerts)
{
    const auto failure = ui::chooseUpdateAlert ({}, "tarvolin", appName, running);
    EXPECT_TRUE (failure.okCancel);
    EXPECT_EQ (failure.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (failure.title, "Check for Updates");
    EXPECT_EQ (failure.message, "Couldn't reach the update service. Open the download page instead?");
    EXPECT_EQ (failure.firstButton, "Open");
    EXPECT_EQ (failure.secondButton, "Close");
    EXPECT_EQ (failure.pageToOpen, "https://" + ui::updateHost() + "/apps/tarvolin");

    const auto update = ui::chooseUpdateAlert ({ "0.8.0", "https://dl.example/t" }, "tarvolin", appName, running);
    EXPECT_TRUE (update.okCancel);
    EXPECT_EQ (update.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (update.title, "Update Available");
    EXPECT_EQ (update.message, "Ruzel Tarvolin 0.8.0 is available (you have 0.7.0).");
    EXPECT_EQ (update.firstButton, "Get It");
    EXPECT_EQ (update.secondButton, "Later");
    EXPECT_EQ (update.pageToOpen, "https://dl.example/t");

    const auto current = ui::chooseUpdateAlert ({ "0.7.0", "https://dl.example/t" }, "tarvolin", appName, running);
    EXPECT_FALSE (current.okCancel);
    EXPECT_EQ (current.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (current.title, "Check for Updates");
    EXPECT_EQ (current.message, "You're up to date. Ruzel Tarvolin 0.7.0.");
    EXPECT_TRUE (current.pageToOpen.isEmpty());
}

TEST (UpdateCheck, AddressesComeFromTheUpdateHost)
{
    EXPECT_TRUE (ui::updateHost().isNotEmpty());
    EXPECT_EQ (ui::updateDocumentAddress().toString (false),
               "https://" + ui::updateHost() + "/updates/ruzel.json");
    EXPECT_EQ (ui::productPage ("tarvolin"), "https://" + ui::updateHost() + "/apps/tarvolin");
}

TEST_F (UpdateLoopback, ARealFetchEndsInTheUpdateAlert)
{
    LoopbackServer server (documentWith ("{ \"version\": \"0.8.0\", \"page\": \"https://dl.example/get\" }"));

    const auto alert = checkAgainst (server.address ("/updates/ruzel.json"));

    ASSERT_TRUE (alert.has_value());
    EXPECT_EQ (alert->title, "Update Available");
    EXPECT_EQ (alert->message, "Ruzel Tarvolin 0.8.0 is available (you have 0.7.0).");
    EXPECT_EQ (alert->pageToOpen, "https://dl.example/get");
    EXPECT_EQ (server.requestLines(), juce::StringArray ("GET /updates/ruzel.json HTTP/1.1"));
}

// Chosen again while the first check runs, the check starts nothing more: one request, one
// alert. Once that alert is in, the next choice checks anew.
TEST_F (UpdateLoopback, OneCheckAtATime)
{
    LoopbackServer server (documentWithVersion ("0.8.0"));
    const auto address = server.address ("/updates/ruzel.json");
    auto alerts = std::make_shared<std::atomic<int>> (0);
    const auto count = [alerts] (const ui::UpdateAlert&) { ++*alerts; };

    // The first check's answer cannot come before the message loop runs.
    ASSERT_TRUE (ui::startUpdateCheck ("tarvolin", appName, running, address, count));
    ASSERT_TRUE (ui::startUpdateCheck ("tarvolin", appName, running, address, count));

    for (int i = 0; i < 500 && alerts->load() == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);  // room for a second
    EXPECT_EQ (alerts->load(), 1);
    EXPECT_EQ (server.requestLines().size(), 1);

    const auto again = checkAgainst (address);
    ASSERT_TRUE (again.has_value());
    EXPECT_EQ (answerOf (*again), Answer::update);
    EXPECT_EQ (server.requestLines().size(), 2);
    EXPECT_EQ (alerts->load(), 1);
}

TEST_F (UpdateLoopback, OversizedBodiesAndDeadServersFail)
{
    const auto cap = (size_t) ui::maxUpdateDocumentBytes;

    {
        // One byte past the cap is too much.
        LoopbackServer server (juce::String::repeatedString ("x", (int) cap + 1));
        EXPECT_TRUE (ui::fetchUpdateDocument (server.address ("/updates/ruzel.json")).empty());
        EXPECT_EQ (server.requestLines().size(), 1);
    }

    {
        // The largest body that is still read whole, byte for byte.
        LoopbackServer server (juce::String::repeatedString ("x", (int) cap));
        EXPECT_EQ (ui::fetchUpdateDocument (server.address ("/")), std::string (cap, 'x'));
    }

    const RefusingPort dead;
    ASSERT_NE (dead.port, 0);

    const auto alert = checkAgainst (dead.address ("/updates/ruzel.json"));
    ASSERT_TRUE (alert.has_value());
    EXPECT_EQ (alert->title, "Check for Updates");
    EXPECT_TRUE (alert->okCancel);
    EXPECT_EQ (alert->pageToOpen, ui::productPage ("tarvolin"));
}

TEST_F (UpdateLoopback, ARedirectToPlainHttpEndsInTheFailureAlert)
{
    LoopbackServer target (documentWithVersion ("0.8.0"));
    LoopbackServer redirecting ("", "HTTP/1.1 302 Found\r\nLocation: "
                                        + target.address ("/updates/ruzel.json").toString (false).toStdString());

    const auto alert = checkAgainst (redirecting.address ("/updates/ruzel.json"));

    ASSERT_TRUE (alert.has_value());
    EXPECT_EQ (answerOf (*alert), Answer::failure);
    EXPECT_EQ (redirecting.requestLines().size(), 1);
    EXPECT_TRUE (target.requestLines().isEmpty());
}

// A redirect whose Location is the first header line is followed: the framework's curl
// reader dropped the status line and then skipped the first line left, losing it. The
// target is https on a server that speaks no TLS: the check fails there, but only after
// the redirect took it there.
TEST_F (UpdateLoopback, ARedirectGivenAsTheFirstHeaderIsFollowed)
{
    FirstBytesRecorder httpsTarget;
    LoopbackServer redirecting ("", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:"
                                        + std::to_string (httpsTarget.port()) + "/updates/ruzel.json");

    const auto alert = checkAgainst (redirecting.address ("/updates/ruzel.json"), { 2000, 5000 });

    ASSERT_TRUE (alert.has_value());
    EXPECT_EQ (answerOf (*alert), Answer::failure);
    EXPECT_EQ (redirecting.requestLines().size(), 1);

    const auto contacts = httpsTarget.received();
    ASSERT_EQ (contacts.size(), 1u);
    ASSERT_FALSE (contacts[0].empty());
    EXPECT_EQ ((unsigned char) contacts[0][0], 0x16);  // a TLS handshake: the client's hello
}

// One request as the fetch sees it: the final response's status and head, an interim
// response's head left out, the body as it came.
TEST_F (UpdateLoopback, AFetchKeepsTheFinalHeadLineByLine)
{
    LoopbackServer server ("moved", "HTTP/1.1 100 Continue\r\nLocation: https://interim.example/\r\n\r\n"
                                    "HTTP/1.1 302 Found\r\nLocation: https://mirror.example/u.json\r\nX-Note: 1");
    ui::HttpRequest request;
    request.url = server.address ("/updates/ruzel.json").toString (true).toStdString();
    request.connectionMs = 2000;
    request.maxBodyBytes = 100;

    const auto response = ui::fetchOnce (request);

    ASSERT_EQ (response.outcome, ui::HttpResponse::Outcome::complete);
    EXPECT_EQ (response.status, 302);
    ASSERT_GE (response.headerLines.size(), 3u);
    EXPECT_EQ (response.headerLines[0], "HTTP/1.1 302 Found");
    EXPECT_EQ (response.headerLines[1], "Location: https://mirror.example/u.json");
    EXPECT_EQ (ui::locationOf (response.headerLines), "https://mirror.example/u.json");
    EXPECT_EQ (response.body, "moved");

    // Other schemes are refused before any request.
    request.url = "file:///etc/hostname";
    EXPECT_EQ (ui::fetchOnce (request).outcome, ui::HttpResponse::Outcome::failed);
}

// Quitting while a check waits for a server: the cancel ends the fetch at once, the
// check's thread is joined, and no alert comes.
TEST_F (UpdateLoopback, ACancelledCheckEndsAtOnceAndPresentsNothing)
{
    StallingServer server (false);
    auto presented = std::make_shared<std::atomic<bool>> (false);

    ASSERT_TRUE (ui::startUpdateCheck ("tarvolin", appName, running, server.address(),
                                       [presented] (const ui::UpdateAlert&) { *presented = true; }));

    // Long enough to be connected and waiting for an answer that never comes.
    juce::Thread::sleep (300);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto leftRunning = ui::cancelUpdateChecks();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::printf ("[ update  ] a waiting check was cancelled and joined in %.0f ms\n", elapsed);

    EXPECT_EQ (leftRunning, 0);
    EXPECT_LT (elapsed, 3000);  // it waits at most a second; slack for a busy machine

    // Whatever it might have queued would be delivered now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_FALSE (presented->load());
    EXPECT_EQ (ui::cancelUpdateChecks(), 0);
}

// A host that takes the connection and then stalls ends in the failure alert within the
// fetch's limit (here short ones), whether it sends nothing or trickles bytes.
TEST_F (UpdateLoopback, AServerThatStallsEndsInTheFailureAlertWithinTheLimit)
{
    const struct { const char* what; bool trickles; ui::FetchLimits limits; } cases[] = {
        { "accepts and never answers",                  false, { 1000, 3000 } },
        { "never answers, no connection time-out",      false, { 0, 2000 } },
        { "sends 300 bytes of its body every 100 ms",   true,  { 1000, 2000 } },
    };

    for (const auto& c : cases)
    {
        StallingServer server (c.trickles);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto alert = checkAgainst (server.address(), c.limits, c.limits.totalMs + 10000);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

        std::printf ("[ update  ] %s: failure alert after %.0f ms (limit %d ms)\n", c.what, elapsed,
                     c.limits.totalMs);

        ASSERT_TRUE (alert.has_value()) << c.what;
        EXPECT_EQ (answerOf (*alert), Answer::failure) << c.what;
        // Generous for a busy machine; without the limit these take minutes.
        EXPECT_LT (elapsed, c.limits.totalMs + 5000) << c.what;
    }
}

// A resolver that has stopped answering: every look-up of the host hangs (here 3 s).
// Neither a limit nor a cancel waits for it, not even where the fetch cannot start a
// thread to leave its connection to, and quitting joins the check's thread.
TEST_F (UpdateLoopback, AHangingNameLookUpHoldsUpNoLimitNoCancelAndNoQuit)
{
    using Clock = std::chrono::steady_clock;
    using Outcome = ui::HttpResponse::Outcome;

    const auto hangingAddress = juce::URL ("http://" + juce::String (testsupport::hangingHostName)
                                           + "/updates/ruzel.json");
    ui::HttpRequest request;
    request.url = hangingAddress.toString (true).toStdString();
    request.maxBodyBytes = 100;

    // Each case runs its steps and answers how long the part under test took, in ms.
    const auto since = [] (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    };

    const auto wholeCheckWithin = [&] (ui::FetchLimits limits)
    {
        return [&, limits]
        {
            const auto start = Clock::now();
            const auto alert = checkAgainst (hangingAddress, limits, 5000);
            const auto elapsed = since (start);
            EXPECT_TRUE (alert.has_value() && answerOf (*alert) == Answer::failure);
            return elapsed;
        };
    };

    const struct { const char* what; double limitMs; std::function<double()> run; } cases[] = {
        // Releasing the connection here instead would wait for the look-up.
        { "a 200 ms deadline ends the fetch as timed out when no thread can be started", 1000, [&]
          {
              auto withDeadline = request;
              const testsupport::RefusedThreadStarts refused;
              const auto start = Clock::now();
              withDeadline.deadline = start + std::chrono::milliseconds (200);
              EXPECT_EQ (ui::fetchOnce (withDeadline).outcome, Outcome::timedOut);
              const auto elapsed = since (start);
              EXPECT_GT (refused.refused(), 0);  // the release's thread did not start
              return elapsed;
          } },
        { "a 300 ms deadline ends the fetch as timed out", 1000, [&]
          {
              auto withDeadline = request;
              const auto start = Clock::now();
              withDeadline.deadline = start + std::chrono::milliseconds (300);
              EXPECT_EQ (ui::fetchOnce (withDeadline).outcome, Outcome::timedOut);
              return since (start);
          } },
        { "a cancel after 100 ms ends the fetch as cancelled", 1000, [&]
          {
              ui::FetchCancellation cancellation;
              const auto start = Clock::now();
              std::thread canceller ([&cancellation]
              {
                  std::this_thread::sleep_for (std::chrono::milliseconds (100));
                  cancellation.cancel();
              });
              const auto outcome = ui::fetchOnce (request, &cancellation).outcome;
              const auto elapsed = since (start);
              canceller.join();
              EXPECT_EQ (outcome, Outcome::cancelled);
              return elapsed;
          } },
        { "quitting during a check cancels it and joins its thread", 500, [&]
          {
              auto presented = std::make_shared<std::atomic<bool>> (false);
              const auto lookUpsBefore = testsupport::hangingLookupsBegun();
              EXPECT_TRUE (ui::startUpdateCheck ("tarvolin", appName, running, hangingAddress,
                                                 [presented] (const ui::UpdateAlert&) { *presented = true; }));

              for (int i = 0; i < 200 && testsupport::hangingLookupsBegun() == lookUpsBefore; ++i)
                  juce::Thread::sleep (10);

              const auto start = Clock::now();
              EXPECT_EQ (ui::cancelUpdateChecks(), 0);  // none left to end by itself
              const auto elapsed = since (start);

              juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
              EXPECT_FALSE (presented->load());
              return elapsed;
          } },
        { "a check with a 2 s total limit ends in the failure alert", 2500, wholeCheckWithin ({ 10000, 2000 }) },
        { "a check with a 1 s connection limit ends in the failure alert", 1500, wholeCheckWithin ({ 1000, 20000 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto lookUpsBefore = testsupport::hangingLookupsBegun();
        const auto elapsed = c.run();

        std::printf ("[ update  ] look-up hangs, %s: %.0f ms (limit %.0f ms)\n", c.what, elapsed, c.limitMs);
        EXPECT_GT (testsupport::hangingLookupsBegun(), lookUpsBefore);  // it did wait on the look-up
        EXPECT_LT (elapsed, c.limitMs);
    }
}

// A look-up that returns just as its fetch ends: with libcurl's unlocks stalled, the return
// falls between libcurl letting go of the look-up's lock and its next step, where a
// teardown that leaves the look-up behind would read what the look-up has freed. Each row
// ends the fetch after 100 ms, by deadline or by cancel, with a look-up just shorter or
// longer. The fetch still ends at once, and its connection is released by itself once the
// look-up is over.
TEST_F (UpdateLoopback, ALookUpReturningAsItsFetchEndsIsLeftSafely)
{
    using Clock = std::chrono::steady_clock;
    using Outcome = ui::HttpResponse::Outcome;
    static constexpr int endAfterMs = 100;
    const testsupport::StalledCurlUnlocks stalled (20);

    for (const auto byCancel : { false, true })
    {
        for (const auto lookUpMs : { 90, 100, 110, 120, 130, 145, 160, 180, 200 })
        {
            SCOPED_TRACE (std::string (byCancel ? "cancel" : "deadline") + ", look-up of "
                          + std::to_string (lookUpMs) + " ms");
            ui::HttpRequest request;
            request.url = "http://" + testsupport::slowHostName (lookUpMs) + "/updates/ruzel.json";
            request.maxBodyBytes = 100;
            ui::FetchCancellation cancellation;
            std::thread canceller;
            const auto start = Clock::now();

            if (byCancel)
                canceller = std::thread ([&cancellation]
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (endAfterMs));
                    cancellation.cancel();
                });
            else
                request.deadline = start + std::chrono::milliseconds (endAfterMs);

            const auto outcome = ui::fetchOnce (request, &cancellation).outcome;
            const auto elapsed = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

            if (canceller.joinable())
                canceller.join();

            // A look-up that fails first fails the fetch; otherwise the early end wins.
            EXPECT_TRUE (outcome == (byCancel ? Outcome::cancelled : Outcome::timedOut) || outcome == Outcome::failed);
            EXPECT_LT (elapsed, 1000);

            for (int i = 0; i < 300 && ui::fetchesStillReleasing() > 0; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            EXPECT_EQ (ui::fetchesStillReleasing(), 0);
            std::printf ("[ update  ] look-up of %d ms, %s after %d ms: fetch over in %.0f ms\n", lookUpMs,
                         byCancel ? "cancel" : "deadline", endAfterMs, elapsed);
        }
    }
}

// The browser launch with a stand-in for xdg-open, alone on PATH, that writes down how it
// was called.
class UpdatePageBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("ruzel-fake-browser", "", false);
        ASSERT_TRUE (dir.createDirectory());

        if (const auto* path = std::getenv ("PATH"))
            savedPath = std::string (path);

        setenv ("PATH", dir.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (savedPath.has_value())
            setenv ("PATH", savedPath->c_str(), 1);
        else
            unsetenv ("PATH");

        dir.deleteRecursively();
    }

    // A program named `name` in the folder on PATH: it appends its number of arguments
    // to calls, keeps its first argument's bytes, then runs `then` (shell builtins only).
    void install (const juce::String& name, const juce::String& then = "exit 0") const
    {
        const auto program = dir.getChildFile (name);
        ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\n"
                                              "echo \"" + name + " $#\" >> '" + calls().getFullPathName() + "'\n"
                                              "printf '%s' \"$1\" > '" + argument().getFullPathName() + "'\n"
                                              + then + "\n", false, false, "\n"));
        ASSERT_TRUE (program.setExecutePermission (true));
    }

    juce::File calls() const    { return dir.getChildFile ("calls"); }
    juce::File argument() const { return dir.getChildFile ("argument"); }
    juce::File pwned() const    { return dir.getChildFile ("pwned"); }

    void forget() const
    {
        calls().deleteFile();
        argument().deleteFile();
    }

    // The framework's second choice is a fixed path, which no PATH hides.
    static bool systemBrowserInTheWay()
    {
        return juce::File ("/etc/alternatives/x-www-browser").exists();
    }

    juce::File dir;
    std::optional<std::string> savedPath;
};

TEST_F (UpdatePageBrowser, AnAcceptedPageArrivesAsOneArgumentByteForByte)
{
    install ("xdg-open");

    for (const auto& page : { ui::productPage ("tarvolin"),
                              juce::String ("https://dl.example/get?a=1&b='2';c=$(id)*(x)+!,~#top"),
                              juce::String ("https://[::1]:8443/a%20b;c") })
    {
        forget();
        EXPECT_TRUE (ui::openDownloadPage (page)) << page;
        EXPECT_EQ (calls().loadFileAsString(), "xdg-open 1\n") << page;

        juce::MemoryBlock received;
        ASSERT_TRUE (argument().loadFileAsData (received)) << page;
        EXPECT_EQ (received.toString(), page) << page;
        EXPECT_EQ (received.getSize(), page.getNumBytesAsUTF8()) << page;
    }
}

TEST_F (UpdatePageBrowser, ARefusedPageStartsNothing)
{
    install ("xdg-open");
    const auto target = pwned().getFullPathName();

    for (const auto& page : { "https://x/$(touch " + target + ")",
                              "https://x/\"; touch " + target + "; \"",
                              "https://x/`touch " + target + "`",
                              "https://x/'; touch " + target + "; '",
                              "https://dl.example/" + juce::String::repeatedString ("a", 200000) })
    {
        EXPECT_FALSE (ui::openDownloadPage (page)) << page.substring (0, 80);
        EXPECT_FALSE (calls().exists()) << page.substring (0, 80);
    }

    juce::Thread::sleep (200);
    EXPECT_FALSE (pwned().exists());
}

// Whether openDownloadPage says a browser was started: xdg-open ended well, or is still at
// work after the wait; when it fails or is missing, the next browser is tried.
TEST_F (UpdatePageBrowser, ReportsWhetherABrowserWasStarted)
{
    const auto page = ui::productPage ("tarvolin");

    install ("xdg-open", "exit 0");
    EXPECT_TRUE (ui::openDownloadPage (page));

    forget();
    install ("xdg-open", "exec /bin/sleep 4");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (ui::openDownloadPage (page));
    std::printf ("[ update  ] a launcher still running was taken as started after %.0f ms\n",
                 juce::Time::getMillisecondCounterHiRes() - start);

    if (systemBrowserInTheWay())
        GTEST_SKIP() << "/etc/alternatives/x-www-browser would be started";

    forget();
    install ("xdg-open", "exit 3");
    install ("firefox", "exit 0");
    EXPECT_TRUE (ui::openDownloadPage (page));
    EXPECT_EQ (calls().loadFileAsString(), "xdg-open 1\nfirefox 1\n");
    EXPECT_EQ (argument().loadFileAsString(), page);

    forget();
    dir.getChildFile ("firefox").deleteFile();
    EXPECT_FALSE (ui::openDownloadPage (page));
    EXPECT_EQ (calls().loadFileAsString(), "xdg-open 1\n");

    dir.getChildFile ("xdg-open").deleteFile();
    EXPECT_FALSE (ui::openDownloadPage (page));
}
