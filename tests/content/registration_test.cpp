/*
 * Checks the registry through which data reaches components, using nothing but strings: no
 * component header is included here. The first test walks a table of types and looks up their
 * fields, their methods without arguments, and the handlers that must not be found. The second
 * checks which fields data may write. A registered name is part of the data format, so renaming a
 * member means changing this table and the data that uses it.
 */
#include "platform/engine/world.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

// A row may leave out the last list; it is then empty and no handler is checked for that type.
struct Registered {
    const char* type;
    std::vector<const char*> fields;
    std::vector<const char*> methods;
    std::vector<const char*> privateHandlers = {}; // never callable from data
};

// Scene data and session scripts reach the components only by these names.
TEST(ContentRegistration, EveryTypeFieldAndPublicOperationIsFoundByItsExactName) {
    const std::vector<Registered> table = {
        {"TarvexMarkerLoader",
         {"isLostMarkerModelDestroy", "targetEventRelays", "modelPrefabs", "OnTargetFoundAll",
          "OnTargetLostAll", "obj", "oldIndex", "isError", "enabled"},
         {},
         {"OnTargetFound", "OnTargetLost"}},
        {"CreateGameObjectFromPrefab",
         {"prefabGameObject", "obj", "targetEventRelay"},
         {},
         {"OnTargetFound", "OnTargetLost"}},
        {"PagePlayer",
         {"BackPageButton", "NextPageButton", "LeftNumberPageText", "RightNumberPageText", "pages",
          "OnIndexPageEvent", "indexPage", "objPage", "IndexPage", "GetLeftNumberPage"},
         {},
         {"OnClickBackPageButton", "OnClickNextPageButton"}},
        {"BookBackground",
         {"pagePlayer", "contentSpriteRenderer", "spritePages"},
         {},
         {"OnIndexPage"}},
        {"PagesARTimeActivator",
         {"startObj", "objectActive", "objectDisActive", "TIME_WAIT"},
         {"Active", "TimeActive"}},
        {"VideoPlayerControl",
         {"videoClip", "targetVideoPlayer", "audioSource", "coroutineUpdate"},
         {}},
        {"CanvasVideoPlayerControl",
         {"videoClip", "targetVideoPlayer", "audioSource", "coroutineUpdate"},
         {}},
        {"ChromaKeyVideoPlayerControl",
         {"videoClip", "isShadow", "targetVideoPlayer", "shadowVideoPlayer", "targetVideo",
          "shadowVideo"},
         {}},
        {"VideoPlayerEvent",
         {"targetVideoPlayer", "OnEnableEvent", "OnLoadVideoEvent", "coroutineUpdate"},
         {}},
        {"CanvasVideoPlayerEvent",
         {"targetVideoPlayer", "OnEnableEvent", "OnLoadVideoEvent", "coroutineUpdate"},
         {}},
    };
    for (const auto& r : table) {
        const TypeInfo* info = TypeRegistry::Instance().Find(r.type);
        // A missing type has to stop the test, because the lookups below go through this pointer.
        // A missing member is only recorded, so one run can report several of them.
        ASSERT_NE(info, nullptr) << r.type;
        for (const char* f : r.fields)
            EXPECT_NE(info->FindField(f), nullptr) << r.type << "." << f;
        for (const char* m : r.methods)
            EXPECT_NE(info->FindMethod(m, 0), nullptr) << r.type << "." << m;
        // Unlike the method lookup above, this one takes no argument count, so a handler must be
        // absent under its name whatever its parameters are.
        for (const char* m : r.privateHandlers)
            EXPECT_FALSE(info->HasMethodNamed(m)) << r.type << "." << m;
    }
}

// Fields that running code maintains can be found but not written, while fields that configure a
// component, such as the page list, accept values from data.
TEST(ContentRegistration, CodeSetStateIsReadOnlyForData) {
    const TypeInfo* player = TypeRegistry::Instance().Find("PagePlayer");
    EXPECT_FALSE(player->FindField("indexPage")->writable);
    EXPECT_FALSE(player->FindField("objPage")->writable);
    EXPECT_TRUE(player->FindField("pages")->writable);
    const TypeInfo* loader = TypeRegistry::Instance().Find("TarvexMarkerLoader");
    EXPECT_FALSE(loader->FindField("isError")->writable);
    EXPECT_TRUE(loader->FindField("isLostMarkerModelDestroy")->writable);
}

} // namespace
} // namespace folio::test
