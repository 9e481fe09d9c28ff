// Reads one JSON value as a field of a registered kind: literals, enums by name, vectors, colours,
// materials, arrays, references (as PathRefs) and assets (through the book's asset store).
#pragma once

#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/value.h"
#include "scene_data/issues.h"
#include "scene_data/json_io.h"

#include <string>
#include <vector>

namespace folio::scene_data {

class BookReader;

// A reference met while reading, checked once the whole tree is known.
struct PendingReference {
    std::string where;
    std::string path;
    std::string componentType; // empty: any object will do
};

enum class ReferenceMode {
    Record,    // scene and template trees: checked against the tree afterwards
    Free,      // session scripts: resolved in the running world
    Forbidden, // settings files and listener arguments
};

class ValueReader {
public:
    ValueReader(BookReader* book, Issues& issues, std::string file, ReferenceMode mode);

    // Reports every fault under `where` and returns false if there was one.
    bool Read(const FieldType& type, const Json& j, const std::string& where, Value& out);
    const std::vector<PendingReference>& References() const { return references; }
    const std::string& File() const { return file; }

private:
    bool ReadNumber(const FieldType& type, const Json& j, const std::string& where, Value& out);
    bool ReadEnum(const FieldType& type, const Json& j, const std::string& where, Value& out);
    bool ReadFloats(const Json& j, size_t count, const std::string& expected,
                    const std::string& where, float* out);
    bool ReadReference(const FieldType& type, const Json& j, const std::string& where, Value& out);
    bool ReadMaterial(const Json& j, const std::string& where, Value& out);
    bool ReadArray(const FieldType& type, const Json& j, const std::string& where, Value& out);
    bool Fail(const std::string& where, std::string message);

    BookReader* book;
    Issues& issues;
    std::string file;
    ReferenceMode mode;
    std::vector<PendingReference> references;
};

// "number", "array of 2", ... : what a JSON value is, for messages.
std::string JsonKind(const Json& j);
bool IsAssetKind(FieldKind kind);
bool AcceptsNull(FieldKind kind);

} // namespace folio::scene_data
