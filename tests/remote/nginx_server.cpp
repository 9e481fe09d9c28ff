/*
 * Runs nginx as a child process for tests, and makes throwaway certificates by running openssl. A
 * server picks its port when constructed, writes its configuration on each start and is then
 * polled until it accepts connections or exits. The stored process id ties start, kill and
 * destructor together: it is positive only while there is a child to signal and reap. The log
 * readers and the status counter let tests check what was really sent.
 */
#include "nginx_server.h"

#include "remote_fixtures.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace folio::remote::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kNginx = "/usr/sbin/nginx";
const fs::path kOpenssl = "/usr/bin/openssl";

// Binding to port 0 makes the kernel choose a free port, and getsockname reads back which one. The
// socket is closed without listening, so nginx can bind that port later.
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

// Only the TCP connection is tried and nothing is sent, so the check works for http and https
// alike.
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

} // namespace

Nginx::Nginx(fs::path root, fs::path prefix) : root(std::move(root)), prefix(std::move(prefix)) {
    // Chosen once per object, so addresses are valid before the first start and stay the same
    // after a restart.
    port = FreePort();
}

Nginx::~Nginx() {
    Kill();
}

bool Nginx::Installed() {
    return fs::exists(kNginx);
}

bool Nginx::Start() {
    // Also creates the prefix itself, which must exist before the configuration is written and
    // nginx opens its logs.
    fs::create_directories(prefix / "temp");
    std::string temp = (prefix / "temp").string();
    bool tls = !certificate.empty() && !key.empty();
    // Without daemon and master process, the forked child is the server itself, so one signal to
    // its process id ends all of it. A limit_rate of 0 means no limit.
    std::string config = "daemon off;\nmaster_process off;\nworker_processes 1;\n"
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
                         temp +
                         ";\n"
                         "  proxy_temp_path " +
                         temp +
                         ";\n"
                         "  fastcgi_temp_path " +
                         temp +
                         ";\n"
                         "  default_type application/octet-stream;\n"
                         "  server {\n"
                         "    listen 127.0.0.1:" +
                         std::to_string(port) + (tls ? " ssl" : "") +
                         ";\n"
                         "    root " +
                         root.string() +
                         ";\n"
                         "    limit_rate " +
                         std::to_string(rateLimit) + ";\n";
    if (tls) {
        config += "    ssl_certificate " + certificate.string() + ";\n    ssl_certificate_key " +
                  key.string() + ";\n";
    }
    // These lines land at the end of the server block, where a location may set its own limit_rate
    // over the one above.
    config += directives + "\n  }\n}\n";
    WriteText(prefix / "nginx.conf", config);
    pid = fork();
    if (pid == 0) {
        // The -e option sends errors to the test's log even before the configuration has been
        // read, so ErrorLog can explain a failed start.
        execl(kNginx.c_str(), "nginx", "-p", prefix.c_str(), "-e", (prefix / "error.log").c_str(),
              "-c", (prefix / "nginx.conf").c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // 500 tries with 10 ms between them give nginx about five seconds. After a timeout the process
    // id is kept, so Kill can still end the child.
    for (int i = 0; i < 500; ++i) {
        if (Accepts(port)) {
            return true;
        }
        int status = 0;
        // A child that has already exited, for example over a bad directive, is reaped here.
        // Clearing the id keeps Kill from signalling a process that may since have been given the
        // same number.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Nginx::Kill() {
    if (pid > 0) {
        // SIGKILL allows no orderly shutdown, so transfers break off midway. Waiting afterwards
        // reaps the child and makes sure it is gone before a restart needs the port.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

std::string Nginx::Url(const std::string& path) const {
    // Must match the condition in Start, so set both paths before asking for an address. The given
    // path has no leading slash.
    bool tls = !certificate.empty() && !key.empty();
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + "/" +
           path;
}

std::string Nginx::AccessLog() const {
    return ReadText(prefix / "access.log");
}

std::string Nginx::ErrorLog() const {
    return ReadText(prefix / "error.log");
}

// The first argument must be the full path of the program, since execv does not search PATH. Its
// output is discarded.
int RunProgram(const std::vector<std::string>& args) {
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // Death by a signal gives -1, while a program that could not be executed gives 127.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Makes the authority, then a key with a signing request, then the signed certificate, and stops
// at the first command that fails. The paths in `out` are filled in beforehand, so after a false
// result they may name files that do not exist.
bool MakeTestCertificates(const fs::path& folder, TestCertificates& out) {
    if (!fs::exists(kOpenssl)) {
        return false;
    }
    fs::create_directories(folder);
    out.authority = folder / "ca.pem";
    out.serverCertificate = folder / "server.pem";
    out.serverKey = folder / "server.key";
    fs::path caKey = folder / "ca.key";
    fs::path request = folder / "server.csr";
    fs::path extensions = folder / "server.ext";
    // The server is reached by IP address, so the address has to be listed as a subject
    // alternative name for clients to match it.
    WriteText(extensions, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    std::string openssl = kOpenssl.string();
    // The -nodes option leaves the keys unencrypted, so neither openssl nor nginx stops to ask for
    // a passphrase.
    return RunProgram({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:P-256", "-nodes", "-keyout", caKey.string(), "-out",
                       out.authority.string(), "-days", "2", "-subj",
                       "/CN=Folio test authority"}) == 0 &&
           RunProgram({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                       "-nodes", "-keyout", out.serverKey.string(), "-out", request.string(),
                       "-subj", "/CN=127.0.0.1"}) == 0 &&
           RunProgram({openssl, "x509", "-req", "-in", request.string(), "-CA",
                       out.authority.string(), "-CAkey", caKey.string(), "-CAcreateserial", "-out",
                       out.serverCertificate.string(), "-days", "2", "-extfile",
                       extensions.string()}) == 0;
}

int CountStatus(const std::string& log, const std::string& path, int status) {
    // The quote before GET and the space after the status make both match whole: a search for "/a"
    // with 200 does not count "/a/b" or "/data/a".
    std::string needle = "\"GET " + path + " HTTP/1.1\" " + std::to_string(status) + " ";
    int count = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace folio::remote::testing
