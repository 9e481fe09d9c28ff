/*
 * Answers GET requests for the files under one folder, and the OPTIONS requests browsers send
 * before some cross-origin fetches. Configure() fixes the folder and registers the handlers;
 * Start() or Run() then binds the port and listens, on a new thread or on the caller's. Serve()
 * turns the URL path into a path below the root, builds the validators, settles the byte range and
 * leaves the body to a callback that reads the file while it is sent. Handlers run on the
 * library's worker threads, so the state they share is either set before listening starts or
 * atomic.
 */
#include "remote/file_server.h"

#include "remote/safe_path.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <fstream>
#include <httplib.h>
#include <thread>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;

// Both ends are byte offsets in the file, so a range holds end - start + 1 bytes: 0 to 99 is 100
// bytes.
struct ByteRange {
    uint64_t start = 0;
    uint64_t end = 0; // inclusive
};

// HTTP dates are in GMT and whole seconds, whatever the machine's time zone. gmtime_r fills a
// local tm, because requests run in parallel and gmtime would share one buffer between them.
std::string HttpDate(fs::file_time_type time) {
    auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(time));
    std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

std::string ContentType(const fs::path& path) {
    // Browsers compile wasm as it streams only when it is labelled as such, and a module script
    // must carry a JavaScript type.
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".glb", "model/gltf-binary"},
        {".gltf", "model/gltf+json"},
        {".bin", "application/octet-stream"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".flac", "audio/flac"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
        {".y4m", "video/x-yuv4mpeg"},
        {".txt", "text/plain; charset=utf-8"},
        {".session", "text/plain; charset=utf-8"},
        {".gz", "application/gzip"},
        {".tgz", "application/gzip"},
        {".zip", "application/zip"},
    };
    // Lowercasing lets photo.JPG match .jpg. Only the last extension counts, so a.tar.gz is looked
    // up as .gz.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (auto& [known, type] : kTypes) {
        if (extension == known) {
            return type;
        }
    }
    return "application/octet-stream";
}

// One range only; nullopt when the header is absent, malformed or asks for several.
std::optional<ByteRange> ParseRange(const std::string& header, uint64_t size, bool& unsatisfiable) {
    // Stays false for a header that is merely ignored, so the caller can tell that case (send the
    // whole file) from a range outside the file (status 416).
    unsatisfiable = false;
    if (header.rfind("bytes=", 0) != 0 || header.find(',') != std::string::npos) {
        return std::nullopt;
    }
    std::string byteRange = header.substr(6);
    auto dash = byteRange.find('-');
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    std::string first = byteRange.substr(0, dash);
    std::string last = byteRange.substr(dash + 1);
    try {
        if (first.empty()) {
            // A suffix counts from the end: with size 1000, -200 gives 800 to 999. One longer than
            // the file is cut to its size, so -5000 gives 0 to 999.
            uint64_t suffix = std::stoull(last);
            if (suffix == 0 || size == 0) {
                unsatisfiable = true;
                return std::nullopt;
            }
            return ByteRange{size - std::min(suffix, size), size - 1};
        }
        uint64_t start = std::stoull(first);
        // A missing end, or one past the file, becomes the last byte: with size 1000, both 500-
        // and 500-4999 give 500 to 999. For an empty file size - 1 wraps to the largest value, but
        // start >= size then holds for every start and the range is refused.
        uint64_t end = last.empty() ? size - 1 : std::min<uint64_t>(std::stoull(last), size - 1);
        if (start >= size || end < start) {
            unsatisfiable = true;
            return std::nullopt;
        }
        return ByteRange{start, end};
    } catch (const std::exception&) {
        // stoull throws on text that is no number or does not fit; the header is then ignored.
        return std::nullopt;
    }
}

// Appends instead of chaining operator+, which GCC 12 misreads under -Wrestrict.
std::string Joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const auto& part : parts) {
        text += part;
    }
    return text;
}

} // namespace

// Keeps httplib out of the public header. The handlers capture this object's address, which stays
// valid because FileServer holds it through a unique_ptr and cannot be copied.
struct FileServer::Impl {
    Headers headers;
    httplib::Server server;
    fs::path root;
    std::thread thread;
    std::atomic<int> rangeRequests{0};

    void Serve(const httplib::Request& request, httplib::Response& response);
    void SetSiteHeaders(httplib::Response& response) const;
    void Configure(const fs::path& folder);
};

// Serve() calls this before its checks, so a 404 or 416 carries the headers too and a page from
// another origin can read the status. The exposed list lets that page's script see Content-Range
// and ETag, which browsers otherwise hide from it.
void FileServer::Impl::SetSiteHeaders(httplib::Response& response) const {
    response.set_header("Access-Control-Allow-Origin", "*");
    response.set_header("Access-Control-Expose-Headers",
                        "Content-Length, Content-Range, ETag, Accept-Ranges");
    response.set_header("Cross-Origin-Resource-Policy", "cross-origin");
    if (headers.crossOriginIsolation) {
        response.set_header("Cross-Origin-Opener-Policy", "same-origin");
        response.set_header("Cross-Origin-Embedder-Policy", "require-corp");
    }
}

void FileServer::Impl::Configure(const fs::path& folder) {
    // An absolute root still holds if the process later changes its current directory.
    root = fs::absolute(folder);
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    };
    // httplib also routes HEAD requests to the GET handlers and leaves out the body itself.
    server.Get(".*", handler);
    // A ranged or conditional fetch from another origin asks first.
    server.Options(".*", [this](const httplib::Request&, httplib::Response& response) {
        SetSiteHeaders(response);
        response.set_header("Access-Control-Allow-Methods", "GET, HEAD, OPTIONS");
        response.set_header("Access-Control-Allow-Headers", "Range, If-Range, If-None-Match");
        response.set_header("Access-Control-Max-Age", "86400");
        // The answer is headers only, hence 204. A browser may reuse it for up to 86400 seconds,
        // one day.
        response.status = 204;
    });
}

void FileServer::Impl::Serve(const httplib::Request& request, httplib::Response& response) {
    // Ranges are answered here, so that If-Range decides and not the library.
    const_cast<httplib::Request&>(request).ranges.clear();
    SetSiteHeaders(response);
    std::string asked = request.path.size() > 1 ? request.path.substr(1) : "";
    // "/" becomes index.html and "/book/" becomes book/index.html. "/book" without the slash names
    // a folder, fails the regular file test below and gets a 404.
    if (asked.empty() || asked.back() == '/') {
        asked += "index.html"; // a site's folders open at their page
    }
    auto relative = SafeRelativePath(asked);
    std::error_code error;
    // A path that SafeRelativePath() rejects is never joined to the root; it gets the same 404 as
    // a missing file.
    fs::path path = relative ? root / *relative : fs::path();
    if (!relative || !fs::is_regular_file(path, error)) {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
        return;
    }
    uint64_t size = fs::file_size(path, error);
    auto modified = fs::last_write_time(path, error);
    auto ticks = modified.time_since_epoch().count();
    // Size and modification time stand in for a hash, so no content is read to build the tag. The
    // cast keeps a negative tick count, possible when the file clock's epoch lies in the future,
    // from adding a second dash.
    std::string etag = Joined(
        {"\"", std::to_string(size), "-", std::to_string(static_cast<uint64_t>(ticks)), "\""});
    std::string lastModified = HttpDate(modified);
    response.set_header("ETag", etag);
    response.set_header("Last-Modified", lastModified);
    response.set_header("Accept-Ranges", "bytes");

    ByteRange range{0, size == 0 ? 0 : size - 1};
    bool partial = false;
    if (request.has_header("Range")) {
        // Counts a request even when its range is then ignored or refused.
        ++rangeRequests;
        std::string guard = request.get_header_value("If-Range");
        // A stale guard switches the range off, the 416 included: the client gets the whole
        // current file with status 200 and cannot join pieces of two versions.
        bool current = guard.empty() || guard == etag || guard == lastModified;
        bool unsatisfiable = false;
        auto asked = ParseRange(request.get_header_value("Range"), size, unsatisfiable);
        if (current && unsatisfiable) {
            response.status = 416;
            response.set_header("Content-Range", Joined({"bytes */", std::to_string(size)}));
            return;
        }
        if (current && asked) {
            range = *asked;
            partial = true;
        }
    }
    response.status = partial ? 206 : 200;
    if (partial) {
        response.set_header("Content-Range",
                            Joined({"bytes ", std::to_string(range.start), "-",
                                    std::to_string(range.end), "/", std::to_string(size)}));
    }
    // The range spans the whole file unless partial is set, so one formula serves both: 500 to 999
    // gives 500. An empty file needs its own case, since 0 to 0 would count one byte.
    uint64_t length = size == 0 ? 0 : range.end - range.start + 1;
    // The provider runs after Serve() has returned, so it must own the stream. It is stored in a
    // copyable std::function and an ifstream cannot be copied, hence the shared_ptr.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    response.set_content_provider(
        length, ContentType(path),
        [file, start = range.start](size_t offset, size_t remaining, httplib::DataSink& sink) {
            char buffer[64 * 1024];
            size_t want = std::min(remaining, sizeof buffer);
            // offset counts from the start of the body, not of the file: for range 500 to 999 the
            // first call has offset 0 and reads from byte 500. A read that yields nothing, as when
            // the file has shrunk, returns false and ends the response.
            file->seekg(static_cast<std::streamoff>(start + offset));
            file->read(buffer, static_cast<std::streamsize>(want));
            auto got = static_cast<size_t>(file->gcount());
            return got > 0 && sink.write(buffer, got);
        });
}

FileServer::FileServer() : FileServer(Headers{}) {}

FileServer::FileServer(Headers headers) : impl(std::make_unique<Impl>()) {
    impl->headers = headers;
}

FileServer::~FileServer() {
    Stop();
}

int FileServer::Start(const fs::path& root, const std::string& host, int port) {
    impl->Configure(root);
    // Binding on the caller's thread means a failure or the chosen port is known before the
    // background thread exists.
    int bound = port == 0 ? impl->server.bind_to_any_port(host)
                          : (impl->server.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        return -1;
    }
    impl->thread = std::thread([this] { impl->server.listen_after_bind(); });
    return bound;
}

bool FileServer::Run(const fs::path& root, const std::string& host, int port,
                     const std::function<void(int)>& onListening) {
    impl->Configure(root);
    int bound = port == 0 ? impl->server.bind_to_any_port(host)
                          : (impl->server.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        return false;
    }
    // Called after binding, so a port chosen by the system is already known, and before the
    // blocking call below. The callback must not be empty.
    onListening(bound);
    return impl->server.listen_after_bind();
}

void FileServer::Stop() {
    // stop() comes first, because the thread ends only when listen_after_bind() returns. After
    // Run() there is no thread to join.
    impl->server.stop();
    if (impl->thread.joinable()) {
        impl->thread.join();
    }
}

int FileServer::RangeRequests() const {
    return impl->rangeRequests.load();
}

} // namespace folio::remote
