// What a book's files become once read: fields, assets, shared templates and settings, listeners.
#include "book_folder.h"
#include "platform/engine/media.h"
#include "scene_data/book.h"
#include "scene_data/value_json.h"
#include "test_types.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

namespace folio::test {
namespace {

// Takes a book from files on disk to a running scene in two steps. Read parses the folder and
// expects no error texts; Start registers the book's scenes with a world, loads the start scene at
// once and hands back the object at /A. The start scenes therefore name a root object A. A test
// must check the optional from Read before it passes the book to Start.
struct ReadBookFixture : ::testing::Test {
    // An error text fails the test but does not stop it, so the result may still be empty when it
    // reaches the caller.
    std::optional<scene_data::Book> Read(const BookFolder& folder) {
        scene_data::Issues issues;
        auto book = scene_data::ReadBook(folder.Path(), issues);
        EXPECT_EQ(issues.ErrorTexts(), std::vector<std::string>{});
        return book;
    }
    // The scenes must be registered before LoadNow, which is given only the start scene's name and
    // relies on the world to know it. A failed load is reported here, yet the lookup of /A still
    // runs.
    GameObject* Start(World& world, const scene_data::Book& book) {
        scene_data::RegisterScenes(world, book);
        std::string error;
        EXPECT_TRUE(world.SceneLoader().LoadNow(book.startScene, error)) << error;
        return world.Find("/A");
    }
};

TEST_F(ReadBookFixture, EveryFieldKindArrivesInTheBuiltComponent) {
    // One Linker carries a value of each kind that the checks below read back. The files it names
    // are written beside the scene with known sizes and lengths, so those numbers can be traced
    // from file to field.
    BookFolder folder({{"scenes/start.json", SceneWith(R"([{
        "name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
        "components": [
          {"type": "Text", "text": "hello"},
          {"type": "Button", "enabled": false},
          {"type": "Linker", "target": "/A/B", "label": "/A", "buttons": ["/A", null],
           "sprites": ["./images//a.png", "images/b.jpg", null], "clip": "audio/a.wav",
           "video": {"name": "intro", "length": 4, "prepareTime": 0.5}, "settings": "settings/s.json",
           "mood": "Angry", "tint": [0.1, 0.2, 0.3, 0.4], "offset": [4, 5, 6], "count": 7, "speed": 2.5,
           "weights": [1, 2.5]}],
        "children": [{"name": "B", "active": false}]}])")},
                       {"images/a.png", PngBytes(640, 480)},
                       {"images/b.jpg", JpegBytes(300, 200)},
                       {"audio/a.wav", WavBytes(0.5)},
                       {"settings/s.json",
                        R"({"type": "TestSettings", "fade": 0.25, "colors": [[1, 0, 0, 1]]})"}});
    auto book = Read(folder);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->version, "3.1");
    World world;
    GameObject* a = Start(world, *book);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->LocalPosition(), (Vector3{1, 2, 3}));
    // The angle is compared with a tolerance, while position and scale must come back exactly as
    // written.
    EXPECT_NEAR(a->LocalEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(a->LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_FALSE(a->Child(0)->ActiveSelf());
    EXPECT_FALSE(a->GetComponent<Button>()->Enabled());

    auto* l = a->GetComponent<Linker>();
    // A path is resolved by the type of the field that holds it: target gets the object itself,
    // while label and buttons, both given "/A", get the Text and the Button found on that object.
    EXPECT_EQ(l->target.Get(), a->Child(0));
    EXPECT_EQ(l->label.Get(), a->GetComponent<Text>());
    // A null entry keeps its place in the list as an empty reference, so the positions after it do
    // not shift.
    ASSERT_EQ(l->buttons.size(), 2u);
    EXPECT_EQ(l->buttons[0].Get(), a->GetComponent<Button>());
    EXPECT_FALSE(l->buttons[1]);
    ASSERT_EQ(l->sprites.size(), 3u);
    // The scene says "./images//a.png"; the asset's name is the tidied path, so different
    // spellings of one file lead to one name.
    EXPECT_EQ(l->sprites[0]->name, "images/a.png");
    // Width and height come from the picture file, as the scene gives only its path.
    EXPECT_EQ(l->sprites[0]->width, 640);
    EXPECT_EQ(l->sprites[0]->height, 480);
    EXPECT_EQ(l->sprites[1]->width, 300);
    EXPECT_EQ(l->sprites[1]->height, 200);
    EXPECT_FALSE(l->sprites[2]);
    EXPECT_EQ(l->clip->name, "audio/a.wav");
    EXPECT_DOUBLE_EQ(l->clip->length, 0.5);
    // This clip is described inline and has no file behind it, so its name and times come straight
    // from the JSON.
    EXPECT_EQ(l->video->name, "intro");
    EXPECT_DOUBLE_EQ(l->video->prepareTime, 0.5);
    ASSERT_TRUE(l->settings);
    EXPECT_FLOAT_EQ(l->settings->fade, 0.25f);
    EXPECT_EQ(l->settings->colors, (std::vector<Color>{{1, 0, 0, 1}}));
    EXPECT_EQ(l->mood, Mood::Angry);
    EXPECT_EQ(l->tint, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(l->offset, (Vector3{4, 5, 6}));
    EXPECT_EQ(l->count, 7);
    EXPECT_FLOAT_EQ(l->speed, 2.5f);
    EXPECT_EQ(l->weights, (std::vector<float>{1, 2.5f}));
}

TEST_F(ReadBookFixture,
       TemplatesAndSettingsAreReadOnceAndSharedAndTemplatePathsResolvePerInstance) {
    BookFolder folder({{"scenes/start.json", SceneWith(R"([{"name": "A", "components": [
                            {"type": "Linker", "prefab": "templates/m.json", "settings": "settings/s.json"},
                            {"type": "Linker", "prefab": "templates/m.json", "settings": "settings/s.json"}]}])")},
                       {"templates/m.json", R"({"name": "M", "position": [0, 1, 0], "components": [
                            {"type": "Linker", "target": "/M/Child", "settings": "settings/s.json"}],
                            "children": [{"name": "Child"}]})"},
                       {"settings/s.json", R"({"type": "TestSettings"})"}});
    auto book = Read(folder);
    ASSERT_TRUE(book);
    World world;
    GameObject* a = Start(world, *book);
    std::vector<Linker*> linkers;
    a->GetComponentsInChildren(linkers);
    // Only the two Linkers on A count. The one inside the template belongs to no object in the
    // world until the template is instantiated.
    ASSERT_EQ(linkers.size(), 2u);
    // These compare pointers, not contents: both components must hold the very same template and
    // the very same settings object.
    EXPECT_EQ(linkers[0]->prefab, linkers[1]->prefab);
    EXPECT_EQ(linkers[0]->settings, linkers[1]->settings);
    EXPECT_EQ(linkers[0]->prefab->name, "templates/m.json");

    GameObject* first = world.Instantiate(*linkers[0]->prefab, a);
    GameObject* second = world.Instantiate(*linkers[0]->prefab, a);
    EXPECT_EQ(first->Name(), "M");
    EXPECT_EQ(first->LocalPosition(), (Vector3{0, 1, 0}));
    // The template writes its target as "/M/Child", a path that starts at its own root. Both
    // copies sit under A and share the name M, so a lookup through the whole world could not tell
    // them apart; each must point to its own child.
    EXPECT_EQ(first->GetComponent<Linker>()->target.Get(), first->Child(0));
    EXPECT_EQ(second->GetComponent<Linker>()->target.Get(), second->Child(0));
    EXPECT_EQ(second->GetComponent<Linker>()->settings, linkers[0]->settings)
        << "one settings object per file";
}

TEST_F(ReadBookFixture, ListenersPassTheirArgOrTheEventsValue) {
    // The first OnCount listener has no "arg" and receives the raised value, while the second has
    // 42 fixed in the data. The toggle's listener names SetActive without a component, so the call
    // goes to the object itself.
    BookFolder folder({{"scenes/start.json", SceneWith(R"([
        {"name": "A", "components": [
            {"type": "Text"},
            {"type": "Linker", "label": "/A", "OnCount": [
                {"target": "/A", "call": "Linker.Receive"},
                {"target": "/Sink", "call": "Linker.Receive", "arg": 42}]}]},
        {"name": "Sink", "components": [{"type": "Linker"}]},
        {"name": "Switch", "components": [{"type": "Toggle", "isOn": true,
            "onValueChanged": [{"target": "/Sink", "call": "SetActive"}]}]}])")}});
    auto book = Read(folder);
    ASSERT_TRUE(book);
    World world;
    GameObject* a = Start(world, *book);
    // One raise reaches both listeners: 7 passes through to A, and Sink gets 42 instead.
    a->GetComponent<Linker>()->OnCount.Raise(7);
    EXPECT_EQ(a->GetComponent<Linker>()->received, 7);
    EXPECT_EQ(world.Find("/Sink")->GetComponent<Linker>()->received, 42);
    auto* toggle = world.Find("/Switch")->GetComponent<Toggle>();
    EXPECT_TRUE(toggle->IsOn()) << "set from data without a report";
    // The toggle goes from true to false, which is a change and so raises the event. Its listener
    // has no "arg", so false is what SetActive receives, and Sink is switched off.
    toggle->SetIsOn(false);
    // Find still reaches Sink by its path although the object is now inactive.
    EXPECT_FALSE(world.Find("/Sink")->ActiveSelf());
    // An empty log shows that the listeners ran without leaving a complaint.
    EXPECT_TRUE(world.Log().Lines().empty());
}

TEST_F(ReadBookFixture, EveryBuiltInSceneIsRegisteredByItsBookName) {
    // The book file is written out here because it has to list two scenes; each key in "scenes" is
    // the name by which that scene is later loaded.
    BookFolder folder(
        {{"book.json", R"({"format": "folio-book/1", "startScene": "Start",
                                        "scenes": {"Start": "scenes/start.json", "Main": "scenes/main.json"}})"},
         {"scenes/start.json", SceneWith(R"([{"name": "A"}])")},
         {"scenes/main.json",
          R"({"format": "folio-scene/1", "name": "Main", "objects": [{"name": "M"}]})"}});
    auto book = Read(folder);
    ASSERT_TRUE(book);
    World world;
    Start(world, *book);
    auto op = world.SceneLoader().LoadSceneAsync("Main");
    ASSERT_TRUE(op);
    // The switch to the new scene is allowed explicitly, and the world then gets two steps to
    // finish the load and make Main active.
    op->allowSceneActivation = true;
    world.Step();
    world.Step();
    EXPECT_EQ(world.ActiveScene()->Name(), "Main");
    EXPECT_TRUE(world.Find("/M"));
    // Main replaces the start scene and is not added to it, so A must be gone.
    EXPECT_FALSE(world.Find("/A"));
}

TEST_F(ReadBookFixture, VideoFileLengthIsFramesOverRate) {
    // The scene names a video that does not exist yet. The folder is made first and the film
    // written into it, which has to be done before Read looks for the file.
    BookFolder folder({{"scenes/start.json", SceneWith(R"([{"name": "A", "components": [
                            {"type": "VideoPlayer", "clip": "video/v.avi"}]}])")}});
    {
        // The writer lives only inside this block. Its destructor closes the AVI, and without that
        // the file could still be incomplete when Read measures it. The subfolder is made first
        // because the writer does not create directories.
        std::filesystem::create_directories(folder.Path() / "video");
        cv::VideoWriter writer((folder.Path() / "video/v.avi").string(),
                               cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(32, 32));
        ASSERT_TRUE(writer.isOpened());
        // Size and type must match what the writer was opened with, 32 by 32 in three-channel
        // colour, or OpenCV would not store the frames.
        cv::Mat frame(32, 32, CV_8UC3, cv::Scalar(0, 128, 255));
        for (int i = 0; i < 15; ++i)
            writer.write(frame);
    }
    auto book = Read(folder);
    ASSERT_TRUE(book);
    World world;
    GameObject* a = Start(world, *book);
    auto clip = a->GetComponent<VideoPlayer>()->Clip();
    ASSERT_TRUE(clip);
    // 15 frames at 10 per second last 1.5 seconds.
    EXPECT_NEAR(clip->length, 1.5, 1e-6);
    EXPECT_EQ(clip->name, "video/v.avi");
}

TEST(ValueJson, ValuesReadBackAsScriptsWriteThem) {
    World world;
    GameObject& o = world.CreateObject("Root");
    GameObject& child = world.CreateObject("Child", &o);
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "images/a.png";
    // The nearest float to 0.1 is about 0.100000001 when widened to double; the text must be the
    // short form that a script would hold.
    EXPECT_EQ(scene_data::FormatValue(Value(0.1f)), "0.1");
    // Whole numbers in a vector keep their ".0", so they still read as floats.
    EXPECT_EQ(scene_data::FormatValue(Value(Vector3{1, 0.5f, 0})), "[1.0,0.5,0.0]");
    // An object is written as its path from the root, quoted like the paths in scene files, and a
    // null object becomes a bare null.
    EXPECT_EQ(scene_data::FormatValue(Value(&child)), "\"/Root/Child\"");
    EXPECT_EQ(scene_data::FormatValue(Value(static_cast<GameObject*>(nullptr))), "null");
    // The sprite is passed as a plain Asset, so its name is what gets written, not its contents.
    EXPECT_EQ(scene_data::FormatValue(Value(std::shared_ptr<Asset>(sprite))), "\"images/a.png\"");
    // The enum value holds a number plus the type's description, and the description is what turns
    // 1 into "Angry".
    const EnumInfo* mood = TypeRegistry::Instance().FindEnum("Mood");
    EXPECT_EQ(scene_data::FormatValue(Value(EnumValue{mood, 1})), "\"Angry\"");
    world.Spawn(o);
}

} // namespace
} // namespace folio::test
