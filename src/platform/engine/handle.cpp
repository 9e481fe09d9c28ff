/*
 * Hands out slots of one shared table and takes them back; raising a slot's generation on release
 * makes the id just released stop resolving.
 */
#include "platform/engine/handle.h"

namespace folio {

HandleTable& HandleTable::Instance() {
    static HandleTable table;
    return table;
}

HandleId HandleTable::Acquire(Handleable* target) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].target = target;
    return {index, slots[index].generation};
}

void HandleTable::Release(HandleId id) {
    if (id.index >= slots.size() || slots[id.index].generation != id.generation)
        return;
    Slot& s = slots[id.index];
    s.target = nullptr;
    // A wrap from 4294967295 skips 0, which HandleId keeps for no slot.
    if (++s.generation == 0)
        s.generation = 1;
    freeSlots.push_back(id.index);
}

} // namespace folio
