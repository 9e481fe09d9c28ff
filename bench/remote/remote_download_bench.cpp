// Download, verify and unpack a 50 MB package over loopback, against `curl -o` of the same file
// from the same server in the same run, with the caller polling at 30, 60 and 120 frames per
// second; also the worst frame during the load beside the worst frame of an idle run.
#include "remote/commands.h"
#include "remote/content_client.h"
#include "remote/file_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kBlobBytes = 50u << 20;

// Binding to port 0 lets the kernel choose a free port, and getsockname reads the choice back. The
// socket is closed before returning so that nginx can bind the same number itself.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read as soon as the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// One site on disk, served by nginx when it is installed and by the built-in server otherwise.
struct Site {
    // The process id in the name keeps two runs at the same time out of each other's files.
    fs::path root = fs::temp_directory_path() / ("folio-remote-bench-" + std::to_string(getpid()));
    std::string baseUrl;
    uint64_t packageBytes = 0;
    std::string archiveName;
    // Stays -1 when the built-in server is used; the destructor signals a child only for a
    // positive id.
    pid_t nginx = -1;
    folio::remote::FileServer builtIn;

    // Builds the whole site in order: sources under src, the packed result under site, then a
    // server on top. The package must exist before its size is read and before a request can
    // arrive.
    Site() {
        fs::path source = root / "src/MainScene";
        WriteFile(source / "manifest.json",
                  R"({"format": "folio-package/1", "scenes": {"MainScene": "scenes/main.json"}})");
        WriteFile(source / "scenes/main.json", R"({"format": "folio-scene/1", "objects": []})");
        std::string blob(kBlobBytes, '\0');
        // Pseudo-random bytes hardly compress, so the archive stays close to 50 MB and the
        // download is a real one. The fixed seed gives each run the same content.
        std::mt19937_64 random(7);
        for (size_t i = 0; i + 8 <= blob.size(); i += 8) {
            uint64_t value = random();
            std::memcpy(blob.data() + i, &value, 8);
        }
        WriteFile(source / "assets/blob.bin", blob);
        // A failed stream drops what is written to it, which keeps the pack command's messages out
        // of the benchmark's standard output; clear() turns output back on.
        std::cout.setstate(std::ios::failbit);
        folio::remote::PackCommand({(root / "src").string(), "--out", (root / "site").string()});
        std::cout.clear();
        // The archive is found by its extension, so its exact name need not be known here.
        for (const auto& item : fs::directory_iterator(root / "site")) {
            if (item.path().extension() == ".gz") {
                archiveName = item.path().filename().string();
            }
        }
        packageBytes = fs::file_size(root / "site" / archiveName);
        if (!StartNginx()) {
            int port = builtIn.Start(root / "site", "127.0.0.1", 0);
            baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
            std::cerr << "serving with the built-in server\n";
        }
    }

    // Returns false, with nothing started, when nginx is not at this path; the constructor then
    // falls back to the built-in server.
    bool StartNginx() {
        if (!fs::exists("/usr/sbin/nginx")) {
            return false;
        }
        int port = FreePort();
        fs::path prefix = root / "nginx";
        fs::create_directories(prefix / "temp");
        fs::permissions(root, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        // With the daemon and the master process both off, nginx stays in the forked process
        // itself, so the saved id is the one to signal and wait for. Its log, pid and temporary
        // files lie under the site's root and go away with it.
        WriteFile(prefix / "nginx.conf",
                  "daemon off;\nmaster_process off;\nerror_log " + (prefix / "error.log").string() +
                      ";\npid " + (prefix / "pid").string() +
                      ";\nevents {}\nhttp {\n access_log off;\n sendfile on;\n"
                      " client_body_temp_path " +
                      (prefix / "temp").string() +
                      ";\n"
                      " proxy_temp_path " +
                      (prefix / "temp").string() +
                      ";\n"
                      " fastcgi_temp_path " +
                      (prefix / "temp").string() +
                      ";\n"
                      " server { listen 127.0.0.1:" +
                      std::to_string(port) + "; root " + (root / "site").string() + "; }\n}\n");
        nginx = fork();
        if (nginx == 0) {
            execl("/usr/sbin/nginx", "nginx", "-p", prefix.c_str(), "-e",
                  (prefix / "error.log").c_str(), "-c", (prefix / "nginx.conf").c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves without running the static destructors or
            // flushing the stream buffers that the child copied from its parent.
            _exit(127);
        }
        baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
        // The child needs a moment to start listening; a request sent at once could be refused.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::cerr << "serving with nginx\n";
        return true;
    }

    // The servers are stopped, and the child waited for, before the files they serve are deleted.
    // The error_code form of remove_all reports a failed removal without throwing out of a
    // destructor.
    ~Site() {
        builtIn.Stop();
        if (nginx > 0) {
            kill(nginx, SIGTERM);
            waitpid(nginx, nullptr, 0);
        }
        std::error_code error;
        fs::remove_all(root, error);
    }
};

// Built on first use and shared by both benchmarks, so they fetch the same archive from the same
// server. It is destroyed at normal program exit, which stops the server and removes the files.
Site& TheSite() {
    static Site site;
    return site;
}

bool RunCurl(const std::string& url, const fs::path& out) {
    std::vector<std::string> args = {"curl", "-s", "-o", out.string(), url};
    // These pointers refer to the strings in args, so args must stay unchanged until the spawn.
    // The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // The checks run left to right: status means something only once waitpid has returned this
    // child. A curl killed by a signal counts as a failure, like a nonzero exit code.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CurlCommand(benchmark::State& state) {
    Site& site = TheSite();
    fs::path out = site.root / "curl.out";
    for (auto _ : state) {
        if (!RunCurl(site.baseUrl + site.archiveName, out)) {
            state.SkipWithError("curl failed");
            break;
        }
        // Deleting the output is kept out of the timing, and each run then writes a new file.
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.packageBytes));
}

// Stands in for a frame's own work, so a frame has a length to compare.
void FrameWork() {
    // Spins instead of sleeping, so a late wake-up by the scheduler does not add to the frame's
    // length.
    auto until = Clock::now() + std::chrono::microseconds(500);
    while (Clock::now() < until) {
    }
}

// Takes a copy because sorting reorders it. The index is rounded down: for 600 values, 0.99 * 599
// = 593.01 picks index 593, leaving six values above it. An empty list gives 0.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// One frame: its work and the client's poll; returns its length in milliseconds.
double Frame(folio::remote::ContentClient& client) {
    auto start = Clock::now();
    FrameWork();
    client.Poll();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Polls as a frame loop at `hz` would (0: frames back to back); the worst frame beside the worst
// frame of as many frames with nothing loading.
void ContentClientLoad(benchmark::State& state) {
    Site& site = TheSite();
    auto hz = state.range(0);
    auto period = hz > 0 ? std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(1.0 / static_cast<double>(hz)))
                         : Clock::duration::zero();
    double worstLoading = 0;
    double worstIdle = 0;
    std::vector<double> loading;
    std::vector<double> idle;
    size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without an empty cache, later iterations could find the package already there and
        // download nothing. Clearing it and building the client are not timed.
        fs::remove_all(site.root / "cache");
        folio::remote::ContentSettings settings;
        settings.catalogUrl = site.baseUrl + "catalog.json";
        settings.cacheDir = site.root / "cache";
        folio::remote::ContentClient client(settings);
        state.ResumeTiming();
        auto job = client.Load("MainScene");
        size_t loadFrames = 0;
        auto next = Clock::now();
        while (!job->IsDone()) {
            loading.push_back(Frame(client));
            worstLoading = std::max(worstLoading, loading.back());
            ++loadFrames;
            // The deadline moves by whole periods from the start, so lateness does not add up.
            // After an overlong frame sleep_until returns at once, and with a zero period the
            // deadline stays in the past and the loop never sleeps.
            next += period;
            std::this_thread::sleep_until(next);
        }
        if (!job->Succeeded()) {
            state.SkipWithError(job->Error().c_str());
            break;
        }
        state.PauseTiming();
        next = Clock::now();
        // The idle run is as long as the load but stops at 600 frames, which at 60 Hz is 10
        // seconds.
        for (size_t i = 0; i < std::min<size_t>(loadFrames, 600); ++i) {
            idle.push_back(Frame(client));
            worstIdle = std::max(worstIdle, idle.back());
            next += period;
            std::this_thread::sleep_until(next);
        }
        frames += loadFrames;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.packageBytes));
    state.counters["worst_frame_loading_ms"] = worstLoading;
    state.counters["worst_frame_idle_ms"] = worstIdle;
    // The worst frame also catches the scheduler on a busy machine; the 99th percentile does not.
    state.counters["p99_frame_loading_ms"] = Percentile(loading, 0.99);
    state.counters["p99_frame_idle_ms"] = Percentile(idle, 0.99);
    // kAvgIterations divides the total by the iterations, so this reads as frames per load.
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

// Wall time is used because the transfer happens in a separate curl process, whose CPU time would
// not show up in this one's.
BENCHMARK(CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ContentClientLoad)
    ->Arg(0)
    ->Arg(30)
    ->Arg(60)
    ->Arg(120)
    ->ArgName("hz")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
