// Model3DSetActive: whenever an audio source is not playing, hides one object and shows four.
#pragma once

#include "platform/engine/media.h"
#include "platform/engine/world.h"

namespace folio {

class Model3DSetActive : public Component {
public:
    Ref<AudioSource> audioSource;
    Ref<GameObject> GO_Off;
    Ref<GameObject> GO_1_On;
    Ref<GameObject> GO_2_On;
    Ref<GameObject> GO_3_On;
    Ref<GameObject> GO_4_On;

    static void Register(TypeBuilder<Model3DSetActive>& t);

protected:
    void OnFrame() override;
};

} // namespace folio
