// An Animation's clip that names a glTF animation must be one of the models it moves (its own
// object's and those below): otherwise the book's author meant a clip the file does not have.
#pragma once

#include "scene_data/book.h"
#include "scene_data/issues.h"

namespace folio::scene_data {

// Errors, naming the animations the models have, in every scene and template read so far.
void CheckGltfClips(const Book& book, Issues& issues);

} // namespace folio::scene_data
