#pragma once

#include "platform/engine/world.h"

#include <string>

namespace folio {

// Names the book scene a cover model leads to; sits on the root of a cover model template.
class NameSceneAddress : public Component {
public:
    std::string nameScene;

    const std::string& NameScene() const { return nameScene; }

    static void Register(TypeBuilder<NameSceneAddress>& t);
};

} // namespace folio
