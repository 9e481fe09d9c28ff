/*
 * Keeps one process-wide list of class events, which add themselves on construction and leave on
 * destruction. The list is created on first use, so events that are static objects can register in
 * any order.
 */
#include "platform/engine/events.h"

#include <algorithm>

namespace folio {
namespace {
std::vector<ClassEventBase*>& Registry() {
    static std::vector<ClassEventBase*> all;
    return all;
}
} // namespace

ClassEventBase::ClassEventBase(const char* n) : name(n) {
    Registry().push_back(this);
}

ClassEventBase::~ClassEventBase() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<ClassEventBase*>& ClassEventBase::All() {
    return Registry();
}

} // namespace folio
