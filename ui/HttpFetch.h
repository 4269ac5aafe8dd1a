#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// One plain HTTP(S) GET through libcurl, with nothing done behind the caller's back: no
// redirect is followed, the body comes back as the bytes that arrived and the response
// head as the lines that arrived, and another thread can end the request at once. The
// update check builds its redirects and its limits on top of this.
namespace ui
{
// Ends a running fetch from another thread. One object may serve several fetches in turn
// (the requests of one redirect chain); once cancelled it stays cancelled, and a fetch
// given a cancelled object fails without a request.
class FetchCancellation
{
public:
    FetchCancellation() = default;
    FetchCancellation (const FetchCancellation&) = delete;
    FetchCancellation& operator= (const FetchCancellation&) = delete;

    // Any thread; wakes a fetch that waits for the network, which then fails at once.
    void cancel();
    bool isCancelled() const;

private:
    friend class FetchWaiter;

    mutable std::mutex lock;
    bool cancelled = false;
    void* waitingFetch = nullptr;  // the libcurl multi handle of the fetch now waiting
};

struct HttpRequest
{
    std::string url;                // http or https; other schemes are refused
    // Name look-up, connection and handshake. 0 leaves only curl's own five-minute limit,
    // which, when it ends a hanging look-up, waits inside the fetch for that look-up.
    int connectionMs = 0;
    // When the whole request must be over (body included), however slowly bytes come.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::size_t maxBodyBytes = 0;   // one byte more ends the request as oversized
};

struct HttpResponse
{
    enum class Outcome { complete, failed, oversized, cancelled, timedOut };
    Outcome outcome = Outcome::failed;
    long status = 0;                       // the final response's status code
    std::vector<std::string> headerLines;  // its head, status line first, line ends removed
    std::string body;                      // as received (at most maxBodyBytes)
};

// Blocks until the response is in, the request fails, the deadline or the connection time
// passes or `cancel` is cancelled, even while a name look-up hangs: a request that ends
// before libcurl is done with it leaves its connection to be released on a thread of its
// own, which waits for the look-up (see fetchesStillReleasing); where no thread can be
// started, the connection is kept, never released. Any thread. TLS
// certificates are verified (curl's default). When the request has a connection time, a
// transfer that brings fewer than 100 bytes per second for that long also fails, as the
// framework's own streams do.
HttpResponse fetchOnce (const HttpRequest& request, FetchCancellation* cancel = nullptr);

// How many requests that ended early are still being released in the background; each
// such release ends when its name look-up returns. Any thread.
int fetchesStillReleasing();

// The Location header's value among the lines of one response head (status line and
// header lines, line ends optional): the line whose name is "Location" in any case,
// followed at once by ":", its value without the blanks around it. Empty when no line
// names it, or when two do (a response that names two places names none).
std::string locationOf (const std::vector<std::string>& headLines);
} // namespace ui
