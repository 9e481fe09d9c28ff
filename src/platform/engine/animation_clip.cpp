/*
 * Turns keyed tracks into field values on a scene object and picks a glTF animation by clip name.
 * LocalTime maps elapsed seconds to clip time; Apply then samples each track at such a time and
 * writes the result through the track's field setter or straight into a material.
 */
#include "platform/engine/animation_clip.h"

#include "platform/engine/game_object.h"
#include "platform/engine/renderers.h"
#include "platform/engine/type_registry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace folio {

namespace {

void Sample(const AnimationClip::Track& track, double t, float* out) {
    const auto& times = track.times;
    size_t w = size_t(track.width);
    // Finds the first key strictly later than t, so of two keys at the same time the later one
    // wins.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    // Before the first key or from the last one on, the end key's value holds. Times must not be
    // empty; Apply skips such tracks.
    if (it == times.begin() || it == times.end()) {
        size_t key = it == times.begin() ? 0 : times.size() - 1;
        std::copy_n(&track.values[key * w], w, out);
        return;
    }
    size_t key = size_t(it - times.begin()) - 1;
    double span = times[key + 1] - times[key];
    // With keys at 0 and 2, t = 0.5 gives f = 0.25.
    float f = span > 0 ? float((t - times[key]) / span) : 0.0f;
    const float* a = &track.values[key * w];
    const float* b = a + w;
    for (size_t i = 0; i < w; ++i)
        out[i] = a[i] + (b[i] - a[i]) * f;
}

Value AsValue(const float* v, int width) {
    if (width == 1)
        return double(v[0]);
    if (width == 3)
        return Vector3{v[0], v[1], v[2]};
    return Color{v[0], v[1], v[2], v[3]};
}

} // namespace

int FindGltfAnimation(const std::vector<std::string>& names, std::string_view clip) {
    if (clip.empty())
        return names.empty() ? kNoGltfAnimation : kEveryGltfAnimation;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == clip)
            return int(i);
    size_t index = 0;
    const char* end = clip.data() + clip.size();
    // An exact name wins even if it looks like an index. The digits must run to the end, so "#1x"
    // matches nothing.
    if (clip.size() > 1 && clip[0] == '#') {
        auto [last, ec] = std::from_chars(clip.data() + 1, end, index);
        if (ec == std::errc() && last == end && index < names.size())
            return int(index);
    }
    return kNoGltfAnimation;
}

double AnimationClip::LocalTime(double elapsed) const {
    if (elapsed <= 0 || length <= 0)
        return 0;
    if (!loop)
        return std::min(elapsed, length);
    // With length 2, elapsed 5 gives 1 and elapsed 2 gives 0, whereas a clip that doesn't loop
    // stays at 2.
    return std::fmod(elapsed, length);
}

void AnimationClip::Apply(GameObject& root, double time) const {
    float v[4];
    std::string error;
    for (const Track& track : tracks) {
        GameObject* o = track.target.empty() ? &root : root.FindPath(track.target);
        if (!o || track.times.empty())
            continue;
        void* owner = o;
        // A pseudo-type has no component to look up, so its setter receives the GameObject itself.
        if (track.type->category != TypeCategory::Pseudo) {
            owner = o->GetComponent(*track.type);
            if (!owner)
                continue;
        }
        Sample(track, time, v);
        // Here owner holds a Component pointer, so the cast must go back through Component before
        // MeshRenderer.
        if (!track.entry.empty()) {
            // Written in place: going through the material's value would copy it every frame.
            Material& m = static_cast<MeshRenderer*>(static_cast<Component*>(owner))->material;
            if (track.width == 4)
                m.colors.insert_or_assign(track.entry, Color{v[0], v[1], v[2], v[3]});
            else
                m.floats.insert_or_assign(track.entry, v[0]);
            continue;
        }
        track.field->set(owner, AsValue(v, track.width), error);
    }
}

} // namespace folio
