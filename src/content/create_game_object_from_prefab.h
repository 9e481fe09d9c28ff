// CreateGameObjectFromPrefab: a fresh model under its own object at each found report of the
// nearest relay above it (or on it), gone at each lost report.
#pragma once

#include "platform/ar/image_target.h"
#include "platform/engine/world.h"

#include <memory>

namespace folio {

class CreateGameObjectFromPrefab : public Component {
public:
    std::shared_ptr<Template> prefabGameObject;
    Ref<GameObject> obj;
    Ref<TargetEventRelay> targetEventRelay;

    static void Register(TypeBuilder<CreateGameObjectFromPrefab>& t);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnTargetFound();
    void OnTargetLost();
    void DestroyInstance();
};

} // namespace folio
