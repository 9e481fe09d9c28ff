// Content hashes that key the feature cache.
#pragma once

#include <cstddef>
#include <string>

namespace folio::tracking {

// Lower-case hex SHA-256 of a byte range.
std::string Sha256Hex(const void* data, std::size_t size);

} // namespace folio::tracking
