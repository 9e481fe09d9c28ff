#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace folio::remote::testing {

// Debian's nginx in one foreground process on a loopback port, with everything it writes inside
// `prefix`.
class Nginx {
public:
    Nginx(std::filesystem::path root, std::filesystem::path prefix);
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    static bool Installed();

    bool Start(); // on the same port every time
    void Kill();

    std::string Url(const std::string& path) const; // http or https as configured
    std::string AccessLog() const;
    std::string ErrorLog() const;
    int Port() const { return port; }

    long rateLimit = 0;                     // bytes per second for each response; 0: none
    std::string directives;                 // more lines inside the server block
    std::filesystem::path certificate, key; // both set: https

private:
    std::filesystem::path root;
    std::filesystem::path prefix;
    int port = 0;
    pid_t pid = -1;
};

// A throwaway authority and a server certificate it signed for 127.0.0.1, made with the openssl
// command; false when openssl is not installed.
struct TestCertificates {
    std::filesystem::path authority, serverCertificate, serverKey;
};
bool MakeTestCertificates(const std::filesystem::path& folder, TestCertificates& out);

// Runs a program with these arguments (no shell); its exit status, or -1.
int RunProgram(const std::vector<std::string>& args);

// Lines of an nginx access log with this status, e.g. `"GET /x HTTP/1.1" 206`.
int CountStatus(const std::string& log, const std::string& path, int status);

} // namespace folio::remote::testing
