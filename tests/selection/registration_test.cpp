/*
 * Checks that the selection components are registered under the exact names scene data uses. A
 * table lists, for each type, the fields and methods that must be found and the handlers that must
 * not be. Two further tests look at what a name lookup can't show: overloads told apart by
 * argument count, and the kind and writability of some fields. The types must already be in the
 * registry, which the test program's main sees to before the run.
 */
#include "platform/engine/world.h"

#include <gtest/gtest.h>

namespace folio {
namespace {

// One row of the table. Names are compared as they stand, odd spellings included, so renaming a
// registered member means changing its row as well.
struct TypeCase {
    const char* type;
    std::vector<const char*> fields;
    std::vector<const char*> methods;
    // The default lets a row stop after its methods when it has no handlers to rule out.
    std::vector<const char*> privateHandlers = {}; // never callable from data
};

class Registered : public ::testing::TestWithParam<TypeCase> {};

TEST_P(Registered, UnderItsExactNamesForSceneData) {
    const TypeCase& c = GetParam();
    const TypeInfo* info = TypeRegistry::Instance().Find(c.type);
    // ASSERT ends this case at once, because the lines below go through the pointer.
    ASSERT_NE(info, nullptr) << c.type;
    // Expected of every type in the table, so the rows don't list it.
    EXPECT_NE(info->FindField("enabled"), nullptr);
    for (const char* f : c.fields)
        EXPECT_NE(info->FindField(f), nullptr) << c.type << "." << f;
    for (const char* m : c.methods)
        EXPECT_TRUE(info->HasMethodNamed(m)) << c.type << "." << m;
    // These handlers are reached through listeners or routines in the component's own code.
    // Registering one would let scene data call it by name, and this check would fail.
    for (const char* m : c.privateHandlers)
        EXPECT_FALSE(info->HasMethodNamed(m)) << c.type << "." << m;
}

// The last argument names each case after its type, so a failure shows which component is
// affected. GoogleTest needs these names to be unique and free of spaces and punctuation, so a
// type can have just one row here.
INSTANTIATE_TEST_SUITE_P(
    Selection, Registered,
    ::testing::Values(
        TypeCase{"StartSelectionBook",
                 {"startSceneAddressLoader", "isSceneAddress", "isLostMarkerModelDestroy",
                  "targetEventRelays", "modelPrefabs", "OnStartLoadScene",
                  "OnStartLoadAddressScene", "asyncOperation", "obj", "oldIndex", "isError"},
                 {},
                 {"OnTargetFound", "OnTargetLost", "startSceneAsyncLoad"}},
        TypeCase{"NameSceneAddress", {"nameScene", "NameScene"}, {}},
        TypeCase{"StartSceneAddressLoader",
                 {"isAutoStartLoadScene", "SceneName", "loadSceneMode", "OnStart", "onProgress",
                  "onSuccess", "onFalied", "onFaliedDownload", "onInfoUpdate", "onProgressEvent",
                  "downloadOperation", "loadRoutine", "_progress", "progress"},
                 {"Load", "StartLoading", "StopLoading"},
                 {"iSConectEnternet", "InfoUpdate"}},
        TypeCase{"ProgressController",
                 {"startSceneAddressLoader", "percentComplete", "progressBar"},
                 {},
                 {"SetProgress"}},
        TypeCase{"PercentComplete", {"progressText", "PERCENT", "maxPercent"}, {"SetValue"}},
        TypeCase{"ProgressBar", {"scrollbar", "text", "LOADING"}, {"SetValue"}},
        TypeCase{"StartSelectionBookName",
                 {"startSceneAddressLoader", "isSceneAddress", "targetEventRelays", "nameScenes",
                  "OnStartLoadScene", "OnStartLoadAddressScene", "asyncOperation"},
                 {},
                 {"OnTargetFound", "OnTargetLost", "startSceneAsyncLoad"}},
        TypeCase{"ARCameraController",
                 {"cameraAR", "cameraCamera", "coroutine", "tarvexBehaviour", "errorHandler",
                  "TIME_WAIT"},
                 {},
                 {"Active"}},
        TypeCase{
            "LoadSceneButton", {"clickButton", "NameLoadScene", "asyncOperation"}, {}, {"OnClick"}},
        TypeCase{"LoadScenePlexaActive", {"NameLoadScene", "asyncOperation"}, {}},
        TypeCase{"RestartSceneTimeWait",
                 {"timeWait", "nameScene", "startSceneAddressLoader", "isLoadSceneAddress",
                  "coroutine", "asyncOperation"},
                 {"RestartSceneTime"},
                 {"ActionRestartSceneTimeWait"}},
        TypeCase{"ExitAppButton", {"exitAppButton"}, {}, {"OnClickExitAppButton"}},
        TypeCase{
            "ScreenOrientationSwitcher", {"screenOrientationStart", "screenOrientationFinish"}, {}},
        TypeCase{"VersionCheckInfo", {"versionText"}, {}}),
    [](const auto& info) { return std::string(info.param.type); });

// The table finds "Load" by name alone and would pass with one overload missing. Here the argument
// count picks the overload: 0 for the plain call, 1 for the one that takes a scene name.
TEST(Registered, LoaderTellsItsTwoLoadOverloadsApart) {
    const TypeInfo* info = TypeRegistry::Instance().Find("StartSceneAddressLoader");
    ASSERT_NE(info->FindMethod("Load", 0), nullptr);
    const MethodInfo* named = info->FindMethod("Load", 1);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Signature(), "Load(string)");
}

// A field can have the right name and still reject its data, so this compares the described type:
// an enum by its name, an event with its argument, a reference by its target type and a list as
// "array of" its element.
TEST(Registered, FieldKindsMatchWhatSceneDataWrites) {
    const TypeInfo* loader = TypeRegistry::Instance().Find("StartSceneAddressLoader");
    EXPECT_EQ(loader->FindField("loadSceneMode")->type.Describe(), "LoadSceneMode");
    EXPECT_EQ(loader->FindField("onProgress")->type.Describe(), "event(float)");
    EXPECT_EQ(loader->FindField("onInfoUpdate")->type.Describe(), "event(string)");
    // The field can be found by name, as the table requires, but scene data can't assign it. The
    // same holds for isLostMarkerModelDestroy below.
    EXPECT_FALSE(loader->FindField("downloadOperation")->writable);
    const TypeInfo* selector = TypeRegistry::Instance().Find("StartSelectionBook");
    EXPECT_EQ(selector->FindField("startSceneAddressLoader")->type.Describe(),
              "StartSceneAddressLoader");
    EXPECT_EQ(selector->FindField("targetEventRelays")->type.Describe(),
              "array of TargetEventRelay");
    EXPECT_FALSE(selector->FindField("isLostMarkerModelDestroy")->writable);
    const TypeInfo* orientation = TypeRegistry::Instance().Find("ScreenOrientationSwitcher");
    EXPECT_EQ(orientation->FindField("screenOrientationStart")->type.Describe(),
              "ScreenOrientation");
}

} // namespace
} // namespace folio
