#include "HangingLookup.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <netdb.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace
{
std::atomic<int> begun { 0 };

// Set on a thread once it has looked up a hanging or slow name: libcurl's look-up threads.
thread_local bool looksUpSlowNames = false;

std::atomic<int> unlockStallMs { 0 };
std::atomic<bool> refuseThreadStarts { false };
std::atomic<int> refusedThreadStarts { 0 };
std::atomic<void*> curlBase { nullptr };

// Where libcurl's code lies, so that calls from it can be told apart.
void findCurl()
{
    Dl_info info {};

    if (dladdr (reinterpret_cast<const void*> (&curl_version), &info) != 0)
        curlBase = info.dli_fbase;
}

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

using GetAddrInfo = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
using MutexUnlock = int (*) (pthread_mutex_t*);
using ThreadCreate = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);

// How long a look-up of `name` takes, or -1 for a name that goes to the system.
int lookupMsOf (const char* name)
{
    if (name == nullptr)
        return -1;

    if (std::strcmp (name, testsupport::hangingHostName) == 0)
        return testsupport::hangingLookupMs;

    const std::string_view text (name);
    const auto tail = std::string (".") + testsupport::slowDomain;

    if (text.size() <= tail.size() || text.substr (text.size() - tail.size()) != tail)
        return -1;

    return std::atoi (name);
}

bool calledFromCurl (const void* returnAddress)
{
    Dl_info info {};
    return dladdr (returnAddress, &info) != 0 && info.dli_fbase == curlBase.load();
}
} // namespace

namespace testsupport
{
std::string slowHostName (int ms)
{
    return std::to_string (ms) + "." + slowDomain;
}

int hangingLookupsBegun()
{
    return begun.load();
}

StalledCurlUnlocks::StalledCurlUnlocks (int ms)
{
    findCurl();
    unlockStallMs = ms;
}

StalledCurlUnlocks::~StalledCurlUnlocks()
{
    unlockStallMs = 0;
}

RefusedThreadStarts::RefusedThreadStarts()
{
    findCurl();
    refusedThreadStarts = 0;
    refuseThreadStarts = true;
}

RefusedThreadStarts::~RefusedThreadStarts()
{
    refuseThreadStarts = false;
}

int RefusedThreadStarts::refused() const
{
    return refusedThreadStarts.load();
}
} // namespace testsupport

// Defined in the executable, these take the place of the C library's for every caller in
// the process, libcurl and its resolver threads among them; they reach the C library's
// through RTLD_NEXT. In the sanitizer build they replace the sanitizer's interceptors of
// the same names (the runtime, linked into the executable, defines them weak), so that
// calls made here bypass those interceptors; but for pthread_create, last below.
extern "C" int getaddrinfo (const char* name, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (const auto ms = lookupMsOf (name); ms >= 0)
    {
        looksUpSlowNames = true;
        ++begun;
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        return EAI_AGAIN;
    }

    static const auto system = next<GetAddrInfo> ("getaddrinfo");
    return system != nullptr ? system (name, service, hints, result) : EAI_SYSTEM;
}

extern "C" int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    // Constant-initialised, so no guard that might lock: the first calls come while the
    // process starts. Threads that race to fill it store the same address.
    static std::atomic<MutexUnlock> system { nullptr };

    auto unlock = system.load (std::memory_order_acquire);

    if (unlock == nullptr)
    {
        unlock = next<MutexUnlock> ("pthread_mutex_unlock");
        system.store (unlock, std::memory_order_release);
    }

    const auto result = unlock (mutex);
    const auto stallMs = unlockStallMs.load();

    if (stallMs > 0 && ! looksUpSlowNames && calledFromCurl (__builtin_return_address (0)))
        std::this_thread::sleep_for (std::chrono::milliseconds (stallMs));

    return result;
}

// AddressSanitizer's own, in the sanitizer build: it must see every thread start, so the
// one below goes through it there rather than straight to the C library.
extern "C" int __interceptor_pthread_create (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*)
    __attribute__ ((weak));

extern "C" int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*run) (void*),
                               void* argument)
{
    if (refuseThreadStarts.load() && ! calledFromCurl (__builtin_return_address (0)))
    {
        ++refusedThreadStarts;
        return EAGAIN;
    }

    if (__interceptor_pthread_create != nullptr)
        return __interceptor_pthread_create (thread, attributes, run, argument);

    static const auto system = next<ThreadCreate> ("pthread_create");
    return system != nullptr ? system (thread, attributes, run, argument) : EAGAIN;
}
