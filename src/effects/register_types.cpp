/*
 * Ties effect component classes to their registered names, the counterpart of
 * RegisterContentTypes. The string is the only link to the name, so a changed spelling here
 * registers the class under another name. A class included here without a call of its own is not
 * registered by this function.
 */
#include "effects/register_types.h"

#include "effects/alpha_appearance.h"
#include "effects/auto_rotate.h"
#include "effects/bucket_wheel_rotation.h"
#include "effects/button_3d_click.h"
#include "effects/double_button.h"
#include "effects/image_clicker.h"
#include "effects/model_3d_set_active.h"
#include "effects/model_rotation_to_camera.h"
#include "effects/rotate_3d_model.h"
#include "effects/scale_model_click.h"

namespace folio {

void RegisterEffectsTypes() {
    RegisterComponent<ImageClicker>("ImageClicker");
    RegisterComponent<ScaleModelClick>("ScaleModelClick");
    RegisterComponent<DoubleButton>("DoubleButton");
    RegisterComponent<Button3DClick>("Button3DClick");
    RegisterComponent<AlphaAppearance>("AlphaAppearance");
    RegisterComponent<AutoRotate>("AutoRotate");
    RegisterComponent<Rotate3DModel>("Rotate3DModel");
    RegisterComponent<BucketWheelRotation>("BucketWheelRotation");
    RegisterComponent<ModelRotationToCamera>("ModelRotationToCamera");
    RegisterComponent<Model3DSetActive>("Model3DSetActive");
}

} // namespace folio
