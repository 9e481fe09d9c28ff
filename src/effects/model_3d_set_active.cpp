/*
 * Polls the audio source every frame instead of waiting for an end event. The switch is applied
 * again on each silent frame, so a change made elsewhere to these objects is undone while the
 * silence lasts. Empty object slots are skipped.
 */
#include "effects/model_3d_set_active.h"

namespace folio {
namespace {
void SetActiveIfSet(const Ref<GameObject>& object, bool value) {
    if (GameObject* o = object.Get())
        o->SetActive(value);
}
} // namespace

void Model3DSetActive::OnFrame() {
    AudioSource* audio = audioSource.Get();
    // A missing source counts as silent, so the switch then happens on the first frame.
    if (audio && audio->IsPlaying())
        return;
    SetActiveIfSet(GO_Off, false);
    SetActiveIfSet(GO_1_On, true);
    SetActiveIfSet(GO_2_On, true);
    SetActiveIfSet(GO_3_On, true);
    SetActiveIfSet(GO_4_On, true);
}

void Model3DSetActive::Register(TypeBuilder<Model3DSetActive>& t) {
    t.Field("audioSource", &Model3DSetActive::audioSource);
    t.Field("GO_Off", &Model3DSetActive::GO_Off);
    t.Field("GO_1_On", &Model3DSetActive::GO_1_On);
    t.Field("GO_2_On", &Model3DSetActive::GO_2_On);
    t.Field("GO_3_On", &Model3DSetActive::GO_3_On);
    t.Field("GO_4_On", &Model3DSetActive::GO_4_On);
}

} // namespace folio
