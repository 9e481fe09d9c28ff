/*
 * Plays out look-ups and scene loads from packages held in memory, one step at each Poll. A
 * request only queues an entry and returns a pending shared handle. Poll later settles it from
 * whatever package is stored under the key at that moment, so adding or removing one in between
 * changes the outcome. A finished load only carries its scene; ActivateScene is what hands it to
 * the world.
 */
#include "platform/remote/memory_remote_content.h"

#include "platform/engine/world.h"

namespace folio {

int MemoryRemoteContent::LoadCount(const std::string& key) const {
    auto it = loadCounts.find(key);
    return it == loadCounts.end() ? 0 : it->second;
}

std::shared_ptr<LocationsOperation>
MemoryRemoteContent::LoadResourceLocations(const std::string& key) {
    auto op = std::make_shared<LocationsOperation>();
    auto it = packages.find(key);
    lookups.push_back({op, key, it == packages.end() ? 1 : it->second.lookupFrames});
    return op;
}

std::shared_ptr<SceneLoadHandle> MemoryRemoteContent::LoadScene(const std::string& key,
                                                                LoadSceneMode mode, bool, int) {
    ++loadCounts[key];
    auto handle = std::make_shared<SceneLoadHandle>(key);
    loads.push_back({handle, mode});
    return handle;
}

void MemoryRemoteContent::ActivateScene(const LoadedScene& scene) {
    world.SceneLoader().ActivateScene(scene.name, scene.builder, scene.mode);
}

void MemoryRemoteContent::Release(const std::shared_ptr<SceneLoadHandle>& handle) {
    if (!handle)
        return;
    // Counts each non-null call, repeats included. A queued load is only marked invalid here, and
    // Poll still carries it to its end.
    ++releases;
    handle->Invalidate();
}

void MemoryRemoteContent::Poll() {
    for (auto& l : lookups) {
        // With lookupFrames 3 the count goes 2, 1, 0 and the third Poll finishes; 0 and 1 both
        // finish at the first.
        if (--l.framesLeft > 0)
            continue;
        auto it = packages.find(l.key);
        if (it == packages.end())
            l.op->Fail("no such key: " + l.key);
        else
            l.op->Succeed({ResourceLocation{it->second.location}});
    }
    std::erase_if(lookups, [](const Lookup& l) { return l.op->IsDone(); });

    // Completions may start new loads; walk a copy.
    auto current = loads;
    for (auto& l : current) {
        auto it = packages.find(l.handle->Key());
        if (it == packages.end()) {
            l.handle->Complete(AsyncStatus::Failed, "no such key");
            continue;
        }
        const Package& p = it->second;
        if (l.step < p.progress.size()) {
            l.handle->SetPercent(p.progress[l.step]);
            // The walk uses copies, so the step must advance in the live entry. Two progress
            // values mean the third Poll completes the load.
            for (auto& live : loads)
                if (live.handle == l.handle)
                    ++live.step;
            continue;
        }
        LoadedScene scene{l.handle->Key(), p.builder, l.mode};
        l.handle->Complete(p.result, p.result == AsyncStatus::Succeeded ? "" : "load failed",
                           std::move(scene));
    }
    std::erase_if(loads, [](const Load& l) { return l.handle->IsDone(); });
}

} // namespace folio
