/*
 * Turns the JSON text of a camera path into a FootagePath and checks it on the way.
 * LoadFootagePath reads the file and hands its text to ParseFootagePath, which parses the
 * top-level settings, then targets, keyframes and occluders. The small readers at the top check
 * one value each and report a bad one by throwing a ParseError with its place in the document;
 * ParseFootagePath catches it and returns false with a message. Targets must be parsed before
 * occluders, which refer to them by name.
 */
#include "footage/footage_path.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace folio::tracking {
namespace {

using nlohmann::json;

// Carries a failure from any depth of the parse to ParseFootagePath. It does not derive from
// std::exception, so it needs its own catch clause. The place is written as a path such as
// /targets/0/width.
struct ParseError {
    std::string where;
    std::string what;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ParseError{where, what};
}

double Number(const json& j, const std::string& where) {
    if (!j.is_number()) {
        Fail(where, "must be a number");
    }
    return j.get<double>();
}

// A whole number from a JSON number already checked to be finite: the range is checked on the
// double, as a cast of one outside int is undefined.
int WholeIn(double v, int lo, int hi, const std::string& where, const std::string& what) {
    // The negated form refuses NaN as well. A fraction inside the range is cut off: with 32..4096,
    // 100.7 gives 100, while 4096.5 is refused.
    if (!(v >= lo && v <= hi)) {
        Fail(where, what);
    }
    return static_cast<int>(v);
}

// Decides by how the number is written: 3 is accepted, 3.0 is a floating-point value in JSON terms
// and is refused.
int Integer(const json& j, const std::string& where) {
    if (!j.is_number_integer()) {
        Fail(where, "must be an integer");
    }
    return j.get<int>();
}

std::string String(const json& j, const std::string& where) {
    if (!j.is_string()) {
        Fail(where, "must be a string");
    }
    return j.get<std::string>();
}

// The length must match exactly; a wrong element is reported with its index, as in /size/1. A
// null, which callers pass for a missing field, fails the array test.
template <std::size_t N> std::array<double, N> Numbers(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != N) {
        Fail(where, "must be an array of " + std::to_string(N) + " numbers");
    }
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = Number(j[i], where + "/" + std::to_string(i));
    }
    return out;
}

Vec3 Vector(const json& j, const std::string& where) {
    const auto v = Numbers<3>(j, where);
    return {v[0], v[1], v[2]};
}

// Refuses misspelt fields instead of ignoring them: "color" in an occluder fails as
// /occluders/0/color. It also proves that j is an object, which the value() calls after it rely
// on, as they throw on other types. The root has an empty place, shown as "/" when it is not an
// object.
void CheckKeys(const json& j, const std::string& where, std::initializer_list<const char*> keys) {
    if (!j.is_object()) {
        Fail(where.empty() ? "/" : where, "must be an object");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; })) {
            Fail(where + "/" + it.key(), "unknown field");
        }
    }
}

ButtonEntry ParseButton(const json& j, const std::string& where) {
    CheckKeys(j, where, {"name", "area"});
    ButtonEntry b;
    // A missing name becomes null here and then fails the string test, so required fields need no
    // separate check and the message still names the field.
    b.name = String(j.value("name", json()), where + "/name");
    const auto a = Numbers<4>(j.value("area", json()), where + "/area");
    // Equal edges are refused too, so each button has a positive width and height.
    if (!(a[0] < a[2] && a[1] < a[3])) {
        Fail(where + "/area", "must be [x0, y0, x1, y1] with x0 < x1 and y0 < y1");
    }
    b.x0 = static_cast<float>(a[0]);
    b.y0 = static_cast<float>(a[1]);
    b.x1 = static_cast<float>(a[2]);
    b.y1 = static_cast<float>(a[3]);
    return b;
}

// Fills the fields of a generated picture: seed 0 and kind "cover" unless given. Without "pixels"
// the size keeps the defaults of FootageTarget.
void ParseProcedural(const json& j, const std::string& where, FootageTarget& t) {
    CheckKeys(j, where, {"kind", "seed", "pixels"});
    t.procedural = Integer(j.value("seed", json(0)), where + "/seed");
    if (t.procedural < 0) {
        Fail(where + "/seed", "must not be negative");
    }
    t.kind = j.contains("kind") ? String(j["kind"], where + "/kind") : "cover";
    if (t.kind != "cover" && t.kind != "page" && t.kind != "plain") {
        Fail(where + "/kind", "must be cover, page or plain");
    }
    if (j.contains("pixels")) {
        const auto p = Numbers<2>(j["pixels"], where + "/pixels");
        t.pixelsWidth = WholeIn(p[0], 32, 4096, where + "/pixels", "must be 32..4096");
        t.pixelsHeight = WholeIn(p[1], 32, 4096, where + "/pixels", "must be 32..4096");
    }
}

FootageTarget ParseTarget(const json& j, const std::string& where,
                          const std::filesystem::path& base) {
    CheckKeys(j, where,
              {"name", "image", "procedural", "width", "position", "rotation", "bend", "buttons"});
    FootageTarget t;
    t.name = String(j.value("name", json()), where + "/name");
    // Equal answers mean that both fields are present or that both are missing; either way the
    // source of the picture would be undecided.
    if (j.contains("image") == j.contains("procedural")) {
        Fail(where, "needs exactly one of image and procedural");
    }
    if (j.contains("image")) {
        // A relative image path is resolved against the folder given by the caller; an absolute
        // one replaces that folder, as the path operator defines.
        t.image = base / String(j["image"], where + "/image");
    } else {
        ParseProcedural(j["procedural"], where + "/procedural", t);
    }
    // Read before the bend, whose limit depends on it.
    if (j.contains("width")) {
        t.width = Number(j["width"], where + "/width");
        if (!(t.width > 0)) {
            Fail(where + "/width", "must be positive");
        }
    }
    if (j.contains("position")) {
        const auto p = Numbers<2>(j["position"], where + "/position");
        t.x = p[0];
        t.y = p[1];
    }
    if (j.contains("rotation")) {
        t.rotation = Number(j["rotation"], where + "/rotation");
    }
    if (j.contains("bend")) {
        t.bend = Number(j["bend"], where + "/bend");
        // The limit holds in both directions: a width of 0.2 allows a bend from -0.05 to 0.05.
        if (!(std::abs(t.bend) <= 0.25 * t.width)) {
            Fail(where + "/bend", "must be at most a quarter of the width");
        }
    }
    if (j.contains("buttons")) {
        const json& buttons = j["buttons"];
        if (!buttons.is_array()) {
            Fail(where + "/buttons", "must be an array");
        }
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            t.buttons.push_back(ParseButton(buttons[i], where + "/buttons/" + std::to_string(i)));
        }
    }
    return t;
}

// Only the time is required. A field that is not given is left as FootageKey sets it, so a key can
// state just what it changes.
FootageKey ParseKey(const json& j, const std::string& where) {
    CheckKeys(j, where, {"time", "camera", "lookAt", "roll", "blur", "noise", "light", "shake"});
    FootageKey k;
    k.time = Number(j.value("time", json()), where + "/time");
    if (j.contains("camera")) {
        k.camera = Vector(j["camera"], where + "/camera");
    }
    if (j.contains("lookAt")) {
        k.lookAt = Vector(j["lookAt"], where + "/lookAt");
    }
    // Writes the value only if the field is present, so an absent one stays distinct from an
    // explicit 0. Roll is the one value here that may be negative.
    const auto optional = [&](const char* name, std::optional<double>& out, bool signedValue) {
        if (j.contains(name)) {
            out = Number(j[name], where + "/" + name);
            if (!signedValue && *out < 0) {
                Fail(where + "/" + name, "must not be negative");
            }
        }
    };
    optional("roll", k.roll, true);
    optional("blur", k.blur, false);
    optional("noise", k.noise, false);
    optional("light", k.light, false);
    optional("shake", k.shake, false);
    return k;
}

// Reads either kind of occluder. The time span is read first because both kinds have one; after it
// a rect takes only its area and colour, while a finger is tied to a target. The path must already
// hold its targets, as the names are checked against it.
FootageOccluder ParseOccluder(const json& j, const std::string& where, const FootagePath& path) {
    CheckKeys(j, where, {"kind", "target", "button", "at", "size", "area", "colour", "from", "to"});
    FootageOccluder o;
    o.kind = String(j.value("kind", json("finger")), where + "/kind");
    if (j.contains("from")) {
        o.from = Number(j["from"], where + "/from");
    }
    if (j.contains("to")) {
        o.to = Number(j["to"], where + "/to");
    }
    if (o.kind == "rect") {
        const auto a = Numbers<4>(j.value("area", json()), where + "/area");
        o.area = a;
        if (j.contains("colour")) {
            const auto c = Numbers<3>(j["colour"], where + "/colour");
            const std::string at = where + "/colour";
            o.colour = {WholeIn(c[0], 0, 255, at, "must be 0..255"),
                        WholeIn(c[1], 0, 255, at, "must be 0..255"),
                        WholeIn(c[2], 0, 255, at, "must be 0..255")};
        }
        // A rect is placed by its area alone and needs no target, so it leaves before the finger's
        // fields are demanded.
        return o;
    }
    if (o.kind != "finger") {
        Fail(where + "/kind", "must be finger or rect");
    }
    o.target = String(j.value("target", json()), where + "/target");
    const auto target = std::find_if(path.targets.begin(), path.targets.end(),
                                     [&](const FootageTarget& t) { return t.name == o.target; });
    if (target == path.targets.end()) {
        Fail(where + "/target", "no target named " + o.target);
    }
    // The fingertip is placed either on a named button or at a point; both or neither would leave
    // the place undecided.
    if (j.contains("button") == j.contains("at")) {
        Fail(where, "a finger needs exactly one of button and at");
    }
    if (j.contains("button")) {
        o.button = String(j["button"], where + "/button");
        // Checked against the buttons of the named target only, so a button of the same name on
        // another target does not help.
        if (std::none_of(target->buttons.begin(), target->buttons.end(),
                         [&](const ButtonEntry& b) { return b.name == o.button; })) {
            Fail(where + "/button", "no button named " + o.button + " on " + o.target);
        }
    } else {
        o.at = Numbers<2>(j["at"], where + "/at");
    }
    if (j.contains("size")) {
        o.size = Number(j["size"], where + "/size");
    }
    return o;
}

// Reads the settings outside the three lists. The key check comes first, so a root that is no
// object fails here before value() is called on it. The lists are named among the keys but parsed
// by the caller.
void ParseTop(const json& j, FootagePath& p) {
    CheckKeys(j, "",
              {"format", "size", "fps", "duration", "fov", "seed", "supersample", "jpeg",
               "interpolation", "desk", "targets", "keyframes", "occluders"});
    if (j.value("format", std::string()) != "folio-footage/1") {
        Fail("/format", "must be \"folio-footage/1\"");
    }
    if (j.contains("size")) {
        const auto s = Numbers<2>(j["size"], "/size");
        p.width = WholeIn(s[0], 16, 8192, "/size", "must be 16..8192");
        p.height = WholeIn(s[1], 16, 8192, "/size", "must be 16..8192");
    }
    p.fps = j.contains("fps") ? Number(j["fps"], "/fps") : p.fps;
    // Must be positive because FrameCount multiplies by it to turn seconds into frames.
    if (!(p.fps > 0)) {
        Fail("/fps", "must be positive");
    }
    // Left at 0 when absent, which makes FrameCount use the time of the last keyframe.
    p.duration = j.contains("duration") ? Number(j["duration"], "/duration") : 0;
    p.fov = j.contains("fov") ? Number(j["fov"], "/fov") : p.fov;
    if (!(p.fov > 1 && p.fov < 170)) {
        Fail("/fov", "must be between 1 and 170 degrees");
    }
    p.seed = j.contains("seed") ? static_cast<unsigned>(Integer(j["seed"], "/seed")) : 1;
    p.supersample = j.contains("supersample") ? Integer(j["supersample"], "/supersample") : 2;
    if (p.supersample < 1 || p.supersample > 4) {
        Fail("/supersample", "must be 1..4");
    }
    p.jpegQuality = j.contains("jpeg") ? Integer(j["jpeg"], "/jpeg") : 0;
    const std::string interpolation = j.value("interpolation", std::string("linear"));
    if (interpolation != "linear" && interpolation != "smooth") {
        Fail("/interpolation", "must be linear or smooth");
    }
    p.smooth = interpolation == "smooth";
    if (j.contains("desk")) {
        // An explicit null differs from a missing field: null sets the seed to -1, a missing
        // "desk" keeps the defaults of FootagePath, and an object without a seed gets seed 0.
        if (j["desk"].is_null()) {
            p.deskSeed = -1;
        } else {
            CheckKeys(j["desk"], "/desk", {"seed", "size"});
            p.deskSeed = Integer(j["desk"].value("seed", json(0)), "/desk/seed");
            p.deskSize = Number(j["desk"].value("size", json(1.5)), "/desk/size");
        }
    }
}

} // namespace

// Counts the frames at both ends: 2 seconds at 30 fps give 61, and a length of 0 gives one.
// Without a positive duration the latest keyframe sets the end. The small addition before the
// floor makes up for rounding: 0.29 × 100 comes out just below 29 in doubles and would otherwise
// lose a frame.
int FootagePath::FrameCount() const {
    double end = duration;
    if (end <= 0) {
        for (const FootageKey& k : keyframes) {
            end = std::max(end, k.time);
        }
    }
    // Bounded before the cast: a huge duration is still a whole number of frames.
    const double frames = std::clamp(std::floor(end * fps + 1e-9), 0.0, 1e9);
    return std::max(1, static_cast<int>(frames) + 1);
}

// Starts from a fresh path, so nothing of an earlier parse remains. On false, path may hold the
// parts read before the failure and should not be used; error then reads like "/targets/0/width:
// must be positive".
bool ParseFootagePath(const std::string& text, const std::filesystem::path& baseDir,
                      FootagePath& path, std::string& error) {
    path = FootagePath{};
    try {
        const json j = json::parse(text);
        ParseTop(j, path);
        // value() returns a copy; binding it to a const reference keeps that copy alive to the end
        // of the block. A missing list becomes an empty one.
        const json& targets = j.value("targets", json::array());
        const json& keys = j.value("keyframes", json::array());
        const json& occluders = j.value("occluders", json::array());
        if (!targets.is_array() || !keys.is_array() || !occluders.is_array()) {
            Fail("/", "targets, keyframes and occluders must be arrays");
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            path.targets.push_back(
                ParseTarget(targets[i], "/targets/" + std::to_string(i), baseDir));
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            path.keyframes.push_back(ParseKey(keys[i], "/keyframes/" + std::to_string(i)));
        }
        // Keys may be written in any order. The stable sort keeps keys with equal times in the
        // order of the file.
        std::stable_sort(path.keyframes.begin(), path.keyframes.end(),
                         [](const FootageKey& a, const FootageKey& b) { return a.time < b.time; });
        // Comes after the loop over the targets, since each finger looks up its target and button
        // in path.
        for (std::size_t i = 0; i < occluders.size(); ++i) {
            path.occluders.push_back(
                ParseOccluder(occluders[i], "/occluders/" + std::to_string(i), path));
        }
    } catch (const ParseError& e) {
        error = e.where + ": " + e.what;
        // Syntax errors and type errors thrown by the JSON library itself arrive in the clause
        // below; they carry no place of ours, so the root is named.
        return false;
    } catch (const json::exception& e) {
        error = std::string("/: ") + e.what();
        return false;
    }
    return true;
}

// Image paths in the file are relative to the file's own folder, so its parent path is passed as
// the base and the working directory does not matter for them. The file name is put in front of
// each message.
bool LoadFootagePath(const std::filesystem::path& file, FootagePath& path, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!ParseFootagePath(text.str(), file.parent_path(), path, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

} // namespace folio::tracking
