// Any bytes as the preferences file found on disk at start.
#include "fuzz_support.h"
#include "platform/engine/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = folio::fuzz::ScratchDir() / "prefs.json";
    folio::fuzz::WriteBytes(file, data, size);
    folio::Preferences preferences;
    std::string error;
    if (preferences.Open(file, error) && preferences.Save(&error)) {
        folio::Preferences again;
        if (!again.Open(file, error) || again.All() != preferences.All())
            __builtin_trap(); // what is saved reads back the same
    }
    std::error_code ec;
    std::filesystem::remove(file.string() + ".corrupt", ec);
    return 0;
}
