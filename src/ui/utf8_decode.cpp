/*
 * Decodes UTF-8 strictly, one sequence at a time: the lead byte gives the length, then
 * continuation bytes, shortest form and code point range are checked.
 */
#include "ui/utf8_decode.h"

namespace folio::ui {

void DecodeUtf8(std::string_view text, std::u32string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // Lone continuation bytes and leads from 0xF8 up get -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size() + (extra ? 0 : 1);
        for (int k = 1; ok && k <= extra; ++k) {
            auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (c >> 6) == 2;
            // C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Least value for each length, which rejects overlong forms such as C0 80.
        constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)))
            ok = false;
        out.push_back(ok ? cp : U'\uFFFD');
        // After a failure only one byte is skipped, so E2 followed by "a" still yields the "a".
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
}

} // namespace folio::ui
