#include "platform/engine/preferences.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace folio {

namespace {

// A value outside int would be read back as a different number.
bool IsIntValue(const nlohmann::json& v) {
    if (v.is_number_unsigned())
        return v.get<uint64_t>() <= uint64_t(INT_MAX);
    if (!v.is_number_integer())
        return false;
    const int64_t x = v.get<int64_t>();
    return x >= INT_MIN && x <= INT_MAX;
}

} // namespace

bool Preferences::Open(std::filesystem::path path, std::string& error) {
    file = std::move(path);
    values.clear();
    dirty = false;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto json = nlohmann::json::parse(buffer.str(), nullptr, false);
    bool ok = json.is_object();
    if (ok) {
        for (auto& [key, v] : json.items()) {
            if (!IsIntValue(v)) {
                ok = false;
                break;
            }
            values[key] = v.get<int>();
        }
    }
    if (ok)
        return true;
    values.clear();
    // Keep the bad file for inspection instead of silently overwriting it later.
    auto aside = file;
    aside += ".corrupt";
    std::filesystem::rename(file, aside, ec);
    error = file.string() + ": not a preferences file; moved aside to " + aside.string();
    return false;
}

int Preferences::GetInt(const std::string& key, int fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

bool Preferences::Save(std::string* error) {
    if (file.empty()) {
        dirty = false;
        return true;
    }
    nlohmann::json json = nlohmann::json::object();
    for (auto& [k, v] : values)
        json[k] = v;
    std::string text = json.dump(2) + "\n";
    auto tmp = file;
    tmp += ".tmp";
    auto fail = [&](const std::string& what) {
        if (error)
            *error = file.string() + ": " + what;
        ::unlink(tmp.c_str());
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return fail("cannot write");
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            ::close(fd);
            return fail("write failed");
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("flush failed");
    }
    ::close(fd);
    if (std::rename(tmp.c_str(), file.c_str()) != 0)
        return fail("rename failed");
    dirty = false;
    return true;
}

} // namespace folio
