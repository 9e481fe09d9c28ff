/*
 * Reads files and parses JSON within limits, and turns each failure into a readable message. A
 * file's size is checked before memory is taken for it, and a text's size and nesting are checked
 * before the parser runs. When the parser throws, the text is walked a second time to name the
 * fault, and the issue gets its line, column and excerpt on the spot.
 */
#include "scene_data/json_io.h"

#include "scene_data/json_syntax.h"

#include <fstream>
#include <system_error>

namespace folio::scene_data {

// Deepest bracket nesting outside strings; stops counting once past the limit.
static int NestingDepth(std::string_view text, int limit) {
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
            // A stray closer can take this below zero; the parser will stop at that closer, before
            // it reaches the brackets that follow.
            --depth;
        }
    }
    return deepest;
}

// The parser's words are for its developers: the fault is named again in plain words, with its
// place, from a walk of the text that runs only now.
static void ReportParseFault(std::string_view text, const std::string& file,
                             const Json::exception& e, Issues& issues) {
    std::optional<JsonFault> fault = FindJsonFault(text);
    if (!fault) {
        // out_of_range: a number too large for a double, which the walk accepts.
        std::string what = e.what();
        // nlohmann starts its messages with a tag such as `[json.exception.out_of_range.406] `;
        // only the words after it are kept.
        auto cut = what.find("] ");
        fault = JsonFault{0, cut == std::string::npos ? what : what.substr(cut + 2)};
        // `byte` counts from 1 and offsets here from 0. This serves faults that the walk accepts
        // and the parser refuses, such as invalid UTF-8 in a string.
        if (auto* parse = dynamic_cast<const Json::parse_error*>(&e); parse && parse->byte > 0)
            fault->offset = parse->byte - 1;
        else if (size_t q = what.find('\''); q != std::string::npos) {
            // "number overflow parsing '1e999'": the quoted token is found in the text.
            size_t at = text.find(what.substr(q + 1, what.find('\'', q + 1) - q - 1));
            fault->offset = at == std::string_view::npos ? 0 : at;
        }
    }
    TextPlace place = PlaceOf(text, fault->offset);
    Issue& issue = issues.Error(file, "", "bad JSON: " + fault->message);
    issue.line = place.line;
    issue.column = place.column;
    issue.excerpt = Excerpt(text, fault->offset);
}

bool ParseJson(std::string_view text, const std::string& file, Json& out, Issues& issues,
               size_t maxBytes) {
    if (text.size() > maxBytes) {
        issues.Error(file, "", Describe(FileRead::TooLarge, file, maxBytes));
        return false;
    }
    // NestingDepth returns as soon as it passes the limit, so 65 open brackets are enough to
    // refuse a text of any length.
    if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        issues.Error(file, "",
                     "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        return false;
    }
    try {
        // The assignment happens after a successful parse, so a failure leaves `out` as it was.
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        ReportParseFault(text, file, e, issues);
        return false;
    }
    return true;
}

FileRead ReadFileBounded(const std::filesystem::path& path, size_t maxBytes, std::string& out) {
    std::error_code ec;
    // With an error code the check does not throw; a folder counts as missing, as does a path that
    // cannot be examined.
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
    // A file that shrank after its size was taken gives a short read, which is a failure and not a
    // shorter text.
    if (static_cast<size_t>(in.gcount()) != size)
        return FileRead::Unreadable;
    return FileRead::Ok;
}

// A larger unit is used only when it divides evenly, so the number is exact: 2048 is "2 KiB", 1536
// stays "1536 bytes".
std::string ByteSize(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// A limit of 0 means not known and leaves the second half of the "too large" message out.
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

// Compact, on one line; `replace` puts U+FFFD for invalid UTF-8 where the default handler would
// throw.
std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace folio::scene_data
