/*
 * Reads files and parses JSON under limits, turning failures into messages. ReadFileBounded checks
 * the size before it allocates, and ParseJson checks size and then nesting before the parser sees
 * the text. Describe words both the file results and ParseJson's own size error.
 */
#include "scene_data/json_io.h"

#include <fstream>
#include <system_error>

namespace folio::scene_data {

// Deepest bracket nesting outside strings; stops counting once past the limit.
static int NestingDepth(std::string_view text, int limit) {
    // Runs in a flat loop, so deep input costs no stack here. "[[1],[2]]" gives 2. Unbalanced
    // brackets are left for the parser to report.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest)
                deepest = depth;
            if (deepest > limit)
                return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// `out` keeps its former value on failure. The errors carry an empty path, so AddLines does not
// look for their lines.
bool ParseJson(std::string_view text, const std::string& file, Json& out, Issues& issues,
               size_t maxBytes) {
    if (text.size() > maxBytes) {
        issues.Error(file, "", Describe(FileRead::TooLarge, file, maxBytes));
        return false;
    }
    if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        issues.Error(file, "",
                     "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // parse_error, and out_of_range for a number too large for a double.
        std::string what = e.what();
        // The library's messages begin with a tag such as "[json.exception.parse_error.101] "; the
        // text behind it is kept.
        auto cut = what.find("] ");
        issues.Error(file, "",
                     "bad JSON: " + (cut == std::string::npos ? what : what.substr(cut + 2)));
        return false;
    }
    return true;
}

FileRead ReadFileBounded(const std::filesystem::path& path, size_t maxBytes, std::string& out) {
    std::error_code ec;
    // A folder, or a path whose status cannot be read, counts as Missing too.
    if (!std::filesystem::is_regular_file(path, ec))
        return FileRead::Missing;
    auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return FileRead::Unreadable;
    if (size > maxBytes)
        return FileRead::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileRead::Unreadable;
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    // After a short read `out` already has its full size, so its content is of use only with Ok.
    if (static_cast<size_t>(in.gcount()) != size)
        return FileRead::Unreadable;
    return FileRead::Ok;
}

// Units are used for exact multiples alone, so nothing is rounded: 1572864 gives "1536 KiB" and
// 1500 gives "1500 bytes".
std::string ByteSize(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string Describe(FileRead result, const std::string& relPath, size_t limit) {
    switch (result) {
    case FileRead::Ok:
        return "";
    case FileRead::Missing:
        return "missing file " + relPath;
    case FileRead::TooLarge:
        return "file too large: " + relPath +
               (limit ? " is over the limit of " + ByteSize(limit) : std::string());
    case FileRead::Unreadable:
        return "cannot read " + relPath;
    }
    return "";
}

// The library's default handler throws on invalid UTF-8; `replace` writes the replacement
// character instead.
std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace folio::scene_data
