// Types registered only in these tests: one field of every kind scene data can set.
#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

#include <memory>
#include <string>
#include <vector>

namespace folio::test {

// The numbers must agree with the name and value pairs in RegisterTestTypes (Calm 0, Angry 1),
// which are written out separately.
enum class Mood { Calm = 0, Angry = 1 };

struct TestSettings : SettingsObject {
    float fade = 0;
    std::vector<Color> colors;
    // The strings are the names the fields are registered under. A member left out here stays a
    // plain C++ member with no registered name.
    static void Register(TypeBuilder<TestSettings>& t) {
        t.Field("fade", &TestSettings::fade);
        t.Field("colors", &TestSettings::colors);
    }
};

class Linker : public Component {
public:
    Ref<GameObject> target;
    Ref<Text> label;
    std::vector<Ref<Button>> buttons;
    std::shared_ptr<Template> prefab;
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<VideoClip> video;
    std::shared_ptr<TestSettings> settings;
    Mood mood = Mood::Calm;
    Color tint;
    Vector3 offset;
    int count = 0;
    float speed = 0;
    std::vector<float> weights;
    BoundEvent<int> OnCount;
    // Written by Receive and registered below through a getter, so a test can tell that a call
    // arrived and with which argument.
    int received = 0;

    void Receive(int v) { received = v; }
    // Writes through label, which must refer to a live Text before the call.
    void Name(std::string s) { label->text = std::move(s); }
    static void Register(TypeBuilder<Linker>& t) {
        t.Field("target", &Linker::target);
        t.Field("label", &Linker::label);
        t.Field("buttons", &Linker::buttons);
        t.Field("prefab", &Linker::prefab);
        t.Field("sprites", &Linker::sprites);
        t.Field("clip", &Linker::clip);
        t.Field("video", &Linker::video);
        t.Field("settings", &Linker::settings);
        t.Field("mood", &Linker::mood);
        t.Field("tint", &Linker::tint);
        t.Field("offset", &Linker::offset);
        t.Field("count", &Linker::count);
        t.Field("speed", &Linker::speed);
        t.Field("weights", &Linker::weights);
        t.Field("OnCount", &Linker::OnCount);
        // Registered with a getter alone, unlike the fields above, which hand over a member
        // pointer.
        t.Property("received", [](const Linker& l) { return l.received; });
        // The method is a template argument, so its parameter type comes from the signature: int
        // here, std::string for Name.
        t.Method<&Linker::Receive>("Receive");
        t.Method<&Linker::Name>("Name");
    }
};

void RegisterTestTypes();

} // namespace folio::test
