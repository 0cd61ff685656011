#pragma once

namespace talvix::testing {

// Before the first web view: the engine resolves no host name, so the chart provider is out of reach
// whatever network the machine has; as root (the test machines) its sandbox is off, which it needs there.
// A test executable that calls it also gets the sanitizer settings the engine's library needs.
void keepWebEngineOffline();

} // namespace talvix::testing
