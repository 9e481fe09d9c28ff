/*
 * Registers one stored scene name twice: as the field nameScene and as the getter-only property
 * NameScene.
 */
#include "selection/name_scene_address.h"

namespace folio {

void NameSceneAddress::Register(TypeBuilder<NameSceneAddress>& t) {
    t.Field("nameScene", &NameSceneAddress::nameScene);
    t.Property("NameScene", [](const NameSceneAddress& n) { return n.NameScene(); });
}

} // namespace folio
