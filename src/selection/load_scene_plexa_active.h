#pragma once

#include "platform/engine/world.h"

#include <memory>
#include <string>

namespace folio {

// Loads a built-in scene each time it is enabled.
class LoadScenePlexaActive : public Component {
public:
    std::string NameLoadScene;
    std::shared_ptr<SceneLoadOperation> asyncOperation;

    static void Register(TypeBuilder<LoadScenePlexaActive>& t);

protected:
    void OnEnable() override;
};

} // namespace folio
