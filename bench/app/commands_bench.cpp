// Wall time of whole `folio` runs: `check` on the demo book, and how fast `types` and `schema`
// start next to `--help`. With FOLIO_BASELINE=/path/to/an/older/folio the same runs of that
// binary are measured alongside, so ratios come from one run on one machine.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

void Run(benchmark::State& state, const std::string& binary, const std::string& args) {
    std::string command = "'" + binary + "' " + args + " > /dev/null 2>&1";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}

void Register(const char* label, const std::string& binary) {
    const std::string demo = FOLIO_DEMO_BOOK;
    std::string schemaDir = "/tmp/folio-bench-schema-" + std::string(label);
    const std::pair<const char*, std::string> runs[] = {
        {"help", "--help"},
        {"check_demo", "check '" + demo + "'"},
        {"types", "types"},
        {"types_AudioSource", "types AudioSource"},
        {"schema", "schema --out " + schemaDir},
    };
    for (auto& [name, args] : runs)
        benchmark::RegisterBenchmark((std::string(label) + "/" + name).c_str(),
                                     [binary, args](benchmark::State& s) { Run(s, binary, args); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
}

} // namespace

int main(int argc, char** argv) {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::cout << "load average: " << line << "\n";
    Register("current", FOLIO_BIN);
    if (const char* baseline = std::getenv("FOLIO_BASELINE"))
        Register("baseline", baseline);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
