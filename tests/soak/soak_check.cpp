// The soak check: the long evening, short. FOLIO_SOAK_SECONDS (default 120) is its wall time,
// FOLIO_SOAK_WARMUP_LAPS (default 2) its laps of warm-up; at least one lap follows them;
// FOLIO_SOAK_CAMERA=0 plays the tour's own tracking lines instead of its footage. Frame
// times are checked only in an optimised build without sanitizers; the memory in use and the
// open files in any. Exits 1 when a limit is passed.
#include "evening.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

int main() {
    using namespace folio::soak;
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::cout << "load average: " << load << std::endl;
    SoakLimits limits;
    limits.seconds = Setting("FOLIO_SOAK_SECONDS", 120);
    limits.warmup = Setting("FOLIO_SOAK_WARMUP", 0);
    limits.warmupLaps = int(Setting("FOLIO_SOAK_WARMUP_LAPS", 2));
    limits.camera = Setting("FOLIO_SOAK_CAMERA", 1) != 0;
#if !defined(FOLIO_SOAK_FRAME_TIMES)
    limits.maxFrameMs = 0;
#endif
    try {
        const bool passed = RunSoak(limits, std::cout);
        std::getline(std::ifstream("/proc/loadavg"), load);
        std::cout << "load average: " << load << std::endl;
        return passed ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "soak: " << e.what() << '\n';
        return 2;
    }
}
