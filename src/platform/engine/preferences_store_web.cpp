// Preferences in the page's localStorage, one item per preferences file name ("folio:" + name):
// an item is replaced whole, so a closed page leaves the old or the new text.
#include "platform/engine/preferences_store.h"

#include <emscripten.h>
#include <memory>

namespace folio::preferences_store {

namespace {

// clang-format off
EM_JS(char*, StorageGet, (const char* key), {
    var value = null;
    try { value = globalThis.localStorage ? localStorage.getItem(UTF8ToString(key)) : null; }
    catch (e) {}
    if (value === null) return 0;
    var size = lengthBytesUTF8(value) + 1;
    var text = _malloc(size);
    stringToUTF8(value, text, size);
    return text;
});

EM_JS(int, StorageSet, (const char* key, const char* text), {
    try {
        if (!globalThis.localStorage) return 0;
        localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0; // full, or storage refused (private browsing)
    }
});

EM_JS(void, StorageMove, (const char* from, const char* to), {
    try {
        var value = localStorage.getItem(UTF8ToString(from));
        if (value !== null) localStorage.setItem(UTF8ToString(to), value);
        localStorage.removeItem(UTF8ToString(from));
    } catch (e) {}
});
// clang-format on

std::string Key(const std::filesystem::path& name) {
    return "folio:" + name.string();
}

} // namespace

bool Read(const std::filesystem::path& name, std::string& text) {
    std::unique_ptr<char, void (*)(void*)> value(StorageGet(Key(name).c_str()), std::free);
    if (!value)
        return false;
    text = value.get();
    return true;
}

bool Write(const std::filesystem::path& name, const std::string& text, std::string& what) {
    if (StorageSet(Key(name).c_str(), text.c_str()))
        return true;
    what = "the browser's storage refused it";
    return false;
}

std::string SetAside(const std::filesystem::path& name) {
    std::string aside = name.string() + ".corrupt";
    StorageMove(Key(name).c_str(), Key(aside).c_str());
    return aside;
}

} // namespace folio::preferences_store
