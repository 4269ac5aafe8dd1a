#include "HangingLookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
std::atomic<int> begun { 0 };

using GetAddrInfo = int (*) (const char*, const char*, const addrinfo*, addrinfo**);

// The definition this one hides: the C library's, or a sanitizer's wrapper of it.
GetAddrInfo systemGetAddrInfo()
{
    static const auto next = reinterpret_cast<GetAddrInfo> (dlsym (RTLD_NEXT, "getaddrinfo"));
    return next;
}
} // namespace

namespace testsupport
{
int hangingLookupsBegun()
{
    return begun.load();
}
} // namespace testsupport

// Defined in the executable, this takes the place of the C library's for every caller in
// the process, libcurl's resolver threads among them.
extern "C" int getaddrinfo (const char* name, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (name != nullptr && std::strcmp (name, testsupport::hangingHostName) == 0)
    {
        ++begun;
        std::this_thread::sleep_for (std::chrono::milliseconds (testsupport::hangingLookupMs));
        return EAI_AGAIN;
    }

    const auto next = systemGetAddrInfo();
    return next != nullptr ? next (name, service, hints, result) : EAI_SYSTEM;
}
