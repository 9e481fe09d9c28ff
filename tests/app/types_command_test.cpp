// `folio types` is read from the registry: every field, event and method of a type shows, with
// its kind and whether data may write it.
#include "app/commands.h"
#include "app/register_all.h"
#include "platform/engine/type_registry.h"

#include <gtest/gtest.h>
#include <sstream>

namespace folio::test {
namespace {

// Runs `folio types` into string streams, checks its exit code and returns the normal output
// followed by the error output, so one string serves both successful and failing calls. The tests
// then compare that text with what TypeRegistry holds, mostly by picking out one member's line
// with LineStarting. Types must be registered before a test reads the registry directly. A wrong
// exit code is recorded but does not stop the test, so later checks still show the text.
std::string Types(const std::vector<std::string>& args, int expected = 0) {
    std::ostringstream out, err;
    EXPECT_EQ(app::TypesCommand(args, out, err), expected) << err.str();
    return out.str() + err.str();
}

// The line of `text` that begins with `start`, or "".
std::string LineStarting(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    // rfind at position 0 is a starts-with test. Callers end `start` with a space so that a name
    // does not match a longer one beginning with it.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return line;
    // An empty line also fails the callers' searches for a non-empty text, so a missing member
    // cannot pass unnoticed.
    return {};
}

class TypesOfTheRegistry : public ::testing::TestWithParam<const char*> {};

TEST_P(TypesOfTheRegistry, ShowEveryFieldEventAndMethod) {
    app::RegisterAllTypes();
    const TypeInfo* type = TypeRegistry::Instance().Find(GetParam());
    ASSERT_NE(type, nullptr);
    std::string text = Types({GetParam()});
    EXPECT_EQ(text.rfind(type->name + " (", 0), 0u) << text;
    for (auto& f : type->fields) {
        std::string line = LineStarting(text, "  " + f.name + " ");
        ASSERT_FALSE(line.empty()) << f.name << "\n" << text;
        // Events are kept among the fields but show what they pass instead of being writable or
        // read-only, so the checks below do not apply.
        if (f.type.kind == FieldKind::Event) {
            EXPECT_NE(line.find("passes"), std::string::npos) << line;
            continue;
        }
        // Opaque and enum fields are left out of this comparison with Describe(); their
        // writability is still checked below.
        if (f.type.kind != FieldKind::Opaque && f.type.kind != FieldKind::Enum) {
            EXPECT_NE(line.find(" " + f.type.Describe() + " "), std::string::npos) << line;
        }
        // The flag alone is not enough: a field without a setter must show as read-only.
        bool writable = f.writable && f.set;
        EXPECT_NE(line.find(writable ? " writable" : " read-only"), std::string::npos) << line;
    }
    // The newlines on both sides make the signature fill its whole line, so a longer one
    // containing it does not count.
    for (auto& m : type->methods)
        EXPECT_NE(text.find("\n  " + m.Signature() + "\n"), std::string::npos) << m.Signature();
}

INSTANTIATE_TEST_SUITE_P(App, TypesOfTheRegistry,
                         ::testing::Values("AudioSource", "Button", "Toggle",
                                           "StartSceneAddressLoader", "VirtualButtonSetting",
                                           "Transform"));

TEST(Types, DefaultsComeFromAFreshInstance) {
    std::string text = Types({"Toggle"});
    EXPECT_NE(LineStarting(text, "  interactable ").find("default true"), std::string::npos)
        << text;
    EXPECT_NE(LineStarting(text, "  enabled ").find("default true"), std::string::npos) << text;
}

TEST(Types, ListsEveryRegisteredType) {
    app::RegisterAllTypes();
    std::string text = Types({});
    for (const TypeInfo* t : TypeRegistry::Instance().All()) {
        std::string line = LineStarting(text, "  " + t->name + " ");
        // An empty description would match the line's own indent here; the TypeDescriptions test
        // below catches that case.
        EXPECT_NE(line.find("  " + t->description), std::string::npos) << t->name << ": " << line;
    }
}

TEST(Types, AnUnknownNameGetsTheNearestOne) {
    // Compares the whole combined output, so any extra line on either stream fails.
    EXPECT_EQ(Types({"AudioSorce"}, 2),
              "folio types: unknown type AudioSorce (did you mean AudioSource?)\n");
}

} // namespace
} // namespace folio::test

namespace folio::test {
namespace {

TEST(TypeDescriptions, EveryTypeFieldEventAndMethodHasOneLine) {
    app::RegisterAllTypes();
    EXPECT_EQ(TypeRegistry::Instance().DescriptionFaults(), std::vector<std::string>{});
    // Collects the names, such as AudioSource.volume, so that one failure lists every undescribed
    // member at once.
    std::vector<std::string> bare;
    for (const TypeInfo* type : TypeRegistry::Instance().All()) {
        if (type->description.empty())
            bare.push_back(type->name);
        for (auto& f : type->fields)
            if (f.description.empty())
                bare.push_back(type->name + "." + f.name);
        for (auto& m : type->methods)
            if (m.description.empty())
                bare.push_back(type->name + "." + m.name);
        for (const std::string* line : {&type->description})
            EXPECT_EQ(line->find('\n'), std::string::npos) << type->name;
    }
    EXPECT_EQ(bare, std::vector<std::string>{});
}

TEST(TypeDescriptions, ShowUnderTheirTypeAndMembers) {
    std::string text = Types({"AudioSource"});
    EXPECT_NE(text.find("AudioSource (component)\nPlays an audio clip"), std::string::npos) << text;
    EXPECT_NE(text.find("\n      loudness, 0..1; default 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Play()\n      plays the clip from its start\n"), std::string::npos)
        << text;
    // No type is named here, so the AudioSource row is looked for in the page as a whole.
    std::string page = Types({"--markdown"});
    EXPECT_NE(page.find("| `volume` | float | `1.0` | yes | loudness, 0..1; default 1 |"),
              std::string::npos);
}

} // namespace
} // namespace folio::test
