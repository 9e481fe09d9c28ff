// A component that writes each of its lifecycle steps to a shared journal.
#pragma once

#include "platform/engine/world.h"

#include <string>
#include <vector>

namespace folio::test {

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
};

class Probe : public Component {
public:
    Journal* journal = nullptr;
    std::string tag;
    int frames = 0;

    static void Register(TypeBuilder<Probe>& t) { t.Field("tag", &Probe::tag); }

protected:
    void Note(const char* step) {
        if (journal)
            journal->Add(tag + "." + step);
    }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override { ++frames; }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
};

// Makes a held object with a probe, for building trees before spawning them.
inline Probe* AddProbe(GameObject& o, Journal& j, std::string tag) {
    auto* p = o.AddComponent<Probe>();
    p->journal = &j;
    p->tag = std::move(tag);
    return p;
}

} // namespace folio::test
