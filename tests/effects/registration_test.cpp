/*
 * Checks that the effect components can be reached by name through the type registry. One
 * parameterised test runs once per row of the table at the end: it looks the type up, then
 * compares the row's name lists with the registered field and method records. No object or world
 * is created, and nothing here registers a type, so registration must be complete before the test
 * body runs.
 */
#include "platform/engine/world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace folio::test {
namespace {

struct TypeCase {
    const char* type;
    std::vector<std::string> writable; // set by scene data
    std::vector<std::string> readOnly; // code state, constants, class-wide fields, properties
    std::vector<std::string> methods;
    // The default lets a row stop after its methods, as AutoRotate does; the loop over this list
    // then has nothing to check.
    std::vector<std::string> privateHandlers = {}; // never callable from data
};

class EffectsRegistration : public ::testing::TestWithParam<TypeCase> {};

TEST_P(EffectsRegistration, EveryFieldAndMethodIsReachableByItsExactName) {
    const TypeCase& c = GetParam();
    const TypeInfo* info = TypeRegistry::Instance().Find(c.type);
    // Fatal, because info is dereferenced below; an unknown type ends only its own row's test.
    ASSERT_NE(info, nullptr) << c.type;
    for (const std::string& name : c.writable) {
        const FieldInfo* f = info->FindField(name);
        ASSERT_NE(f, nullptr) << c.type << "." << name;
        // An event passes even when it is not flagged writable; other kinds of field need the
        // flag.
        EXPECT_TRUE(f->writable || f->type.kind == FieldKind::Event) << c.type << "." << name;
    }
    for (const std::string& name : c.readOnly) {
        const FieldInfo* f = info->FindField(name);
        ASSERT_NE(f, nullptr) << c.type << "." << name;
        EXPECT_FALSE(f->writable) << c.type << "." << name;
    }
    for (const std::string& name : c.methods)
        EXPECT_NE(info->FindMethod(name, 0), nullptr) << c.type << "." << name;
    // This lookup gives no argument count, unlike the one for methods, which asks for zero
    // arguments.
    for (const std::string& name : c.privateHandlers)
        EXPECT_FALSE(info->HasMethodNamed(name)) << c.type << "." << name;
}

// The type name becomes the test's suffix, so a failure shows which component broke. Google Test
// needs these suffixes to be unique, so a second row for the same type would clash.
INSTANTIATE_TEST_SUITE_P(
    Types, EffectsRegistration,
    ::testing::Values(
        TypeCase{"ImageClicker",
                 {"scaleFactor", "scaleSpeedForward", "scaleSpeedBack", "targetTransform",
                  "targetAnimation", "button", "audioSource", "transformForward", "OnClick",
                  "OnFinishAudio", "enabled"},
                 {"transformBack", "coroutine", "vecScale", "vecOne", "SENS", "imageClicker"},
                 {"ResetState"},
                 {"OnClickButton", "ResetStateDisable"}},
        TypeCase{"ScaleModelClick",
                 {"transformTarget", "factorScale", "speed", "button"},
                 {"scaleMagnitude", "coroutine", "isState", "startScale", "finishScale", "SENS"},
                 {},
                 {"OnClickButton"}},
        TypeCase{"DoubleButton",
                 {"spriteStateA", "spriteStateB", "image", "button", "OnClick", "OnClickStateA",
                  "OnClickStateB"},
                 {"isState", "IsState"},
                 {},
                 {"OnClickButton"}},
        TypeCase{"Button3DClick", {"OnClick"}, {}, {}, {"OnPointerClick"}},
        TypeCase{"AlphaAppearance",
                 {"speed", "rendererMat"},
                 {"coroutine", "color", "COLOR_KEY", "ZERO"},
                 {}},
        TypeCase{"AutoRotate", {"targetTransform", "speedRotate", "dir"}, {}, {}},
        TypeCase{"Rotate3DModel", {"speedRotate"}, {}, {}},
        TypeCase{"BucketWheelRotation", {"speed"}, {"angle"}, {}},
        TypeCase{"ModelRotationToCamera",
                 {"modelTransform", "timeUpdate"},
                 {"coroutine", "rotMod", "DIR_180"},
                 {}},
        TypeCase{"Model3DSetActive",
                 {"audioSource", "GO_Off", "GO_1_On", "GO_2_On", "GO_3_On", "GO_4_On"},
                 {},
                 {}}),
    [](const auto& info) { return std::string(info.param.type); });

} // namespace
} // namespace folio::test
