/*
 * Works out an MP4 video's duration from its index tables and checks that the file is long enough
 * for its samples, without decoding. ReadMoov loads the moov box, and the helpers then step
 * through those bytes as nested Spans that point into the one buffer. ReadTrack adds up the sample
 * times and calls SampleExtent to find where the sample data ends. ProbeMp4Video returns 1 with
 * the duration, -1 with a reason for a faulty file, and 0 when this reader cannot judge the file.
 */
#include "scene_data/mp4_probe.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace folio::scene_data {

namespace {

constexpr uint64_t kMaxMoovBytes = uint64_t(64) << 20;
constexpr int kMaxTopBoxes = 4096;
// Bounds the walk over samples of one fixed size, which have no size table in the file to limit
// their number.
constexpr uint32_t kMaxSamples = 50'000'000;

// Video codecs the player's decoder reads from MP4; others are left to the full probe.
constexpr std::array<std::string_view, 8> kVideoCodecs = {"avc1", "avc3", "hvc1", "hev1",
                                                          "mp4v", "av01", "vp09", "vp08"};

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t Be64(const uint8_t* p) {
    return uint64_t(Be32(p)) << 32 | Be32(p + 4);
}

// A box's payload inside a parent's bytes.
struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Written as a subtraction because at + n could wrap around for numbers taken from the file.
    bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    // Does no check of its own: call Has for the same four bytes first.
    uint32_t U32(size_t at) const { return Be32(data + at); }
};

// The payload of the first child box of `type`; nothing when absent or when a box header lies.
std::optional<Span> Child(Span parent, std::string_view type, size_t start = 0) {
    size_t at = start;
    while (parent.Has(at, 8)) {
        uint64_t size = parent.U32(at);
        size_t header = 8;
        // A box starts with a 32-bit size and a 4-letter type. Size 1 means a 64-bit size follows
        // the type, and size 0 means the box runs to the end of its parent.
        if (size == 1) {
            if (!parent.Has(at, 16))
                return std::nullopt;
            size = Be64(parent.data + at + 8);
            header = 16;
        } else if (size == 0) {
            size = parent.size - at;
        }
        // A size below the header's would stall the walk or step back, and one past the parent
        // would read outside the buffer.
        if (size < header || size > parent.size - at)
            return std::nullopt;
        if (std::string_view(reinterpret_cast<const char*>(parent.data + at + 4), 4) == type)
            return Span{parent.data + at + header, size_t(size - header)};
        at += size_t(size);
    }
    return std::nullopt;
}

// Takes the first box of each type at its level; one missing step gives nothing.
std::optional<Span> Path(Span from, std::initializer_list<std::string_view> types) {
    std::optional<Span> s = from;
    for (auto t : types) {
        s = Child(*s, t);
        if (!s)
            return std::nullopt;
    }
    return s;
}

// The moov box's bytes, found by walking the file's top-level boxes; false when the file does
// not start with an ftyp box (not an MP4), `why` set when it does but has no readable moov.
bool ReadMoov(std::ifstream& in, uint64_t fileSize, std::vector<uint8_t>& moov, std::string& why) {
    uint64_t at = 0;
    for (int i = 0; i < kMaxTopBoxes && at + 8 <= fileSize; ++i) {
        uint8_t h[16];
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(h), 8))
            break;
        std::string_view type(reinterpret_cast<const char*>(h + 4), 4);
        // Leaves `why` alone, so the caller can tell a different format from a damaged MP4.
        if (i == 0 && type != "ftyp")
            return false;
        uint64_t size = Be32(h), header = 8;
        if (size == 1) {
            // The extra bytes land behind the type in `h`, so the view `type` stays valid.
            if (!in.read(reinterpret_cast<char*>(h + 8), 8))
                break;
            size = Be64(h + 8);
            header = 16;
        } else if (size == 0) {
            size = fileSize - at;
        }
        if (size < header || size > fileSize - at) {
            why = "damaged MP4: the " + std::string(type) + " box at byte " + std::to_string(at) +
                  " runs past the end of the file";
            return true;
        }
        if (type == "moov") {
            // Checked before the resize, so a false size cannot demand a huge allocation.
            if (size - header > kMaxMoovBytes) {
                why = "damaged MP4: its moov box is over " + std::to_string(kMaxMoovBytes >> 20) +
                      " MiB";
                return true;
            }
            moov.resize(size_t(size - header));
            in.seekg(std::streamoff(at + header));
            if (!in.read(reinterpret_cast<char*>(moov.data()), std::streamsize(moov.size())))
                why = "damaged MP4: cannot read its moov box";
            return true;
        }
        at += size;
    }
    // `at` is still 0 when not even the first box could be passed, as in a file shorter than 8
    // bytes.
    why = at == 0 ? "damaged MP4" : "damaged MP4: no moov box (a cut-off download?)";
    return true;
}

bool IsVideoTrack(Span trak) {
    auto hdlr = Path(trak, {"mdia", "hdlr"});
    // The handler type follows four bytes of version and flags and four reserved ones.
    return hdlr && hdlr->Has(8, 4) &&
           std::string_view(reinterpret_cast<const char*>(hdlr->data + 8), 4) == "vide";
}

struct Track {
    uint32_t timescale = 0;
    uint64_t sampleTime = 0; // the samples' durations added
    uint64_t dataEnd = 0;    // where the last byte of sample data lies
    uint32_t samples = 0;
};

// The sizes of the samples (stsz) placed by chunk (stsc, stco/co64); false on a table that
// does not fit its box.
bool SampleExtent(Span stbl, Track& t) {
    auto stsz = Child(stbl, "stsz");
    auto stsc = Child(stbl, "stsc");
    auto stco = Child(stbl, "stco");
    auto co64 = Child(stbl, "co64");
    if (!stsz || !stsc || (!stco && !co64) || !stsz->Has(4, 8) || !stsc->Has(4, 4))
        return false;
    // A size other than 0 applies to all samples and the table is absent; 0 means one 4-byte size
    // per sample from byte 12.
    uint32_t fixed = stsz->U32(4);
    t.samples = stsz->U32(8);
    if (t.samples > kMaxSamples || (fixed == 0 && !stsz->Has(12, size_t(t.samples) * 4)))
        return false;
    // Chunk offsets come in 4-byte (stco) or 8-byte (co64) form; stco is used when both are
    // present.
    Span offsets = stco ? *stco : *co64;
    size_t width = stco ? 4 : 8;
    if (!offsets.Has(4, 4))
        return false;
    uint32_t chunks = offsets.U32(4);
    uint32_t runs = stsc->U32(4);
    // Checking both tables whole here lets the loops below read their entries without further
    // tests.
    if (!offsets.Has(8, size_t(chunks) * width) || !stsc->Has(8, size_t(runs) * 12))
        return false;
    uint32_t sample = 0;
    for (uint32_t r = 0; r < runs && sample < t.samples; ++r) {
        uint32_t first = stsc->U32(8 + r * 12), perChunk = stsc->U32(12 + r * 12);
        // A run lasts until the chunk before the next run's first. Runs (1, 3 samples) and (3, 1
        // sample) over 4 chunks give 3 + 3 + 1 + 1 = 8 samples. A next first of 0 wraps to a huge
        // number and fails the test below.
        uint32_t last = r + 1 < runs ? stsc->U32(8 + (r + 1) * 12) - 1 : chunks;
        if (first < 1 || last > chunks || perChunk == 0)
            return false;
        for (uint32_t c = first; c <= last && sample < t.samples; ++c) {
            const uint8_t* p = offsets.data + 8 + size_t(c - 1) * width;
            uint64_t end = width == 4 ? Be32(p) : Be64(p);
            // Samples lie one after another from the chunk's offset. The last chunk may hold fewer
            // than its run says, as the walk stops at the sample count.
            for (uint32_t k = 0; k < perChunk && sample < t.samples; ++k, ++sample)
                end += fixed ? fixed : stsz->U32(12 + size_t(sample) * 4);
            // Chunks need not be stored in order, so the largest end is kept, not the last.
            t.dataEnd = std::max(t.dataEnd, end);
        }
    }
    // Chunks that run out before all samples are placed mean the tables disagree.
    return sample == t.samples;
}

bool ReadTrack(Span trak, Track& t, std::string& why) {
    auto mdhd = Path(trak, {"mdia", "mdhd"});
    auto stbl = Path(trak, {"mdia", "minf", "stbl"});
    if (!mdhd || !stbl || !mdhd->Has(0, 4)) {
        why = "damaged MP4: its video track has no sample table";
        return false;
    }
    // Version 1 stores its two dates in 8 bytes each instead of 4, which moves the time scale from
    // byte 12 to 20.
    size_t scaleAt = mdhd->data[0] == 1 ? 20 : 12;
    if (!mdhd->Has(scaleAt, 4) || (t.timescale = mdhd->U32(scaleAt)) == 0) {
        why = "damaged MP4: its video track has no time scale";
        return false;
    }
    auto stts = Child(*stbl, "stts");
    if (!stts || !stts->Has(4, 4) || !stts->Has(8, size_t(stts->U32(4)) * 8)) {
        why = "damaged MP4: its video track has no sample times";
        return false;
    }
    // Each entry is a sample count and a duration per sample: (100, 512) and (1, 256) add up to
    // 51456 units.
    for (uint32_t i = 0, n = stts->U32(4); i < n; ++i)
        t.sampleTime += uint64_t(stts->U32(8 + i * 8)) * stts->U32(12 + i * 8);
    if (!SampleExtent(*stbl, t)) {
        why = "damaged MP4: its video track's sample tables do not fit together";
        return false;
    }
    return true;
}

bool KnownCodec(Span trak) {
    auto stsd = Path(trak, {"mdia", "minf", "stbl", "stsd"});
    if (!stsd || !stsd->Has(8, 8))
        return false;
    // Byte 8 starts the first sample entry with its size, and the codec's four letters follow at
    // 12. Later entries are not looked at.
    std::string_view codec(reinterpret_cast<const char*>(stsd->data + 12), 4);
    for (auto c : kVideoCodecs)
        if (c == codec)
            return true;
    return false;
}

} // namespace

int ProbeMp4Video(const std::filesystem::path& file, double& seconds, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    uint64_t fileSize = std::filesystem::file_size(file, ec);
    if (!in || ec)
        return 0;
    std::vector<uint8_t> bytes;
    if (!ReadMoov(in, fileSize, bytes, why))
        return 0;
    // ReadMoov reports damage through `why` alone, so `why` must be empty when this function is
    // called.
    if (!why.empty())
        return -1;
    // The spans derived from this one point into `bytes`, which must stay unchanged while they are
    // used.
    Span moov{bytes.data(), bytes.size()};
    std::optional<Span> trak;
    // Each round resumes the search just behind the track it rejected. The loop ends at the first
    // video track or with `trak` empty.
    for (size_t at = 0; (trak = Child(moov, "trak", at)) && !IsVideoTrack(*trak);)
        at = size_t(trak->data + trak->size - moov.data);
    if (!trak || !KnownCodec(*trak))
        return 0;
    Track t;
    if (!ReadTrack(*trak, t, why))
        return -1;
    // Tables with no samples pass the checks above, so they are refused here.
    if (t.samples == 0 || t.sampleTime == 0) {
        why = "video without a frame count or duration";
        return -1;
    }
    // Data that ends exactly at the file's end is complete; one byte more means the file was cut.
    if (t.dataEnd > fileSize) {
        why = "truncated video: its pictures need " + std::to_string(t.dataEnd) +
              " bytes, the file has " + std::to_string(fileSize);
        return -1;
    }
    // 250 samples of 512 units at a time scale of 12800 give 128000 / 12800 = 10 seconds.
    seconds = double(t.sampleTime) / t.timescale;
    return 1;
}

} // namespace folio::scene_data
