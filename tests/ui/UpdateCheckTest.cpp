#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/socket.h>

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

enum class Answer { failure, update, upToDate };

Answer answerFor (const juce::String& body)
{
    const auto alert = ui::chooseUpdateAlert (ui::readUpdateDocument (body, "tarvolin"),
                                              "tarvolin", appName, running);
    if (alert.title == "Update Available")
        return Answer::update;
    return alert.okCancel ? Answer::failure : Answer::upToDate;
}

// A one-page HTTP server on 127.0.0.1 at an ephemeral port, on its own thread: every GET is
// answered with the same body, and the request lines are kept for the test to look at.
class LoopbackServer : private juce::Thread
{
public:
    explicit LoopbackServer (juce::String bodyToServe)
        : juce::Thread ("loopback http"), body (bodyToServe.toStdString())
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackServer() override
    {
        stopThread (5000);
    }

    juce::URL address (const juce::String& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path);
    }

    juce::StringArray requestLines() const
    {
        const std::scoped_lock lock (mutex);
        return requests;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
                answer (*client);
        }
    }

    void answer (juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos && ! threadShouldExit())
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

        const auto reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                         + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;

        // Sent by hand: a client that hangs up early must not raise SIGPIPE, and the
        // framework's accepted sockets may refuse to block (wait for room and go on).
        for (size_t sent = 0; sent < reply.size() && ! threadShouldExit();)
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
        while (! threadShouldExit() && client.waitUntilReady (true, 2000) == 1
               && client.read (buffer, (int) sizeof (buffer), false) > 0)
        {}
    }

    juce::StreamingSocket listener;
    const std::string body;
    mutable std::mutex mutex;
    juce::StringArray requests;
};

// Runs an update check against `address` and pumps the message loop until its alert comes.
std::optional<ui::UpdateAlert> checkAgainst (const juce::URL& address)
{
    // Shared, so an alert arriving after the wait has given up has somewhere to land.
    auto shown = std::make_shared<std::optional<ui::UpdateAlert>>();

    EXPECT_TRUE (ui::startUpdateCheck ("tarvolin", appName, running, address,
                                       [shown] (const ui::UpdateAlert& a) { *shown = a; }));

    for (int i = 0; i < 500 && ! shown->has_value(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return *shown;
}

struct LoopbackTest : ::testing::Test
{
    // Loopback requests must never wander off to a proxy from the environment.
    static void SetUpTestSuite()
    {
        setenv ("no_proxy", "127.0.0.1", 1);
        setenv ("NO_PROXY", "127.0.0.1", 1);
    }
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
        { "1.0-beta", Answer::update },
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
        const auto verdict = ui::readUpdateDocument (c.body, "tarvolin");
        EXPECT_TRUE (verdict.version.isEmpty() && verdict.page.isEmpty()) << c.what;
        EXPECT_EQ (answerFor (c.body), Answer::failure) << c.what;
    }

    // A JSON number is taken by its text.
    EXPECT_EQ (ui::readUpdateDocument (documentWith ("{ \"version\": 1.5 }"), "tarvolin").version, "1.5");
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
        const auto alert = ui::chooseUpdateAlert (ui::readUpdateDocument (body, "tarvolin"),
                                                  "tarvolin", appName, running);
        EXPECT_EQ (alert.pageToOpen, c.expected) << c.pageMember;
    }

    for (const auto* page : { "", "http://dl.example/t", "file:///etc/passwd", "HTTPS://dl.example" })
        EXPECT_FALSE (ui::openDownloadPage (page)) << page;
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

TEST_F (LoopbackTest, ARealFetchEndsInTheUpdateAlert)
{
    LoopbackServer server (documentWith ("{ \"version\": \"0.8.0\", \"page\": \"https://dl.example/get\" }"));

    const auto alert = checkAgainst (server.address ("/updates/ruzel.json"));

    ASSERT_TRUE (alert.has_value());
    EXPECT_EQ (alert->title, "Update Available");
    EXPECT_EQ (alert->message, "Ruzel Tarvolin 0.8.0 is available (you have 0.7.0).");
    EXPECT_EQ (alert->pageToOpen, "https://dl.example/get");
    EXPECT_EQ (server.requestLines(), juce::StringArray ("GET /updates/ruzel.json HTTP/1.1"));
}

TEST_F (LoopbackTest, OversizedBodiesAndDeadServersFail)
{
    auto huge = documentWithVersion ("0.8.0");
    huge << juce::String::repeatedString (" ", ui::maxUpdateDocumentBytes);

    {
        LoopbackServer server (huge);
        EXPECT_TRUE (ui::fetchUpdateDocument (server.address ("/updates/ruzel.json")).isEmpty());
        EXPECT_EQ (server.requestLines().size(), 1);
    }

    {
        // The largest body that is still read whole.
        LoopbackServer server (juce::String::repeatedString ("x", ui::maxUpdateDocumentBytes));
        EXPECT_EQ (ui::fetchUpdateDocument (server.address ("/")).length(), ui::maxUpdateDocumentBytes);
    }

    // Nobody listens on a port the system just handed out and took back.
    juce::URL dead;
    {
        LoopbackServer gone ("");
        dead = gone.address ("/updates/ruzel.json");
    }

    const auto alert = checkAgainst (dead);
    ASSERT_TRUE (alert.has_value());
    EXPECT_EQ (alert->title, "Check for Updates");
    EXPECT_TRUE (alert->okCancel);
    EXPECT_EQ (alert->pageToOpen, ui::productPage ("tarvolin"));
}
