/*
 * Walks the opening bytes of a Draco stream with one bounds-checked cursor and stops once the face
 * and point counts are read. ReadDracoMeshCounts takes the fixed header, steps over metadata if
 * the flags announce it, then hands the same cursor to Sequential or Edgebreaker. Each step relies
 * on the one before having left the cursor at the end of its own fields, so their order is the
 * stream's order. A step that runs out of bytes returns false, and the caller turns that into one
 * message.
 */
#include "scene_data/gltf_draco_header.h"

#include <cstring>

namespace folio::scene_data {

namespace {

constexpr int kSequential = 0;
constexpr int kEdgebreaker = 1;
constexpr uint16_t kMetadataFlag = 0x8000;

class HeaderReader {
public:
    HeaderReader(const unsigned char* bytes, size_t size) : at(bytes), end(bytes + size) {}

    bool Byte(uint8_t& v) {
        if (at == end)
            return false;
        v = *at++;
        return true;
    }

    bool Fixed32(uint32_t& v) {
        // Compares the bytes left rather than moving the pointer first, so the cursor cannot pass
        // `end`.
        if (end - at < 4)
            return false;
        v = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        at += 4;
        return true;
    }

    // Little-endian base-128, at most five bytes for 32 bits, as Draco writes them.
    bool Varint(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t b = 0;
            if (!Byte(b))
                return false;
            // Seven bits per byte, lowest first: 0xAC 0x02 gives 44 | 2 << 7 = 300. The fifth byte
            // shifts by 28, so bits beyond the 32nd drop out.
            v |= uint32_t(b & 0x7f) << (7 * i);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    bool Skip(size_t n) {
        if (size_t(end - at) < n)
            return false;
        at += n;
        return true;
    }

    // Entries and nested metadata, walked only to find where the connectivity starts.
    bool SkipMetadata() {
        uint32_t attributes = 0;
        if (!Varint(attributes))
            return false;
        for (uint32_t i = 0; i < attributes; ++i) {
            uint32_t id = 0;
            if (!Varint(id) || !SkipMetadataTree(false))
                return false;
        }
        return SkipMetadataTree(false);
    }

private:
    bool SkipName() {
        uint8_t length = 0;
        return Byte(length) && Skip(length);
    }

    // Walks nested metadata with a counter instead of recursion, so deep nesting costs no stack. A
    // root with two childless children takes `pending` from 1 to 3, then down to 2, 1 and 0. The
    // root carries no name; whatever follows it does, hence `named` turning true after the first
    // pass.
    bool SkipMetadataTree(bool named) {
        // Every element takes bytes, so the pending count stays below the stream's size.
        uint64_t pending = 1;
        for (; pending > 0; --pending, named = true) {
            uint32_t entries = 0, children = 0;
            if ((named && !SkipName()) || !Varint(entries))
                return false;
            for (uint32_t i = 0; i < entries; ++i) {
                uint32_t bytes = 0;
                if (!SkipName() || !Varint(bytes) || !Skip(bytes))
                    return false;
            }
            if (!Varint(children) || children > size_t(end - at))
                return false;
            pending += children;
        }
        return true;
    }

    const unsigned char* at;
    const unsigned char* end;
};

// Before version 2.2 both counts are fixed 32-bit words, from then on varints. Faces come first
// here, whereas Edgebreaker reads points first.
bool Sequential(HeaderReader& in, int version, DracoMeshCounts& counts) {
    counts.exactPoints = true;
    if (version < 0x0202)
        return in.Fixed32(counts.faces) && in.Fixed32(counts.points);
    return in.Varint(counts.faces) && in.Varint(counts.points);
}

// The traversal byte and `newVertices` are read only to move the cursor to the counts.
// `newVertices` is a fixed word before 2.0, a varint in 2.0 and 2.1, and absent from 2.2 on.
// `exactPoints` is left as it was.
bool Edgebreaker(HeaderReader& in, int version, DracoMeshCounts& counts) {
    uint8_t traversal = 0;
    uint32_t newVertices = 0;
    if (!in.Byte(traversal))
        return false;
    if (version < 0x0200)
        return in.Fixed32(newVertices) && in.Fixed32(counts.points) && in.Fixed32(counts.faces);
    if (version < 0x0202 && !in.Varint(newVertices))
        return false;
    return in.Varint(counts.points) && in.Varint(counts.faces);
}

} // namespace

bool ReadDracoMeshCounts(const unsigned char* bytes, size_t size, DracoMeshCounts& counts,
                         std::string& why) {
    HeaderReader in(bytes, size);
    uint8_t major = 0, minor = 0, type = 0, method = 0, flagsLow = 0, flagsHigh = 0;
    if (size < 5 || std::memcmp(bytes, "DRACO", 5) != 0) {
        why = "not a Draco stream";
        return false;
    }
    in.Skip(5);
    bool header = in.Byte(major) && in.Byte(minor) && in.Byte(type) && in.Byte(method) &&
                  in.Byte(flagsLow) && in.Byte(flagsHigh);
    // Tested only when the whole header was there, so a cut header gets the message about a cut
    // mesh instead.
    if (header && type != 1) {
        why = "the Draco stream holds no triangle mesh";
        return false;
    }
    // Packs the version so that it compares as one number: 2.2 becomes 0x0202.
    int version = major << 8 | minor;
    uint16_t flags = uint16_t(flagsLow | flagsHigh << 8);
    bool metadata = version >= 0x0103 && (flags & kMetadataFlag);
    bool read = header && (!metadata || in.SkipMetadata());
    if (read && method == kSequential)
        read = Sequential(in, version, counts);
    else if (read && method == kEdgebreaker)
        read = Edgebreaker(in, version, counts);
    else if (read) {
        why = "the Draco stream's encoding method " + std::to_string(method) + " is unknown";
        return false;
    }
    if (!read)
        why = "the compressed mesh is cut or does not decode";
    return read;
}

} // namespace folio::scene_data
