// Download, verify and unpack a 100 MB package over loopback, against `curl -o` of the same file
// from the same server in the same run; also the longest Poll() during the load.
#include "remote/commands.h"
#include "remote/content_client.h"
#include "remote/file_server.h"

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
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kBlobBytes = 100u << 20;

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
    std::ofstream(path, std::ios::binary) << text;
}

// One site on disk, served by nginx when it is installed and by the built-in server otherwise.
struct Site {
    fs::path root = fs::temp_directory_path() / ("folio-remote-bench-" + std::to_string(getpid()));
    std::string baseUrl;
    uint64_t packageBytes = 0;
    pid_t nginx = -1;
    folio::remote::FileServer builtIn;

    Site() {
        fs::path source = root / "src/MainScene";
        WriteFile(source / "manifest.json",
                  R"({"format": "folio-package/1", "scenes": {"MainScene": "scenes/main.json"}})");
        WriteFile(source / "scenes/main.json", R"({"format": "folio-scene/1", "objects": []})");
        std::string blob(kBlobBytes, '\0');
        std::mt19937_64 random(7);
        for (size_t i = 0; i + 8 <= blob.size(); i += 8) {
            uint64_t value = random();
            std::memcpy(blob.data() + i, &value, 8);
        }
        WriteFile(source / "assets/blob.bin", blob);
        std::cout.setstate(std::ios::failbit);
        folio::remote::PackCommand({(root / "src").string(), "--out", (root / "site").string()});
        std::cout.clear();
        packageBytes = fs::file_size(root / "site/MainScene.tar.gz");
        if (!StartNginx()) {
            int port = builtIn.Start(root / "site", "127.0.0.1", 0);
            baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
            std::cerr << "serving with the built-in server\n";
        }
    }

    bool StartNginx() {
        if (!fs::exists("/usr/sbin/nginx")) {
            return false;
        }
        int port = FreePort();
        fs::path prefix = root / "nginx";
        fs::create_directories(prefix / "temp");
        fs::permissions(root, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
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
            _exit(127);
        }
        baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::cerr << "serving with nginx\n";
        return true;
    }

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

Site& TheSite() {
    static Site site;
    return site;
}

void CurlCommand(benchmark::State& state) {
    Site& site = TheSite();
    fs::path out = site.root / "curl.out";
    std::string command = "curl -s -o " + out.string() + " " + site.baseUrl + "MainScene.tar.gz";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.packageBytes));
}

// Polls as a frame loop would; frameMicros 0 runs frames back to back.
void ContentClientLoad(benchmark::State& state) {
    Site& site = TheSite();
    auto frame = std::chrono::microseconds(state.range(0));
    double longestPoll = 0;
    size_t polls = 0;
    size_t slowPolls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(site.root / "cache");
        folio::remote::ContentSettings settings;
        settings.catalogUrl = site.baseUrl + "catalog.json";
        settings.cacheDir = site.root / "cache";
        folio::remote::ContentClient client(settings);
        state.ResumeTiming();
        auto job = client.Load("MainScene");
        while (!job->IsDone()) {
            auto start = Clock::now();
            client.Poll();
            auto took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            longestPoll = std::max(longestPoll, took);
            slowPolls += took > 2.0 ? 1 : 0;
            ++polls;
            if (frame.count() > 0) {
                std::this_thread::sleep_until(start + frame);
            }
        }
        if (!job->Succeeded()) {
            state.SkipWithError(job->Error().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.packageBytes));
    state.counters["longest_poll_ms"] = longestPoll;
    state.counters["polls"] =
        benchmark::Counter(static_cast<double>(polls), benchmark::Counter::kAvgIterations);
    state.counters["polls_over_2ms"] =
        benchmark::Counter(static_cast<double>(slowPolls), benchmark::Counter::kAvgIterations);
}

BENCHMARK(CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ContentClientLoad)
    ->Arg(0)
    ->Arg(16667)
    ->ArgName("frame_us")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
