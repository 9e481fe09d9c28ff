// The per-index listener records of the components that list relays (the cover selectors, the model
// loader): relay i's found and lost events call the owner's handlers with i.
#pragma once

#include "platform/ar/image_target.h"
#include "platform/engine/ref.h"

#include <memory>
#include <vector>

namespace folio {

template <class Owner> struct IndexListener {
    Owner* owner;
    int index;
    void Found() { owner->OnTargetFound(index); }
    void Lost() { owner->OnTargetLost(index); }
};

// Adds one record per relay; an empty relay entry gets no listener.
template <class Owner>
void ListenToRelays(Owner& owner, const std::vector<Ref<TargetEventRelay>>& relays,
                    std::vector<std::unique_ptr<IndexListener<Owner>>>& records) {
    for (size_t i = 0; i < relays.size(); ++i) {
        auto record = std::make_unique<IndexListener<Owner>>(
            IndexListener<Owner>{&owner, static_cast<int>(i)});
        if (TargetEventRelay* relay = relays[i].Get()) {
            relay->OnTargetFound.AddListener(
                Listener<>::Of<&IndexListener<Owner>::Found>(record.get(), &owner));
            relay->OnTargetLost.AddListener(
                Listener<>::Of<&IndexListener<Owner>::Lost>(record.get(), &owner));
        }
        records.push_back(std::move(record));
    }
}

// Clears every code-added listener of every listed relay that still exists, the owner's and
// anyone else's.
void ClearRelays(const std::vector<Ref<TargetEventRelay>>& relays);

} // namespace folio
