#include "remote/work_queue.h"

#include <chrono>

namespace folio::remote {
namespace {

// Disk and CPU work share the page's one thread with the frame: a poll does this much of it.
constexpr auto kBudget = std::chrono::milliseconds(3);

} // namespace

WorkQueue::WorkQueue() = default;

WorkQueue::~WorkQueue() {
    stopping = true;
    tasks.clear();
    results.clear();
}

void WorkQueue::Post(std::function<void()> task) {
    tasks.push_back(std::move(task));
}

void WorkQueue::PostResult(std::function<void()> task) {
    results.push_back(std::move(task));
}

// The worker's tasks first, then the results they left, as the desktop's network thread sees
// them after its worker ran.
void WorkQueue::RunResults() {
    auto until = std::chrono::steady_clock::now() + kBudget;
    while (!stopping && !tasks.empty() && std::chrono::steady_clock::now() < until) {
        auto task = std::move(tasks.front());
        tasks.pop_front();
        running = true;
        task();
        running = false;
    }
    std::deque<std::function<void()>> ready;
    ready.swap(results);
    for (auto& task : ready) {
        task();
    }
}

bool WorkQueue::Idle() const {
    return tasks.empty() && results.empty() && !running;
}

void WorkQueue::Run() {}

} // namespace folio::remote
