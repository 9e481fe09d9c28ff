// `--trace`: one line per record, `TIME FRAME KIND DETAILS`, in the order things happen, so that
// two runs of one book and script diff cleanly.
#pragma once

#include "platform/engine/world.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace folio::app {

struct TraceKinds {
    bool log = false, events = false, classEvents = false, objects = false, input = false;
    bool remote = false; // the content system's look-ups, loads and the reasons of failures
    // "log,events,class,objects,input,remote"; false with `error` set on an unknown kind.
    bool Parse(const std::string& list, std::string& error);
    // Every kind Parse accepts, in the order `--help` lists them.
    static const std::vector<std::string>& Names();
};

class Tracer {
public:
    Tracer(TraceKinds kinds, std::ostream& out) : kinds(kinds), out(out) {}

    void Attach(World& world);
    void Detach();
    const TraceKinds& Kinds() const { return kinds; }

    // The debug log is always printed; traced, it carries time and frame.
    void Log(const std::string& line);
    // Wires a tracing data listener on every bound event of a component built from data.
    void WireEvents(Component& component);
    void Input(const std::string& command);
    void Note(const std::string& kind, const std::string& details);
    // New objects and class event raises since the last call.
    void Sweep();

private:
    std::string Prefix() const;
    void ObjectDestroyed(const GameObject& o);
    void SweepObjects(const GameObject& o);

    TraceKinds kinds;
    std::ostream& out;
    World* world = nullptr;
    std::set<uint64_t> knownObjects;
    std::vector<uint64_t> classCounts;
};

} // namespace folio::app
