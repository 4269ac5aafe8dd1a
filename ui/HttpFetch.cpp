#include "HttpFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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

// CURLOPT_QUICK_EXIT leaves a running name look-up behind instead of joining its thread.
// Before 8.14.0 libcurl detaches that thread only after letting go of the look-up's lock,
// and a look-up that returns in between frees what the detach then reads; so it is set
// only where the library loaded at run time, not the one built against, has the fix.
bool quickExitIsSafe()
{
    static const bool safe = curl_version_info (CURLVERSION_NOW)->version_num >= 0x080E00;
    return safe;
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

// The two handles of one request and what their callbacks write to, released in the
// order libcurl needs. The release waits for a name look-up still running (see
// BackgroundReleases).
struct Transfer
{
    explicit Transfer (std::size_t maxBodyBytes)
        : multi (curl_multi_init()), easy (curl_easy_init()), received (maxBodyBytes)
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
    Received received;
    Transfer* nextKept = nullptr;  // see BackgroundReleases::keep
};

// Transfers that ended before libcurl was done with them. Without QUICK_EXIT, releasing
// one joins the thread of a name look-up that may still hang, so each is released on a
// thread of its own, which ends when the look-up returns; with it, that thread ends at
// once. Never freed: those threads may outlive main, and touch nothing of the app's.
class BackgroundReleases
{
public:
    static BackgroundReleases& instance()
    {
        static auto* const releases = new BackgroundReleases();
        return *releases;
    }

    void release (std::unique_ptr<Transfer> transfer)
    {
        // The thread owns it once started; a thread that never starts must not free it.
        auto* const doomed = transfer.release();
        ++running;

        try
        {
            std::thread ([this, doomed]
            {
                delete doomed;
                --running;
            }).detach();
            return;
        }
        catch (const std::exception&)  // std::system_error or std::bad_alloc
        {
        }

        --running;
        keep (doomed);
    }

    std::atomic<int> running { 0 };

private:
    BackgroundReleases() = default;

    // A process that cannot start a thread keeps the transfer's handles for good rather
    // than wait here for its look-up: the fetch still returns at once. A list, so that
    // they stay reachable; linked through the transfers, so that keeping one allocates
    // nothing.
    void keep (Transfer* transfer)
    {
        const std::scoped_lock guard (keptLock);
        transfer->nextKept = kept;
        kept = transfer;
    }

    std::mutex keptLock;
    Transfer* kept = nullptr;
};

// None of libcurl's own time-outs but its five-minute connection default, beyond any limit
// the update check sets: one that ended a transfer during a name look-up would join the
// look-up's thread inside curl_multi_perform (see runTransfer).
bool configure (CURL* easy, const HttpRequest& request, Received& received)
{
    const auto set = [easy] (CURLoption option, auto value) { return curl_easy_setopt (easy, option, value) == CURLE_OK; };

    auto ok = set (CURLOPT_URL, request.url.c_str())
           && set (CURLOPT_PROTOCOLS_STR, "http,https")
           && set (CURLOPT_FOLLOWLOCATION, 0L)
           && set (CURLOPT_NOSIGNAL, 1L)
           && (! quickExitIsSafe() || set (CURLOPT_QUICK_EXIT, 1L))
           && set (CURLOPT_HTTPGET, 1L)
           && set (CURLOPT_WRITEFUNCTION, onBodyBytes)
           && set (CURLOPT_WRITEDATA, static_cast<void*> (&received))
           && set (CURLOPT_HEADERFUNCTION, onHeaderLine)
           && set (CURLOPT_HEADERDATA, static_cast<void*> (&received));

    // libcurl checks the speed only once the request is under way, the look-up long over.
    if (request.connectionMs > 0)
        ok = ok && set (CURLOPT_LOW_SPEED_LIMIT, 100L)
                && set (CURLOPT_LOW_SPEED_TIME, (long) (request.connectionMs + 999) / 1000);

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

namespace
{
using Clock = std::chrono::steady_clock;

enum class Ending { finished, failed, cancelled, timedOut };

// Whether libcurl has connected and sent the request: the name look-up, the connection
// and the handshake are behind it.
bool isPastConnecting (CURL* easy)
{
    curl_off_t microseconds = 0;
    return curl_easy_getinfo (easy, CURLINFO_PRETRANSFER_TIME_T, &microseconds) == CURLE_OK
        && microseconds > 0;
}

// Drives the transfer until libcurl is done with it, or until this loop ends it. Every
// limit is the loop's own, checked before libcurl is called again: libcurl's time-outs,
// or an error it met, end a transfer inside curl_multi_perform, where a look-up still
// running would be joined.
Ending runTransfer (Transfer& transfer, FetchCancellation* cancel, Clock::time_point deadline,
                    Clock::time_point connectBy)
{
    const FetchWaiter waiter (cancel, transfer.multi);

    for (;;)
    {
        if (waiter.cancelled())
            return Ending::cancelled;

        const auto now = Clock::now();
        const auto connecting = connectBy != Clock::time_point::max() && ! isPastConnecting (transfer.easy);

        if (now >= deadline || (connecting && now >= connectBy))
            return Ending::timedOut;

        int running = 0;

        if (curl_multi_perform (transfer.multi, &running) != CURLM_OK)
            return Ending::failed;

        if (running == 0)
            return Ending::finished;

        // curl shortens the wait to its own next step; a cancel ends it at once.
        const auto wakeAt = connecting ? std::min (deadline, connectBy) : deadline;
        const auto waitMs = std::clamp ((long) std::chrono::duration_cast<std::chrono::milliseconds> (wakeAt - Clock::now()).count() + 1,
                                        1L, 1000L);

        if (curl_multi_poll (transfer.multi, nullptr, 0, (int) waitMs, nullptr) != CURLM_OK)
            return Ending::failed;
    }
}
} // namespace

HttpResponse fetchOnce (const HttpRequest& request, FetchCancellation* cancel)
{
    using Outcome = HttpResponse::Outcome;

    HttpResponse response;

    if (Clock::now() >= request.deadline)
        return { Outcome::timedOut, 0, {}, {} };

    initialiseCurlOnce();
    auto transfer = std::make_unique<Transfer> (request.maxBodyBytes);
    auto& received = transfer->received;

    if (transfer->multi == nullptr || transfer->easy == nullptr
        || ! configure (transfer->easy, request, received))
        return response;

    const auto connectBy = request.connectionMs > 0
                             ? Clock::now() + std::chrono::milliseconds (request.connectionMs)
                             : Clock::time_point::max();
    const auto ending = runTransfer (*transfer, cancel, request.deadline, connectBy);

    if (ending != Ending::finished)
    {
        // Its name look-up may still hang: the caller is not kept waiting for it.
        BackgroundReleases::instance().release (std::move (transfer));

        if (ending == Ending::cancelled)
            return { Outcome::cancelled, 0, {}, {} };

        if (ending == Ending::timedOut)
            return { Outcome::timedOut, 0, {}, {} };

        return response;
    }

    auto result = CURLE_FAILED_INIT;
    int messagesLeft = 0;

    while (const auto* message = curl_multi_info_read (transfer->multi, &messagesLeft))
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;

    if (received.oversized)
        return { Outcome::oversized, 0, {}, {} };

    if (result == CURLE_OPERATION_TIMEDOUT)
        return { Outcome::timedOut, 0, {}, {} };

    if (result != CURLE_OK || received.headTooLong
        || curl_easy_getinfo (transfer->easy, CURLINFO_RESPONSE_CODE, &response.status) != CURLE_OK)
        return response;

    response.outcome = Outcome::complete;
    response.headerLines = std::move (received.headLines);
    response.body = std::move (received.body);
    return response;
}

int fetchesStillReleasing()
{
    return BackgroundReleases::instance().running.load();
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
