// The counts a Draco mesh's headers declare, read without the decoder: Draco allocates for its
// face and point counts before it checks them against the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace folio::scene_data {

struct DracoMeshCounts {
    uint32_t faces = 0;
    // A sequential mesh names its points; an edgebreaker one only its vertices, which seams in
    // its attributes may split into more points.
    uint32_t points = 0;
    bool exactPoints = false;
};

// Fails, saying why, on bytes that are not a Draco triangle mesh or end inside its headers.
bool ReadDracoMeshCounts(const unsigned char* bytes, size_t size, DracoMeshCounts& counts,
                         std::string& why);

} // namespace folio::scene_data
