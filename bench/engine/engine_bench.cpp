// Engine hot paths: frame steps, routine resumes, event raises, template instantiation.
// Each benchmark also reports heap allocations per iteration, which must be 0 in a steady frame.
#include "heap_count.h"
#include "platform/engine/world.h"

#include <benchmark/benchmark.h>

namespace folio {
namespace {

// The step is a bare increment, so the frame benchmark measures the cost of reaching the component
// rather than work done in it.
class Ticker : public Component {
public:
    int ticks = 0;
    static void Register(TypeBuilder<Ticker>&) {}

protected:
    void OnFrame() override { ++ticks; }
};

class Idle : public Component {
public:
    static void Register(TypeBuilder<Idle>&) {}
};

class Looper : public Component {
public:
    static void Register(TypeBuilder<Looper>&) {}
    // Never finishes: each resume goes round the loop once and suspends again, so a started
    // routine costs one resume per frame for as long as the world steps.
    TimedRoutine Loop() {
        for (;;)
            co_await WaitFrame();
    }
};

class Sink : public Component {
public:
    int64_t sum = 0;
    static void Register(TypeBuilder<Sink>&) {}
    void OnValue(int v) { sum += v; }
};

// Counts allocations over its own scope: the start is read on construction and the result is
// stored by the destructor. Keep it in a block that closes right after the timed loop, so that
// setup and the counters added later stay out of the figure.
struct AllocationCounter {
    benchmark::State& state;
    uint64_t start = bench::HeapAllocations();
    ~AllocationCounter() {
        // The right side of an assignment is evaluated first, so the count is read before the
        // counter's map entry can allocate. The max avoids a division by zero when no iteration
        // ran.
        state.counters["allocs/iter"] =
            benchmark::Counter(double(bench::HeapAllocations() - start) /
                               double(std::max<int64_t>(1, state.iterations())));
    }
};

void BM_FrameOf10000PerFrameSteps(benchmark::State& state) {
    World world;
    GameObject& root = world.CreateObject("Root");
    for (int i = 0; i < 10000; ++i) {
        GameObject& o = world.CreateObject("T", &root);
        o.AddComponent<Ticker>();
        o.AddComponent<Idle>(); // no per-frame step: never visited
    }
    world.Spawn(root);
    for (int i = 0; i < 3; ++i)
        world.Step(); // warm: first frames, vector capacities
    {
        AllocationCounter count{state};
        for (auto _ : state)
            world.Step();
    }
    // kIsRate divides by the elapsed time and kInvert turns the result over, giving seconds per
    // step. If a frame takes 50 us, 10000 / 50 us is 2e8 steps per second, which inverts to 5 ns.
    state.counters["ns/step"] =
        benchmark::Counter(10000.0 * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf10000PerFrameSteps)->Unit(benchmark::kMicrosecond);

void BM_10000RoutinesResumingEachFrame(benchmark::State& state) {
    World world;
    GameObject& root = world.CreateObject("Root");
    std::vector<Looper*> loopers;
    for (int i = 0; i < 10000; ++i)
        loopers.push_back(world.CreateObject("L", &root).AddComponent<Looper>());
    world.Spawn(root);
    for (auto* l : loopers)
        (void)l->StartRoutine(l->Loop());
    // Untimed frames bring the routines into their loop, so the count below sees plain resumes and
    // not the start.
    for (int i = 0; i < 3; ++i)
        world.Step();
    {
        AllocationCounter count{state};
        for (auto _ : state)
            world.Step();
    }
    state.counters["ns/resume"] =
        benchmark::Counter(10000.0 * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_10000RoutinesResumingEachFrame)->Unit(benchmark::kMicrosecond);

void BM_BoundEventRaise(benchmark::State& state) {
    World world;
    GameObject& o = world.CreateObject("O");
    std::vector<Sink*> sinks;
    BoundEvent<int> event;
    for (int i = 0; i < state.range(0); ++i) {
        sinks.push_back(o.AddComponent<Sink>());
        // Each sink is bound as its own listener, so one raise makes state.range(0) calls.
        event.AddListener(Listener<int>::Of<&Sink::OnValue>(sinks.back()));
    }
    world.Spawn(o);
    {
        AllocationCounter count{state};
        int v = 0;
        for (auto _ : state)
            event.Raise(++v);
    }
    // Using a sum after the loop keeps the compiler from treating the listeners' additions as dead
    // work.
    benchmark::DoNotOptimize(sinks[0]->sum);
    state.counters["ns/listener"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoundEventRaise)->Arg(1)->Arg(8);

void BM_Instantiate100ObjectTemplate(benchmark::State& state) {
    RegisterComponent<Idle>("Idle");
    World world;
    Template t;
    t.root.name = "Root";
    for (int i = 0; i < 9; ++i) {
        TemplateNode child;
        child.name = std::to_string(i);
        child.components.emplace_back(TypeSlot<Idle>::info);
        for (int k = 0; k < 10; ++k) {
            TemplateNode leaf;
            leaf.name = std::to_string(k);
            leaf.components.emplace_back(TypeSlot<Idle>::info);
            // push_back stores a copy, so a node must have its components and children in place
            // before it is added to its parent.
            child.children.push_back(leaf);
        }
        t.root.children.push_back(child);
    } // 1 + 9 + 90 = 100 objects
    GameObject& parent = world.CreateObject("Parent");
    world.Spawn(parent);
    for (auto _ : state) {
        GameObject* instance = world.Instantiate(t, &parent);
        // Destroying the instance in every iteration keeps the parent from gathering 100 more
        // objects each time. The time reported therefore covers creation, destruction and one
        // frame step.
        instance->Destroy();
        world.Step();
    }
}
BENCHMARK(BM_Instantiate100ObjectTemplate)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace folio

BENCHMARK_MAIN();
