#pragma once

#include <string>

// The test binary's own getaddrinfo, for a resolver that has stopped answering: a look-up
// of hangingHostName blocks for hangingLookupMs and then fails, as such a look-up ends
// after the resolver's time-outs; a look-up of slowHostName (ms) does the same after that
// many milliseconds; every other name goes to the system's getaddrinfo. Its own
// pthread_mutex_unlock and pthread_create too, to stall libcurl's unlocks or refuse
// thread starts while a test asks for it.
namespace testsupport
{
constexpr const char* hangingHostName = "hang.invalid";
constexpr int hangingLookupMs = 3000;

// "<ms>.slow.invalid": a name whose look-up takes `ms` and then fails. Every such name
// lies under slowDomain.
constexpr const char* slowDomain = "slow.invalid";
std::string slowHostName (int ms);

// How many look-ups of hangingHostName or a slow name have begun so far in this process,
// so that a test can tell that its request really waited on one (and went to no proxy
// instead).
int hangingLookupsBegun();

// While one lives, every pthread_mutex_unlock that libcurl calls outside a thread that
// looked up a hanging or slow name sleeps `ms` after unlocking. That widens the gap between
// libcurl letting go of a lock and its next step, so that a look-up returning in between
// is certain instead of rare. One at a time.
class StalledCurlUnlocks
{
public:
    explicit StalledCurlUnlocks (int ms);
    ~StalledCurlUnlocks();

    StalledCurlUnlocks (const StalledCurlUnlocks&) = delete;
    StalledCurlUnlocks& operator= (const StalledCurlUnlocks&) = delete;
};

// While one lives, a thread started from anywhere but libcurl fails to start (EAGAIN), as
// in a process that has run out of threads; libcurl's own look-up threads still start.
// One at a time.
class RefusedThreadStarts
{
public:
    RefusedThreadStarts();
    ~RefusedThreadStarts();

    RefusedThreadStarts (const RefusedThreadStarts&) = delete;
    RefusedThreadStarts& operator= (const RefusedThreadStarts&) = delete;

    int refused() const;  // how many starts it has refused so far
};
} // namespace testsupport
