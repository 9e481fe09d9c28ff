/*
 * Writes trace records to one stream, from three sources. Some are written at once by callbacks
 * hung on the world and on bound events, some by direct calls to Log, Input and Note, and some are
 * found by Sweep, which compares the world with what it saw last time. The known object keys and
 * the class event counts are the memory between sweeps. Attach must come before Sweep, which does
 * nothing without a world.
 */
#include "app/tracer.h"

#include "scene_data/value_json.h"

#include <cstdio>
#include <sstream>

namespace folio::app {

namespace {

// Index in the high half, generation in the low half: index 2 with generation 3 gives 0x200000003.
// A reused index with a new generation is thus a different key and is reported as a new object.
uint64_t Key(HandleId id) {
    return uint64_t(id.index) << 32 | id.generation;
}

} // namespace

const std::vector<std::string>& TraceKinds::Names() {
    static const std::vector<std::string> names = {"log",     "events", "class",
                                                   "objects", "input",  "remote"};
    return names;
}

// Flags are only switched on, so kinds named before an unknown one stay set when this returns
// false. An empty list is accepted and sets nothing, while an empty item, as in "log,,input", is
// an error.
bool TraceKinds::Parse(const std::string& list, std::string& error) {
    std::stringstream in(list);
    std::string kind;
    while (std::getline(in, kind, ',')) {
        if (kind == "log")
            log = true;
        else if (kind == "events")
            events = true;
        else if (kind == "class")
            classEvents = true;
        else if (kind == "objects")
            objects = true;
        else if (kind == "input")
            input = true;
        else if (kind == "remote")
            remote = true;
        else {
            std::string all;
            for (auto& n : Names())
                all += (all.empty() ? "" : ", ") + n;
            error = "unknown trace kind " + kind + " (" + all + ")";
            return false;
        }
    }
    return true;
}

void Tracer::Attach(World& w) {
    world = &w;
    // The callback captures `this`, so the tracer must stay alive until Detach clears it.
    // Creations are ignored here because Sweep reports them.
    if (kinds.objects)
        w.objectTrace = [this](const GameObject& o, bool created) {
            if (!created)
                ObjectDestroyed(o);
        };
    // The counts at attach are the baseline, so earlier raises are not reported.
    for (const ClassEventBase* e : ClassEventBase::All())
        classCounts.push_back(e->RaiseCount());
}

void Tracer::Detach() {
    if (world)
        world->objectTrace = nullptr;
    world = nullptr;
}

// Time 1.5 in frame 90 gives "1.5000 90 ". Without a world both numbers print as zero.
std::string Tracer::Prefix() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f %lld ", world ? world->Time() : 0.0,
                  static_cast<long long>(world ? world->Frame() : 0));
    return buffer;
}

void Tracer::Log(const std::string& line) {
    if (kinds.log)
        out << Prefix() << "log " << line << '\n';
    else
        out << line << '\n';
}

void Tracer::Note(const std::string& kind, const std::string& details) {
    out << Prefix() << kind << ' ' << details << '\n';
}

void Tracer::Input(const std::string& command) {
    if (kinds.input)
        Note("input", command);
}

void Tracer::WireEvents(Component& c) {
    if (!kinds.events || !c.Type())
        return;
    for (const FieldInfo& f : c.Type()->fields) {
        if (f.type.kind != FieldKind::Event || !f.wire)
            continue;
        // The listener holds a Ref, not a raw pointer, so an event raised after the component is
        // gone prints "?" as the path instead of touching it.
        Ref<Component> ref(&c);
        std::string name = c.Type()->name + "." + f.name;
        f.wire(&c, [this, ref, name](std::span<const Value> values) {
            Component* self = ref.Get();
            std::string details = (self ? self->Object().Path() : std::string("?")) + " " + name;
            for (auto& v : values)
                details += " " + scene_data::FormatValue(v);
            Note("event", details);
        });
    }
}

void Tracer::ObjectDestroyed(const GameObject& o) {
    // Forgetting the key keeps the set down to objects not yet reported destroyed. An object that
    // comes and goes between two sweeps leaves only the destroyed record.
    knownObjects.erase(Key(o.Handle()));
    Note("object", "destroyed " + o.Path());
}

void Tracer::SweepObjects(const GameObject& o) {
    // The insert succeeds only the first time a key is seen, so each object is announced once, a
    // parent before its children.
    if (knownObjects.insert(Key(o.Handle())).second)
        Note("object", "created " + o.Path());
    for (auto& child : o.Children())
        SweepObjects(*child);
}

void Tracer::Sweep() {
    if (!world)
        return;
    if (kinds.objects)
        for (auto& scene : world->Scenes())
            for (auto& root : scene->Roots())
                SweepObjects(*root);
    if (kinds.classEvents) {
        const auto& all = ClassEventBase::All();
        // Class events that joined the list after Attach start from zero, so their raises so far
        // are reported in full.
        classCounts.resize(all.size(), 0);
        for (size_t i = 0; i < all.size(); ++i) {
            uint64_t now = all[i]->RaiseCount();
            // With 3 raises at the last sweep and 5 now, the record reads "raised 2 (total 5)". An
            // unchanged count prints nothing.
            if (now != classCounts[i])
                Note("class", std::string(all[i]->Name()) + " raised " +
                                  std::to_string(now - classCounts[i]) + " (total " +
                                  std::to_string(now) + ")");
            classCounts[i] = now;
        }
    }
}

} // namespace folio::app
