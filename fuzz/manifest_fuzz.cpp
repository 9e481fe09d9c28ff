// Any bytes as the manifest.json of an unpacked package, checked against the package folder.
#include "fuzz_support.h"
#include "remote/package_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto dir = [] {
        auto d = folio::fuzz::ScratchDir() / "package";
        folio::fuzz::WriteText(d / "scenes/main.json", "{}");
        return d;
    }();
    auto read = folio::remote::ParsePackageManifest(
        std::string(reinterpret_cast<const char*>(data), size), dir, "MainScene");
    if (read.manifest) {
        for (const auto& scene : read.manifest->scenes)
            if (!std::filesystem::is_regular_file(dir / scene.path))
                __builtin_trap(); // every scene accepted is a file inside the package
    }
    return 0;
}
