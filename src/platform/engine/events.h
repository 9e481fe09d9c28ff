// Listener lists for bound events (per component) and class events (per class, whole run).
// A listener is (instance, thunk): two words compared by value, so removal takes out exactly the
// listener that was added. A raise walks a snapshot: the list is copy-on-write while raised, so
// additions and removals inside a raise change the next raise only, and a plain raise allocates
// nothing.
#pragma once

#include "platform/engine/handle.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace folio {

template <class... Args> struct Listener {
    void* instance = nullptr;
    void (*thunk)(void*, Args...) = nullptr;
    HandleId owner; // the component that must still exist for the call to happen

    // Member function of a component (or any Handleable).
    template <auto Method, class C> static Listener Of(C* object) {
        return Of<Method>(object, static_cast<const Handleable*>(object));
    }
    // Member function of a plain record owned by `owner`.
    template <auto Method, class C> static Listener Of(C* object, const Handleable* owner) {
        Listener l;
        l.instance = object;
        l.thunk = [](void* self, Args... args) { (static_cast<C*>(self)->*Method)(args...); };
        l.owner = owner ? owner->Handle() : HandleId{};
        return l;
    }

    void operator()(Args... args) const {
        if (owner && !HandleTable::Instance().Resolve(owner))
            return;
        thunk(instance, args...);
    }
    friend bool operator==(const Listener& a, const Listener& b) {
        return a.instance == b.instance && a.thunk == b.thunk;
    }
};

template <class L> class ListenerList {
public:
    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;
    ~ListenerList() { Drop(buffer); }

    void Add(const L& listener) { Writable().items.push_back(listener); }
    bool Remove(const L& listener) {
        if (!buffer)
            return false;
        auto& items = buffer->items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == listener) {
                auto& w = Writable().items;
                w.erase(w.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }
    void Clear() {
        if (buffer && !buffer->items.empty())
            Writable().items.clear();
    }
    size_t Count() const { return buffer ? buffer->items.size() : 0; }
    bool Contains(const L& listener) const {
        if (!buffer)
            return false;
        for (auto& l : buffer->items)
            if (l == listener)
                return true;
        return false;
    }

    template <class... A> void Raise(A&&... args) const {
        Buffer* b = buffer;
        if (!b || b->items.empty())
            return;
        ++b->refs;
        for (const L& l : b->items)
            l(args...);
        Drop(b);
    }

private:
    struct Buffer {
        int refs = 1;
        std::vector<L> items;
    };

    Buffer& Writable() {
        if (!buffer) {
            buffer = new Buffer;
        } else if (buffer->refs > 1) {
            auto* copy = new Buffer{1, buffer->items};
            --buffer->refs;
            buffer = copy;
        }
        return *buffer;
    }
    static void Drop(Buffer* b) {
        if (b && --b->refs == 0)
            delete b;
    }

    Buffer* buffer = nullptr;
};

// An event of a component: listeners wired in scene data (kept by Clear), then listeners added by
// code.
template <class... Args> class BoundEvent {
public:
    using ListenerType = Listener<Args...>;
    using DataListener = std::function<void(Args...)>;

    void AddListener(const ListenerType& l) { code.Add(l); }
    bool RemoveListener(const ListenerType& l) { return code.Remove(l); }
    void Clear() { code.Clear(); }
    size_t ListenerCount() const { return code.Count(); }
    size_t DataListenerCount() const { return data.size(); }
    bool HasListener(const ListenerType& l) const { return code.Contains(l); }

    void AddDataListener(DataListener l) { data.push_back(std::move(l)); }

    void Raise(Args... args) const {
        ++raiseCount;
        for (size_t i = 0, n = data.size(); i < n; ++i)
            data[i](args...);
        code.Raise(args...);
    }
    // How often this event was raised; session-script checks read it.
    uint64_t RaiseCount() const { return raiseCount; }

    BoundEvent() = default;
    BoundEvent(const BoundEvent&) = delete;
    BoundEvent& operator=(const BoundEvent&) = delete;

private:
    std::vector<DataListener> data;
    ListenerList<ListenerType> code;
    mutable uint64_t raiseCount = 0;
};

// Base for class events so that a torn-down world can be checked for leftovers.
class ClassEventBase {
public:
    explicit ClassEventBase(const char* name);
    ClassEventBase(const ClassEventBase&) = delete;
    ClassEventBase& operator=(const ClassEventBase&) = delete;
    virtual ~ClassEventBase();
    virtual size_t ListenerCount() const = 0;
    const char* Name() const { return name; }
    uint64_t RaiseCount() const { return raiseCount; }
    void ResetRaiseCount() { raiseCount = 0; }

    static const std::vector<ClassEventBase*>& All();

protected:
    mutable uint64_t raiseCount = 0;

private:
    const char* name;
};

template <class... Args> class ClassEvent : public ClassEventBase {
public:
    using ListenerType = Listener<Args...>;
    explicit ClassEvent(const char* name) : ClassEventBase(name) {}

    void Add(const ListenerType& l) { list.Add(l); }
    bool Remove(const ListenerType& l) { return list.Remove(l); }
    void Raise(Args... args) const {
        ++raiseCount;
        list.Raise(args...);
    }
    size_t ListenerCount() const override { return list.Count(); }

private:
    ListenerList<ListenerType> list;
};

} // namespace folio
