// Reads OBJECT trees of one file (a scene's roots or a template's root) into TemplateNodes, and
// checks their references and listener targets against the tree once it is complete.
#pragma once

#include "platform/engine/template.h"
#include "scene_data/issues.h"
#include "scene_data/json_io.h"
#include "scene_data/node_index.h"
#include "scene_data/value_reader.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace folio::scene_data {

class BookReader;

class TreeReader {
public:
    TreeReader(BookReader& book, Issues& issues, std::string file);

    // `where` is the JSON path of the object ("objects[0]"; empty for a template's root).
    void ReadObject(const Json& j, const std::string& where, TemplateNode& out, int depth = 0);
    // Paths are looked up as the engine will: scene-rooted for scenes, template-rooted for
    // templates.
    void CheckReferences(const std::vector<const TemplateNode*>& roots);

private:
    struct PendingTarget {
        std::string where;
        std::string path;
        std::string componentType; // empty: SetActive on the object itself
    };

    void ReadTransform(const Json& j, const std::string& where, TemplateNode& out,
                       const std::string& key);
    void ReadRect(const Json& j, const std::string& where, RectLayout& out);
    void ReadComponent(const Json& j, const std::string& where, ComponentEntry& out);
    void ReadField(const TypeInfo& type, const std::string& key, const Json& j,
                   const std::string& where, ComponentEntry& out);
    void ReadListeners(const FieldInfo& event, const Json& j, const std::string& where,
                       EventWiring& out);
    bool ReadListener(const FieldInfo& event, const Json& j, const std::string& where,
                      ListenerEntry& out);
    bool ReadListenerCall(const FieldInfo& event, const std::string& call, bool hasArg,
                          const Json& arg, const std::string& where, ListenerEntry& out);
    void CheckPath(const std::vector<const TemplateNode*>& roots, const std::string& where,
                   const std::string& path, const std::string& componentType);

    BookReader& book;
    Issues& issues;
    std::string file;
    ValueReader values;
    std::vector<PendingTarget> targets;
    std::optional<NodeIndex> index; // over the complete tree, made when the checks begin
};

// The engine's lookup over data: "/Root/Child", the first match in hierarchy order.
const TemplateNode* FindNode(const std::vector<const TemplateNode*>& roots,
                             const std::string& path);
// Whether a component built from `entry` would count as a `type` (itself or a subtype).
bool EntryIsA(const ComponentEntry& entry, const TypeInfo& type);

} // namespace folio::scene_data
