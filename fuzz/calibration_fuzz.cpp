// Any bytes as the camera calibration file given with --calibration (OpenCV's YAML or XML; the
// reader tells them apart by their first bytes). An accepted camera has usable numbers.
#include "fuzz_support.h"
#include "tracking/camera_model.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = folio::fuzz::ScratchDir() / "camera.yml";
    folio::fuzz::WriteBytes(file, data, size);
    folio::tracking::CameraModel camera;
    std::string error;
    if (folio::tracking::ReadCalibration(file, camera, error)) {
        const bool usable = camera.fx > 0 && camera.fy > 0 && std::isfinite(camera.fx) &&
                            std::isfinite(camera.fy) && std::isfinite(camera.cx) &&
                            std::isfinite(camera.cy) && camera.width > 0 && camera.height > 0;
        if (!usable)
            std::abort();
    } else if (error.rfind(file.string() + ": ", 0) != 0) {
        std::abort(); // every refusal names the file
    }
    return 0;
}
