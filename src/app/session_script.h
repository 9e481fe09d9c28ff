// Session scripts: `at T COMMAND` lines that drive and check a headless run. Parsed and checked
// against the registry in full before the run starts; a bad line is an error naming file and line.
#pragma once

#include "app/field_access.h"
#include "platform/engine/application.h"
#include "platform/engine/events.h"
#include "platform/engine/math.h"
#include "platform/engine/value.h"
#include "scene_data/json_io.h"

#include <string>
#include <vector>

namespace folio::scene_data {
class BookReader;
}

namespace folio::app {

enum class CommandKind {
    // input, phase 2
    Found,
    Lost,
    Press,
    Release,
    Tap,
    Click,
    PointerDown,
    PointerUp,
    Reach,
    Pointer,
    Set,
    Call,
    Activate,
    Deactivate,
    Enable,
    Disable,
    Destroy,
    Prefs,
    PrefsDelete,
    End,
    // checks, end of frame
    ExpectExists,
    ExpectAbsent,
    ExpectActive,
    ExpectInactive,
    ExpectChildren,
    ExpectHas,
    ExpectLacks,
    ExpectField,
    ExpectLog,
    ExpectEvent,
    ExpectClassEvent,
    ExpectPrefs,
    ExpectPrefsAbsent,
    ExpectScene,
    Dump,
    // with rendering on, end of frame
    Screenshot,
    ExpectPixel,
    ExpectBounds,
    ExpectTriangles,
    ExpectVisible, // `expected`: the least share of its drawing seen
};

enum class Comparison { Equal, NotEqual, Near };

struct SessionCommand {
    int line = 0;
    double time = 0;
    std::string text; // the command as written, after `at T`
    CommandKind kind = CommandKind::End;

    std::string path; // the object named, "/Root/Child"; empty for `up none`
    const TypeInfo* type = nullptr;
    FieldAccess access;                 // set, expect field, expect event
    const MethodInfo* method = nullptr; // call
    bool hasValue = false;
    Value value; // set, call: references still as PathRefs

    Comparison comparison = Comparison::Equal;
    scene_data::Json expected;
    double tolerance = 0;

    std::string name;    // log text, prefs key, scene name, screenshot file
    double x = 0, y = 0; // expect pixel, pointer: screen pixels
    int64_t number = 0;  // counts, children, prefs values
    NetworkReachability reach = NetworkReachability::NotReachable;
    const ClassEventBase* classEvent = nullptr;
    bool hasPose = false; // found … pose X Y Z RX RY RZ
    Vector3 posePosition;
    Vector3 poseEuler;
    bool pointerDown = false; // pointer: down or up at (x, y)

    bool IsCheck() const { return kind >= CommandKind::ExpectExists; }
    bool NeedsPicture() const { return kind >= CommandKind::Screenshot; }
};

struct SessionScript {
    std::string file; // as the user named it, for messages
    std::vector<SessionCommand> commands;
    double LastTime() const;
};

// The first word of every command a script line can hold (after `at TIME`), as the parser knows
// them: `folio run --commands` prints them and misspelt commands are matched against them.
const std::vector<std::string>& SessionCommandWords();

// All errors of the script, each "FILE:LINE: message". Assets named by `set` and `call` values are
// read through `assets`, so they are the book's own shared instances.
bool ParseSessionScript(const std::string& file, const std::string& text,
                        scene_data::BookReader* assets, SessionScript& out,
                        std::vector<std::string>& errors);

} // namespace folio::app
