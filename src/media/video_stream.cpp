/*
 * Serves the picture due at a given time from a decoder that runs forward and rewinds to loop.
 * Both modes decode through Produce, which numbers pictures and shifts their times by the passes
 * already played. In caller mode At decodes as far as it needs; in ahead mode the worker fills
 * `ready`, At takes from it, and used buffers return through `spare`. Start must come before At.
 */
#include "media/video_stream.h"

namespace folio::media {

namespace {
constexpr double kDueSlack = 1e-6; // a picture due at k/fps shows at time k/fps
} // namespace

VideoStream::VideoStream(std::string file, double loopLength, bool loop, Mode mode)
    : file(std::move(file)), loopLength(loopLength), loop(loop), mode(mode) {}

VideoStream::~VideoStream() {
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep. The join then ends its use of the decoder and the queue before they are
        // destroyed.
        std::lock_guard guard(lock);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

bool VideoStream::Start(std::string& why) {
    if (mode == Mode::InCaller)
        return decoder.Open(file, why, 1);
    // Opening reads and probes the file: on the worker too, so a starting video costs the
    // frame nothing. Its failure shows up in Error().
    worker = std::thread([this] {
        std::string failure;
        if (decoder.Open(this->file, failure, 2)) {
            Work();
            return;
        }
        std::lock_guard guard(lock);
        error = failure;
    });
    return true;
}

std::string VideoStream::Error() {
    std::lock_guard guard(lock);
    return error;
}

// Gives the next picture, going on into another pass when looping. With a loop length of 2 s, the
// second pass's picture at 0.04 s gets time 2.04, while the index counts on. Two tries are the
// limit, so a file that yields nothing after a rewind ends the stream instead of spinning here.
bool VideoStream::Produce(Picture& into) {
    if (ended)
        return false;
    std::string why;
    for (int pass = 0; pass < 2; ++pass) {
        if (decoder.Next(into.picture, why)) {
            into.picture.time += offset;
            into.index = ++produced;
            return true;
        }
        if (!why.empty() || !loop || !(loopLength > 0) || !decoder.Rewind())
            break;
        offset += loopLength;
    }
    ended = true;
    if (!why.empty()) {
        std::lock_guard guard(lock);
        error = why;
    }
    return false;
}

const VideoPicture* VideoStream::At(double t, uint64_t& index) {
    return mode == Mode::Ahead ? AtAhead(t, index) : AtInCaller(t, index);
}

// Decodes one picture beyond `t` to know that the current one is the last due. At 25 fps and t =
// 0.1 it passes 0 and 0.04, stops at 0.08 and keeps 0.12 in `next`. After the end the last picture
// stays.
const VideoPicture* VideoStream::AtInCaller(double t, uint64_t& index) {
    if (!current) {
        current = std::make_unique<Picture>();
        next = std::make_unique<Picture>();
        if (!Produce(*current)) {
            current.reset();
            return nullptr;
        }
    }
    for (;;) {
        if (!haveNext && !(haveNext = Produce(*next)))
            break;
        if (next->picture.time > t + kDueSlack)
            break;
        std::swap(current, next); // the old picture's buffer takes the one after
        haveNext = false;
    }
    index = current->index;
    return &current->picture;
}

void VideoStream::Work() {
    for (;;) {
        std::unique_ptr<Picture> buffer;
        {
            std::unique_lock guard(lock);
            // This thread alone adds to the queue, so room found here is still there when the
            // picture is pushed. Decoding in between runs without the lock, which keeps At from
            // waiting for it.
            wake.wait(guard, [this] { return stopping || int(ready.size()) < kQueue; });
            if (stopping)
                return;
            if (!spare.empty()) {
                buffer = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!buffer)
            buffer = std::make_unique<Picture>();
        if (!Produce(*buffer))
            return;
        std::lock_guard guard(lock);
        ready.push_back(std::move(buffer));
    }
}

const VideoPicture* VideoStream::AtAhead(double t, uint64_t& index) {
    std::lock_guard guard(lock);
    bool took = false;
    // The first picture is taken whatever its time. After that a late caller skips ahead: with
    // 0.04, 0.08 and 0.12 queued and t = 0.1, it ends on 0.08 and the overtaken buffers go to
    // `spare`.
    while (!ready.empty() && (!current || ready.front()->picture.time <= t + kDueSlack)) {
        if (current)
            spare.push_back(std::move(current));
        current = std::move(ready.front());
        ready.pop_front();
        took = true;
    }
    if (took)
        wake.notify_one();
    if (!current)
        return nullptr;
    index = current->index;
    return &current->picture;
}

} // namespace folio::media
