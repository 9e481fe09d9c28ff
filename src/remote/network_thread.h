#pragma once

#include <functional>
#include <thread>

namespace folio::remote {

// The content client's network loop on a thread of its own; a host without threads returns an
// empty thread, and the client steps the loop from Poll() instead.
std::thread StartNetworkThread(std::function<void()> run);

} // namespace folio::remote
