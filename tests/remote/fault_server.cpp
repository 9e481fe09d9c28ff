/*
 * Answers GET requests on its own thread from a table of routes that tests fill, and cuts or
 * stalls the replies as each route's mode asks. The request handler and the public methods share
 * the table under one mutex. The handler copies what it needs from a route, so the body is
 * streamed later without holding that lock. Stopping must wake stalled replies before it joins the
 * thread.
 */
#include "fault_server.h"

#include <chrono>
#include <httplib.h>

namespace folio::remote::testing {

FaultServer::FaultServer() : server(std::make_unique<httplib::Server>()) {
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        // httplib parses Range before the handler runs and would slice the body by it as well.
        // Clearing the result leaves the choice of bytes to the code below.
        const_cast<httplib::Request&>(request).ranges.clear();
        std::unique_lock lock(mutex);
        auto it = routes.find(request.path);
        if (it == routes.end()) {
            response.status = 404;
            response.set_content("missing", "text/plain");
            return;
        }
        RouteState& route = it->second;
        ++route.requests;
        std::string range = request.get_header_value("Range");
        // A request without a Range header adds an empty string, so the position in the list is
        // the order of the request.
        route.ranges.push_back(range);
        size_t start = 0;
        bool guarded = request.get_header_value("If-Range") == route.etag;
        // The end of an asked range is ignored. With a 100-byte body, "bytes=40-" gives start 40
        // and Content-Range "bytes 40-99/100", while "bytes=100-" fails the bound and gets the
        // whole body with 200.
        if (!range.empty() && guarded && std::sscanf(range.c_str(), "bytes=%zu-", &start) == 1 &&
            start < route.body.size()) {
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                     std::to_string(route.body.size() - 1) + "/" +
                                                     std::to_string(route.body.size()));
        } else {
            start = 0;
            response.status = 200;
        }
        response.set_header("ETag", route.etag);
        std::string body = route.body.substr(start);
        Mode mode = route.mode;
        // The cut counts from the start of the full body, not of the range: cut 60 with start 40
        // leaves 20 bytes. The test for a start past the cut keeps the unsigned subtraction from
        // wrapping.
        size_t cut = route.cut > start ? route.cut - start : 0;
        if (mode == Mode::ShortBody) {
            body = body.substr(0, cut);
            mode = Mode::Normal;
        }
        // Measured after ShortBody has trimmed the body, so that reply looks complete, while
        // DropAfter and StallAfter still promise everything.
        size_t length = body.size();
        response.set_content_provider(
            length, "application/octet-stream",
            [this, body = std::move(body), mode, cut](size_t offset, size_t,
                                                      httplib::DataSink& sink) {
                size_t end = mode == Mode::Normal ? body.size() : cut;
                if (offset < end) {
                    size_t count = std::min<size_t>(end - offset, 64 * 1024);
                    return sink.write(body.data() + offset, count);
                }
                if (mode == Mode::StallAfter) {
                    // The wait ends when Stop sets the flag, or after ten seconds at the latest.
                    std::unique_lock wait(mutex);
                    released.wait_for(wait, std::chrono::seconds(10), [this] { return stopping; });
                }
                return false;
            });
    });
    port = server->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
}

FaultServer::~FaultServer() {
    Stop();
}

void FaultServer::Stop() {
    {
        // The flag is set and the waiters woken before the join, or the join could sit out a
        // stalled reply.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    released.notify_all();
    server->stop();
    if (thread.joinable()) {
        thread.join();
    }
}

void FaultServer::Route(const std::string& path, std::string body, Mode mode, size_t cut,
                        std::string etag) {
    std::lock_guard lock(mutex);
    routes[path] = {std::move(body), mode, cut, std::move(etag), 0, {}};
}

void FaultServer::SetMode(const std::string& path, Mode mode, size_t cut) {
    std::lock_guard lock(mutex);
    // Changes only the behaviour; the body, ETag and recorded requests stay, whereas Route resets
    // them.
    routes[path].mode = mode;
    routes[path].cut = cut;
}

std::string FaultServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

int FaultServer::Requests(const std::string& path) const {
    std::lock_guard lock(mutex);
    auto it = routes.find(path);
    return it == routes.end() ? 0 : it->second.requests;
}

std::vector<std::string> FaultServer::RangeHeaders(const std::string& path) const {
    std::lock_guard lock(mutex);
    auto it = routes.find(path);
    return it == routes.end() ? std::vector<std::string>() : it->second.ranges;
}

} // namespace folio::remote::testing
