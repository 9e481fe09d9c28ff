#pragma once

#include <chrono>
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
    std::string ifNoneMatch; // revalidates a cached copy: 304 when unchanged
    long throttleBytesPerSecond = 0;
    double connectTimeoutSeconds = 10;
    double stallTimeoutSeconds = 15;
    double lowSpeedBytesPerSecond = 0; // 0: no low-speed limit
    double lowSpeedWindowSeconds = 30;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::string caFile;
    bool httpsOnly = false; // also for redirects: never from https down to http
};

struct HttpResponseStart {
    long status = 0;
    std::string etag;
    std::string lastModified;
    bool hasContentRange = false;
    uint64_t contentRangeStart = 0;
    uint64_t contentRangeTotal = 0; // 0: not given
};

enum class DataVerdict { Take, Pause, Abort };

struct HttpEnd {
    bool ok = false;
    bool resumable = false; // the connection broke or stalled; what arrived is good
    std::string error;
};

// Callbacks run inside TransferPool::Poll(), on the thread that polls.
struct HttpEvents {
    std::function<bool(const HttpResponseStart&)> onStart; // false aborts
    std::function<DataVerdict(const char*, size_t)> onData;
    std::function<bool()> canResume; // asked each poll while the sink paused the transfer
    std::function<void(const HttpEnd&)> onEnd;
};

// The libcurl multi interface. One thread calls everything but Wake(): Poll() moves what the
// sockets hold, Wait() sleeps until a socket is ready, Wake() is called or the timeout passes.
class TransferPool {
public:
    explicit TransferPool(size_t bytesPerPoll = 1u << 20);
    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    int Start(const HttpRequest& request, HttpEvents events);
    void Cancel(int id); // no onEnd
    void Poll();
    void Wait(std::chrono::milliseconds timeout);
    void Wake(); // from any thread
    size_t Active() const;
    bool AnyPaused() const;
    bool HasMoreNow() const; // a transfer stopped only because this poll's share was taken

    struct Transfer;

private:
    void ResumePaused();
    void CheckStalls();
    static std::string Verdict(Transfer& transfer, std::chrono::steady_clock::time_point now);
    void CollectFinished();
    void Finish(int id, HttpEnd end);

    struct Multi;
    std::unique_ptr<Multi> multi;
    std::map<int, std::unique_ptr<Transfer>> transfers;
    int nextId = 1;
};

} // namespace folio::remote
