// The pixel size a PNG or JPEG declares, read from its header before anything is decoded: a small
// file can claim a picture far larger than memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace folio::tracking {

// Larger pictures are refused before decoding.
inline constexpr int64_t kMaxImagePixels = int64_t(64) << 20;

// False with `error` ("NAME: message") when the bytes are not a PNG or JPEG, the header is
// damaged, or it declares more than kMaxImagePixels.
bool CheckImageHeader(const uint8_t* data, size_t size, const std::string& name,
                      std::string& error);

} // namespace folio::tracking
