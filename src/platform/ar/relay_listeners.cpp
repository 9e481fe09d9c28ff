/*
 * Empties the code-added listener lists of relays that still resolve; listeners wired in scene
 * data stay.
 */
#include "platform/ar/relay_listeners.h"

namespace folio {

void ClearRelays(const std::vector<Ref<TargetEventRelay>>& relays) {
    for (const auto& ref : relays) {
        if (TargetEventRelay* relay = ref.Get()) {
            relay->OnTargetFound.Clear();
            relay->OnTargetLost.Clear();
        }
    }
}

} // namespace folio
