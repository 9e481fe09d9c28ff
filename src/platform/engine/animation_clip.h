// An animation read from a book file: tracks that key one number, vector or colour field of the
// animated object or of an object below it, linear between keys. Playing it writes those fields,
// so what a script reads is what the next frame draws.
#pragma once

#include "platform/engine/assets.h"

#include <string>
#include <string_view>
#include <vector>

namespace folio {

class GameObject;
struct FieldInfo;
struct TypeInfo;

struct AnimationClip : Asset {
    struct Track {
        std::string target;               // "Child/Path" below the animated object; "" itself
        const TypeInfo* type = nullptr;   // a component type, or the Transform pseudo-type
        const FieldInfo* field = nullptr; // a float, vector or colour field, or a material
        std::string entry;                // "_Color" of "MeshRenderer.material._Color"
        int width = 1;                    // numbers a key holds: 1, 3 or 4
        std::vector<double> times;        // ascending
        std::vector<float> values;        // `width` per key
    };
    double length = 0;
    bool loop = true;
    std::vector<Track> tracks; // empty: a glTF animation of the model, named by `name`

    bool HasTracks() const { return !tracks.empty(); }
    // The clip's own time `elapsed` seconds after it started: wrapped while looping, else held.
    double LocalTime(double elapsed) const;
    // Writes every track's value at `time` below `root`; targets that are missing are skipped.
    void Apply(GameObject& root, double time) const;
};

constexpr int kNoGltfAnimation = -1;
constexpr int kEveryGltfAnimation = -2;

// The animation a clip name picks among a glTF file's animations: by name, else "#0", "#1" ...
// by index; "" is every animation (kEveryGltfAnimation), if the file has any.
int FindGltfAnimation(const std::vector<std::string>& names, std::string_view clip);

} // namespace folio
