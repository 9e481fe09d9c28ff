// Preferences in a file: written to a temporary file, flushed and renamed over the old one.
#include "platform/engine/preferences_store.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace folio::preferences_store {

bool Read(const std::filesystem::path& name, std::string& text) {
    std::error_code ec;
    // A failed check also counts as nothing stored, since the error code form does not throw.
    if (!std::filesystem::exists(name, ec))
        return false;
    std::ifstream in(name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool Write(const std::filesystem::path& name, const std::string& text, std::string& what) {
    auto tmp = name;
    // The temporary file sits beside the target, so the rename stays within one file system.
    tmp += ".tmp";
    auto fail = [&](const char* why) {
        what = why;
        ::unlink(tmp.c_str());
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return fail("cannot write");
    size_t written = 0;
    while (written < text.size()) {
        // A write may take only part of the text; the loop continues from the first byte not yet
        // written.
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            ::close(fd);
            return fail("write failed");
        }
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("flush failed");
    }
    ::close(fd);
    if (std::rename(tmp.c_str(), name.c_str()) != 0)
        return fail("rename failed");
    return true;
}

std::string SetAside(const std::filesystem::path& name) {
    auto aside = name;
    aside += ".corrupt";
    std::error_code ec;
    // The rename replaces an earlier .corrupt file, so only the latest bad text is kept.
    std::filesystem::rename(name, aside, ec);
    return aside.string();
}

} // namespace folio::preferences_store
