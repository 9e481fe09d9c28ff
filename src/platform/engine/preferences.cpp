/*
 * Keeps named integers in memory and exchanges them with preferences_store as JSON text. Open
 * accepts a stored text only if it is one object whose values all fit an int. Later edits mark the
 * map dirty, and Save writes the whole map and clears the mark on success.
 */
#include "platform/engine/preferences.h"

#include "platform/engine/preferences_store.h"

#include <climits>
#include <nlohmann/json.hpp>

namespace folio {

namespace {

// A value outside int would be read back as a different number.
bool IsIntValue(const nlohmann::json& v) {
    // Unsigned values go first because the library counts them as integers too:
    // 18446744073709551615 read as int64_t would turn into -1 and pass the range test below.
    if (v.is_number_unsigned())
        return v.get<uint64_t>() <= uint64_t(INT_MAX);
    if (!v.is_number_integer())
        return false;
    const int64_t x = v.get<int64_t>();
    return x >= INT_MIN && x <= INT_MAX;
}

} // namespace

bool Preferences::Open(std::filesystem::path path, std::string& error) {
    file = std::move(path);
    values.clear();
    dirty = false;
    std::string text;
    if (!preferences_store::Read(file, text))
        return true;
    // With exceptions off, malformed text gives a discarded value, which is not an object.
    auto json = nlohmann::json::parse(text, nullptr, false);
    bool ok = json.is_object();
    if (ok) {
        for (auto& [key, v] : json.items()) {
            if (!IsIntValue(v)) {
                ok = false;
                break;
            }
            values[key] = v.get<int>();
        }
    }
    if (ok)
        return true;
    // Drops the entries read before the bad one.
    values.clear();
    // Keep the bad text for inspection instead of silently overwriting it later.
    std::string aside = preferences_store::SetAside(file);
    error = file.string() + ": not a preferences file; moved aside to " + aside;
    return false;
}

int Preferences::GetInt(const std::string& key, int fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

bool Preferences::Save(std::string* error) {
    if (file.empty()) {
        dirty = false;
        return true;
    }
    nlohmann::json json = nlohmann::json::object();
    for (auto& [k, v] : values)
        json[k] = v;
    std::string what;
    if (!preferences_store::Write(file, json.dump(2) + "\n", what)) {
        if (error)
            *error = file.string() + ": " + what;
        return false;
    }
    dirty = false;
    return true;
}

} // namespace folio
