// Plays a session script in a world: input commands in phase 2 of the frame they are due in,
// checks and dumps at its end. Failed checks are counted; bad input stops the run.
#pragma once

#include "app/session_script.h"
#include "app/tracer.h"
#include "platform/engine/world.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace folio::render {
class Renderer;
}

namespace folio::app {

class SessionRunner {
public:
    SessionRunner(World& world, const SessionScript& script, Tracer& tracer, std::ostream& out,
                  std::ostream& err);

    // The picture that `screenshot`, `expect pixel` and `expect bounds` look at; none without
    // --render.
    void SetRenderer(render::Renderer* r) { renderer = r; }
    void InputPhase();
    void EndOfFrame();
    // `end` ran, or a bad input stopped the run.
    bool Finished() const { return ended || aborted; }
    bool Aborted() const { return aborted; }
    int Failures() const { return failures; }
    // 2 after bad input, 1 after a failed check, else 0.
    int ExitCode() const { return aborted ? 2 : failures ? 1 : 0; }

    // `pointer down|up X Y`: the host's hit test through what is drawn (true: down).
    std::function<void(bool down, double x, double y)> pointerInput;

private:
    int64_t DueFrame(const SessionCommand& c) const;
    bool RunInput(const SessionCommand& c, std::string& error);
    void RunCheck(const SessionCommand& c);
    bool Check(const SessionCommand& c, std::string& got);
    bool CheckField(const SessionCommand& c, GameObject& o, std::string& got);
    void Dump(const SessionCommand& c);
    void Screenshot(const SessionCommand& c);
    bool CheckPicture(const SessionCommand& c, std::string& got);
    bool Resolve(const Value& in, Value& out, std::string& error) const;
    void Fail(const SessionCommand& c, const std::string& got);
    void Abort(const SessionCommand& c, const std::string& error);

    World& world;
    render::Renderer* renderer = nullptr;
    std::vector<const SessionCommand*> order; // by due frame, then file order
    std::vector<int64_t> dueFrames;
    std::string file;
    Tracer& tracer;
    std::ostream& out;
    std::ostream& err;
    size_t next = 0;  // first command not yet run
    size_t limit = 0; // commands before it are due this frame (and not after `end`)
    bool ended = false;
    bool aborted = false;
    int failures = 0;
};

} // namespace folio::app
