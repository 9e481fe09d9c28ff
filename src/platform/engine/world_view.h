// WorldView: what the drawing and playback backends may read of a world. They see live components
// (enabled, on an object active in the hierarchy) of the types registered with live tracking, the
// clock and the scenes, all through const access: a backend never changes book state.
#pragma once

#include "platform/engine/world.h"

#include <cstddef>
#include <iterator>
#include <span>

namespace folio {

// The live instances of one type, as `const T*`, in no set order.
template <class T> class LiveRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = const T*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(Component* const* p) : p(p) {}
        const T* operator*() const { return static_cast<const T*>(*p); }
        iterator& operator++() {
            ++p;
            return *this;
        }
        bool operator==(const iterator& o) const { return p == o.p; }

    private:
        Component* const* p = nullptr;
    };

    explicit LiveRange(std::span<Component* const> members) : members(members) {}
    iterator begin() const { return iterator(members.data()); }
    iterator end() const { return iterator(members.data() + members.size()); }
    size_t size() const { return members.size(); }
    bool empty() const { return members.empty(); }
    const T* operator[](size_t i) const { return static_cast<const T*>(members[i]); }

private:
    std::span<Component* const> members;
};

class WorldView {
public:
    explicit WorldView(const World& world) : world(&world) {}

    // T must be registered with LiveTracking::On; otherwise the range is empty.
    template <class T> LiveRange<T> Live() const {
        const TypeInfo* info = TypeSlot<T>::info;
        return LiveRange<T>(info ? world->Live(*info) : std::span<Component* const>{});
    }
    // Changes whenever Live<T>() gains or loses a member: a backend re-sorts only then.
    template <class T> uint64_t LiveVersion() const {
        const TypeInfo* info = TypeSlot<T>::info;
        return info ? world->LiveVersion(*info) : 0;
    }

    double Time() const { return world->Time(); }
    int64_t Frame() const { return world->Frame(); }
    double FixedDeltaTime() const { return world->FixedDeltaTime(); }
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return world->Scenes(); }
    // The tracked camera's intrinsics (platform/ar/camera_intrinsics.h): none while no camera or
    // footage drives tracking, when the `Camera`'s field of view holds instead.
    const std::optional<CameraIntrinsics>& TrackedCamera() const { return world->TrackedCamera(); }

private:
    const World* world;
};

} // namespace folio
