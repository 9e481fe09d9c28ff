#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace folio::remote {

// One worker thread for disk and CPU work (writing, hashing, unpacking), beside the network.
// Results come back as tasks that RunResults() runs on the owner's thread; `onResult` (set
// before the first Post) wakes that thread.
class WorkQueue {
public:
    WorkQueue();
    ~WorkQueue(); // drops tasks not yet started, waits for the running one
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void Post(std::function<void()> task);
    void PostResult(std::function<void()> task); // from a worker task
    void RunResults();
    bool Idle() const;

    std::function<void()> onResult;

private:
    void Run();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::deque<std::function<void()>> results;
    bool running = false;
    bool stopping = false;
    std::thread worker;
};

} // namespace folio::remote
