// The long evening of the demo book (tests/soak/evening.h) in an optimised build: after the
// warm-up, the resident memory may grow by at most 2 MB, the open files must stay as they were
// and no frame may take more than 50 ms. The warm-up is the first two laps, or FOLIO_SOAK_WARMUP
// seconds when longer; FOLIO_SOAK_SECONDS (default 120) is the whole run's wall time. The
// evening's form: FOLIO_SOAK_SECONDS=3600 FOLIO_SOAK_WARMUP=300. Exits 1 when a limit is passed.
// BM_RemoteLoad: the frames of the tour's first remote load.
#include "evening.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace folio::soak {
namespace {

// FOLIO_SOAK_FIXED_DT=1: the tracker as a fixed-dt run has it (new targets built in their
// frame, no detection time budget on a file): the baseline of BM_RemoteLoad.
bool RealTime() {
    return Setting("FOLIO_SOAK_FIXED_DT", 0) == 0;
}

bool passed = true;

void BM_Evening(benchmark::State& state) {
    SoakLimits limits;
    limits.seconds = Setting("FOLIO_SOAK_SECONDS", 120);
    limits.warmup = Setting("FOLIO_SOAK_WARMUP", 0);
    for (auto _ : state)
        passed = RunSoak(limits, std::cout) && passed;
}
BENCHMARK(BM_Evening)->Unit(benchmark::kSecond)->Iterations(1);

struct FrameTime {
    double time, ms, inputMs, drawMs;
};

// The tour's first remote load, from a cold cache: the longest frames from the load's start to
// the end of the run (the scene's activation, its new targets and models), each split into the
// input phase (the script and the tracker), the drawing and the rest (the engine's phases, the
// content system, the scene's activation), beside the median frame of the whole run.
void BM_RemoteLoad(benchmark::State& state) {
    for (auto _ : state) {
        Evening evening(true, RealTime());
        std::vector<FrameTime> frames;
        auto loadTime = [&](const std::string& prefix) {
            for (auto& [t, line] : evening.loads)
                if (line.rfind(prefix, 0) == 0 && line.find("succeeded") != std::string::npos)
                    return t;
            return -1.0;
        };
        while (evening.world->Time() < 12) {
            double ms = evening.Frame();
            frames.push_back({evening.world->Time(), ms, evening.inputMs, evening.drawMs});
        }
        double begin = -1;
        for (auto& [t, line] : evening.loads)
            if (begin < 0 && line.rfind("load ", 0) == 0)
                begin = t;
        double arrived = loadTime("load ");
        if (begin < 0 || arrived < 0)
            throw std::runtime_error("the tour's first 12 s loaded no remote scene");
        std::vector<FrameTime> during;
        std::vector<double> all;
        for (auto& f : frames) {
            all.push_back(f.ms);
            if (f.time >= begin)
                during.push_back(f);
        }
        std::nth_element(all.begin(), all.begin() + long(all.size() / 2), all.end());
        double median = all[all.size() / 2];
        std::sort(during.begin(), during.end(), [](auto& a, auto& b) { return a.ms > b.ms; });
        std::cout << "load from " << begin << " s, its scene in at " << arrived
                  << " s; median frame " << median << " ms; the longest since the load began:\n";
        for (size_t i = 0; i < during.size() && i < 6; ++i) {
            auto& f = during[i];
            std::cout << "  " << f.time << " s: " << f.ms << " ms (input " << f.inputMs
                      << ", drawing " << f.drawMs << ", the rest " << f.ms - f.inputMs - f.drawMs
                      << ")\n";
        }
        state.counters["worst_load_frame_ms"] = during.front().ms;
        state.counters["median_frame_ms"] = median;
        state.counters["worst_over_median"] = during.front().ms / median;
    }
}
BENCHMARK(BM_RemoteLoad)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace folio::soak

int main(int argc, char** argv) {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::cout << "load average: " << line << "\n";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::getline(std::ifstream("/proc/loadavg"), line);
    std::cout << "load average: " << line << "\n";
    return folio::soak::passed ? 0 : 1;
}
