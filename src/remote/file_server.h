#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace folio::remote {

// Serves a folder over HTTP with single byte ranges guarded by If-Range, strong ETags and
// Last-Modified: enough for packages and catalogues on one machine, and for a book's web site.
// Every answer allows any origin to read it (content is public, and a page served elsewhere fetches
// it); with isolation on, every answer also carries the headers that let the page use threads.
class FileServer {
public:
    struct Headers {
        bool crossOriginIsolation = true; // COOP same-origin + COEP require-corp
    };

    FileServer();
    explicit FileServer(Headers headers);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // Binds host:port (0 picks a free port) and serves on a background thread.
    // Returns the bound port, or -1 when binding fails.
    int Start(const std::filesystem::path& root, const std::string& host, int port);
    // Serves on the calling thread until Stop() is called from elsewhere.
    bool Run(const std::filesystem::path& root, const std::string& host, int port,
             const std::function<void(int port)>& onListening);
    void Stop();
    int RangeRequests() const; // how many requests asked for a byte range

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace folio::remote
