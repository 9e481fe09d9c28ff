// TarvexMarkerLoader: one model at a time over a set of tracked targets, made under the target just
// found; every found and lost report of any listed target is rebroadcast first.
#pragma once

#include "platform/ar/image_target.h"
#include "platform/ar/relay_listeners.h"
#include "platform/engine/world.h"

#include <memory>
#include <vector>

namespace folio {

class TarvexMarkerLoader : public Component {
public:
    bool isLostMarkerModelDestroy = true;
    std::vector<Ref<TargetEventRelay>> targetEventRelays;
    std::vector<std::shared_ptr<Template>> modelPrefabs;
    BoundEvent<> OnTargetFoundAll;
    BoundEvent<> OnTargetLostAll;
    Ref<GameObject> obj;
    int oldIndex = -1;
    bool isError = false;

    static void Register(TypeBuilder<TarvexMarkerLoader>& t);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend struct IndexListener<TarvexMarkerLoader>;

    void OnTargetFound(int index);
    void OnTargetLost(int index);
    bool Keeps(int index) const { return !isLostMarkerModelDestroy && index == oldIndex; }

    std::vector<std::unique_ptr<IndexListener<TarvexMarkerLoader>>> listeners;
};

} // namespace folio
