// Any bytes as a camera path file of the footage generator.
#include "footage/footage_path.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    folio::tracking::FootagePath path;
    std::string error;
    if (folio::tracking::ParseFootagePath(std::string(reinterpret_cast<const char*>(data), size),
                                          folio::fuzz::ScratchDir(), path, error))
        path.FrameCount();
    return 0;
}
