#include "remote/network_thread.h"

namespace folio::remote {

// The page's one thread: ContentClient::Poll() steps the loop once per frame.
std::thread StartNetworkThread(std::function<void()>) {
    return {};
}

} // namespace folio::remote
