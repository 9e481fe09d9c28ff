/*
 * Compares the type registry with the names that data and scripts rely on. It reads what main
 * registered before the tests started, and creates no objects itself. The first test goes through
 * a table of names, the other two look closer at the enum of click modes and at which fields data
 * may write. Renaming a registered type or member therefore means changing its row here as well.
 */
#include "platform/engine/type_registry.h"
#include "vb_fixture.h"

namespace folio::test {
namespace {

// Rows are filled by position, so an empty pair of braces has to stay where a type has no names of
// a kind; without it the handlers would be read as methods. The fields list also takes events and
// properties, since all of them are looked up with FindField.
struct Names {
    const char* type;
    std::vector<const char*> fields;
    std::vector<const char*> methods;         // public operations
    std::vector<const char*> privateHandlers; // never callable from data
};

// The names scene data, scripts and delayed calls use, letter for letter; private handlers are
// not among them.
TEST(RegistrationTest, EveryTypeFieldAndOperationIsRegisteredUnderItsName) {
    // Some names differ only in the case of a letter, such as toggle and Toggle in ToggleHelper,
    // and both have to be registered.
    const Names all[] = {
        {"HelperButtonActivator",
         {"isActive", "targetEventRelay", "OnTargetFoundEvent", "OnTargetLostEvent"},
         {},
         {"OnTargetFound", "OnTargetLost"}},
        {"ToggleHelper",
         {"toggle", "Instance", "OnValueChangedEvent", "Toggle", "Interactable"},
         {},
         {"OnValueChanged", "OnTargetFound", "OnTargetLost"}},
        {"ToggleHelperResetStateTarvex", {"targetEventRelay"}, {}, {"OnTargetLost"}},
        {"AddederToggleHelperResetStateInTER", {"targetEventRelays"}, {}, {}},
        {"SetStateClickButton",
         {"StateManualButton", "StateVirtualButton", "stateClick", "OnClick",
          "OnSetStateClickButtonEvent", "StateClickButton"},
         {},
         {"OnClickStateManualButton", "OnClickStateVirtualButton"}},
        {"ToggleVirtual",
         {"enableObj", "disableObj", "button", "isActive", "OnValueChangedEvent", "IsActive"},
         {},
         {"View", "ViewActive", "OnClickButton", "OnTargetFound", "OnTargetLost"}},
        {"VirtualButton",
         {"stateClickButton", "manualButton", "OnClick", "OffClick", "arVirtualButton", "isPressed",
          "OnClickVirtualButtonEvent", "OffClickVirtualButtonEvent"},
         {},
         {"SetStateClick", "Unsubscriber", "OnClickVirtualButton", "OffClickVirtualButton",
          "OnManualClickButton", "OnValueChangedToggleVirtual", "OnSetStateClickButton"}},
        {"VirtualButtonSetting",
         {"timeFede", "timeActive", "timeWaitReaction", "colors", "index", "TimeFede", "TimeActive",
          "TimeWaitReaction", "GetColor"},
         {},
         {}},
        {"ViewVirtualButton",
         {"rendererMy", "setting", "finishColor", "startColor", "timeCounter", "OnEvent",
          "OffEvent", "coroutine"},
         {"On"},
         {}},
        {"VirtualButtonEventManager",
         {"pagePlayer", "audioSourceVB", "setting", "virtualButtonCurent", "coroutine",
          "trackOnlyVirtualButton"},
         {},
         {"OnClickVirtualButton", "OffClickVirtualButton", "OnTargetLost", "OnIndexPage",
          "PlayAudioClip", "Play"}},
        {"AudioClipVirtualButton", {"audioClip", "AudioClip"}, {}, {}},
        {"TextVirtualButton",
         {"nameText", "text", "objCanvas"},
         {},
         {"OnValueChangedToggleHelper"}},
        {"ArVirtualButtonActivator",
         {"arVirtualButtons", "targetEventRelay"},
         {},
         {"ActiveVB", "OnTargetFound", "OnTargetLost"}},
    };
    for (const Names& n : all) {
        SCOPED_TRACE(n.type);
        const TypeInfo* info = TypeRegistry::Instance().Find(n.type);
        // Stops the test here, because the lookups below need the type. The checks on members only
        // note a failure and go on, so one run reports all the missing names of a type.
        ASSERT_NE(info, nullptr);
        for (const char* f : n.fields)
            EXPECT_NE(info->FindField(f), nullptr) << f;
        for (const char* m : n.methods)
            EXPECT_TRUE(info->HasMethodNamed(m)) << m;
        // The reverse check: these names must not be found. A name that exists nowhere passes too,
        // so a renamed handler has to be renamed in its row for the check to keep its meaning.
        for (const char* m : n.privateHandlers)
            EXPECT_FALSE(info->HasMethodNamed(m)) << m;
    }
}

// Fixes the number behind each mode as well as its name. A new mode put in front of MANUAL_CLICK
// would shift that one from 1 to 2 and fail here.
TEST(RegistrationTest, ClickModesAreAnEnumByName) {
    const EnumInfo* e = TypeRegistry::Instance().FindEnum("StateClickButton");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(*e->ValueOf("VIRTUAL_CLICK"), 0);
    EXPECT_EQ(*e->ValueOf("MANUAL_CLICK"), 1);
    EXPECT_EQ(*e->ValueOf("VIRTUAL_AND_MANUAL_CLICK"), 2);
    const FieldInfo* f =
        TypeRegistry::Instance().Find("VirtualButton")->FindField("stateClickButton");
    EXPECT_EQ(f->type.kind, FieldKind::Enum);
    // Compares addresses: the field must refer to the very enum description that the lookup by
    // name returns, not to an equal copy.
    EXPECT_EQ(f->type.enumInfo, e);
}

// References and settings are writable from data, while values that change at run time, such as
// timeCounter, virtualButtonCurent and index, are registered for reading only. Reference fields
// also carry the name of the type they accept.
TEST(RegistrationTest, SceneDataSetsTheAuthoredFieldsOnly) {
    const TypeInfo* view = TypeRegistry::Instance().Find("ViewVirtualButton");
    EXPECT_TRUE(view->FindField("rendererMy")->writable);
    EXPECT_TRUE(view->FindField("setting")->writable);
    EXPECT_EQ(view->FindField("setting")->type.typeName, "VirtualButtonSetting");
    EXPECT_FALSE(view->FindField("timeCounter")->writable);
    const TypeInfo* manager = TypeRegistry::Instance().Find("VirtualButtonEventManager");
    EXPECT_EQ(manager->FindField("pagePlayer")->type.typeName, "PagePlayer");
    EXPECT_FALSE(manager->FindField("virtualButtonCurent")->writable);
    const TypeInfo* setting = TypeRegistry::Instance().Find("VirtualButtonSetting");
    // The setting is registered in the Settings category.
    EXPECT_EQ(setting->category, TypeCategory::Settings);
    EXPECT_FALSE(setting->FindField("index")->writable);
}

} // namespace
} // namespace folio::test
