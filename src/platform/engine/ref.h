// Ref<T>: a weak handle to an object or component that reads as none once its target is gone.
#pragma once

#include "platform/engine/handle.h"

#include <type_traits>

namespace folio {

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id(target ? static_cast<const Handleable*>(target)->Handle() : HandleId{}) {}

    T* Get() const {
        Handleable* h = HandleTable::Instance().Resolve(id);
        return h ? static_cast<T*>(h) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    HandleId Id() const { return id; }
    void Reset() { id = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    HandleId id;
};

} // namespace folio
