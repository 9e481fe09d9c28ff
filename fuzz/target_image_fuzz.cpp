// Any bytes as a target image the tracker builds its model from.
#include "fuzz_support.h"
#include "tracking/target_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    folio::tracking::TargetEntry entry;
    entry.name = "page";
    entry.image = folio::fuzz::ScratchDir() / "target";
    folio::fuzz::WriteBytes(entry.image, data, size);
    cv::Mat gray;
    std::string hash;
    std::string error;
    folio::tracking::LoadModelImage(entry, gray, hash, error);
    return 0;
}
