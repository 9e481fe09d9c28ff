#include "remote/content_client.h"
#include "remote_fixtures.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;

const fs::path kNginx = "/usr/sbin/nginx";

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

bool Accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Debian's nginx in one foreground process, with everything it writes inside `prefix`.
class Nginx {
public:
    Nginx(fs::path root, fs::path prefix) : root(std::move(root)), prefix(std::move(prefix)) {
        port = FreePort();
    }
    ~Nginx() { Kill(); }

    bool Start() {
        fs::create_directories(prefix / "temp");
        WriteText(prefix / "nginx.conf", "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                         "pid " +
                                             (prefix / "nginx.pid").string() +
                                             ";\n"
                                             "error_log " +
                                             (prefix / "error.log").string() +
                                             ";\n"
                                             "events { worker_connections 32; }\n"
                                             "http {\n"
                                             "  access_log " +
                                             (prefix / "access.log").string() +
                                             ";\n"
                                             "  client_body_temp_path " +
                                             (prefix / "temp").string() +
                                             ";\n"
                                             "  proxy_temp_path " +
                                             (prefix / "temp").string() +
                                             ";\n"
                                             "  fastcgi_temp_path " +
                                             (prefix / "temp").string() +
                                             ";\n"
                                             "  default_type application/octet-stream;\n"
                                             "  server { listen 127.0.0.1:" +
                                             std::to_string(port) + "; root " + root.string() +
                                             "; limit_rate " + std::to_string(rateLimit) +
                                             "; }\n"
                                             "}\n");
        pid = fork();
        if (pid == 0) {
            execl(kNginx.c_str(), "nginx", "-p", prefix.c_str(), "-e",
                  (prefix / "error.log").c_str(), "-c", (prefix / "nginx.conf").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            if (Accepts(port)) {
                return true;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Kill() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    }
    std::string AccessLog() const { return ReadText(prefix / "access.log"); }
    std::string ErrorLog() const { return ReadText(prefix / "error.log"); }

private:
    fs::path root;
    fs::path prefix;
    int port = 0;
    pid_t pid = -1;

public:
    long rateLimit = 0; // bytes per second for each response; 0: none
};

class ContentClientNginx : public ::testing::Test {
protected:
    TempDir dir;
    fs::path cache = dir / "cache";

    void SetUp() override {
        if (!fs::exists(kNginx)) {
            GTEST_SKIP() << "nginx is not installed";
        }
        MakePackageSource(dir / "src", "MainScene", 1 << 20);
        Pack(dir / "src", dir / "site");
        fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
};

TEST_F(ContentClientNginx, DownloadsVerifiesAndUnpacks) {
    Nginx nginx(dir / "site", dir / "nginx");
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    ContentClient client(SettingsFor(nginx.Url("catalog.json"), cache));
    auto lookup = client.Locate("MainScene");
    ASSERT_TRUE(PollUntil(client, [&] { return lookup->IsDone(); }));
    ASSERT_TRUE(lookup->Succeeded()) << lookup->Error();
    EXPECT_EQ(lookup->Locations().at(0), nginx.Url("MainScene.tar.gz"));
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_EQ(run.completions, 1);
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_EQ(run.progress.back(), 1.0f);
    EXPECT_TRUE(fs::is_regular_file(run.job->ScenePath()));
}

TEST_F(ContentClientNginx, AKilledServerLeavesAPartialFileThatTheNextLoadResumes) {
    Nginx nginx(dir / "site", dir / "nginx");
    nginx.rateLimit = 2 << 20; // the kill must come before the body sits in socket buffers
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    auto settings = SettingsFor(nginx.Url("catalog.json"), cache);
    {
        ContentClient client(settings);
        auto job = client.Load("MainScene");
        ASSERT_TRUE(PollUntil(client, [&] { return job->PercentComplete() > 0.3f; }));
        nginx.Kill();
        ASSERT_TRUE(PollUntil(
            client, [&] { return job->IsDone(); }, 5));
        EXPECT_FALSE(job->Succeeded());
        EXPECT_GT(CountFiles(cache / "partial"), 0u);
    }
    nginx.rateLimit = 0;
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    ContentClient client(settings);
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    for (float value : run.progress) {
        EXPECT_TRUE(value == 0 || value > 0.3f) << value;
    }
    EXPECT_NE(nginx.AccessLog().find("\"GET /MainScene.tar.gz HTTP/1.1\" 206"), std::string::npos)
        << nginx.AccessLog();
}

} // namespace
} // namespace folio::remote
