/*
 * Folds a frame plan into one 64-bit hash, field by field. FrameDigest feeds the camera, light,
 * lists and screen quads to a Digest, whose overloads break each structure down to plain values.
 * The order of the calls is part of the result. A field that affects the picture counts only if it
 * is added here by hand.
 */
#include "render/frame_digest.h"

#include "platform/engine/media.h"

#include <cstring>
#include <type_traits>

namespace folio::render {
namespace {

// FNV-1a over each field's bytes (never a struct's, whose padding is undefined).
class Digest {
public:
    // Takes plain values and pointers; the overloads below are preferred for the structures they
    // name. Pointers are hashed as addresses, so what they point to does not count unless it is
    // added separately.
    template <class T> void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes)
            hash = (hash ^ b) * 0x100000001b3ull;
    }
    void Add(const Matrix4& m) {
        for (float f : m.m)
            Add(f);
    }
    void Add(const Vector3& v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(const Color& c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
    void Add(const PixelImage* p) {
        // The cast to void selects the template; passing p itself would call this overload again
        // without end.
        Add(static_cast<const void*>(p));
        // The pixels enter as an address, so content rewritten in place is noticed through
        // `version`.
        if (p)
            Add(p->width), Add(p->height), Add(p->rgba), Add(p->key), Add(p->version),
                Add(p->pageElement);
    }
    void Add(const TextureSource& t) {
        Add(t.sprite), Add(t.model), Add(t.image), Add(t.videoKey), Add(t.pixels);
        Add(static_cast<const void*>(t.video));
        if (t.video)
            Add(t.video->width), Add(t.video->height), Add(t.video->rgba), Add(t.video->serial),
                Add(t.video->pageElement);
    }
    void Add(const SurfaceMaterial& m) {
        Add(m.color), Add(m.lit), Add(m.keyed), Add(m.keyColor), Add(m.keyThreshold);
        Add(m.keySmoothing), Add(m.surface);
    }
    void Add(const DrawItem& d) {
        // `detail` is not added: FramePlanner derives it from the geometry, the matrix, the bounds
        // and camera.fy, which are hashed.
        Add(d.model), Add(d.geometry), Add(d.cameraFromLocal), Add(d.material), Add(d.texture);
        Add(d.cull), Add(d.depth), Add(d.sequence), Add(d.object), Add(d.shadowPlane);
        Add(d.deform.jointStart), Add(d.deform.jointCount), Add(d.deform.weightStart);
        Add(d.deform.weightCount), Add(d.deform.bounds.min), Add(d.deform.bounds.max);
    }
    void Add(const ShadowPlane& s) {
        Add(s.key), Add(s.cameraFromPlane), Add(s.x0), Add(s.z0), Add(s.x1), Add(s.z1);
        Add(s.fade);
    }
    void Add(const ScreenQuad& q) {
        Add(q.x0), Add(q.y0), Add(q.x1), Add(q.y1), Add(q.u0), Add(q.v0), Add(q.u1), Add(q.v1);
        Add(q.color), Add(q.sprite), Add(q.pixels);
    }
    template <class T> void AddAll(const std::vector<T>& items) {
        // The length marks where a list ends. Without it, an item moving from the end of one list
        // to the start of the next of the same type would leave the hash unchanged.
        Add(items.size());
        for (const T& item : items)
            Add(item);
    }
    uint64_t hash = 0xcbf29ce484222325ull;
};

} // namespace

uint64_t FrameDigest(const FramePlan& plan) {
    Digest d;
    const Intrinsics& k = plan.camera;
    d.Add(k.fx), d.Add(k.fy), d.Add(k.cx), d.Add(k.cy), d.Add(k.width), d.Add(k.height);
    d.Add(plan.light.scale), d.Add(plan.light.tint), d.Add(plan.clipFromCamera);
    d.Add(plan.backdrop), d.Add(plan.background);
    d.AddAll(plan.pages), d.AddAll(plan.opaque), d.AddAll(plan.blended), d.AddAll(plan.sprites);
    d.AddAll(plan.shadowPlanes), d.AddAll(plan.joints), d.AddAll(plan.morphWeights);
    // Separates a plan with no screen list from one whose list is empty.
    d.Add(static_cast<const void*>(plan.screen));
    if (plan.screen)
        d.AddAll(*plan.screen);
    return d.hash;
}

} // namespace folio::render
