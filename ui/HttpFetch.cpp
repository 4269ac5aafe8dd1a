#include "HttpFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <optional>

namespace ui
{
namespace
{
// A response head longer than this is no answer from an update service.
constexpr std::size_t maxHeadBytes = 64 * 1024;

// curl_global_init is not safe to race with other curl calls: once, before the first
// request, through a thread-safe static. Never undone: a detached fetch may outlive main.
void initialiseCurlOnce()
{
    static const auto initialised = curl_global_init (CURL_GLOBAL_DEFAULT);
    (void) initialised;
}

std::string_view withoutLineEnd (std::string_view line)
{
    while (! line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix (1);

    return line;
}

std::string_view withoutBlanks (std::string_view text)
{
    const auto isBlank = [] (char c) { return c == ' ' || c == '\t'; };

    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);

    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);

    return text;
}

bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };

    return a.size() == b.size()
        && std::equal (a.begin(), a.end(), b.begin(), [lower] (char x, char y) { return lower (x) == lower (y); });
}

// What libcurl's callbacks gather during one request (the fetching thread only).
struct Received
{
    explicit Received (std::size_t maxBody) : maxBodyBytes (maxBody) {}

    const std::size_t maxBodyBytes;
    std::string body;
    bool oversized = false;

    // The head of the latest response: a 1xx answer or a proxy's reply to CONNECT comes
    // before the real one, each beginning with its own status line; lines after a head's
    // blank line that start no new head are trailers, not headers.
    std::vector<std::string> headLines;
    std::size_t headBytes = 0;
    bool headEnded = false;
    bool headTooLong = false;
};

size_t onBodyBytes (char* data, size_t size, size_t count, void* userData)
{
    auto& received = *static_cast<Received*> (userData);
    const auto bytes = size * count;

    // Anything but `bytes` ends the transfer; the body so far always fits.
    if (bytes > received.maxBodyBytes - received.body.size())
    {
        received.oversized = true;
        return 0;
    }

    received.body.append (data, bytes);
    return bytes;
}

size_t onHeaderLine (char* data, size_t size, size_t count, void* userData)
{
    auto& received = *static_cast<Received*> (userData);
    const auto bytes = size * count;
    const auto line = withoutLineEnd ({ data, bytes });

    const auto startsAHead = (received.headLines.empty() || received.headEnded)
                          && received.body.empty() && line.substr (0, 5) == "HTTP/";

    if (startsAHead)
    {
        received.headLines.clear();
        received.headBytes = 0;
        received.headEnded = false;
    }
    else if (received.headEnded)
    {
        return bytes;
    }
    else if (line.empty())
    {
        received.headEnded = true;
        return bytes;
    }

    received.headBytes += bytes;

    if (received.headBytes > maxHeadBytes)
    {
        received.headTooLong = true;
        return 0;
    }

    received.headLines.emplace_back (line);
    return bytes;
}

// The two handles of one request, released in the order libcurl needs.
struct Transfer
{
    Transfer() : multi (curl_multi_init()), easy (curl_easy_init())
    {
        if (multi != nullptr && easy != nullptr && curl_multi_add_handle (multi, easy) != CURLM_OK)
        {
            curl_easy_cleanup (easy);
            easy = nullptr;
        }
    }

    ~Transfer()
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle (multi, easy);

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }

    Transfer (const Transfer&) = delete;
    Transfer& operator= (const Transfer&) = delete;

    CURLM* multi;
    CURL* easy;
};

bool configure (CURL* easy, const HttpRequest& request, Received& received, long timeoutMs)
{
    const auto set = [easy] (CURLoption option, auto value) { return curl_easy_setopt (easy, option, value) == CURLE_OK; };

    auto ok = set (CURLOPT_URL, request.url.c_str())
           && set (CURLOPT_PROTOCOLS_STR, "http,https")
           && set (CURLOPT_FOLLOWLOCATION, 0L)
           && set (CURLOPT_NOSIGNAL, 1L)
           // A time-out or a cancel leaves a hanging name look-up behind instead of
           // waiting for it: its thread cleans up after itself when the look-up returns.
           && set (CURLOPT_QUICK_EXIT, 1L)
           && set (CURLOPT_HTTPGET, 1L)
           && set (CURLOPT_WRITEFUNCTION, onBodyBytes)
           && set (CURLOPT_WRITEDATA, static_cast<void*> (&received))
           && set (CURLOPT_HEADERFUNCTION, onHeaderLine)
           && set (CURLOPT_HEADERDATA, static_cast<void*> (&received));

    if (request.connectionMs > 0)
        ok = ok && set (CURLOPT_CONNECTTIMEOUT_MS, (long) request.connectionMs)
                && set (CURLOPT_LOW_SPEED_LIMIT, 100L)
                && set (CURLOPT_LOW_SPEED_TIME, (long) (request.connectionMs + 999) / 1000);

    if (timeoutMs > 0)
        ok = ok && set (CURLOPT_TIMEOUT_MS, timeoutMs);

    return ok;
}
} // namespace

// Lets cancel() reach the multi handle of the fetch that waits, for as long as it waits:
// the handle is registered before the first wait and withdrawn before it is freed, both
// under the cancellation's lock.
class FetchWaiter
{
public:
    FetchWaiter (FetchCancellation* cancellationToWatch, CURLM* multi)
        : cancellation (cancellationToWatch)
    {
        if (cancellation != nullptr)
        {
            const std::scoped_lock guard (cancellation->lock);
            cancellation->waitingFetch = multi;
        }
    }

    ~FetchWaiter()
    {
        if (cancellation != nullptr)
        {
            const std::scoped_lock guard (cancellation->lock);
            cancellation->waitingFetch = nullptr;
        }
    }

    FetchWaiter (const FetchWaiter&) = delete;
    FetchWaiter& operator= (const FetchWaiter&) = delete;

    bool cancelled() const
    {
        return cancellation != nullptr && cancellation->isCancelled();
    }

private:
    FetchCancellation* const cancellation;
};

void FetchCancellation::cancel()
{
    const std::scoped_lock guard (lock);
    cancelled = true;

    if (waitingFetch != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (waitingFetch));
}

bool FetchCancellation::isCancelled() const
{
    const std::scoped_lock guard (lock);
    return cancelled;
}

HttpResponse fetchOnce (const HttpRequest& request, FetchCancellation* cancel)
{
    using Clock = std::chrono::steady_clock;
    using Outcome = HttpResponse::Outcome;

    HttpResponse response;
    const auto hasDeadline = request.deadline != Clock::time_point::max();
    const auto msLeft = [&request]
    {
        return (long) std::chrono::duration_cast<std::chrono::milliseconds> (request.deadline - Clock::now()).count();
    };

    if (hasDeadline && msLeft() <= 0)
        return { Outcome::timedOut, 0, {}, {} };

    initialiseCurlOnce();
    Transfer transfer;
    Received received (request.maxBodyBytes);

    if (transfer.multi == nullptr || transfer.easy == nullptr
        || ! configure (transfer.easy, request, received, hasDeadline ? std::max (1L, msLeft()) : 0L))
        return response;

    // Declared after the transfer, so it is withdrawn before the handles are freed.
    const FetchWaiter waiter (cancel, transfer.multi);

    for (;;)
    {
        if (waiter.cancelled())
            return { Outcome::cancelled, 0, {}, {} };

        int running = 0;

        if (curl_multi_perform (transfer.multi, &running) != CURLM_OK)
            return response;

        if (running == 0)
            break;

        if (hasDeadline && msLeft() <= 0)
            return { Outcome::timedOut, 0, {}, {} };

        // curl shortens the wait to its own next time-out; a cancel ends it at once.
        const auto waitMs = hasDeadline ? (int) std::clamp (msLeft(), 1L, 1000L) : 1000;

        if (curl_multi_poll (transfer.multi, nullptr, 0, waitMs, nullptr) != CURLM_OK)
            return response;
    }

    auto result = CURLE_FAILED_INIT;
    int messagesLeft = 0;

    while (const auto* message = curl_multi_info_read (transfer.multi, &messagesLeft))
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;

    if (received.oversized)
        return { Outcome::oversized, 0, {}, {} };

    if (result == CURLE_OPERATION_TIMEDOUT)
        return { Outcome::timedOut, 0, {}, {} };

    if (result != CURLE_OK || received.headTooLong
        || curl_easy_getinfo (transfer.easy, CURLINFO_RESPONSE_CODE, &response.status) != CURLE_OK)
        return response;

    response.outcome = Outcome::complete;
    response.headerLines = std::move (received.headLines);
    response.body = std::move (received.body);
    return response;
}

std::string locationOf (const std::vector<std::string>& headLines)
{
    constexpr std::string_view name = "location";
    std::optional<std::string_view> value;

    for (const auto& each : headLines)
    {
        const auto line = withoutLineEnd (each);

        if (line.size() <= name.size() || line[name.size()] != ':'
            || ! equalsIgnoringCase (line.substr (0, name.size()), name))
            continue;

        if (value.has_value())
            return {};

        value = withoutBlanks (line.substr (name.size() + 1));
    }

    return value.has_value() ? std::string (*value) : std::string();
}
} // namespace ui
