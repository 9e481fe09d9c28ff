/*
 * Declares a component that pairs a button with a scene name and holds the handle of the load a
 * click started.
 */
#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

#include <memory>
#include <string>

namespace folio {

// A button that loads a built-in scene.
class LoadSceneButton : public Component {
public:
    Ref<Button> clickButton;
    std::string NameLoadScene;
    // Empty until the first click.
    std::shared_ptr<SceneLoadOperation> asyncOperation;

    static void Register(TypeBuilder<LoadSceneButton>& t);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnClick();
};

} // namespace folio
