/*
 * Runs the commands of a parsed script against a live world, frame by frame. The constructor sorts
 * them by due frame; InputPhase then takes in those now due, from next to limit, and runs the
 * inputs, and EndOfFrame runs the checks in that same range and moves next up to limit. So a
 * frame's inputs come before its checks, whatever their order in the script. A failed check is
 * counted and the run goes on, while a failed input stops further inputs and the checks still
 * waiting. Commands are held by pointer, so the script must outlive the runner.
 */
#include "app/session_runner.h"

#include "app/path_hint.h"
#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/controls.h"
#include "platform/engine/renderers.h"
#include "render/image_io.h"
#include "render/renderer.h"
#include "scene_data/value_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace folio::app {

using scene_data::Json;

namespace {

// In seconds. Without it, a quotient that rounding leaves a hair above 3 would be taken up to
// frame 4.
constexpr double kTimeSlack = 1e-9;

// The limit grows with the larger number but never drops below 1e-6: 1000000 equals 1000000.5, as
// the limit there is about 1, while 0 and 0.00001 differ.
bool SameNumber(double a, double b) {
    return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Deep equality in which numbers go through SameNumber, so 1 equals 1.0 and small rounding in
// nested values is forgiven.
bool JsonEqual(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number())
        return SameNumber(a.get<double>(), b.get<double>());
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!JsonEqual(a[i], b[i]))
                return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size())
            return false;
        // As the sizes match, finding each key of a in b proves that both have the same keys.
        for (auto& [k, v] : a.items())
            if (!b.contains(k) || !JsonEqual(v, b.at(k)))
                return false;
        return true;
    }
    return a == b;
}

// The shape follows expected, which must be a number or an array; ParseComparison sees to that for
// `~=`. Elements are compared one by one, not as a distance: [0.1, 0.1] is near [0, 0] with
// tolerance 0.1. The 1e-12 lets a difference equal to the tolerance pass despite rounding.
bool JsonNear(const Json& actual, const Json& expected, double tolerance) {
    if (expected.is_number())
        return actual.is_number() &&
               std::fabs(actual.get<double>() - expected.get<double>()) <= tolerance + 1e-12;
    if (!actual.is_array() || actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (!JsonNear(actual[i], expected[i], tolerance))
            return false;
    return true;
}

// Calls itself for the children, so a dump holds the whole tree below the object.
Json DumpObject(const GameObject& o) {
    Json j = Json::object();
    j["name"] = o.Name();
    j["active"] = o.ActiveSelf();
    j["activeInHierarchy"] = o.ActiveInHierarchy();
    j["localPosition"] = scene_data::ToJson(o.LocalPosition());
    j["localEulerAngles"] = scene_data::ToJson(o.LocalEulerAngles());
    j["localScale"] = scene_data::ToJson(o.LocalScale());
    Json components = Json::array();
    for (auto& c : o.Components()) {
        Json cj = Json::object();
        cj["type"] = std::string(c->TypeName());
        // A component without type information is still listed, by its type name alone.
        if (const TypeInfo* t = c->Type()) {
            for (const FieldInfo& f : t->fields) {
                // An event has no value to read, so its raise count stands in, 0 if it keeps no
                // counter.
                if (f.type.kind == FieldKind::Event)
                    cj[f.name] = Json{{"raised", f.raiseCount ? f.raiseCount(c.get()) : 0}};
                else if (f.get)
                    cj[f.name] = scene_data::ToJson(f.get(static_cast<const Component*>(c.get())));
            }
        }
        components.push_back(std::move(cj));
    }
    j["components"] = std::move(components);
    Json children = Json::array();
    for (auto& child : o.Children())
        children.push_back(DumpObject(*child));
    j["children"] = std::move(children);
    return j;
}

} // namespace

SessionRunner::SessionRunner(World& w, const SessionScript& script, Tracer& t, std::ostream& o,
                             std::ostream& e)
    : world(w), file(script.file), tracer(t), out(o), err(e) {
    // These point into script.commands, so that vector must not grow or shrink while the runner is
    // in use.
    for (auto& c : script.commands)
        order.push_back(&c);
    // Stability keeps commands of one frame in script order even if their times differ: with a
    // step of 0.02, times 0.05 and 0.045 both fall in frame 3 and run as written.
    std::stable_sort(order.begin(), order.end(),
                     [this](const SessionCommand* a, const SessionCommand* b) {
                         return DueFrame(*a) < DueFrame(*b);
                     });
    // Runs parallel to order: dueFrames[i] belongs to order[i].
    for (auto* c : order)
        dueFrames.push_back(DueFrame(*c));
}

int64_t SessionRunner::DueFrame(const SessionCommand& c) const {
    // The first frame n (from 1) whose time n·dt reaches T.
    double n = std::ceil((c.time - kTimeSlack) / world.FixedDeltaTime());
    // Time 0 gives a ceiling of 0 and is lifted to the first frame. With a step of 0.02, time 0.05
    // gives 2.5 and so frame 3.
    return std::max<int64_t>(1, static_cast<int64_t>(n));
}

void SessionRunner::InputPhase() {
    // Starts again at next, so EndOfFrame must run between two calls, or the same inputs would run
    // twice.
    limit = next;
    while (!Finished() && limit < order.size() && dueFrames[limit] <= world.Frame()) {
        const SessionCommand& c = *order[limit];
        ++limit;
        if (c.IsCheck())
            continue;
        tracer.Input(c.text);
        // Checks written before `end` in this frame still run in EndOfFrame; those after it stay
        // beyond limit and never run.
        if (c.kind == CommandKind::End) {
            ended = true;
            break;
        }
        std::string error;
        bool ok = false;
        // A std::exception set off by the command becomes an error text, so the run stops with the
        // script line named.
        try {
            ok = RunInput(c, error);
        } catch (const std::exception& e) {
            error = std::string("exception: ") + e.what();
        }
        if (!ok)
            Abort(c, error);
    }
}

void SessionRunner::EndOfFrame() {
    for (size_t i = next; i < limit && !aborted; ++i)
        if (order[i]->IsCheck())
            RunCheck(*order[i]);
    // Moves past inputs and checks alike, so a second call in the same frame does nothing.
    next = limit;
}

// Replaces each object path in a value, also inside arrays, by the object found there. This
// happens when the command runs, so a path may name an object made during the session. One unknown
// path fails the whole value and leaves result untouched.
bool SessionRunner::Resolve(const Value& in, Value& result, std::string& error) const {
    if (auto* p = in.As<PathRef>()) {
        GameObject* o = world.Find(p->path);
        if (!o) {
            error = NoObject(world, p->path);
            return false;
        }
        result = o;
        return true;
    }
    if (auto* a = in.As<Value::Array>()) {
        Value::Array r(a->size());
        for (size_t i = 0; i < a->size(); ++i)
            if (!Resolve((*a)[i], r[i], error))
                return false;
        result = std::move(r);
        return true;
    }
    result = in;
    return true;
}

// Commands that need no object return first; the rest share one lookup of c.path. A false return,
// with the reason in error, makes InputPhase abort the run.
bool SessionRunner::RunInput(const SessionCommand& c, std::string& error) {
    if (c.kind == CommandKind::Reach) {
        world.App().SetReachability(c.reach);
        return true;
    }
    if (c.kind == CommandKind::Prefs) {
        world.Prefs().SetInt(c.name, static_cast<int>(c.number));
        return true;
    }
    if (c.kind == CommandKind::PrefsDelete) {
        world.Prefs().DeleteKey(c.name);
        return true;
    }
    // The empty path comes from `up none`. It has to be caught before the lookup, which would take
    // it for an object path.
    if (c.kind == CommandKind::PointerUp && c.path.empty()) {
        PointerUp(world, nullptr);
        return true;
    }
    // Calling an empty std::function would throw, so a missing handler gets a readable error here.
    if (c.kind == CommandKind::Pointer) {
        if (!pointerInput) {
            error = "pointer needs the canvas layout, which this build lacks";
            return false;
        }
        pointerInput(c.pointerDown, c.x, c.y);
        return true;
    }
    GameObject* o = world.Find(c.path);
    if (!o) {
        error = NoObject(world, c.path);
        return false;
    }
    auto need = [&](auto* component, const char* type) {
        if (!component)
            error = c.path + " has no " + type;
        return component != nullptr;
    };
    switch (c.kind) {
    case CommandKind::Found:
    case CommandKind::Lost: {
        auto* target = o->GetComponent<ImageTarget>();
        if (!need(target, "ImageTarget"))
            return false;
        // When reports are not allowed, the command succeeds without changing pose or tracking.
        // The component is looked up first, so a wrong object is an error either way.
        if (!ArCamera::ReportsAllowed(world))
            return true;
        // The pose is in place before the report, so found handlers see where the page is.
        if (c.kind == CommandKind::Found)
            target->SetPose(c.hasPose ? std::optional<TargetPose>(TargetPose{
                                            c.posePosition, Quaternion::Euler(c.poseEuler)})
                                      : std::nullopt);
        // For a lost target this is the only call; no pose is set.
        target->SetTracked(c.kind == CommandKind::Found);
        return true;
    }
    case CommandKind::Press:
    case CommandKind::Release: {
        auto* button = o->GetComponent<ArVirtualButton>();
        if (!need(button, "ArVirtualButton"))
            return false;
        button->Report(c.kind == CommandKind::Press);
        return true;
    }
    case CommandKind::Tap: {
        // If the object has both, the Button gets the tap and the Toggle does not.
        if (auto* b = o->GetComponent<Button>())
            b->Tap();
        else if (auto* t = o->GetComponent<Toggle>())
            t->Tap();
        else {
            error = c.path + " has no Button or Toggle";
            return false;
        }
        return true;
    }
    case CommandKind::Click:
        ClickObject(*o);
        return true;
    case CommandKind::PointerDown:
        PointerDown(*o);
        return true;
    case CommandKind::PointerUp:
        PointerUp(world, o);
        return true;
    case CommandKind::Activate:
        o->SetActive(true);
        return true;
    case CommandKind::Deactivate:
        o->SetActive(false);
        return true;
    case CommandKind::Destroy:
        o->Destroy();
        return true;
    case CommandKind::Enable:
    case CommandKind::Disable: {
        Component* comp = o->GetComponent(*c.type);
        if (!comp) {
            error = c.path + " has no " + c.type->name;
            return false;
        }
        comp->SetEnabled(c.kind == CommandKind::Enable);
        return true;
    }
    case CommandKind::Set: {
        // The value is resolved before the write, so an unknown path inside it leaves the field as
        // it was.
        Value v;
        return Resolve(c.value, v, error) && WriteAccess(*o, c.access, v, error);
    }
    case CommandKind::Call: {
        // A void pointer, since `call` also takes types that are not components. The method was
        // looked up on the same type while parsing, so the two fit together.
        void* target = FindTarget(*o, *c.type);
        if (!target) {
            error = c.path + " has no " + c.type->name;
            return false;
        }
        Value arg;
        if (c.hasValue && !Resolve(c.value, arg, error))
            return false;
        // Failure is read from error alone, so error must be empty up to here; InputPhase passes a
        // new string for each command.
        c.method->invoke(
            target, c.hasValue ? std::span<const Value>(&arg, 1) : std::span<const Value>(), error);
        return error.empty();
    }
    default:
        return true;
    }
}

void SessionRunner::RunCheck(const SessionCommand& c) {
    if (c.kind == CommandKind::Dump)
        return Dump(c);
    if (c.kind == CommandKind::Screenshot)
        return Screenshot(c);
    std::string got;
    if (!Check(c, got))
        Fail(c, got);
}

// Works in three stages: checks that need no object, the two for which a missing object is an
// answer, then those that fail without one. In several cases got is set before the outcome is
// known, so it has meaning only when the check fails.
bool SessionRunner::Check(const SessionCommand& c, std::string& got) {
    if (c.NeedsPicture())
        return CheckPicture(c, got);
    switch (c.kind) {
    case CommandKind::ExpectLog: {
        size_t n = world.Log().Count(c.name);
        got = "count " + std::to_string(n);
        return int64_t(n) == c.number;
    }
    case CommandKind::ExpectClassEvent: {
        uint64_t n = c.classEvent->RaiseCount();
        got = "count " + std::to_string(n);
        return int64_t(n) == c.number;
    }
    case CommandKind::ExpectPrefs:
    case CommandKind::ExpectPrefsAbsent: {
        bool has = world.Prefs().HasKey(c.name);
        got = has ? std::to_string(world.Prefs().GetInt(c.name)) : "absent";
        // HasKey is tested first, so an absent key fails even `== 0`.
        return c.kind == CommandKind::ExpectPrefs ? has && world.Prefs().GetInt(c.name) == c.number
                                                  : !has;
    }
    case CommandKind::ExpectScene: {
        Scene* active = world.ActiveScene();
        got = active ? active->Name() + " active" : "no scene";
        return active && active->Name() == c.name;
    }
    default:
        break;
    }
    GameObject* o = world.Find(c.path);
    switch (c.kind) {
    case CommandKind::ExpectExists:
        got = "absent";
        return o != nullptr;
    case CommandKind::ExpectAbsent:
        got = "exists";
        return o == nullptr;
    default:
        break;
    }
    if (!o) {
        got = NoObject(world, c.path);
        return false;
    }
    switch (c.kind) {
    case CommandKind::ExpectActive:
        got = "inactive";
        return o->ActiveInHierarchy();
    case CommandKind::ExpectInactive:
        got = "active";
        return !o->ActiveInHierarchy();
    case CommandKind::ExpectChildren:
        got = std::to_string(o->ChildCount()) + " children";
        return int64_t(o->ChildCount()) == c.number;
    case CommandKind::ExpectHas:
        got = "lacks it";
        return FindTarget(*o, *c.type) != nullptr;
    case CommandKind::ExpectLacks:
        got = "has it";
        return FindTarget(*o, *c.type) == nullptr;
    case CommandKind::ExpectEvent: {
        void* target = FindTarget(*o, *c.access.type);
        if (!target) {
            got = "no " + c.access.type->name + " on " + c.path;
            return false;
        }
        uint64_t n = c.access.field->raiseCount(target);
        got = "count " + std::to_string(n);
        return int64_t(n) == c.number;
    }
    case CommandKind::ExpectField:
        return CheckField(c, *o, got);
    default:
        got = "?";
        return false;
    }
}

// Compares in JSON form, the same form a dump shows. If the field cannot be read, the check fails
// for `!=` too, and got is left to ReadAccess.
bool SessionRunner::CheckField(const SessionCommand& c, GameObject& o, std::string& got) {
    Value v;
    if (!ReadAccess(o, c.access, v, got))
        return false;
    Json actual = scene_data::ToJson(v);
    got = scene_data::Dump(actual);
    switch (c.comparison) {
    case Comparison::Equal:
        return JsonEqual(actual, c.expected);
    case Comparison::NotEqual:
        return !JsonEqual(actual, c.expected);
    case Comparison::Near:
        return JsonNear(actual, c.expected, c.tolerance);
    }
    return false;
}

// A missing object is noted as absent and is not a failure.
void SessionRunner::Dump(const SessionCommand& c) {
    GameObject* o = world.Find(c.path);
    tracer.Note("dump",
                c.path + " " + (o ? scene_data::Dump(DumpObject(*o)) : std::string("absent")));
}

void SessionRunner::Screenshot(const SessionCommand& c) {
    std::string why;
    if (!renderer)
        why = "nothing is drawn: run with --render WxH";
    else if (render::WritePng(c.name, renderer->Width(), renderer->Height(),
                              renderer->Pixels().data(), why))
        return;
    // Counts like a failed check, so the run goes on.
    ++failures;
    err << file << ":" << c.line << ": screenshot " << c.name << ": " << why << '\n';
}

// Pixels, triangle counts and bounds are gathered as JSON and compared within the tolerance at the
// end. Visibility returns early, since it tests a minimum.
bool SessionRunner::CheckPicture(const SessionCommand& c, std::string& got) {
    if (!renderer) {
        got = "no picture (run with --render WxH)";
        return false;
    }
    Json actual = Json::array();
    if (c.kind == CommandKind::ExpectPixel) {
        // Cutting the fraction picks the pixel that holds the point: 10.9 is column 10. The parser
        // refuses negative values, so only the upper ends are tested.
        int x = int(c.x), y = int(c.y);
        if (x >= renderer->Width() || y >= renderer->Height()) {
            got = "a point outside the " + std::to_string(renderer->Width()) + "x" +
                  std::to_string(renderer->Height()) + " picture";
            return false;
        }
        // Four bytes a pixel, row after row: in a picture 640 wide, x = 2 and y = 1 start at byte
        // (640 + 2) * 4 = 2568.
        const uint8_t* p = renderer->Pixels().data() + (size_t(y) * renderer->Width() + x) * 4;
        // Bytes become shares of 1 with three decimals: 128 gives 0.502.
        for (int i = 0; i < 4; ++i)
            actual.push_back(std::round(p[i] / 255.0 * 1000) / 1000);
    } else if (c.kind == CommandKind::ExpectTriangles) {
        GameObject* o = world.Find(c.path);
        if (!o) {
            got = "no object " + c.path;
            return false;
        }
        actual = Json(renderer->TrianglesDrawn(*o));
    } else if (c.kind == CommandKind::ExpectVisible) {
        GameObject* o = world.Find(c.path);
        double seen = 0;
        if (!o) {
            got = "no object " + c.path;
            return false;
        }
        if (!renderer->VisibleFraction(*o, seen)) {
            got = "no model or sprite drawn";
            return false;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%.3f of it seen", seen);
        got = text;
        return seen >= c.expected.get<double>();
    } else {
        GameObject* o = world.Find(c.path);
        render::ScreenRect box;
        if (!o) {
            got = "no object " + c.path;
            return false;
        }
        if (!renderer->Bounds(*o, box)) {
            got = "nothing drawn";
            return false;
        }
        // Rounded to hundredths of a pixel before the comparison, which can shift an edge by up to
        // 0.005.
        for (float v : {box.x0, box.y0, box.x1, box.y1})
            actual.push_back(std::round(double(v) * 100) / 100);
    }
    got = scene_data::Dump(actual);
    return JsonNear(actual, c.expected, c.tolerance);
}

void SessionRunner::Fail(const SessionCommand& c, const std::string& got) {
    ++failures;
    // Drops the 7 characters of "expect ", which would double the word in the message. A search
    // from position 0 matches only at the start.
    std::string expected = c.text.rfind("expect ", 0) == 0 ? c.text.substr(7) : c.text;
    err << file << ":" << c.line << ": expected " << expected << ", got " << got << '\n';
}

// Does not touch failures: the flag alone makes the exit code 2, even if checks failed before.
void SessionRunner::Abort(const SessionCommand& c, const std::string& error) {
    aborted = true;
    err << file << ":" << c.line << ": " << error << '\n';
}

} // namespace folio::app
