#pragma once

namespace talvix::testing {

// Before the first web view: the engine resolves no host name but the loopback ones, so the chart provider
// is out of reach whatever network the machine has and a page of the test's own is not; as root (the test
// machines) its sandbox is off, which it needs there. A test executable that calls it also gets the sanitizer
// settings the engine's library needs.
void keepWebEngineOffline();

} // namespace talvix::testing
