/*
 * Makes a finished site installable and usable offline. WriteOfflineFiles first writes the
 * manifest, whose icons come from the site's icon.png and the cover found by BookCoverImage, then
 * walks the site, hashes what it finds and writes the list with that hash as its version. The
 * order matters: the manifest is itself listed and hashed, so it has to be on disk before the
 * walk.
 */
#include "app/web_offline.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

namespace folio::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that is missing or does not parse gives a discarded value, not an exception; callers test
// is_object before using it.
json ReadJson(const fs::path& path) {
    std::ifstream file(path);
    return json::parse(file, nullptr, false);
}

// Binary mode keeps the bytes as they are on disk, so the hash covers the exact content. A file
// that cannot be opened reads as empty.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// FNV-1a: the version only has to change when a file does.
void Mix(uint64_t& hash, const std::string& bytes) {
    // The hash carries over between calls, so successive calls act as one long stream. The
    // unsigned char matters: a signed byte above 127 would be sign-extended and flip the high
    // bits.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
}

// A PNG's size from its header, for the manifest's `sizes`.
std::string PngSizes(const fs::path& path) {
    std::string head(24, '\0');
    std::ifstream file(path, std::ios::binary);
    if (!file.read(head.data(), 24) || head.compare(1, 3, "PNG") != 0)
        return "any";
    // PNG stores width at byte 16 and height at byte 20, most significant byte first: 00 00 01 2C
    // gives 1 * 256 + 44 = 300.
    auto word = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(head[at + i]);
        return value;
    };
    return std::to_string(word(16)) + "x" + std::to_string(word(20));
}

bool Write(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Closing flushes the buffer, so the test below also sees a write that fails only at that
    // point, such as on a full disk.
    file.close();
    if (!file)
        error = "cannot write " + path.string();
    return static_cast<bool>(file);
}

// The relative start_url and scope are resolved against the manifest's own address, so the site
// works from any directory. Icons are listed only if they already exist under the site.
json Manifest(const fs::path& book, const fs::path& site, const std::string& name) {
    json manifest = {{"name", name.empty() ? "Folio" : name},
                     {"short_name", name.empty() ? "Folio" : name},
                     {"start_url", "./"},
                     {"scope", "./"},
                     {"display", "standalone"},
                     {"orientation", "portrait"},
                     {"background_color", "#101418"},
                     {"theme_color", "#101418"},
                     {"icons", json::array()}};
    // The square icon `folio web` draws from the cover is what a home screen wants.
    if (fs::is_regular_file(site / "icon.png"))
        manifest["icons"].push_back({{"src", "icon.png"},
                                     {"sizes", PngSizes(site / "icon.png")},
                                     {"type", "image/png"},
                                     {"purpose", "any"}});
    std::string cover = BookCoverImage(book);
    if (!cover.empty() && fs::is_regular_file(site / "book" / cover)) {
        bool png = fs::path(cover).extension() == ".png";
        manifest["icons"].push_back({{"src", "book/" + cover},
                                     {"sizes", png ? PngSizes(site / "book" / cover) : "any"},
                                     {"type", png ? "image/png" : "image/jpeg"},
                                     {"purpose", "any"}});
    }
    return manifest;
}

} // namespace

std::string BookCoverImage(const fs::path& book) {
    json about = ReadJson(book / "book.json");
    // value() throws on anything but an object, hence the is_object test before each lookup; the
    // null default then turns a missing key into a failed type test.
    if (!about.is_object() || !about.value("startScene", json()).is_string())
        return {};
    json scenes = about.value("scenes", json::object());
    json start =
        scenes.is_object() ? scenes.value(about["startScene"].get<std::string>(), json()) : json();
    if (!start.is_string())
        return {};
    json scene = ReadJson(book / start.get<std::string>());
    if (!scene.is_object() || !scene.value("objects", json()).is_array())
        return {};
    for (auto& object : scene["objects"]) {
        if (!object.is_object() || !object.value("components", json()).is_array())
            continue;
        for (auto& component : object["components"]) {
            if (component.is_object() && component.value("type", "") == "ImageTarget" &&
                component.value("image", json()).is_string())
                return component["image"].get<std::string>();
        }
    }
    return {};
}

bool WriteOfflineFiles(const fs::path& book, const fs::path& site, std::string& error) {
    json about = ReadJson(book / "book.json");
    std::string name = about.is_object() ? about.value("name", "") : "";
    if (!Write(site / "manifest.webmanifest", Manifest(book, site, name).dump(1) + "\n", error))
        return false;
    std::vector<std::string> paths;
    std::error_code code;
    for (auto& entry : fs::recursive_directory_iterator(site, code)) {
        std::string relative = entry.path().lexically_relative(site).generic_string();
        // offline.json holds the version, so hashing an earlier copy would make the version depend
        // on the previous run. The dot test sees just the first character of the relative path:
        // .cache/a is left out, book/.a is kept.
        if (entry.is_regular_file() && relative != "offline.json" && relative[0] != '.')
            paths.push_back(relative);
    }
    if (code) {
        error = "cannot read " + site.string() + ": " + code.message();
        return false;
    }
    // Directory order is unspecified; sorting gives the same files the same version and list on
    // each run.
    std::sort(paths.begin(), paths.end());
    uint64_t hash = 0xcbf29ce484222325ull;
    json files = json::array({"./"});
    for (auto& path : paths) {
        // The path is hashed too, so renaming a file changes the version even when its content
        // does not.
        Mix(hash, path);
        Mix(hash, ReadAll(site / path));
        files.push_back(path);
    }
    // Sixteen hex digits, padded with zeros, and the terminator.
    char version[17];
    std::snprintf(version, sizeof version, "%016llx", static_cast<unsigned long long>(hash));
    json list = {{"format", "folio-web-offline/1"}, {"version", version}, {"files", files}};
    return Write(site / "offline.json", list.dump(1) + "\n", error);
}

} // namespace folio::app
