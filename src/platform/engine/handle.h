// Handles: index + generation into one process-wide slot table. A handle reads as none once
// its slot has been freed, which happens when the object or component is really destroyed.
#pragma once

#include <cstdint>
#include <vector>

namespace folio {

class Handleable;

struct HandleId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 never names a live slot
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(HandleId, HandleId) = default;
};

class HandleTable {
public:
    static HandleTable& Instance();

    HandleId Acquire(Handleable* target);
    void Release(HandleId id);
    Handleable* Resolve(HandleId id) const {
        if (id.index >= slots.size())
            return nullptr;
        const Slot& s = slots[id.index];
        return s.generation == id.generation ? s.target : nullptr;
    }

private:
    struct Slot {
        Handleable* target = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
};

// Base of everything a Ref can name: objects and components.
class Handleable {
public:
    Handleable() : handle(HandleTable::Instance().Acquire(this)) {}
    Handleable(const Handleable&) = delete;
    Handleable& operator=(const Handleable&) = delete;
    virtual ~Handleable() { HandleTable::Instance().Release(handle); }

    HandleId Handle() const { return handle; }

private:
    HandleId handle;
};

} // namespace folio
