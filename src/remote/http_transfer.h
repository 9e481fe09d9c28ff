#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace folio::remote {

struct HttpRequest {
    std::string url;
    uint64_t rangeStart = 0; // > 0: ask for the rest of the body from here
    std::string ifRange;     // validator guarding the range
    long throttleBytesPerSecond = 0;
    double connectTimeoutSeconds = 10;
    double stallTimeoutSeconds = 15;
};

struct HttpResponseStart {
    long status = 0;
    std::string etag;
    std::string lastModified;
    bool hasContentRange = false;
    uint64_t contentRangeStart = 0;
};

enum class DataVerdict { Take, Pause, Abort };

struct HttpEnd {
    bool ok = false;
    bool resumable = false; // the connection broke or stalled; what arrived is good
    std::string error;
};

// Callbacks run inside TransferPool::Poll() on the polling thread.
struct HttpEvents {
    std::function<bool(const HttpResponseStart&)> onStart; // false aborts
    std::function<DataVerdict(const char*, size_t)> onData;
    std::function<bool()> canResume; // asked each poll while the sink paused the transfer
    std::function<void(const HttpEnd&)> onEnd;
};

// The libcurl multi interface driven by Poll(), which never waits on the network.
class TransferPool {
public:
    explicit TransferPool(size_t bytesPerPoll = 4u << 20);
    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    int Start(const HttpRequest& request, HttpEvents events);
    void Cancel(int id); // no onEnd
    void Poll();
    size_t Active() const;

    struct Transfer;

private:
    void ResumePaused();
    void CheckStalls();
    void CollectFinished();
    void Finish(int id, HttpEnd end);

    struct Multi;
    std::unique_ptr<Multi> multi;
    std::map<int, std::unique_ptr<Transfer>> transfers;
    int nextId = 1;
};

} // namespace folio::remote
