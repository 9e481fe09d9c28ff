// Any bytes as URLs and archive member paths: the first line a base, the rest a reference.
#include "remote/safe_path.h"
#include "remote/url.h"

#include <cstdint>
#include <string>

namespace {

// A safe path is relative, has no empty, "." or ".." part, and is its own normal form.
void CheckSafe(const std::string& path) {
    auto safe = folio::remote::SafeRelativePath(path);
    if (!safe)
        return;
    if (safe->empty() || safe->front() == '/' || safe->back() == '/' ||
        safe->find("//") != std::string::npos ||
        ("/" + *safe + "/").find("/../") != std::string::npos ||
        ("/" + *safe + "/").find("/./") != std::string::npos ||
        folio::remote::SafeRelativePath(*safe) != safe)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string base = text.substr(0, newline);
    const std::string reference = newline == std::string::npos ? "" : text.substr(newline + 1);
    CheckSafe(text);
    CheckSafe(reference);
    if (auto resolved = folio::remote::ResolveUrl(base, reference)) {
        folio::remote::IsHttpUrl(*resolved);
        folio::remote::PathFromFileUrl(*resolved);
    }
    folio::remote::PathFromFileUrl(base);
    return 0;
}
