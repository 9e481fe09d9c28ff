#include "platform/engine/animation_clip.h"
#include "platform/engine/assets.h"
#include "render/animation_sampling.h"
#include "render/gltf_model.h"
#include "render/skinning.h"

#include <gtest/gtest.h>

namespace folio::render {
namespace {

TEST(RenderMotion, ClipNamesPickAnimationsByNameOrIndex) {
    const std::vector<std::string> names{"walk", "", "run", "#0"};
    struct Case {
        const char* clip;
        int index;
    };
    for (Case c : {Case{"walk", 0}, Case{"run", 2}, Case{"#1", 1}, Case{"#2", 2},
                   // A name the file gives wins over an index.
                   Case{"#0", 3}, Case{"#4", kNoGltfAnimation}, Case{"#", kNoGltfAnimation},
                   Case{"#1x", kNoGltfAnimation}, Case{"#-1", kNoGltfAnimation},
                   Case{"wave", kNoGltfAnimation}, Case{"", kEveryGltfAnimation}})
        EXPECT_EQ(FindGltfAnimation(names, c.clip), c.index) << c.clip;
    EXPECT_EQ(FindGltfAnimation({}, ""), kNoGltfAnimation);
}

Channel Keys(Channel::Path path, Channel::Interpolation how, int width, std::vector<float> times,
             std::vector<float> values) {
    Channel c;
    c.path = path;
    c.interpolation = how;
    c.width = width;
    c.times = std::move(times);
    c.values = std::move(values);
    return c;
}

TEST(RenderMotion, ChannelsInterpolateAsTheyAsk) {
    using P = Channel::Path;
    using I = Channel::Interpolation;
    Channel linear = Keys(P::Translation, I::Linear, 3, {1, 2}, {0, 0, 0, 2, 4, 0});
    Channel step = Keys(P::Translation, I::Step, 3, {1, 2}, {0, 0, 0, 2, 4, 0});
    // Cubic keys are in-tangent, value, out-tangent. Flat tangents: a smoothstep from 0 to 2;
    // a slope of 4 per second leaving the first key bends the curve upward early on.
    Channel flat = Keys(P::Translation, I::CubicSpline, 3, {1, 2},
                        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0});
    Channel sloped = Keys(P::Translation, I::CubicSpline, 3, {1, 2},
                          {0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0});
    struct Case {
        const Channel* channel;
        float t;
        float x;
    };
    for (Case c :
         {Case{&linear, 0, 0}, Case{&linear, 1.5f, 1}, Case{&linear, 9, 2}, Case{&step, 1.99f, 0},
          Case{&step, 2, 2}, Case{&flat, 1.5f, 1}, Case{&flat, 1.25f, 0.3125f},
          Case{&sloped, 1.25f, 0.875f}, Case{&sloped, 2, 2}}) {
        Node node;
        SampleChannel(*c.channel, c.t, node);
        EXPECT_NEAR(node.translation.x, c.x, 1e-5) << "t " << c.t;
    }
    // A key and its negation are the same turn: half-way stays on the short arc.
    Channel turn = Keys(P::Rotation, I::Linear, 4, {0, 1}, {0, 0, 0, 1, 0, 0, 0, -1});
    Node node;
    SampleChannel(turn, 0.5f, node);
    EXPECT_NEAR(std::fabs(node.rotation.w), 1, 1e-5);
    Channel weights = Keys(P::Weights, I::Linear, 2, {0, 1}, {0, 1, 1, 0});
    node.weights = {9, 9};
    SampleChannel(weights, 0.25f, node);
    EXPECT_NEAR(node.weights[0], 0.25f, 1e-6);
    EXPECT_NEAR(node.weights[1], 0.75f, 1e-6);
}

ModelData Load(const char* rel) {
    Mesh mesh;
    mesh.root = FOLIO_RENDER_MOTION_BOOK;
    mesh.file = std::string(FOLIO_RENDER_MOTION_BOOK) + "/" + rel;
    ModelData m;
    std::string why;
    EXPECT_TRUE(LoadGltfModel(mesh, m, why)) << why;
    return m;
}

void ExpectBox(const Bounds& b, Vector3 lo, Vector3 hi) {
    EXPECT_NEAR(b.min.x, lo.x, 1e-5);
    EXPECT_NEAR(b.min.y, lo.y, 1e-5);
    EXPECT_NEAR(b.min.z, lo.z, 1e-5);
    EXPECT_NEAR(b.max.x, hi.x, 1e-5);
    EXPECT_NEAR(b.max.y, hi.y, 1e-5);
    EXPECT_NEAR(b.max.z, hi.z, 1e-5);
}

// The arm lies along +z, its elbow at 4 cm; at 1 s the elbow has turned 90 degrees about +y,
// so its forearm points along glTF +x, the engine's -x.
TEST(RenderMotion, SkinnedArmBendsAtTheElbow) {
    ModelData m = Load("models/arm.gltf");
    ASSERT_EQ(m.skins.size(), 1u);
    ASSERT_EQ(m.parts.size(), 1u);
    const Part& part = m.parts[0];
    ASSERT_EQ(part.skin, 0);
    const Geometry& g = m.geometries[size_t(part.geometry)];
    ASSERT_EQ(g.joints.size(), g.vertices.size() * 4);
    std::vector<Matrix4> nodes, joints;
    std::vector<Node> scratch;
    m.NodeMatrices(m.FindAnimation("bend"), 1.0, nodes, scratch);
    AppendJointMatrices(m.skins[0], nodes, joints);
    ExpectBox(DeformedBounds(g, nullptr, 0, joints.data(), joints.size()), {-0.04f, 0, 0},
              {0.005f, 0.01f, 0.045f});
    // At rest (and at 2 s, the clip's end) the palette leaves it straight.
    m.NodeMatrices(m.FindAnimation("bend"), 0.0, nodes, scratch);
    joints.clear();
    AppendJointMatrices(m.skins[0], nodes, joints);
    ExpectBox(DeformedBounds(g, nullptr, 0, joints.data(), joints.size()), {-0.005f, 0, 0},
              {0.005f, 0.01f, 0.08f});
}

// The tile's "grow" keys its first target's weight to 1 at 1 s: the far edge moves 4 cm out.
TEST(RenderMotion, MorphWeightsFollowTheirChannel) {
    ModelData m = Load("models/tile.gltf");
    const Geometry& g = m.geometries[0];
    ASSERT_EQ(g.targets.size(), 2u);
    std::vector<Matrix4> nodes;
    std::vector<Node> scratch;
    for (const char* clip : {"grow", "#0", ""}) {
        m.NodeMatrices(m.FindAnimation(clip), 1.0, nodes, scratch);
        const std::vector<float>& w = scratch[0].weights;
        ASSERT_EQ(w.size(), 2u) << clip;
        EXPECT_FLOAT_EQ(w[0], 1) << clip;
        ExpectBox(DeformedBounds(g, w.data(), w.size(), nullptr, 0), {-0.02f, 0, -0.02f},
                  {0.02f, 0, 0.06f});
    }
    // Half of the second target, whose offsets point along glTF +x: the engine's -x.
    const float half[] = {0, 0.5f};
    ExpectBox(DeformedBounds(g, half, 2, nullptr, 0), {-0.03f, 0, -0.02f}, {0.02f, 0, 0.02f});
}

// Posed model-space bounds of a model at `time` of its every animation.
Bounds Posed(const ModelData& m, double time) {
    std::vector<Matrix4> nodes, joints;
    std::vector<Node> scratch;
    m.NodeMatrices(m.FindAnimation(""), time, nodes, scratch);
    Bounds out;
    for (size_t n = 0; n < m.nodes.size(); ++n)
        for (int p : m.nodes[n].parts) {
            const Part& part = m.parts[size_t(p)];
            const Geometry& g = m.geometries[size_t(part.geometry)];
            joints.clear();
            if (part.skin >= 0)
                AppendJointMatrices(m.skins[size_t(part.skin)], nodes, joints);
            const std::vector<float>& w = scratch[n].weights;
            Bounds b = DeformedBounds(g, w.data(), w.size(),
                                      joints.empty() ? nullptr : joints.data(), joints.size());
            const Matrix4& to = part.skin >= 0 ? Matrix4{} : nodes[n];
            for (int c = 0; c < 8; ++c)
                out.Add(to.MultiplyPoint({c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y,
                                          c & 4 ? b.max.z : b.min.z}));
        }
    return out;
}

// gltfpack's quantized and meshopt-compressed files and draco_transcoder's Draco one pose as the
// plain ones do, within the quantization's steps.
TEST(RenderMotion, QuantizedAndCompressedVariantsMatchTheOriginal) {
    struct Case {
        const char* original;
        const char* variant;
    };
    for (Case c : {Case{"models/tile.gltf", "models/tile_quantized.gltf"},
                   Case{"models/tile.gltf", "models/tile_meshopt.gltf"},
                   Case{"models/arm.gltf", "models/arm_meshopt.glb"},
                   Case{"models/arm.gltf", "models/arm_draco.gltf"}}) {
        ModelData a = Load(c.original), b = Load(c.variant);
        for (double t : {0.0, 0.5, 1.0}) {
            Bounds x = Posed(a, t), y = Posed(b, t);
            SCOPED_TRACE(std::string(c.variant) + " at " + std::to_string(t));
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR((&x.min.x)[i], (&y.min.x)[i], 2e-4);
                EXPECT_NEAR((&x.max.x)[i], (&y.max.x)[i], 2e-4);
            }
        }
    }
}

} // namespace
} // namespace folio::render
