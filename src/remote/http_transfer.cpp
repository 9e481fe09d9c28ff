#include "remote/http_transfer.h"

#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <stdexcept>
#include <vector>

namespace folio::remote {
namespace {

using Clock = std::chrono::steady_clock;

// Data is taken in one poll until either this much time or the byte budget is spent.
constexpr auto kPollTime = std::chrono::microseconds(700);

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string TrimLine(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool IsResumableError(CURLcode code) {
    switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
        return true;
    default:
        return false;
    }
}

} // namespace

struct TransferPool::Multi {
    CURLM* handle = nullptr;
    size_t bytesPerPoll = 0;
    size_t budget = 0; // bytes still taken this poll
    Clock::time_point pollDeadline;
};

struct TransferPool::Transfer {
    int id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpEvents events;
    HttpResponseStart response;
    Multi* multi = nullptr;
    double stallSeconds = 15;
    Clock::time_point lastActivity;
    bool started = false;
    bool paused = false;
    std::string abortReason;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headers);
    }
};

namespace {

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TransferPool::Transfer*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->response = {}; // a new response (after a redirect or 100 Continue)
        return line.size();
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) {
        return line.size();
    }
    std::string name = Lower(line.substr(0, colon));
    std::string value = TrimLine(line.substr(colon + 1));
    if (name == "etag") {
        transfer->response.etag = value;
    } else if (name == "last-modified") {
        transfer->response.lastModified = value;
    } else if (name == "content-range") {
        unsigned long long start = 0;
        if (std::sscanf(value.c_str(), "bytes %llu-", &start) == 1) {
            transfer->response.hasContentRange = true;
            transfer->response.contentRangeStart = start;
        }
    }
    return line.size();
}

bool BeginBody(TransferPool::Transfer& transfer) {
    transfer.started = true;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    if (transfer.response.status >= 400) {
        transfer.abortReason = "HTTP status " + std::to_string(transfer.response.status);
        return false;
    }
    if (!transfer.events.onStart(transfer.response)) {
        transfer.abortReason = "response refused";
        return false;
    }
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<TransferPool::Transfer*>(user);
    size_t length = size * count;
    if (!transfer.started && !BeginBody(transfer)) {
        return 0;
    }
    bool tookSome = transfer.multi->budget < transfer.multi->bytesPerPoll;
    if (tookSome &&
        (length > transfer.multi->budget || Clock::now() > transfer.multi->pollDeadline)) {
        transfer.paused = true; // enough for this poll; curl keeps the data
        return CURL_WRITEFUNC_PAUSE;
    }
    switch (transfer.events.onData(data, length)) {
    case DataVerdict::Take:
        transfer.lastActivity = Clock::now();
        transfer.multi->budget -= std::min(length, transfer.multi->budget);
        return length;
    case DataVerdict::Pause:
        transfer.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    case DataVerdict::Abort:
        if (transfer.abortReason.empty()) {
            transfer.abortReason = "transfer aborted";
        }
        return 0;
    }
    return 0;
}

} // namespace

TransferPool::TransferPool(size_t bytesPerPoll) : multi(std::make_unique<Multi>()) {
    static GlobalInit init;
    multi->handle = curl_multi_init();
    if (multi->handle == nullptr) {
        throw std::runtime_error("cannot start libcurl");
    }
    multi->bytesPerPoll = bytesPerPoll;
}

TransferPool::~TransferPool() {
    for (auto& [id, transfer] : transfers) {
        curl_multi_remove_handle(multi->handle, transfer->easy);
    }
    transfers.clear();
    curl_multi_cleanup(multi->handle);
}

int TransferPool::Start(const HttpRequest& request, HttpEvents events) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = nextId++;
    transfer->events = std::move(events);
    transfer->multi = multi.get();
    transfer->stallSeconds = request.stallTimeoutSeconds;
    transfer->lastActivity = Clock::now();
    CURL* easy = transfer->easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::ceil(request.connectTimeoutSeconds * 1000)));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "folio/1");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (request.throttleBytesPerSecond > 0) {
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                         static_cast<curl_off_t>(request.throttleBytesPerSecond));
    }
    if (request.rangeStart > 0) {
        std::string range = std::to_string(request.rangeStart) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        if (!request.ifRange.empty()) {
            transfer->headers =
                curl_slist_append(transfer->headers, ("If-Range: " + request.ifRange).c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        }
    }
    curl_multi_add_handle(multi->handle, easy);
    int id = transfer->id;
    transfers.emplace(id, std::move(transfer));
    return id;
}

void TransferPool::Cancel(int id) {
    auto it = transfers.find(id);
    if (it == transfers.end()) {
        return;
    }
    curl_multi_remove_handle(multi->handle, it->second->easy);
    transfers.erase(it);
}

size_t TransferPool::Active() const {
    return transfers.size();
}

void TransferPool::Poll() {
    if (transfers.empty()) {
        return;
    }
    multi->budget = multi->bytesPerPoll;
    multi->pollDeadline = Clock::now() + kPollTime;
    ResumePaused();
    int running = 0;
    curl_multi_perform(multi->handle, &running);
    CollectFinished();
    CheckStalls();
}

void TransferPool::ResumePaused() {
    std::vector<Transfer*> ready;
    for (auto& [id, transfer] : transfers) {
        if (transfer->paused && (!transfer->events.canResume || transfer->events.canResume())) {
            ready.push_back(transfer.get());
        }
    }
    for (Transfer* transfer : ready) {
        transfer->paused = false;
        transfer->lastActivity = Clock::now();
        curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
    }
}

void TransferPool::CheckStalls() {
    auto now = Clock::now();
    std::vector<int> stalled;
    for (auto& [id, transfer] : transfers) {
        std::chrono::duration<double> quiet = now - transfer->lastActivity;
        if (!transfer->paused && quiet.count() > transfer->stallSeconds) {
            stalled.push_back(id);
        }
    }
    for (int id : stalled) {
        char text[64];
        std::snprintf(text, sizeof text, "no data for %.1f s: the transfer stalled",
                      transfers[id]->stallSeconds);
        Finish(id, {false, true, text});
    }
}

void TransferPool::CollectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi->handle, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        Transfer* transfer = nullptr;
        int id = 0;
        for (auto& [key, value] : transfers) {
            if (value->easy == message->easy_handle) {
                id = key;
                transfer = value.get();
            }
        }
        if (transfer == nullptr) {
            continue;
        }
        CURLcode code = message->data.result;
        HttpEnd end;
        if (code == CURLE_OK && !transfer->started && !BeginBody(*transfer)) {
            end.error = transfer->abortReason;
        } else if (code == CURLE_OK) {
            end.ok = true;
        } else if (!transfer->abortReason.empty()) {
            end.error = transfer->abortReason;
        } else {
            end.resumable = IsResumableError(code);
            end.error =
                transfer->errorText[0] != '\0' ? transfer->errorText : curl_easy_strerror(code);
        }
        Finish(id, end);
    }
}

void TransferPool::Finish(int id, HttpEnd end) {
    auto it = transfers.find(id);
    if (it == transfers.end()) {
        return;
    }
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    transfers.erase(it);
    curl_multi_remove_handle(multi->handle, transfer->easy);
    if (transfer->events.onEnd) {
        transfer->events.onEnd(end);
    }
}

} // namespace folio::remote
