#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace folio::remote {

// An absolute URL for a catalogue location given as a URL or as a local path.
std::string AbsoluteLocation(const std::string& urlOrPath);
// RFC 3986 reference resolution; nullopt when either part is malformed.
std::optional<std::string> ResolveUrl(const std::string& base, const std::string& reference);
bool IsFileUrl(const std::string& url);
bool IsHttpUrl(const std::string& url); // http or https
bool IsHttpsUrl(const std::string& url);
std::string FileUrlFromPath(const std::filesystem::path& path);
// nullopt when the URL is not a local file:// URL.
std::optional<std::filesystem::path> PathFromFileUrl(const std::string& url);

} // namespace folio::remote
