// One 1280x720 frame on llvmpipe: a new camera picture; under a tracked page 5 characters (20k
// triangles each, 60 joints swaying through a looping animation, metallic-roughness with a
// normal map) and 5 plain models (5k triangles), all casting contact shadows; 50 blended sprites
// lying face up toward the camera; 4x multisampling. Beside it the same work drawn with bare
// OpenGL ES calls (the same shaders, skinning by a uniform palette of its own, no plan, no
// library), so every run prints Folio / baseline; then the extra
// cost of --record (readback and H.264 encoding). Heap allocations per frame are reported: a
// steady frame makes none. The load average is printed: on a busy machine only the ratio counts.
// Two cores: LP_NUM_THREADS=2 taskset -c 0,1 render_bench
#include "heap_count.h"
#include "platform/ar/image_target.h"
#include "platform/engine/animation_clip.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"
#include "render/camera_model.h"
#include "render/environment.h"
#include "render/gl_context.h"
#include "render/image_io.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "render/video_recorder.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace folio {
namespace {

// Both drawings take their sizes, counts and poses from these constants, so changing one changes
// the work on both sides and the ratio stays fair. A few literals must follow by hand: the palette
// length 60 in the baseline's shader, the 0.02 bounds in the written glTF and the 0.2 page width.
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kCharacters = 5, kModels = 5, kSprites = 50;
// A sphere has as many segments as rings and two triangles per cell, so 100 rings give 100 * 100 *
// 2 = 20000 triangles and 50 rings give 5000.
constexpr int kCharacterRings = 100, kModelRings = 50; // 20k and 5k triangles
constexpr float kRadius = 0.02f;
// A character's skeleton: joints stacked up its height, each bending it about Z in a wave that
// runs up the body once a second.
constexpr int kJoints = 60, kKeys = 9;
constexpr float kSway = 0.25f; // radians

// The body is cut into 60 equal slices and each joint sits in the middle of its slice: joint 0 at
// about -0.01967, joint 59 at about 0.01967. SkinOf inverts this formula, so the two must change
// together.
float JointHeight(int j) {
    return -kRadius + 2 * kRadius * (float(j) + 0.5f) / float(kJoints);
}
// The last key (8) is one whole turn after key 0 and has the same angle, so the animation loops
// without a jump. Joints are shifted in phase along the body: at key 0, joint 15 is a quarter turn
// ahead and bends by the full 0.25.
float SwayAngle(int joint, int key) {
    return kSway * std::sin(6.2831853f * (float(key) / float(kKeys - 1) + float(joint) / kJoints));
}

// Turns each three bytes into four characters by cutting 24 bits into four groups of six, highest
// first. The loop tests i + 2 < size rather than i < size - 2, because the unsigned subtraction
// would wrap for inputs shorter than two bytes.
std::string Base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = uint8_t(in[i]) << 16 | uint8_t(in[i + 1]) << 8 | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out += t[(v >> s) & 63];
    }
    // One or two bytes are left over. The missing ones count as zero bits and '=' fills the group
    // up to four characters: "Ma" becomes "TWE=", and a single byte gives two characters and "==".
    if (i < in.size()) {
        uint32_t v = uint8_t(in[i]) << 16 | (i + 1 < in.size() ? uint8_t(in[i + 1]) << 8 : 0);
        out += t[(v >> 18) & 63];
        out += t[(v >> 12) & 63];
        out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A sphere's vertices (position, normal, uv: 8 floats) and triangle indices.
struct Sphere {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};

// Builds (rings + 1) rows of (segments + 1) vertices from the top pole down. The last column
// repeats the positions of the first with u = 1 instead of 0; sharing those vertices would squeeze
// the whole texture backwards into the last strip.
Sphere MakeSphere(int rings, float radius) {
    Sphere out;
    int segments = rings;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            float phi = 3.14159265f * float(r) / float(rings);
            float th = 6.2831853f * float(s) / float(segments);
            float x = std::sin(phi) * std::sin(th), y = std::cos(phi),
                  z = std::sin(phi) * std::cos(th);
            out.vertices.insert(out.vertices.end(),
                                {x * radius, y * radius, z * radius, x, y, z,
                                 float(s) / float(segments), float(r) / float(rings)});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // `a` is a cell's upper left vertex and `c` the one a row below. With 2 rings a row
            // holds 3 vertices, so the first cell has a = 0 and c = 3 and yields 0, 3, 4 and 0, 4,
            // 1. In the rows at the poles one of the two triangles collapses to almost no area,
            // but it still counts towards the 20k and 5k.
            uint32_t a = uint32_t(r * (segments + 1) + s), c = a + uint32_t(segments) + 1;
            out.indices.insert(out.indices.end(), {a, c, c + 1, a, c + 1, a + 1});
        }
    return out;
}

// Per vertex: two joints (as floats) and their weights, zeros after: the two joints nearest
// its height.
std::vector<float> SkinOf(const Sphere& sphere) {
    std::vector<float> out;
    for (size_t i = 0; i + 7 < sphere.vertices.size(); i += 8) {
        // The inverse of JointHeight: a fractional joint number for the vertex's height. At y = 0
        // it is 0.5 * 60 - 0.5 = 29.5, so joints 29 and 30 get a weight of one half each.
        float at = (sphere.vertices[i + 1] + kRadius) / (2 * kRadius) * kJoints - 0.5f;
        at = std::clamp(at, 0.0f, float(kJoints - 1));
        // The first joint stops at 58 so that j0 + 1 remains a valid index. At the very top `at`
        // is clamped to 59, which gives j0 = 58 and f = 1: all the weight falls on joint 59.
        float j0 = std::min(std::floor(at), float(kJoints - 2)), f = at - j0;
        out.insert(out.end(), {j0, j0 + 1, 0, 0, 1 - f, f, 0, 0});
    }
    return out;
}

// Makes a 256x256 opaque RGBA picture without reading any file, so the glTF's PNGs and the
// baseline's textures come from the same bytes. The colour picture is a red and green ramp with x
// ^ y in blue; the normal picture swings x and y by 40 around the middle value 128.
std::vector<uint8_t> Pattern(bool normals) {
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = &rgba[size_t(y * 256 + x) * 4];
            if (normals) // gentle bumps
                p[0] = uint8_t(128 + 40 * std::sin(float(x) * 0.2f)),
                p[1] = uint8_t(128 + 40 * std::sin(float(y) * 0.2f)), p[2] = 230;
            else
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t((x ^ y) & 255);
            p[3] = 255;
        }
    return rgba;
}

// The skinned scene's node list after "nodes":[ : the mesh's node, then the joints, with the
// skin and the animation that sways them.
std::string SkinnedScene() {
    // Node 0 is the mesh, so joint j is node j + 1. All joints are listed as roots of the scene
    // beside the mesh, not as children of one another: each turns about its own height and passes
    // no rotation on to the next.
    std::string nodes = "0", joints, joint, channels, samplers;
    for (int j = 0; j < kJoints; ++j) {
        std::string n = std::to_string(j + 1), sep = j ? "," : "";
        nodes += "," + n;
        joints += sep + n;
        joint += R"(,{"translation":[0,)" + std::to_string(JointHeight(j)) + ",0]}";
        channels += sep + R"({"sampler":)" + std::to_string(j) + R"(,"target":{"node":)" + n +
                    R"(,"path":"rotation"}})";
        // Accessor 7 holds the key times shared by all samplers, and 8 + j the rotations of joint
        // j; AppendSkin must add its accessors in the order that gives these numbers. No
        // interpolation is named, so glTF's default, linear, applies, as in Baseline::Pose.
        samplers += sep + R"({"input":7,"output":)" + std::to_string(8 + j) + "}";
    }
    // The text begins inside the scene's node list and ends with a comma, because WriteModel puts
    // it between its own opening and the "meshes" entry. It closes the scene itself before it
    // opens the list of nodes.
    return nodes + R"(]}],"nodes":[{"mesh":0,"skin":0})" + joint + "]," +
           R"("skins":[{"joints":[)" + joints + R"(],"inverseBindMatrices":6}],)" +
           R"("animations":[{"channels":[)" + channels + "],\"samplers\":[" + samplers + "]}],";
}

// Views and accessors of the skin's data, each entry with a leading comma.
struct SkinJson {
    std::string views, accessors;
};

// Appends joints, weights, inverse binds, key times and each joint's rotations to the buffer:
// views 2 on, accessors 4 (joints), 5 (weights), 6 (inverse binds), 7 (times), 8 on (rotations).
SkinJson AppendSkin(const Sphere& sphere, std::string& b) {
    // Appends the floats as raw bytes and returns the offset where they start, which becomes the
    // view's byteOffset.
    auto put = [&](const std::vector<float>& v) {
        size_t at = b.size();
        b.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
        return at;
    };
    std::vector<float> skin = SkinOf(sphere), joints, weights, binds, times;
    for (size_t i = 0; i < skin.size(); i += 8) {
        joints.insert(joints.end(), skin.begin() + long(i), skin.begin() + long(i) + 4);
        weights.insert(weights.end(), skin.begin() + long(i) + 4, skin.begin() + long(i) + 8);
    }
    for (int j = 0; j < kJoints; ++j)
        binds.insert(binds.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -JointHeight(j), 0, 1});
    for (int k = 0; k < kKeys; ++k)
        times.push_back(float(k) / float(kKeys - 1));
    size_t verts = skin.size() / 8;
    std::string views, accessors;
    auto add = [&](const std::vector<float>& v, size_t count, const char* type, const char* extra) {
        size_t at = put(v);
        // The view's number comes from counting the entries written so far: each has exactly one
        // '{', and views 0 and 1 are WriteModel's vertices and indices. After the joints' view the
        // count is 1, so the weights get view 3. A nested object in a view would break the count.
        int view = 2 + int(std::count(views.begin(), views.end(), '{'));
        views += R"(,{"buffer":0,"byteOffset":)" + std::to_string(at) + R"(,"byteLength":)" +
                 std::to_string(v.size() * sizeof(float)) + "}";
        accessors += R"(,{"bufferView":)" + std::to_string(view) +
                     R"(,"componentType":5126,"count":)" + std::to_string(count) + R"(,"type":")" +
                     type + "\"" + extra + "}";
    };
    // JOINTS_0 as floats is not glTF: the file keeps them as unsigned bytes.
    std::vector<uint8_t> joint8(joints.begin(), joints.end());
    size_t jointsAt = b.size();
    b.append(reinterpret_cast<const char*>(joint8.data()), joint8.size());
    views += R"(,{"buffer":0,"byteOffset":)" + std::to_string(jointsAt) + R"(,"byteLength":)" +
             std::to_string(joint8.size()) + "}";
    accessors += R"(,{"bufferView":2,"componentType":5121,"count":)" + std::to_string(verts) +
                 R"(,"type":"VEC4"})";
    // glTF wants float data to start on a multiple of four bytes, and the float views follow
    // directly after these single bytes.
    while (b.size() % 4)
        b += '\0';
    // The order of these calls fixes the accessor numbers 5, 6, 7 and 8 on, which SkinnedScene and
    // WriteModel write as literals. Moving or inserting a call would link the skin or a sampler to
    // the wrong data.
    add(weights, verts, "VEC4", "");
    add(binds, kJoints, "MAT4", "");
    // glTF requires min and max on the accessor of an animation's key times. They are 0 and 1
    // because the nine keys lie an eighth of a second apart.
    add(times, kKeys, "SCALAR", R"(,"min":[0],"max":[1])");
    for (int j = 0; j < kJoints; ++j) {
        std::vector<float> keys;
        for (int k = 0; k < kKeys; ++k) {
            // A turn by `a` about Z as a quaternion in x, y, z, w order, hence the half angles.
            // Nine of them make one joint's track.
            float a = SwayAngle(j, k);
            keys.insert(keys.end(), {0, 0, std::sin(a / 2), std::cos(a / 2)});
        }
        add(keys, kKeys, "VEC4", "");
    }
    return {views, accessors};
}

// A textured sphere as a .gltf with its buffer inline and its textures beside it; `character`:
// denser, with a normal map and a metal-rough material.
std::string WriteModel(const std::filesystem::path& dir, bool character) {
    // The folder must exist already, which BenchDir sees to. Both models use the same two
    // pictures, so the second call writes the same PNGs again.
    std::string why;
    render::WritePng((dir / "tex.png").string(), 256, 256, Pattern(false).data(), why);
    render::WritePng((dir / "normals.png").string(), 256, 256, Pattern(true).data(), why);
    Sphere sphere = MakeSphere(character ? kCharacterRings : kModelRings, kRadius);
    std::string b(reinterpret_cast<const char*>(sphere.vertices.data()),
                  sphere.vertices.size() * sizeof(float));
    // The buffer holds the vertices first, then the indices, then a character's skin data. This
    // size is taken before the indices are added, since it is both the length of view 0 and the
    // offset of view 1.
    size_t vertexBytes = b.size();
    b.append(reinterpret_cast<const char*>(sphere.indices.data()),
             sphere.indices.size() * sizeof(uint32_t));
    size_t verts = sphere.vertices.size() / 8;
    std::string name = character ? "character.gltf" : "model.gltf";
    // Has to run before the JSON is written: it lengthens `b`, whose size and Base64 text go into
    // the "buffers" entry. A plain model gets empty strings, and as each skin entry brings its own
    // leading comma, the lists remain valid JSON without them.
    SkinJson skin = character ? AppendSkin(sphere, b) : SkinJson{};
    std::ofstream f(dir / name);
    // Accessors 0 to 2 are position, normal and uv, read from view 0 at offsets 0, 12 and 24 with
    // a stride of 32 bytes, the eight floats of a Sphere vertex. Accessor 3 is the indices as
    // 32-bit integers.
    f << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[)"
      << (character ? SkinnedScene() : "0]}],\"nodes\":[{\"mesh\":0}],")
      << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2)"
      << (character ? R"(,"JOINTS_0":4,"WEIGHTS_0":5)" : "") << R"(},)"
      << R"("indices":3,"material":0}]}],"materials":[{"pbrMetallicRoughness":)"
      << R"({"baseColorTexture":{"index":0},"metallicFactor":0.3,"roughnessFactor":0.5})"
      << (character ? R"(,"normalTexture":{"index":1})" : "")
      << R"(}],"textures":[{"source":0},{"source":1}],)"
      << R"("images":[{"uri":"tex.png"},{"uri":"normals.png"}],"buffers":[{"byteLength":)"
      << b.size() << R"(,"uri":"data:application/octet-stream;base64,)" << Base64(b) << R"("}],)"
      << R"("bufferViews":[{"buffer":0,"byteLength":)" << vertexBytes
      << R"(,"byteStride":32},{"buffer":0,"byteOffset":)" << vertexBytes << R"(,"byteLength":)"
      << sphere.indices.size() * 4 << "}" << skin.views << "],"
      << R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" << verts
      << R"(,"type":"VEC3","min":[-0.02,-0.02,-0.02],"max":[0.02,0.02,0.02]},)"
      << R"({"bufferView":0,"byteOffset":12,"componentType":5126,"count":)" << verts
      << R"(,"type":"VEC3"},{"bufferView":0,"byteOffset":24,"componentType":5126,"count":)" << verts
      << R"(,"type":"VEC2"},{"bufferView":1,"componentType":5125,"count":)" << sphere.indices.size()
      << R"(,"type":"SCALAR"})" << skin.accessors << "]}";
    return (dir / name).string();
}

std::filesystem::path BenchDir() {
    // A fixed name, so later runs overwrite the files of earlier ones, and the models and
    // frame.png remain there for a look after the run.
    auto dir = std::filesystem::temp_directory_path() / "folio_render_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// Where the scene's things sit on the page (page space: x right, y up from the page, z away).
Vector3 ModelPlace(int i) {
    // Ten places from x = -0.09 to 0.09 at a height equal to the radius, so each sphere touches
    // the page. The step of 0.02 is half a diameter, so neighbours overlap.
    return {-0.09f + 0.02f * float(i), 0.02f, 0};
}
Vector3 SpritePlace(int i) {
    // The sprites hover at 0.045, just above the spheres' tops at 0.04. A step of 0.0036 against a
    // side of 0.02 makes them overlap heavily, and z falls with the index, which gives the blended
    // drawing a definite order.
    return {-0.09f + 0.0036f * float(i), 0.045f, 0.03f - 0.001f * float(i)};
}
constexpr float kSpriteSide = 0.02f;

// The Folio side of the comparison. The constructor writes the models, builds the page in a world
// and draws one frame, so file loading and first uploads are over before timing starts; after that
// each Frame steps the world and then renders it.
struct Scene3d {
    World world;
    std::unique_ptr<render::Renderer> renderer;
    std::shared_ptr<Mesh> character = std::make_shared<Mesh>(), model = std::make_shared<Mesh>();
    std::shared_ptr<Sprite> sprite = std::make_shared<Sprite>();
    std::shared_ptr<AnimationClip> sway = std::make_shared<AnimationClip>();
    // `picture` points into this vector once the constructor has run, so it must not be resized
    // afterwards.
    std::vector<uint8_t> camera = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 90);
    render::PixelImage picture{kWidth, kHeight, nullptr, 1, 0};

    // The types are registered before any object is made, and the mesh and sprite files are set
    // before the first Frame. A renderer that can't be created throws, as there is nothing to
    // measure without one.
    Scene3d() {
        RegisterPlatformTypes();
        auto dir = BenchDir();
        for (auto [mesh, isCharacter] : {std::pair{character, true}, std::pair{model, false}}) {
            mesh->file = WriteModel(dir, isCharacter);
            mesh->root = dir.string();
            mesh->name = std::filesystem::path(mesh->file).filename().string();
        }
        sprite->file = (dir / "tex.png").string();
        sprite->name = "tex.png";
        sprite->width = sprite->height = 256;
        std::string error;
        renderer = render::Renderer::Create(kWidth, kHeight, error);
        if (!renderer)
            throw std::runtime_error(error);
        Scene& scene = world.CreateScene("Bench");
        GameObject& page = world.CreateObject("Page", nullptr, &scene);
        auto* target = page.AddComponent<ImageTarget>();
        target->width = 0.2f;
        // The page is marked as tracked by hand, since no real camera picture is searched here.
        target->SetTracked(true);
        for (int i = 0; i < kCharacters + kModels; ++i) {
            GameObject& o = world.CreateObject("Model", &page);
            o.SetLocalPosition(ModelPlace(i));
            o.AddComponent<MeshRenderer>()->mesh = i < kCharacters ? character : model;
            if (i < kCharacters)
                o.AddComponent<Animation>()->clip = sway; // "": every animation of the file
        }
        for (int i = 0; i < kSprites; ++i) {
            GameObject& o = world.CreateObject("Sprite", &page);
            o.SetLocalPosition(SpritePlace(i));
            // Face up from the page, toward the camera above it.
            o.SetLocalRotation(Quaternion::Euler({90, 0, 0}));
            auto* s = o.AddComponent<SpriteRenderer>();
            s->sprite = sprite;
            s->color = {1, 1, 1, 0.6f};
            s->size = {kSpriteSide, kSpriteSide};
        }
        world.Spawn(page);
        for (size_t i = 3; i < camera.size(); i += 4)
            camera[i] = 255; // a camera picture is opaque
        picture.rgba = camera.data();
        renderer->SetBackground(&picture);
        Frame(); // first use uploads everything
        // What is measured, to look at.
        const auto& px = renderer->Pixels();
        render::WritePng((dir / "frame.png").string(), kWidth, kHeight, px.data(), error);
    }
    void Frame() {
        // The pixels themselves don't change; raising the version is what marks the picture as
        // new, so that the cost of a camera upload belongs to every frame as it does in the
        // baseline.
        ++picture.version; // a new camera picture every frame
        world.Step();      // and the characters a 60th of a second further on
        renderer->Render(WorldView(world));
    }
};

// The same frame with bare OpenGL ES calls: its own context, buffers, textures and programs
// (Folio's shader source, so the pixels cost the same), and the draws written out by hand.
class Baseline {
public:
    // The context must be current before any GL call below. Meshes, textures, targets and programs
    // are all made here, so that Frame only updates the camera texture and draws.
    Baseline() {
        std::string error;
        context = render::GlContext::Create(kWidth, kHeight, error);
        if (!context)
            throw std::runtime_error(error);
        context->MakeCurrent();
        k = render::Intrinsics::FromFieldOfView(60, kWidth, kHeight);
        clipFromCamera = render::ClipFromCamera(k, 0.01f, 100.0f);
        // Negates the matrix's second row, stored at elements 1, 5, 9 and 13, which turns the
        // picture upside down in GL's terms: the framebuffer's first row is then the top of the
        // image.
        for (int c = 0; c < 4; ++c) // rows top first, as Folio draws
            clipFromCamera.m[c * 4 + 1] = -clipFromCamera.m[c * 4 + 1];
        cameraFromPage = render::PoseMatrix(render::DefaultTargetPose(0.2f, k));
        Sphere body = MakeSphere(kCharacterRings, kRadius);
        character = Upload(body);
        // Adds two attributes to the vertex array that Upload has made, so it has to come second.
        UploadSkin(character, SkinOf(body));
        model = Upload(MakeSphere(kModelRings, kRadius));
        quad = Upload(QuadXY());
        std::vector<uint8_t> tex = Pattern(false), normals = Pattern(true);
        colorTexture = Texture(256, 256, tex.data(), GL_SRGB8_ALPHA8, true);
        normalTexture = Texture(256, 256, normals.data(), GL_RGBA8, true);
        cameraTexture = Texture(kWidth, kHeight, nullptr, GL_SRGB8_ALPHA8, false);
        MakeEnvironment();
        MakeTargets();
        // Every combination that the draw functions look up must be in this list. They use the
        // map's operator[], which would quietly insert a program with id 0 for a missing one.
        const unsigned variants[] = {0u,
                                     render::kLit,
                                     render::kLit | render::kNormalMap | render::kSkin,
                                     render::kShadowCaster,
                                     render::kShadowCaster | render::kSkin,
                                     render::kShadowReceiver};
        for (unsigned f : variants)
            programs[f] = Compile(f);
        camera.assign(size_t(kWidth) * kHeight * 4, 90);
        Frame(); // the driver builds its shaders on their first draw
        Finish();
    }

    void Frame() {
        // Folio's renderer works with another context in the same process, so this one is claimed
        // again on each frame.
        context->MakeCurrent();
        Pose(double(++frames) / 60);
        camera[0] = uint8_t(camera[0] + 1); // a new camera picture every frame
        glBindTexture(GL_TEXTURE_2D, cameraTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                        camera.data());
        // Comes before the main drawing because DrawReceiver samples its result, and because it
        // changes the framebuffer, viewport, blending and depth test. The lines below set all of
        // these again.
        DrawShadowMap();
        glBindFramebuffer(GL_FRAMEBUFFER, msaa);
        glViewport(0, 0, kWidth, kHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        Matrix4 full;
        for (float& v : full.m)
            v = 0;
        // Stretches the quad of side 1 over the whole screen: x from -0.5..0.5 to -1..1, and y
        // likewise but flipped. The corner with uv (0, 0) lands at (-1, -1), so the camera
        // picture's top row goes into the framebuffer's first row.
        full.m[0] = 2, full.m[5] = -2, full.m[10] = 1, full.m[15] = 1;
        DrawUnlit(quad, full, cameraTexture, {1, 1, 1, 1}, 0);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        // One-sided, as glTF's materials are by default; rows top first turn fronts clockwise.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        for (int i = 0; i < kCharacters + kModels; ++i) {
            bool c = i < kCharacters;
            DrawLit(c ? character : model, cameraFromPage * Translate(ModelPlace(i)), c ? i : -1);
        }
        // Sprites and the receiver are drawn without culling, and the next frame's shadow pass
        // also relies on it being off.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Blended things are still hidden by the models in front of them, but write no depth, so
        // overlapping sprites don't cut each other out. The shadow on the page comes first, below
        // all the sprites.
        glDepthMask(GL_FALSE);
        DrawReceiver();
        Matrix4 faceUp = Matrix4::TRS(Vector3::Zero(), Quaternion::Euler({90, 0, 0}),
                                      {kSpriteSide, kSpriteSide, 1});
        for (int i = kSprites - 1; i >= 0; --i) // far to near
            DrawUnlit(quad, clipFromCamera * cameraFromPage * Translate(SpritePlace(i)) * faceUp,
                      colorTexture, {1, 1, 1, 0.6f}, 0);
        // glClear leaves depth alone while the depth mask is off, so without this line the next
        // frame would be tested against this frame's depths.
        glDepthMask(GL_TRUE);
        // Copying the 4-sample buffer into the context's framebuffer resolves the samples. OpenGL
        // ES needs equal source and target rectangles for that, so no scaling can happen here.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context->Framebuffer());
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    // Waits until the drawing is really done. Without it the timing would catch little more than
    // the issuing of the calls.
    void Finish() { glFinish(); }

private:
    struct Mesh {
        GLuint vao = 0, buffers[2] = {};
        GLsizei count = 0;
    };
    // A variant lacks some of these uniforms, and their locations are then -1. GL ignores a value
    // set at location -1, which lets DrawUnlit serve several variants without asking which one it
    // has.
    struct Program {
        GLuint id = 0;
        GLint clip = -1, cameraFromLocal = -1, normal = -1, color = -1, uvRect = -1, plane = -1,
              fade = -1, shadow = -1, palette = -1;
    };
    static constexpr const char* kNoDeform =
        "void Deform(inout vec4 p, inout vec3 n, inout vec4 t) {}\n";
    // Locations 6 and 7 are the ones UploadSkin fills. The 60 matrices take 240 uniform vectors,
    // close to the 256 that OpenGL ES 3.0 guarantees for a vertex shader, so there is little room
    // for more joints. Unused slots name joint 0 with weight 0 and add nothing.
    static constexpr const char* kPaletteSkinning = R"(
layout(location = 6) in vec4 aJoints;
layout(location = 7) in vec4 aWeights;
uniform mat4 uPalette[60];
void Deform(inout vec4 p, inout vec3 n, inout vec4 t) {
    mat4 m = aWeights.x * uPalette[int(aJoints.x)] + aWeights.y * uPalette[int(aJoints.y)] +
             aWeights.z * uPalette[int(aJoints.z)] + aWeights.w * uPalette[int(aJoints.w)];
    p = m * p;
    n = mat3(m) * n;
    t.xyz = mat3(m) * t.xyz;
}
)";

    static Matrix4 Translate(Vector3 t) {
        return Matrix4::TRS(t, Quaternion::Identity(), Vector3::One());
    }
    // A square of side 1 about the origin in the vertex layout of Sphere, so that Upload takes it
    // too. v is 1 at the bottom and 0 at the top, as picture rows start at the top.
    static Sphere QuadXY() {
        return {{-0.5f, -0.5f, 0, 0, 0, -1, 0, 1, 0.5f,  -0.5f, 0, 0, 0, -1, 1, 1,
                 0.5f,  0.5f,  0, 0, 0, -1, 1, 0, -0.5f, 0.5f,  0, 0, 0, -1, 0, 0},
                {0, 1, 2, 0, 2, 3}};
    }
    // The joints at `time` (looping), each turned about Z at its height, times its inverse bind:
    // the palette every character's draws use. Turned the other way from the file's, as Folio
    // mirrors a glTF's x into its own axes.
    void Pose(double time) {
        // The fraction of the second times 8 gives the key and the way to the next: time 0.3 makes
        // t = 2.4, so key 2 and f = 0.4. Rounding to float can lift t to exactly 8; the limit of 7
        // then gives f = 1 and keeps k + 1 within the nine keys.
        float t = float(time - std::floor(time)) * float(kKeys - 1);
        int k = std::min(int(t), kKeys - 2);
        float f = t - float(k);
        for (int c = 0; c < kCharacters; ++c)
            for (int j = 0; j < kJoints; ++j) {
                float a = -((1 - f) * SwayAngle(j, k) + f * SwayAngle(j, k + 1));
                Quaternion q{0, 0, std::sin(a / 2), std::cos(a / 2)};
                Vector3 at{0, JointHeight(j), 0};
                // Read from right to left: move the joint to the origin, turn, move it back. A
                // vertex thus turns about its joint's height and not about the sphere's centre.
                palette[c][j] = Matrix4::TRS(at, q, Vector3::One()) * Translate(at * -1.0f);
            }
    }
    static void UploadSkin(Mesh& m, const std::vector<float>& skin) {
        glBindVertexArray(m.vao);
        GLuint buffer;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skin.size() * 4), skin.data(), GL_STATIC_DRAW);
        for (GLuint a = 0; a < 2; ++a) {
            glEnableVertexAttribArray(6 + a);
            glVertexAttribPointer(6 + a, 4, GL_FLOAT, GL_FALSE, 32,
                                  reinterpret_cast<void*>(size_t(a) * 16));
        }
        glBindVertexArray(0);
    }
    static Mesh Upload(const Sphere& s) {
        Mesh m;
        glGenVertexArrays(1, &m.vao);
        // The vertex array must be bound before the buffers, as it records the index buffer and
        // the attribute pointers. That is why drawing later needs only glBindVertexArray.
        glBindVertexArray(m.vao);
        glGenBuffers(2, m.buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices.size() * 4), s.vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * 4), s.indices.data(),
                     GL_STATIC_DRAW);
        for (GLuint a = 0; a < 3; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, a == 2 ? 2 : 3, GL_FLOAT, GL_FALSE, 32,
                                  reinterpret_cast<void*>(size_t(a) * 12));
        }
        glBindVertexArray(0);
        m.count = GLsizei(s.indices.size());
        return m;
    }
    static GLuint Texture(int w, int h, const uint8_t* rgba, GLenum format, bool mipmaps) {
        GLuint t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // With null pixels this only reserves the storage, as for the camera texture that Frame
        // fills. Colour pictures use an sRGB format and are turned into linear values when
        // sampled; normals are plain numbers and must not be.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // GL's default filter expects mipmaps, and a texture without them would count as
        // incomplete and sample as black, so the camera texture needs plain linear filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        if (mipmaps)
            glGenerateMipmap(GL_TEXTURE_2D);
        return t;
    }
    void MakeEnvironment() {
        render::EnvironmentMap map = render::PrefilterEnvironment({}, 16, 96);
        glGenTextures(1, &environment);
        // The cube map stays bound to unit 5 for good, and Compile points its sampler there. Unit
        // 0 is made active again at the end because the other functions bind their textures to the
        // active unit without choosing one.
        glActiveTexture(GL_TEXTURE5);
        glBindTexture(GL_TEXTURE_CUBE_MAP, environment);
        glTexStorage2D(GL_TEXTURE_CUBE_MAP, map.levels, GL_RGBA16F, 16, 16);
        for (int level = 0, side = 16; level < map.levels; ++level, side /= 2)
            for (int face = 0; face < 6; ++face) {
                std::vector<float> rgba;
                for (int i = 0; i < side * side; ++i) {
                    // A level stores its six faces one after another with three floats per texel.
                    // On level 1 (side 8), texel 5 of face 2 starts at (2 * 64 + 5) * 3 = 399. A
                    // fourth value is added because the texture is RGBA.
                    const float* c =
                        &map.texels[size_t(level)][size_t((face * side * side + i) * 3)];
                    rgba.insert(rgba.end(), {c[0], c[1], c[2], 1});
                }
                glTexSubImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, 0, 0, side,
                                side, GL_RGBA, GL_FLOAT, rgba.data());
            }
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glActiveTexture(GL_TEXTURE0);
    }
    void MakeTargets() {
        GLuint rb[2];
        glGenRenderbuffers(2, rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, kWidth, kHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        glGenFramebuffers(1, &msaa);
        glBindFramebuffer(GL_FRAMEBUFFER, msaa);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        // Four levels: 64, 32, 16 and 8 texels wide. The storage ends there, so the texture is
        // complete without the smaller ones.
        glTexStorage2D(GL_TEXTURE_2D, 4, GL_RGBA8, 64, 64);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glGenFramebuffers(1, &shadowFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shadowTexture,
                               0);
    }
    // Builds one variant of Folio's shaders and sets the uniforms that stay the same from frame to
    // frame. A program keeps its uniform values, so the draw functions send only what varies.
    Program Compile(unsigned features) {
        std::string defines = render::ShaderDefines(features);
        GLuint stages[2];
        const char* sources[2] = {render::kVertexShader, render::kFragmentShader};
        for (int i = 0; i < 2; ++i) {
            stages[i] = glCreateShader(i ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
            // Folio's deformer piece stays out: the baseline skins with a uniform palette.
            const char* deform = (features & render::kSkin) ? kPaletteSkinning : kNoDeform;
            // The version line has to come first in the joined source, before the defines. Only
            // the vertex stage gets a Deform function, either the palette one or the empty one.
            const char* parts[] = {"#version 300 es\n", defines.c_str(), i ? "" : deform,
                                   sources[i]};
            glShaderSource(stages[i], 4, parts, nullptr);
            glCompileShader(stages[i]);
        }
        Program p;
        p.id = glCreateProgram();
        glAttachShader(p.id, stages[0]);
        glAttachShader(p.id, stages[1]);
        glLinkProgram(p.id);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        // A shader that failed to compile also makes the link fail, so this one test covers both
        // stages.
        if (!ok)
            throw std::runtime_error("baseline program does not link");
        auto at = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.clip = at("uClipFromLocal"), p.cameraFromLocal = at("uCameraFromLocal");
        p.normal = at("uNormalToCamera"), p.color = at("uColor"), p.uvRect = at("uUvRect");
        p.plane = at("uPlaneFromLocal"), p.fade = at("uFade"), p.shadow = at("uShadow");
        p.palette = at("uPalette");
        glUseProgram(p.id);
        glUniform1i(at("uNormalMap"), 2);
        glUniform1i(at("uEnvironment"), 5);
        glUniform1f(at("uEnvironmentLods"), 4);
        render::NeutralRoom room;
        glUniform3f(at("uLightDir"), room.toLight.x, room.toLight.y, room.toLight.z);
        glUniform3f(at("uLightColor"), room.light.x, room.light.y, room.light.z);
        glUniform3f(at("uSkyColor"), room.sky.x, room.sky.y, room.sky.z);
        glUniform3f(at("uGroundColor"), room.ground.x, room.ground.y, room.ground.z);
        glUniform3f(at("uEnvironmentScale"), 1, 1, 1);
        // The same metal and roughness factors as in the glTF from WriteModel; the two places must
        // agree for the pixels to match.
        glUniform2f(at("uMetalRough"), 0.3f, 0.5f);
        glUniform1f(at("uNormalScale"), 1);
        // Ten rows of three values, five pairs of (1, 0, 0) and (0, 1, 0): each pair leaves a uv
        // unchanged.
        static const float kRows[30] = {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0,
                                        0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0};
        glUniform3fv(at("uUvRows"), 10, kRows);
        glUniform4f(p.uvRect, 0, 0, 1, 1);
        return p;
    }
    // Draws one mesh with one texture on unit 0. Blending, depth test and culling are as the
    // caller left them, and so is the program's uvRect.
    void DrawUnlit(const Mesh& m, const Matrix4& clip, GLuint texture, Color c, unsigned f) {
        const Program& p = programs[f];
        glUseProgram(p.id);
        glUniformMatrix4fv(p.clip, 1, GL_FALSE, clip.m);
        glUniform4f(p.color, c.r, c.g, c.b, c.a);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(m.vao);
        glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    }
    // A character (normal-mapped, skinned by palette `c`) or a plain model.
    void DrawLit(const Mesh& m, const Matrix4& cameraFromLocal, int c) {
        bool character = c >= 0;
        const Program& p =
            programs[render::kLit | (character ? render::kNormalMap | render::kSkin : 0u)];
        glUseProgram(p.id);
        // Sends all 60 matrices in one call starting at the first, which relies on Matrix4 being
        // just its 16 floats, so that a row of the palette is one unbroken run.
        if (character)
            glUniformMatrix4fv(p.palette, kJoints, GL_FALSE, palette[c][0].m);
        Matrix4 clip = clipFromCamera * cameraFromLocal;
        glUniformMatrix4fv(p.clip, 1, GL_FALSE, clip.m);
        glUniformMatrix4fv(p.cameraFromLocal, 1, GL_FALSE, cameraFromLocal.m);
        // The upper left 3x3 part serves for normals as it is, because the models are only turned
        // and moved. Unequal scaling would need the inverse transpose.
        const float normal[9] = {cameraFromLocal.m[0], cameraFromLocal.m[1], cameraFromLocal.m[2],
                                 cameraFromLocal.m[4], cameraFromLocal.m[5], cameraFromLocal.m[6],
                                 cameraFromLocal.m[8], cameraFromLocal.m[9], cameraFromLocal.m[10]};
        glUniformMatrix3fv(p.normal, 1, GL_FALSE, normal);
        glUniform4f(p.color, 1, 1, 1, 1);
        if (character) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, normalTexture);
            glActiveTexture(GL_TEXTURE0);
        }
        glBindTexture(GL_TEXTURE_2D, colorTexture);
        glBindVertexArray(m.vao);
        glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    }
    // The page region Folio's shadow covers here: the models' footprint with room for the blur.
    static constexpr float kX0 = -0.2f, kX1 = 0.2f, kZ0 = -0.11f, kZ1 = 0.11f;
    void DrawShadowMap() {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glViewport(0, 0, 64, 64);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        // Keeps the larger value where casters overlap instead of adding them up, so neighbouring
        // spheres don't darken the shadow twice. The depth test is off, as this framebuffer has no
        // depth buffer.
        glBlendEquation(GL_MAX);
        const Program& plain = programs[render::kShadowCaster];
        const Program& skinned = programs[render::kShadowCaster | render::kSkin];
        Matrix4 ortho;
        for (float& v : ortho.m)
            v = 0;
        // Maps the page region to -1..1, with page x going to clip x and page z to clip y: 2 / 0.4
        // = 5, so x = 0.2 becomes 1. The row for clip z remains zero, which flattens every height
        // onto one plane.
        ortho.m[0] = 2 / (kX1 - kX0), ortho.m[12] = -2 * kX0 / (kX1 - kX0) - 1;
        ortho.m[9] = 2 / (kZ1 - kZ0), ortho.m[13] = -2 * kZ0 / (kZ1 - kZ0) - 1, ortho.m[15] = 1;
        for (int i = 0; i < kCharacters + kModels; ++i) {
            const Program& p = i < kCharacters ? skinned : plain;
            glUseProgram(p.id);
            glUniform1f(p.fade, 0.11f);
            if (i < kCharacters)
                glUniformMatrix4fv(p.palette, kJoints, GL_FALSE, palette[i][0].m);
            Matrix4 planeFromLocal = Translate(ModelPlace(i));
            Matrix4 clip = ortho * planeFromLocal;
            glUniformMatrix4fv(p.clip, 1, GL_FALSE, clip.m);
            glUniformMatrix4fv(p.plane, 1, GL_FALSE, planeFromLocal.m);
            const Mesh& m = i < kCharacters ? character : model;
            glBindVertexArray(m.vao);
            glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
        }
        // The blend equation is global state; left at GL_MAX it would ruin the sprites' blending
        // later in the frame.
        glBlendEquation(GL_FUNC_ADD);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        // The smaller levels don't follow the base level by themselves, so they are rebuilt after
        // each drawing of the map.
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    void DrawReceiver() {
        const Program& p = programs[render::kShadowReceiver];
        glUseProgram(p.id);
        glUniform3f(p.shadow, 0.6f, 0.06f, 1.5f);
        // Reads the shadow map with v running the other way. The value stays in this program, and
        // DrawUnlit, which selects the same program, leaves it alone.
        glUniform4f(p.uvRect, 0, 1, 1, -1);
        // Lays the quad flat over exactly the region that the shadow map covers, 0.4 by 0.22, and
        // lifts it 0.0003 off the page.
        Matrix4 onPage =
            Matrix4::TRS({0, 0.0003f, 0}, Quaternion::Euler({90, 0, 0}), {kX1 - kX0, kZ1 - kZ0, 1});
        DrawUnlit(quad, clipFromCamera * cameraFromPage * onPage, shadowTexture, {1, 1, 1, 1},
                  render::kShadowReceiver);
    }

    std::unique_ptr<render::GlContext> context;
    render::Intrinsics k;
    Matrix4 clipFromCamera, cameraFromPage;
    Mesh character, model, quad;
    GLuint colorTexture = 0, normalTexture = 0, cameraTexture = 0, environment = 0, msaa = 0,
           shadowTexture = 0, shadowFramebuffer = 0;
    std::map<unsigned, Program> programs;
    std::vector<uint8_t> camera;
    Matrix4 palette[kCharacters][kJoints];
    uint64_t frames = 0;
};

// CPU time of every thread of the process (llvmpipe's too): on a busy machine, wall time says
// more about the neighbours than about the frame.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Joins seconds and microseconds into milliseconds: 1 s and 250000 us give 1250. User and
    // system time are then added, so time in the kernel counts too.
    auto ms = [](timeval t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

Scene3d& Shared() {
    // Built on first use, so a run filtered down to the baseline doesn't pay for it.
    // BM_RenderFrame and BM_RecordFrame share it, and the second goes on from wherever the first
    // left the animation.
    static Scene3d scene;
    return scene;
}

// Milliseconds per frame, overwritten by each call of Measure, so main sees the last repetition.
// They stay 0 for a benchmark that was filtered out.
double folioCpuMs = 0, baselineCpuMs = 0, folioWallMs = 0, baselineWallMs = 0;

// One steady frame, timed by all threads' CPU time and by the wall clock.
template <class Scene>
void Measure(benchmark::State& state, Scene& s, double& cpuOut, double& wallOut) {
    uint64_t before = bench::HeapAllocations();
    double cpu = ProcessCpuMs();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Finish belongs inside the loop: each frame's drawing is then complete within its own
        // iteration and none of it is left running when the clocks are read.
        s.Frame();
        s.Finish();
    }
    double frames = double(state.iterations());
    std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    // The right side is worked out first, so the allocation that a new counter may cost is not in
    // the count.
    state.counters["allocs_per_frame"] = double(bench::HeapAllocations() - before) / frames;
    cpuOut = (ProcessCpuMs() - cpu) / frames;
    wallOut = wall.count() / frames;
    state.counters["all_threads_cpu_ms"] = cpuOut;
}

// Gives Folio's scene the Frame and Finish pair that Measure calls, which Baseline has by itself.
struct FolioFrame {
    Scene3d& s = Shared();
    void Frame() { s.Frame(); }
    void Finish() { s.renderer->Finish(); }
};

void BM_RenderFrame(benchmark::State& state) {
    FolioFrame f;
    Measure(state, f, folioCpuMs, folioWallMs);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_BaselineFrame(benchmark::State& state) {
    // Static, so set up once and before the timed loop; repetitions reuse the same context and
    // programs.
    static Baseline b;
    Measure(state, b, baselineCpuMs, baselineWallMs);
}
BENCHMARK(BM_BaselineFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_RecordFrame(benchmark::State& state) {
    // Must come before the recorder is opened: building the scene also creates the folder that
    // bench.mp4 goes into.
    Scene3d& s = Shared();
    std::string error;
    auto file = std::filesystem::temp_directory_path() / "folio_render_bench" / "bench.mp4";
    auto recorder = render::VideoRecorder::Open(file.string(), kWidth, kHeight, 60, error);
    if (!recorder) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The first AddFrame needs finished pixels, so one frame is drawn ahead; each round then draws
    // the frame for the next.
    s.Frame();
    for (auto _ : state) {
        recorder->AddFrame(s.renderer->Pixels().data(), error);
        state.PauseTiming();
        s.Frame(); // the next frame's pixels, outside the timing
        // Completes the drawing while the clock is stopped. Otherwise the wait for it would fall
        // into the next Pixels call and be counted as recording.
        s.renderer->Finish();
        state.ResumeTiming();
    }
    recorder->Finish(error);
    state.SetLabel(recorder->Codec());
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
} // namespace folio

int main(int argc, char** argv) {
    double load[3] = {};
    // A failed reading prints as -1, so it can't be taken for an idle machine.
    if (getloadavg(load, 3) < 0)
        load[0] = -1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double after[3] = {};
    if (getloadavg(after, 3) < 0)
        after[0] = -1;
    // Without a baseline run there is nothing to divide by, so the line is left out. A frame of 6
    // ms against 5 ms in the baseline prints as 1.20, and values above 1 mean that Folio is
    // slower.
    if (folio::baselineCpuMs > 0)
        std::printf("Folio / baseline: %.2f by CPU time, %.2f by wall time (last repetition); "
                    "load average %.1f before, %.1f after, %ld cores\n",
                    folio::folioCpuMs / folio::baselineCpuMs,
                    folio::folioWallMs / folio::baselineWallMs, load[0], after[0],
                    sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}
