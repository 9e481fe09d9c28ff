// One 1280x720 frame on llvmpipe: a new camera picture, 10 textured models (50k triangles in all)
// under a tracked page and 50 blended sprites; then the extra cost of --record (readback and
// H.264 encoding). Heap allocations per frame are reported: a steady frame makes none.
// Two cores: LP_NUM_THREADS=2 taskset -c 0,1 render_bench
#include "heap_count.h"
#include "platform/ar/image_target.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"
#include "render/image_io.h"
#include "render/renderer.h"
#include "render/video_recorder.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace folio {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kModels = 10, kSprites = 50;
constexpr int kRings = 50, kSegments = 50; // 5000 triangles a model

// Each three bytes become four characters, and a remainder of one or two bytes is padded with '='.
// For "Ma", v is 0x4D6100, whose first three groups are 19, 22 and 4, so the result is "TWE=".
std::string Base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The casts to uint8_t stop a byte above 127 from being sign-extended, which would set the
        // bits of its neighbours.
        uint32_t v = uint8_t(in[i]) << 16 | uint8_t(in[i + 1]) << 8 | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out += t[(v >> s) & 63];
    }
    if (i < in.size()) {
        uint32_t v = uint8_t(in[i]) << 16 | (i + 1 < in.size() ? uint8_t(in[i + 1]) << 8 : 0);
        out += t[(v >> 18) & 63];
        out += t[(v >> 12) & 63];
        out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Appends the float's bytes in the host's own order; glTF buffers are little-endian, so this
// relies on a little-endian machine.
void Put(std::string& b, float f) {
    b.append(reinterpret_cast<const char*>(&f), 4);
}

// A textured sphere as a .gltf with its buffer inline and its texture beside it.
std::string WriteModel(const std::filesystem::path& dir) {
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = &rgba[size_t(y * 256 + x) * 4];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t((x ^ y) & 255), p[3] = 255;
        }
    std::string why;
    render::WritePng((dir / "tex.png").string(), 256, 256, rgba.data(), why);
    std::string b;
    // One more row and column than there are quads: 51 * 51 = 2601 vertices. The first and last
    // columns share positions but have u = 0 and u = 1, so the texture closes at the seam without
    // running backwards.
    int verts = (kRings + 1) * (kSegments + 1);
    for (int r = 0; r <= kRings; ++r)
        for (int s = 0; s <= kSegments; ++s) {
            float phi = 3.14159265f * float(r) / kRings, th = 6.2831853f * float(s) / kSegments;
            float x = std::sin(phi) * std::sin(th), y = std::cos(phi),
                  z = std::sin(phi) * std::cos(th);
            // A vertex is 32 bytes: position at 0, normal at 12, texture coordinates at 24. The
            // stride and offsets in the JSON below repeat these numbers, and its min and max
            // repeat the radius 0.02, so change them together.
            Put(b, x * 0.02f), Put(b, y * 0.02f), Put(b, z * 0.02f);
            Put(b, x), Put(b, y), Put(b, z);
            Put(b, float(s) / kSegments), Put(b, float(r) / kRings);
        }
    // Where the indices begin: 2601 * 32 = 83232, a multiple of 4 as 32-bit indices require.
    size_t vertexBytes = b.size();
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // a is a quad's corner on ring r and c the one below it on the next ring. For r = 0
            // and s = 0 they are 0 and 51, giving the triangles 0, 51, 52 and 0, 52, 1.
            uint32_t a = uint32_t(r * (kSegments + 1) + s), c = a + kSegments + 1;
            for (uint32_t i : {a, c, c + 1, a, c + 1, a + 1})
                b.append(reinterpret_cast<const char*>(&i), 4);
        }
    size_t indexCount = size_t(kRings) * kSegments * 6;
    std::ofstream f(dir / "sphere.gltf");
    // Component type 5126 is a 32-bit float and 5125 an unsigned 32-bit integer. The texture is
    // named relative to the model, so tex.png must stay in the same directory.
    f << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
      << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},)"
      << R"("indices":3,"material":0}]}],"materials":[{"pbrMetallicRoughness":)"
      << R"({"baseColorTexture":{"index":0}}}],"textures":[{"source":0}],)"
      << R"("images":[{"uri":"tex.png"}],"buffers":[{"byteLength":)" << b.size()
      << R"(,"uri":"data:application/octet-stream;base64,)" << Base64(b) << R"("}],)"
      << R"("bufferViews":[{"buffer":0,"byteLength":)" << vertexBytes
      << R"(,"byteStride":32},{"buffer":0,"byteOffset":)" << vertexBytes << R"(,"byteLength":)"
      << indexCount * 4 << "}],"
      << R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" << verts
      << R"(,"type":"VEC3","min":[-0.02,-0.02,-0.02],"max":[0.02,0.02,0.02]},)"
      << R"({"bufferView":0,"byteOffset":12,"componentType":5126,"count":)" << verts
      << R"(,"type":"VEC3"},{"bufferView":0,"byteOffset":24,"componentType":5126,"count":)" << verts
      << R"(,"type":"VEC2"},{"bufferView":1,"componentType":5125,"count":)" << indexCount
      << R"(,"type":"SCALAR"}]})";
    return (dir / "sphere.gltf").string();
}

struct Scene3d {
    World world;
    std::unique_ptr<render::Renderer> renderer;
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    std::shared_ptr<Sprite> sprite = std::make_shared<Sprite>();
    std::vector<uint8_t> camera = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 90);
    // The pixel pointer is null until the constructor points it at camera. The renderer is handed
    // this object's address once and Frame only changes the version in it, so picture and camera
    // must stay where they are and camera must not be resized.
    render::PixelImage picture{kWidth, kHeight, nullptr, 1, 0};

    Scene3d() {
        RegisterPlatformTypes();
        auto dir = std::filesystem::temp_directory_path() / "folio_render_bench";
        std::filesystem::create_directories(dir);
        // Also writes tex.png, which the sprite below uses, so it runs before anything is
        // rendered.
        mesh->file = WriteModel(dir);
        mesh->root = dir.string();
        mesh->name = "sphere.gltf";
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
        target->SetTracked(true);
        for (int i = 0; i < kModels; ++i) {
            GameObject& o = world.CreateObject("Model", &page);
            // The centres run from -0.09 to 0.09 in steps of 0.02. That is less than a sphere's
            // diameter of 0.04, so neighbours overlap.
            o.SetLocalPosition({-0.09f + 0.02f * float(i), 0.02f, 0});
            o.AddComponent<MeshRenderer>()->mesh = mesh;
        }
        for (int i = 0; i < kSprites; ++i) {
            GameObject& o = world.CreateObject("Sprite", &page);
            // Each sprite is 0.001 further along z than the one before, from 0.03 down to -0.019,
            // so no two share a depth. The alpha of 0.6 below makes them blend.
            o.SetLocalPosition({-0.09f + 0.0036f * float(i), 0.03f, 0.03f - 0.001f * float(i)});
            auto* s = o.AddComponent<SpriteRenderer>();
            s->sprite = sprite;
            s->color = {1, 1, 1, 0.6f};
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
        // The pixels themselves stay the same; the new version number alone marks the picture as
        // changed.
        ++picture.version; // a new camera picture every frame
        renderer->Render(WorldView(world));
    }
};

// CPU time of every thread of the process (llvmpipe's too): on a busy machine, wall time says
// more about the neighbours than about the frame.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are joined into milliseconds: 2 s and 500000 us give 2500.
    auto ms = [](timeval t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Built on the first call, before a timed loop starts, then reused by both benchmarks and their
// repetitions. Model writing and first uploads therefore stay out of the results.
Scene3d& Shared() {
    static Scene3d scene;
    return scene;
}

void BM_RenderFrame(benchmark::State& state) {
    Scene3d& s = Shared();
    // Read after Shared() has returned, so building the scene is not counted as allocations of the
    // frames.
    uint64_t before = bench::HeapAllocations();
    double cpu = ProcessCpuMs();
    for (auto _ : state) {
        s.Frame();
        // Finish is inside the loop so that drawing still pending when Render returns is charged
        // to this frame.
        s.renderer->Finish();
    }
    double frames = double(state.iterations());
    state.counters["allocs_per_frame"] = double(bench::HeapAllocations() - before) / frames;
    state.counters["all_threads_cpu_ms"] = (ProcessCpuMs() - cpu) / frames;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_RecordFrame(benchmark::State& state) {
    Scene3d& s = Shared();
    std::string error;
    auto file = std::filesystem::temp_directory_path() / "folio_render_bench" / "bench.mp4";
    auto recorder = render::VideoRecorder::Open(file.string(), kWidth, kHeight, 60, error);
    if (!recorder) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Renders one frame so that the first AddFrame has a current picture to read.
    s.Frame();
    for (auto _ : state) {
        // Pixels() is called within the timed part, so the readback is measured together with the
        // encoding.
        recorder->AddFrame(s.renderer->Pixels().data(), error);
        state.PauseTiming();
        s.Frame(); // the next frame's pixels, outside the timing
        s.renderer->Finish();
        state.ResumeTiming();
    }
    // Closing the file comes after the loop, so its cost is not part of the time per frame.
    recorder->Finish(error);
    state.SetLabel(recorder->Codec());
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
} // namespace folio

BENCHMARK_MAIN();
