// Bounded JSON reading: a size limit on files and a nesting limit checked before parsing, so no
// input makes the parser or the readers recurse or allocate without bound.
#pragma once

#include "scene_data/issues.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace folio::scene_data {

// Object members keep their authored order: fields are applied in it.
using Json = nlohmann::ordered_json;

// Where a file names its JSON Schema, for editors; readers skip it.
inline constexpr const char* kSchemaKey = "$schema";

// The default limit of one JSON file; books may raise it (ReadOptions::maxFileBytes).
inline constexpr size_t kMaxJsonBytes = 64u << 20;
inline constexpr int kMaxJsonDepth = 64;

// Parses `text`; on failure reports under `file` and returns false.
bool ParseJson(std::string_view text, const std::string& file, Json& out, Issues& issues,
               size_t maxBytes = kMaxJsonBytes);

enum class FileRead { Ok, Missing, TooLarge, Unreadable };
FileRead ReadFileBounded(const std::filesystem::path& path, size_t maxBytes, std::string& out);
// `limit`: the size limit that was applied, named in the "too large" message.
std::string Describe(FileRead result, const std::string& relPath, size_t limit = 0);
// "64 MiB", "300 bytes"
std::string ByteSize(size_t bytes);

// Dumps for messages and traces; never throws on odd bytes.
std::string Dump(const Json& j);

} // namespace folio::scene_data
