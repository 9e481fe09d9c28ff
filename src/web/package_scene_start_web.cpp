// In the browser the page decodes sound (site/folio-audio.js): a downloaded package's sounds and
// its films' sound tracks are handed over before its scene is read, since the reading probes
// them. Without a page decoder (a runtime under node) the scene is read at once.
#include "app/package_scene_read.h"

#include <emscripten.h>
#include <map>
#include <set>

namespace folio::app {
namespace {

struct Decoding {
    bool done = false;
    std::string why; // the page's decoding itself failed
};

// By id; a read given up removes its own, so a late answer finds nothing.
std::map<int, Decoding> decodings;
// Folders decoded in this visit: a scene loaded again needs no second pass.
std::set<std::filesystem::path> decodedFolders;
int nextId = 1;

// 1: the page decodes the folder and answers through folio_package_decoded; 0: no decoder.
EM_JS(int, folio_decode_package, (const char* dir, int id), {
    if (!Module.folioDecodeFolder)
        return 0;
    function Answer(why) {
        Module.ccall("folio_package_decoded", null, [ "number", "string" ], [ id, why ]);
    }
    Module.folioDecodeFolder(UTF8ToString(dir))
        .then(
            function() { Answer(""); },
            function(error) { Answer(String(error && error.message || error)); });
    return 1;
});

class DecodedRead : public PendingSceneRead {
public:
    DecodedRead(std::shared_ptr<PackageReader> p, std::filesystem::path scene, std::string k)
        : package(std::move(p)), scenePath(std::move(scene)), key(std::move(k)) {
        const std::filesystem::path& folder = package->reader.Root();
        if (decodedFolders.count(folder))
            return;
        int asked = nextId++;
        decodings[asked];
        if (folio_decode_package(folder.c_str(), asked))
            id = asked;
        else
            decodings.erase(asked);
    }
    ~DecodedRead() override {
        if (id)
            decodings.erase(id);
    }
    bool Ready() override { return !id || decodings[id].done; }
    PackageSceneRead Take() override {
        if (id) {
            std::string why = std::move(decodings[id].why);
            decodings.erase(id);
            id = 0;
            if (!why.empty()) {
                PackageSceneRead failed;
                failed.folder = package->reader.Root();
                failed.errors.push_back(key + ": the browser did not decode its sounds: " + why);
                return failed;
            }
            decodedFolders.insert(package->reader.Root());
        }
        return ReadPackageScene(package, scenePath, key);
    }

private:
    std::shared_ptr<PackageReader> package;
    std::filesystem::path scenePath;
    std::string key;
    int id = 0; // the page's decoding under way, or 0
};

} // namespace

std::unique_ptr<PendingSceneRead> StartPackageSceneRead(std::shared_ptr<PackageReader> package,
                                                        const std::filesystem::path& scenePath,
                                                        const std::string& key) {
    return std::make_unique<DecodedRead>(std::move(package), scenePath, key);
}

} // namespace folio::app

extern "C" EMSCRIPTEN_KEEPALIVE void folio_package_decoded(int id, const char* why) {
    auto it = folio::app::decodings.find(id);
    if (it == folio::app::decodings.end())
        return;
    it->second.done = true;
    it->second.why = why ? why : "";
}
