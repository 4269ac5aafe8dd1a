#pragma once

// The test binary's own getaddrinfo, for a resolver that has stopped answering: a look-up
// of hangingHostName blocks for hangingLookupMs and then fails, as such a look-up ends
// after the resolver's time-outs; every other name goes to the system's getaddrinfo.
namespace testsupport
{
constexpr const char* hangingHostName = "hang.invalid";
constexpr int hangingLookupMs = 3000;

// How many look-ups of hangingHostName have begun so far in this process, so that a test
// can tell that its request really waited on one (and went to no proxy instead).
int hangingLookupsBegun();
} // namespace testsupport
