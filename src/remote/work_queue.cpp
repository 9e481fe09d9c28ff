/*
 * Runs posted tasks one by one on a worker thread and keeps their results until the owner calls
 * RunResults. One mutex guards both queues and the flags, and it is released while a task runs.
 */
#include "remote/work_queue.h"

namespace folio::remote {

WorkQueue::WorkQueue() : worker([this] { Run(); }) {}

WorkQueue::~WorkQueue() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        // Swapped out so that the dropped tasks are destroyed after the lock is released.
        dropped.swap(tasks);
    }
    wake.notify_all();
    worker.join();
}

void WorkQueue::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    }
    wake.notify_one();
}

void WorkQueue::PostResult(std::function<void()> task) {
    {
        std::lock_guard lock(mutex);
        results.push_back(std::move(task));
    }
    if (onResult) {
        onResult();
    }
}

void WorkQueue::RunResults() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex);
        // Results posted while this batch runs wait for the next call.
        ready.swap(results);
    }
    for (auto& task : ready) {
        task();
    }
}

bool WorkQueue::Idle() const {
    std::lock_guard lock(mutex);
    return tasks.empty() && results.empty() && !running;
}

void WorkQueue::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !tasks.empty(); });
        if (stopping) {
            return;
        }
        auto task = std::move(tasks.front());
        tasks.pop_front();
        running = true;
        lock.unlock();
        task();
        // Destroys the task's captures before running is cleared, so Idle stays false until they
        // are gone.
        task = nullptr;
        lock.lock();
        running = false;
    }
}

} // namespace folio::remote
