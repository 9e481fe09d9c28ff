// The browser's fetch behind TransferPool: the page reads each response's stream into a queue of
// its own (see remote_web.js), and Poll() moves the queued bytes into the sinks, within
// this poll's share. Timeouts are kept here, as the browser has none a page can set.
#include "remote/http_transfer.h"
#include "remote/transfer_pace.h"

#include <cstdio>
#include <emscripten.h>
#include <vector>

extern "C" {
// These are implemented in JavaScript and linked by their plain C names, with the transfer's id as
// the key on both sides. The range start is a double because a JavaScript number holds whole
// values exactly up to 2^53, far beyond an int.
void folio_fetch_start(int id, const char* url, double rangeStart, const char* ifRange,
                       const char* ifNoneMatch);
int folio_fetch_status(int id); // 0 until the response's head arrived
int folio_fetch_header(int id, const char* name, char* out, int size);
int folio_fetch_take(int id, char* out, int size);    // bytes moved; 0 when none is queued
int folio_fetch_state(int id, char* error, int size); // 0 running, 1 done, 2 failed
void folio_fetch_cancel(int id);
}

namespace folio::remote {
namespace {

using Clock = std::chrono::steady_clock;

// The most one take asks of the page's queue, and so the largest block handed to onData.
constexpr size_t kChunk = 128u << 10;

// The string is built from the returned length, not from a terminator, so the page has to return 0
// for a header that is absent.
std::string Header(int id, const char* name) {
    char text[512];
    int length = folio_fetch_header(id, name, text, sizeof text);
    return std::string(text, static_cast<size_t>(length));
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

struct TransferPool::Multi {
    size_t bytesPerPoll = 0;
};

struct TransferPool::Transfer {
    HttpEvents events;
    bool started = false;
    bool paused = false;
    // Set when the budget ran out before this transfer's queue was seen empty. HasMoreNow()
    // reports it, and Verdict() does not hold the wait against the server.
    bool shareTaken = false;
    bool httpsOnly = false;
    std::vector<char> held; // taken from the page's queue, not yet accepted by the sink
    double connectSeconds = 10;
    double stallSeconds = 15;
    double lowSpeed = 0;
    double lowSpeedWindow = 30;
    Clock::time_point begun;
    Clock::time_point deadline;
    Clock::time_point lastActivity;
    Clock::time_point windowStart;
    uint64_t windowBytes = 0;
};

TransferPool::TransferPool(size_t bytesPerPoll) : multi(std::make_unique<Multi>()) {
    multi->bytesPerPoll = bytesPerPoll;
}

// Stops the page's fetches without calling onEnd, so owners hear nothing about transfers dropped
// here.
TransferPool::~TransferPool() {
    for (auto& [id, transfer] : transfers) {
        folio_fetch_cancel(id);
    }
}

int TransferPool::Start(const HttpRequest& request, HttpEvents events) {
    auto transfer = std::make_unique<Transfer>();
    int id = nextId++;
    transfer->events = std::move(events);
    // An https address makes the transfer https-only even when the request did not ask for it.
    transfer->httpsOnly = request.httpsOnly || StartsWith(request.url, "https:");
    transfer->connectSeconds = request.connectTimeoutSeconds;
    transfer->stallSeconds = request.stallTimeoutSeconds;
    transfer->lowSpeed = request.lowSpeedBytesPerSecond;
    transfer->lowSpeedWindow = request.lowSpeedWindowSeconds;
    transfer->deadline = request.deadline;
    transfer->begun = transfer->lastActivity = transfer->windowStart = Clock::now();
    // A refused scheme still gets an id and an entry, since Finish() reports only on entries it
    // can find. onEnd therefore runs before the caller has seen the id.
    if (!StartsWith(request.url, "http:") && !StartsWith(request.url, "https:")) {
        transfers.emplace(id, std::move(transfer));
        Finish(id,
               {false, false, "refused: " + request.url + " (only http and https are fetched)"});
        return id;
    }
    // If-Range means something only beside a range, so it goes out empty when the transfer starts
    // at byte 0.
    folio_fetch_start(id, request.url.c_str(), static_cast<double>(request.rangeStart),
                      request.rangeStart > 0 ? request.ifRange.c_str() : "",
                      request.ifNoneMatch.c_str());
    transfers.emplace(id, std::move(transfer));
    return id;
}

// Ends a transfer silently, without onEnd; an id that has already ended is ignored.
void TransferPool::Cancel(int id) {
    if (transfers.erase(id) > 0) {
        folio_fetch_cancel(id);
    }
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

bool TransferPool::HasMoreNow() const {
    for (const auto& [id, transfer] : transfers) {
        if (transfer->shareTaken) {
            return true;
        }
    }
    return false;
}

// Returns at once, because blocking the page's thread would also keep the browser from delivering
// more of the streams.
void TransferPool::Wait(std::chrono::milliseconds) {}

void TransferPool::Wake() {}

// The head, then the queued body within this poll's share, then how the stream ended.
void TransferPool::Poll() {
    if (transfers.empty()) {
        return;
    }
    ResumePaused();
    // One budget is shared by the whole poll. With 300 KiB and a full queue, the takes are 128,
    // 128 and 44 KiB; then the budget is 0 and the transfer is marked shareTaken, as are later
    // ones with nothing held.
    size_t budget = multi->bytesPerPoll;
    // Ends are gathered and reported after the loop, because Finish() erases from the map being
    // walked and onEnd may call back into the pool.
    std::vector<std::pair<int, HttpEnd>> ended;
    for (auto& [id, transfer] : transfers) {
        HttpEnd end;
        if (!transfer->started) {
            long status = folio_fetch_status(id);
            // Without a head only a failed fetch ends the transfer here; a server that stays
            // silent is left to the connect timeout in Verdict().
            if (status == 0) {
                char error[512];
                int state = folio_fetch_state(id, error, sizeof error);
                if (state == 2) {
                    ended.emplace_back(id, HttpEnd{false, true, error});
                }
                continue;
            }
            transfer->started = true;
            // The pace clocks restart at the head, so the time spent waiting for it does not count
            // as a slow body.
            transfer->lastActivity = transfer->windowStart = Clock::now();
            HttpResponseStart response;
            response.status = status;
            response.etag = Header(id, "ETag");
            response.lastModified = Header(id, "Last-Modified");
            std::string range = Header(id, "Content-Range");
            unsigned long long start = 0, last = 0, total = 0;
            int got = std::sscanf(range.c_str(), "bytes %llu-%llu/%llu", &start, &last, &total);
            if (got >= 2) {
                response.hasContentRange = true;
                response.contentRangeStart = start;
                response.contentRangeTotal = got == 3 ? total : 0;
            }
            std::string redirected = Header(id, ":url");
            // The browser follows redirects itself, so the check is made on the address reported
            // with the response, before onStart or any body byte reaches the sink.
            if (transfer->httpsOnly && StartsWith(redirected, "http:")) {
                ended.emplace_back(id, HttpEnd{false, false,
                                               "refused: a redirect to " + redirected +
                                                   " (https never goes down to http)"});
                continue;
            }
            if (status >= 400) {
                ended.emplace_back(id,
                                   HttpEnd{false, false, "HTTP status " + std::to_string(status)});
                continue;
            }
            if (!transfer->events.onStart(response)) {
                ended.emplace_back(id, HttpEnd{false, false, "response refused"});
                continue;
            }
        }
        while (!transfer->paused) {
            if (transfer->held.empty()) {
                if (budget == 0) {
                    transfer->shareTaken = true;
                    break;
                }
                transfer->held.resize(std::min(kChunk, budget));
                int moved = folio_fetch_take(id, transfer->held.data(),
                                             static_cast<int>(transfer->held.size()));
                transfer->held.resize(static_cast<size_t>(moved));
                if (moved == 0) {
                    break;
                }
            }
            size_t length = transfer->held.size();
            DataVerdict verdict = transfer->events.onData(transfer->held.data(), length);
            // The refused block stays in held and is offered again unchanged once ResumePaused()
            // clears the flag, so a sink must not use bytes it answered with Pause.
            if (verdict == DataVerdict::Pause) {
                transfer->paused = true;
                break;
            }
            if (verdict == DataVerdict::Abort) {
                end.error = "transfer aborted";
                break;
            }
            transfer->held.clear();
            transfer->lastActivity = Clock::now();
            transfer->windowBytes += length;
            // A block held since an earlier poll can be larger than what is left: 128 KiB against
            // 44 KiB must give 0, not wrap around.
            budget -= std::min(length, budget);
        }
        if (!end.error.empty()) {
            ended.emplace_back(id, end);
            continue;
        }
        // The stream's state is asked for only after the queue was found empty. Asking earlier
        // could end a transfer whose last bytes are still queued.
        if (transfer->paused || !transfer->held.empty() || transfer->shareTaken) {
            continue;
        }
        char error[512];
        int state = folio_fetch_state(id, error, sizeof error);
        if (state == 1) {
            ended.emplace_back(id, HttpEnd{true, false, {}});
        } else if (state == 2) {
            ended.emplace_back(id, HttpEnd{false, true, error});
        }
    }
    for (auto& [id, end] : ended) {
        Finish(id, end);
    }
    // Comes last, so a transfer that has just ended is no longer in the map to be judged a second
    // time.
    CheckStalls();
}

void TransferPool::ResumePaused() {
    for (auto& [id, transfer] : transfers) {
        transfer->shareTaken = false;
        // A transfer without canResume stays paused only until the next poll.
        if (transfer->paused && (!transfer->events.canResume || transfer->events.canResume())) {
            transfer->paused = false;
            transfer->lastActivity = transfer->windowStart =
                Clock::now(); // a pause is not slowness
            transfer->windowBytes = 0;
        }
    }
}

// Why a transfer must end now, or empty. A paused one waits on us, not on the server.
std::string TransferPool::Verdict(Transfer& transfer, Clock::time_point now) {
    char text[160];
    // The deadline is checked first because it also binds paused transfers, which the checks below
    // let off.
    if (now >= transfer.deadline) {
        return "the deadline passed";
    }
    if (transfer.paused || transfer.shareTaken) {
        return {};
    }
    if (!transfer.started) {
        std::chrono::duration<double> waited = now - transfer.begun;
        if (waited.count() > transfer.connectSeconds) {
            std::snprintf(text, sizeof text, "no answer from the server in %.1f s",
                          transfer.connectSeconds);
            return text;
        }
        return {};
    }
    return PaceVerdict(transfer, now);
}

void TransferPool::CheckStalls() {
    auto now = Clock::now();
    std::vector<std::pair<int, std::string>> ended;
    for (auto& [id, transfer] : transfers) {
        if (auto why = Verdict(*transfer, now); !why.empty()) {
            ended.emplace_back(id, std::move(why));
        }
    }
    for (auto& [id, why] : ended) {
        // The second flag is true for timeouts and failed fetches, and false for refusals and
        // aborts.
        Finish(id, {false, true, why});
    }
}

// Nothing to collect, as Poll() finishes transfers itself.
void TransferPool::CollectFinished() {}

void TransferPool::Finish(int id, HttpEnd end) {
    auto it = transfers.find(id);
    if (it == transfers.end()) {
        return;
    }
    // The entry leaves the map before onEnd runs, so a callback that cancels this id finds
    // nothing. The local pointer keeps the events alive until the callback returns.
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    transfers.erase(it);
    folio_fetch_cancel(id);
    if (transfer->events.onEnd) {
        transfer->events.onEnd(end);
    }
}

} // namespace folio::remote
