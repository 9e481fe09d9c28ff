#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace folio::remote::testing {

// An HTTP server on 127.0.0.1 whose routes misbehave on purpose.
class FaultServer {
public:
    enum class Mode {
        Normal,     // whole body, or the asked range when If-Range matches the ETag
        DropAfter,  // sends `cut` bytes of the promised body, then closes the connection
        StallAfter, // sends `cut` bytes, then sends nothing until the server stops
        ShortBody,  // a complete response holding only the first `cut` bytes
    };

    FaultServer();
    ~FaultServer();

    void Route(const std::string& path, std::string body, Mode mode = Mode::Normal, size_t cut = 0,
               std::string etag = "\"v1\"");
    void SetMode(const std::string& path, Mode mode, size_t cut = 0);
    std::string Url(const std::string& path) const;
    void Stop();

    int Requests(const std::string& path) const;
    std::vector<std::string> RangeHeaders(const std::string& path) const;

private:
    struct RouteState {
        std::string body;
        Mode mode = Mode::Normal;
        size_t cut = 0;
        std::string etag;
        int requests = 0;
        std::vector<std::string> ranges;
    };

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::map<std::string, RouteState> routes;
};

} // namespace folio::remote::testing
