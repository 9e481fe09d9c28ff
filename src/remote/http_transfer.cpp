/*
 * Runs HTTP downloads on one libcurl multi handle, driven by the thread that calls Poll(). Start()
 * sets up a transfer and stores it under an id; nothing is sent or received until a Poll(). Each
 * Poll() refills a byte budget shared by the pool, resumes paused transfers, lets libcurl call
 * OnHeader() and OnBody(), and then reports transfers that finished or ran out of time. Those
 * reports go through Finish(), which takes the transfer out of the map before calling onEnd;
 * Cancel() and the destructor drop transfers without that call.
 */
#include "remote/http_transfer.h"

#include "remote/transfer_pace.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <curl/curl.h>
#include <stdexcept>
#include <vector>

namespace folio::remote {
namespace {

using Clock = std::chrono::steady_clock;

// Used as a function-local static in the pool's constructor, so the global setup runs once per
// process, before the first handle is made, even if two threads create pools together.
struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

std::string Lower(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values, which a plain char can hold for bytes above
        // 127; hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string TrimLine(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Tells a connection that broke from a request that failed for good. After these codes the bytes
// already delivered remain usable, and a new request can ask for the rest through rangeStart.
// Codes not listed, such as a failed certificate check, give false.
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

bool StartsWith(const std::string& text, const char* prefix) {
    return Lower(text.substr(0, std::strlen(prefix))) == prefix;
}

std::string TransferError(CURLcode code, const char* detail) {
    // libcurl's own detail says more than the generic text for the code, but the buffer stays
    // empty for some errors.
    std::string text = detail[0] != '\0' ? detail : curl_easy_strerror(code);
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE) {
        return "the server's TLS certificate is not trusted (" + text +
               "); a private authority is given with --ca FILE or content.ca";
    }
    // The protocol tests look for the quoted name in libcurl's message. If its wording differs,
    // the general refusal further down still applies. With the quotes included, "http" does not
    // match "https".
    if (code == CURLE_UNSUPPORTED_PROTOCOL && text.find("\"file\"") != std::string::npos) {
        return "redirect to a file:// location is refused";
    }
    if (code == CURLE_UNSUPPORTED_PROTOCOL && text.find("\"http\"") != std::string::npos) {
        return "refused: " + text + " (https never goes down to http)";
    }
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        return "refused: " + text + " (only http and https are fetched)";
    }
    return text;
}

} // namespace

// Each poll takes a share of bytes, so progress, stalls and new requests are seen between
// shares instead of after a whole fast download.
struct TransferPool::Multi {
    CURLM* handle = nullptr;
    size_t bytesPerPoll = 0;
    // Bytes the current poll may still take, counted over all transfers together; Poll() sets it
    // back to bytesPerPoll.
    size_t budget = 0;
};

// libcurl keeps raw pointers to this object and to errorText, so it must not move while its handle
// is in use; the map therefore holds it by unique_ptr. The handle must leave the multi handle
// before the destructor runs.
struct TransferPool::Transfer {
    int id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpEvents events;
    HttpResponseStart response;
    Multi* multi = nullptr;
    double stallSeconds = 15;
    double lowSpeed = 0;
    double lowSpeedWindow = 30;
    Clock::time_point deadline = Clock::time_point::max();
    Clock::time_point lastActivity;
    Clock::time_point windowStart;
    uint64_t windowBytes = 0;
    bool started = false;
    bool paused = false;
    bool shareTaken = false; // paused by the poll's byte share, not by the sink
    std::string abortReason;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        // Freed after the easy handle, because libcurl uses the list without copying it. A null
        // list is fine.
        curl_slist_free_all(headers);
    }
};

namespace {

// libcurl calls this once per header line, and the data has no terminating zero. Returning
// anything but the line's full length would make libcurl fail the transfer, so lines of no
// interest return it too.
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
        unsigned long long end = 0;
        unsigned long long total = 0;
        int got = std::sscanf(value.c_str(), "bytes %llu-%llu/%llu", &start, &end, &total);
        if (got >= 1) {
            transfer->response.hasContentRange = true;
            transfer->response.contentRangeStart = start;
            transfer->response.contentRangeTotal = got == 3 ? total : 0;
        }
    }
    return line.size();
}

// Runs once per transfer, at the first body block or, when there is no body, from
// CollectFinished(). By then redirects have been followed, so the status is the final one. A
// status of 400 or more ends the transfer without asking onStart, which keeps an error page out of
// the sink; a 304 does reach onStart.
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
    // The first block of a poll is taken whatever its size, or one larger than the whole share
    // could never pass. With bytesPerPoll 100 and blocks of 60, the first leaves 40, the second
    // pauses, and the next poll takes it from a fresh 100. With bytesPerPoll 0 the test never
    // holds and there is no limit.
    if (transfer.multi->budget < transfer.multi->bytesPerPoll && length > transfer.multi->budget) {
        transfer.paused = transfer.shareTaken = true; // curl keeps the data for the next poll
        return CURL_WRITEFUNC_PAUSE;
    }
    switch (transfer.events.onData(data, length)) {
    case DataVerdict::Take:
        // Only blocks the sink accepts count as activity and towards the speed window.
        transfer.lastActivity = Clock::now();
        transfer.windowBytes += length;
        transfer.multi->budget -= std::min(length, transfer.multi->budget);
        return length;
    case DataVerdict::Pause:
        // libcurl hands over the same block again after the pause, so a sink that answers Pause
        // must not have used any of it.
        transfer.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    case DataVerdict::Abort:
        if (transfer.abortReason.empty()) {
            transfer.abortReason = "transfer aborted";
        }
        // Returning fewer bytes than were offered makes libcurl stop with a write error;
        // abortReason keeps the real cause for the report.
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
    // The easy handles must leave the multi handle before they are cleaned up, and the multi
    // handle goes last.
    for (auto& [id, transfer] : transfers) {
        curl_multi_remove_handle(multi->handle, transfer->easy);
    }
    transfers.clear();
    curl_multi_cleanup(multi->handle);
}

// Only queues the transfer, so no callback runs in here. libcurl copies the option strings, so the
// request need not outlive the call. onStart and onData must be set, since they are called without
// a test; canResume and onEnd may be empty.
int TransferPool::Start(const HttpRequest& request, HttpEvents events) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = nextId++;
    transfer->events = std::move(events);
    transfer->multi = multi.get();
    transfer->stallSeconds = request.stallTimeoutSeconds;
    transfer->lowSpeed = request.lowSpeedBytesPerSecond;
    transfer->lowSpeedWindow = request.lowSpeedWindowSeconds;
    transfer->deadline = request.deadline;
    transfer->lastActivity = transfer->windowStart = Clock::now();
    CURL* easy = transfer->easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // The same list governs the first request and its redirects. An https URL allows https only,
    // even without httpsOnly; an http URL may be redirected to https unless httpsOnly is set, and
    // then it is refused outright.
    const char* protocols =
        request.httpsOnly || StartsWith(request.url, "https:") ? "https" : "http,https";
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
    }
    // Keeps libcurl from using signals for timeouts, which does not go well with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    // Rounded up, because libcurl reads 0 as its own default timeout: 0.0004 seconds becomes 1 ms,
    // not 0.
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
    // A rangeStart of 500 asks for "500-", everything from byte 500 on. If-Range makes sense only
    // together with a range, so it is added only here.
    if (request.rangeStart > 0) {
        std::string range = std::to_string(request.rangeStart) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        if (!request.ifRange.empty()) {
            transfer->headers =
                curl_slist_append(transfer->headers, ("If-Range: " + request.ifRange).c_str());
        }
    }
    if (!request.ifNoneMatch.empty()) {
        transfer->headers =
            curl_slist_append(transfer->headers, ("If-None-Match: " + request.ifNoneMatch).c_str());
    }
    if (transfer->headers != nullptr) {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    }
    curl_multi_add_handle(multi->handle, easy);
    // Read before the move below, which leaves transfer empty.
    int id = transfer->id;
    transfers.emplace(id, std::move(transfer));
    return id;
}

void TransferPool::Cancel(int id) {
    // An id that has already ended is ignored, so a late Cancel() does nothing.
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

bool TransferPool::AnyPaused() const {
    for (const auto& [id, transfer] : transfers) {
        if (transfer->paused) {
            return true;
        }
    }
    return false;
}

// When this is true the caller can poll again at once: the held block is already inside libcurl,
// so no socket needs to become ready for it.
bool TransferPool::HasMoreNow() const {
    for (const auto& [id, transfer] : transfers) {
        if (transfer->shareTaken) {
            return true;
        }
    }
    return false;
}

void TransferPool::Wait(std::chrono::milliseconds timeout) {
    // Unlike curl_multi_wait, this sleeps for the timeout even when there is no socket to watch.
    curl_multi_poll(multi->handle, nullptr, 0, static_cast<int>(timeout.count()), nullptr);
}

void TransferPool::Wake() {
    // A wakeup sent while nobody waits is kept and makes the next curl_multi_poll return at once,
    // so it is not lost between Poll() and Wait().
    curl_multi_wakeup(multi->handle);
}

void TransferPool::Poll() {
    if (transfers.empty()) {
        return;
    }
    // The order matters. The budget is refilled first, since resuming can deliver data straight
    // away. Finished transfers are collected before the time checks, so one that completed in this
    // poll is not reported as late.
    multi->budget = multi->bytesPerPoll;
    ResumePaused();
    int running = 0;
    curl_multi_perform(multi->handle, &running);
    CollectFinished();
    CheckStalls();
}

void TransferPool::ResumePaused() {
    std::vector<Transfer*> ready;
    for (auto& [id, transfer] : transfers) {
        // A transfer stopped by the share resumes without asking the sink, which never refused
        // anything. Without a canResume callback, a sink's pause lasts until the next poll.
        if (transfer->paused &&
            (transfer->shareTaken || !transfer->events.canResume || transfer->events.canResume())) {
            ready.push_back(transfer.get());
        }
    }
    std::vector<std::pair<int, std::string>> failed;
    for (Transfer* transfer : ready) {
        // Cleared before curl_easy_pause(), because OnBody() can run inside that call and pause
        // again; clearing them afterwards would lose the new pause.
        transfer->paused = transfer->shareTaken = false;
        transfer->lastActivity = transfer->windowStart = Clock::now(); // a pause is not slowness
        transfer->windowBytes = 0;
        // Resuming hands curl's held data to the sink at once; a refusal there ends the transfer.
        CURLcode code = curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
        if (code != CURLE_OK) {
            failed.emplace_back(transfer->id, transfer->abortReason.empty()
                                                  ? TransferError(code, transfer->errorText)
                                                  : transfer->abortReason);
        }
    }
    // Ending the transfers only now keeps the pointers in ready valid throughout the loop above.
    for (auto& [id, why] : failed) {
        Finish(id, {false, false, why});
    }
}

// Why a transfer must end now, or empty. A paused one waits on us, not on the server.
std::string TransferPool::Verdict(Transfer& transfer, Clock::time_point now) {
    // Tested before the pause, so the deadline also ends a transfer whose sink is holding it back.
    // The default deadline is the latest time there is and is not reached.
    if (now >= transfer.deadline) {
        return "the deadline passed";
    }
    if (transfer.paused) {
        return {};
    }
    return PaceVerdict(transfer, now);
}

void TransferPool::CheckStalls() {
    auto now = Clock::now();
    // Collected first, because Finish() erases from the map being walked and onEnd may start or
    // cancel other transfers. Only ids are kept; Finish() looks each one up again.
    std::vector<std::pair<int, std::string>> ended;
    for (auto& [id, transfer] : transfers) {
        if (auto why = Verdict(*transfer, now); !why.empty()) {
            ended.emplace_back(id, std::move(why));
        }
    }
    for (auto& [id, why] : ended) {
        Finish(id, {false, true, why});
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
        // Copied out now, because the message is no longer valid once Finish() removes the handle.
        CURLcode code = message->data.result;
        HttpEnd end;
        // A block refused by the sink can still end as CURLE_OK (delivered while resuming a pause,
        // or the last block): our own verdict comes first.
        if (!transfer->abortReason.empty()) {
            end.error = transfer->abortReason;
        } else if (code == CURLE_OK && !transfer->started && !BeginBody(*transfer)) {
            // Reached when no body arrived, as with a 304 or an empty file: the status check and
            // onStart still have to happen. A 404 without a body thus ends as "HTTP status 404",
            // not as a success.
            end.error = transfer->abortReason;
        } else if (code == CURLE_OK) {
            end.ok = true;
        } else {
            // Only a libcurl error can be resumable here; a refusal by the status or the sink
            // stays final.
            end.resumable = IsResumableError(code);
            end.error = TransferError(code, transfer->errorText);
        }
        Finish(id, end);
    }
}

void TransferPool::Finish(int id, HttpEnd end) {
    auto it = transfers.find(id);
    if (it == transfers.end()) {
        return;
    }
    // Taken out of the map before onEnd, so the callback sees Active() without it and may call
    // Start() for a retry. The local pointer keeps the transfer alive until onEnd returns, and an
    // id already gone returns above, so onEnd runs at most once.
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    transfers.erase(it);
    curl_multi_remove_handle(multi->handle, transfer->easy);
    if (transfer->events.onEnd) {
        transfer->events.onEnd(end);
    }
}

} // namespace folio::remote
