/*
 * Starts run on a new thread, which the caller must join.
 */
#include "remote/network_thread.h"

namespace folio::remote {

std::thread StartNetworkThread(std::function<void()> run) {
    return std::thread(std::move(run));
}

} // namespace folio::remote
