/*
 * Checks the order, timing and lifetime rules of event listeners, both for events held by an
 * object and for class-wide ones. Listener components append to a shared list of numbers that
 * encodes who was called and with what, so comparing that list checks both order and count.
 * Components have to be made in a world before they can be bound as listeners, and the last test
 * destroys its world to see what stays registered.
 */
#include "platform/engine/events.h"
#include "probe.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

// Each call is logged as id * 100 + value, so 207 means listener 2 received 7. The pointers are
// borrowed from the fixture and must be set before an event reaches the component.
class Listenee : public Component {
public:
    std::vector<int>* calls = nullptr;
    BoundEvent<int>* event = nullptr;
    Listenee* other = nullptr;
    int id = 0;
    static void Register(TypeBuilder<Listenee>&) {}

    void OnValue(int v) { calls->push_back(id * 100 + v); }
    // Changes the listener list from inside a raise, in both directions. The removal works with a
    // newly built Listener, because listeners are matched by method and object, not by identity.
    void AddOtherAndRemoveSelf(int v) {
        calls->push_back(id * 100 + v);
        event->AddListener(Listener<int>::Of<&Listenee::OnValue>(other));
        event->RemoveListener(Listener<int>::Of<&Listenee::AddOtherAndRemoveSelf>(this));
    }
};

// Make hands out components owned by the world, wired to this fixture's list and event.
struct EventFixture : ::testing::Test {
    World world;
    std::vector<int> calls;
    BoundEvent<int> event;
    Listenee* Make(int id) {
        GameObject& o = world.CreateObject("L" + std::to_string(id));
        auto* l = o.AddComponent<Listenee>();
        l->calls = &calls;
        l->event = &event;
        l->id = id;
        world.Spawn(o);
        return l;
    }
};

// Component 2 is added before component 1, so 207 before 107 shows that order follows adding, not
// id or creation. The data listener is added last yet logs its bare 7 first.
TEST_F(EventFixture, DataListenersRunFirstThenCodeListenersInOrderAdded) {
    Listenee* a = Make(1);
    Listenee* b = Make(2);
    event.AddListener(Listener<int>::Of<&Listenee::OnValue>(b));
    event.AddListener(Listener<int>::Of<&Listenee::OnValue>(a));
    event.AddDataListener([this](int v) { calls.push_back(v); });
    event.Raise(7);
    EXPECT_EQ(calls, (std::vector<int>{7, 207, 107}));
}

// The first raise logs only 101: the listener added during it is not called yet. The second logs
// only 202, as the first listener is gone by then.
TEST_F(EventFixture, ChangesDuringARaiseTakeEffectAtTheNextRaise) {
    Listenee* a = Make(1);
    Listenee* b = Make(2);
    a->other = b;
    event.AddListener(Listener<int>::Of<&Listenee::AddOtherAndRemoveSelf>(a));
    event.Raise(1);
    EXPECT_EQ(calls, (std::vector<int>{101}));
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<int>{101, 202}));
}

// The same listener is added twice and one removal leaves one, hence a single 103. After Clear
// only the data listener answers, and removing a listener that is no longer there returns false.
TEST_F(EventFixture, RemovalTakesOutOneEqualListenerAndClearKeepsDataListeners) {
    Listenee* a = Make(1);
    event.AddListener(Listener<int>::Of<&Listenee::OnValue>(a));
    event.AddListener(Listener<int>::Of<&Listenee::OnValue>(a));
    event.AddDataListener([this](int v) { calls.push_back(v); });
    EXPECT_TRUE(event.RemoveListener(Listener<int>::Of<&Listenee::OnValue>(a)));
    event.Raise(3);
    EXPECT_EQ(calls, (std::vector<int>{3, 103}));
    event.Clear();
    calls.clear();
    event.Raise(4);
    EXPECT_EQ(calls, (std::vector<int>{4}));
    EXPECT_FALSE(event.RemoveListener(Listener<int>::Of<&Listenee::OnValue>(a)));
}

// The listener is deliberately left in the event, so the raise has to notice that its component is
// gone.
TEST_F(EventFixture, ListenerOfADestroyedComponentIsSkipped) {
    Listenee* a = Make(1);
    event.AddListener(Listener<int>::Of<&Listenee::OnValue>(a));
    a->Object().Destroy();
    world.Step();
    event.Raise(5);
    EXPECT_TRUE(calls.empty());
}

// A component that follows a class event and, as components must, removes its listener at
// destruction.
class ClassFollower : public Component {
public:
    // Static, so it outlives any world; a listener left behind would refer to a destroyed
    // component.
    static inline ClassEvent<bool> Changed{"ClassFollower.Changed"};
    int seen = 0;
    static void Register(TypeBuilder<ClassFollower>&) {}
    void OnChanged(bool) { ++seen; }

protected:
    void OnCreate() override { Changed.Add(Listener<bool>::Of<&ClassFollower::OnChanged>(this)); }
    void OnDestroy() override {
        Changed.Remove(Listener<bool>::Of<&ClassFollower::OnChanged>(this));
    }
};

TEST(ClassEvents, EveryClassEventIsEmptyAfterAWorldIsTornDown) {
    {
        // The inner scope ends the world before the counts are checked, and f must not be used
        // after it.
        World world;
        GameObject& o = world.CreateObject("O");
        auto* f = o.AddComponent<ClassFollower>();
        world.Spawn(o);
        ClassFollower::Changed.Raise(true);
        EXPECT_EQ(f->seen, 1);
        EXPECT_EQ(ClassFollower::Changed.ListenerCount(), 1u);
    }
    // Goes through all registered class events, not just the one above, and names the one that
    // still has listeners.
    for (const ClassEventBase* e : ClassEventBase::All())
        EXPECT_EQ(e->ListenerCount(), 0u) << e->Name();
}

} // namespace
} // namespace folio::test
