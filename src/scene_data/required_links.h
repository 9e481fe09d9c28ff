// Links that a component's description says scene data must set: `folio check` warns when one
// is left empty, since the component uses it without a test.
#pragma once

#include "platform/engine/template.h"
#include "scene_data/issues.h"

#include <string>
#include <vector>

namespace folio::scene_data {

struct RequiredLink {
    const char* type;
    const char* field;
    bool everyEntry = false; // an array whose entries must all be set (it may be empty)
};

const std::vector<RequiredLink>& RequiredLinks();

// Warns for every required link left empty in `roots` (JSON paths from `base`, e.g. "objects").
void CheckRequiredLinks(const std::string& file, const std::vector<const TemplateNode*>& roots,
                        const std::string& base, Issues& issues);

} // namespace folio::scene_data
