/*
 * Takes remote requests from a key to a finished operation or handle. Each request is queued
 * beside its client job, and Poll moves the queues on: a look-up ends in its operation, while a
 * load passes from fetched package to scene read to completed handle. Completing a handle may
 * start or release other loads, so entries leave their queue before their completion runs. Putting
 * a loaded scene into the world is a separate step, ActivateScene.
 */
#include "app/content_system.h"

#include "platform/engine/world.h"
#include "scene_data/book.h"

namespace folio::app {

ContentSystem::ContentSystem(World& w, remote::ContentSettings settings,
                             scene_data::ReadOptions options, Trace t, Trace r)
    : world(w), client(std::move(settings)), readOptions(std::move(options)), trace(std::move(t)),
      report(std::move(r)) {}

std::shared_ptr<LocationsOperation> ContentSystem::LoadResourceLocations(const std::string& key) {
    auto op = std::make_shared<LocationsOperation>();
    lookups.push_back({op, client.Locate(key)});
    return op;
}

// Only queues the load: the handle stays unfinished until a later Poll, and the last two arguments
// have no effect here.
std::shared_ptr<SceneLoadHandle> ContentSystem::LoadScene(const std::string& key,
                                                          LoadSceneMode mode, bool, int) {
    auto handle = std::make_shared<SceneLoadHandle>(key);
    loads.push_back({handle, client.Load(key), mode});
    if (trace)
        trace("load " + key);
    return handle;
}

void ContentSystem::Finish(const Lookup& lookup) {
    const remote::LookupJob& job = *lookup.job;
    if (!job.Succeeded()) {
        if (trace)
            trace("locate " + job.Key() + " failed: " + job.Error());
        if (report)
            report("folio: remote: locating " + job.Key() + " failed: " + job.Error());
        lookup.op->Fail(job.Error());
        return;
    }
    std::vector<ResourceLocation> found;
    for (auto& url : job.Locations())
        found.push_back({url});
    // The trace shows only the first location, and an empty list is allowed, hence the test before
    // front().
    if (trace)
        trace("locate " + job.Key() + ": " + (found.empty() ? std::string() : found.front().text));
    lookup.op->Succeed(std::move(found));
}

// A fetched package does not complete the handle yet. Only a failed fetch does so here; otherwise
// the entry moves on to `readings`.
void ContentSystem::Finish(const Load& load) {
    SceneLoadHandle& handle = *load.handle;
    const remote::PackageJob& job = *load.job;
    if (!job.Succeeded()) {
        if (trace)
            trace("load " + handle.Key() + " failed: " + job.Error());
        if (report)
            report("folio: remote: loading " + handle.Key() + " failed: " + job.Error());
        handle.Complete(AsyncStatus::Failed, job.Error());
        return;
    }
    // A folder seen for the first time gets a null entry from operator[], which is then filled.
    // Later loads of the same folder share that reader.
    auto& package = readers[job.PackageDir()];
    if (!package)
        package = std::make_shared<PackageReader>(job.PackageDir(), readOptions);
    readings.push_back(
        {load.handle, load.mode, StartPackageSceneRead(package, job.ScenePath(), handle.Key())});
}

void ContentSystem::Finish(const std::shared_ptr<SceneLoadHandle>& handle, LoadSceneMode mode,
                           PackageSceneRead read) {
    // A null scene marks the failure. The handle gets all faults joined into one message, while
    // `report` gets them line by line.
    if (!read.scene) {
        std::string why = "package scene is broken";
        for (auto& text : read.errors)
            why += "; " + text;
        if (trace)
            trace("load " + handle->Key() + " failed: " + why);
        if (report) {
            report("folio: remote: the scene of package " + handle->Key() + " does not build:");
            for (auto& text : read.errors)
                report(text);
        }
        handle->Complete(AsyncStatus::Failed, why);
        return;
    }
    if (trace)
        trace("load " + handle->Key() + " succeeded: " + read.folder.string());
    handle->Complete(AsyncStatus::Succeeded, "",
                     LoadedScene{handle->Key(), scene_data::MakeSceneBuilder(read.scene), mode});
}

void ContentSystem::ActivateScene(const LoadedScene& scene) {
    // A book that wires a load to an event that fires again stacks copies of the scene.
    if (scene.mode == LoadSceneMode::Additive && !warnedTwice.count(scene.name)) {
        for (auto& open : world.Scenes())
            if (open->Name() == scene.name) {
                warnedTwice.insert(scene.name);
                world.Log().Write("Warning: " + scene.name +
                                  " is loaded additively while it is already loaded; each such "
                                  "load adds another copy of the scene");
                break;
            }
    }
    // The warning stops nothing: the scene is activated all the same.
    world.SceneLoader().ActivateScene(scene.name, scene.builder, scene.mode);
}

// A scene read already under way stays in `readings`; PollReadings drops its result once it is
// ready, because the handle is no longer valid.
void ContentSystem::Release(const std::shared_ptr<SceneLoadHandle>& handle) {
    if (!handle)
        return;
    handle->Invalidate();
    std::erase_if(loads, [&](const Load& l) { return l.handle == handle; });
}

void ContentSystem::Poll() {
    // Jobs turn done only inside the client's poll; completions run here, once, on this thread.
    client.Poll();
    // The queue is moved out first, since a completion may queue a new look-up, and growing the
    // vector would break the loop over it. Unfinished entries are put back.
    auto doneLookups = std::move(lookups);
    lookups.clear();
    for (auto& l : doneLookups) {
        if (l.job->IsDone())
            Finish(l);
        else
            lookups.push_back(l);
    }
    auto current = std::move(loads);
    loads.clear();
    for (auto& l : current) {
        // Release cannot erase from `current`, so a handle released by an earlier completion in
        // this loop is caught here.
        if (!l.handle->IsValid())
            continue;
        l.handle->SetPercent(l.job->PercentComplete());
        if (l.job->IsDone())
            Finish(l); // may start new loads: they land in `loads`
        else
            loads.push_back(l);
    }
    PollReadings();
}

void ContentSystem::PollReadings() {
    // The index advances only past unfinished reads; after an erase the next entry has moved into
    // slot `i`.
    for (size_t i = 0; i < readings.size();) {
        Reading& r = readings[i];
        if (!r.result->Ready()) {
            ++i;
            continue;
        }
        // Taken out before Finish runs. After the erase, `r` no longer refers to this entry, so
        // only `done` may be used.
        Reading done = std::move(r);
        readings.erase(readings.begin() + static_cast<std::ptrdiff_t>(i));
        if (done.handle->IsValid())
            Finish(done.handle, done.mode, done.result->Take()); // may start new loads
    }
}

} // namespace folio::app
