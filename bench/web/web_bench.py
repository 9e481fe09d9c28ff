#!/usr/bin/python3
"""The demo book's page in headless Chromium (SwiftShader WebGL2), measured against a bare page.

web_bench.py --folio FOLIO --runtime DIR --book books/demo --footage tour_camera.json --work DIR

Prints the load average first: the machine is shared, so the figures that count are the ratios
to the baseline measured in the same run.
- frame: frames per second of the book's page, unthrottled (no vsync, no frame-rate limit), and
  of a bare WebGL2 page replaying one recorded frame of it (canvas size, uploads, and each draw's
  triangles, blending and texture size), as two tabs of one browser measured in turn; the ratio
  of their median frame times. The bare page draws as a plain WebGL2 page does: straight into
  its canvas, multisampled by the context when the book multisamples at all, with the context's
  default attributes otherwise; what the book spends beyond that (its copies of the frame, a
  preserved drawing buffer) counts against it.
- load: page load to the first camera frame handed to the runtime, and to the cover found.
- size: folio-web.wasm + folio-web.js, gzip -9.
- memory: the runtime's wasm memory and the page's JS heap, with the demo book running.
"""
import argparse
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
import page_check  # noqa: E402

# Counts the book's draws on the page's canvas, and on demand records one frame's work as the
# bare page replays it: each draw's triangles, blending and bound texture's size, each texture
# upload's size, the canvas's size and its context's attributes.
COUNT_DRAWS = """
(() => {
  const stats = window.folioDrawStats = {frames: 0, triangles: 0, draws: 0, textures: new Set(),
                                         recordNext: false, recording: null, recorded: null};
  const proto = WebGL2RenderingContext.prototype;
  const sizes = new WeakMap();
  let bound = null, blend = false;
  const ours = (gl) => gl.canvas.id === 'folio-canvas';
  for (const name of ['drawArrays', 'drawElements']) {
    const draw = proto[name];
    proto[name] = function (mode, a, b, c) {
      if (ours(this)) {
        const count = name === 'drawArrays' ? b : a;
        stats.draws++;
        stats.triangles += Math.floor(count / 3);
        if (stats.recording) {
          stats.recording.draws.push({vertices: count, blend,
                                      texture: (bound && sizes.get(bound)) || [1, 1]});
        }
      }
      return draw.apply(this, arguments);
    };
  }
  const bind = proto.bindTexture;
  proto.bindTexture = function (target, texture) {
    if (ours(this) && target === this.TEXTURE_2D) {
      bound = texture;
      if (texture) stats.textures.add(texture);
    }
    return bind.apply(this, arguments);
  };
  const toggle = (name, on) => {
    const call = proto[name];
    proto[name] = function (cap) {
      if (ours(this) && cap === this.BLEND) blend = on;
      return call.apply(this, arguments);
    };
  };
  toggle('enable', true);
  toggle('disable', false);
  // texImage2D(target, level, format, w, h, ...) or (target, level, format, format, type, source);
  // texSubImage2D(target, level, x, y, w, h, ...) or (target, level, x, y, format, type, source).
  const upload = (name, sizeAt, sourceAt) => {
    const call = proto[name];
    proto[name] = function () {
      if (ours(this) && arguments[1] === 0) {
        const source = arguments.length === sourceAt + 1 ? arguments[sourceAt] : null;
        const size = source ? [source.width, source.height]
                            : [arguments[sizeAt], arguments[sizeAt + 1]];
        if (name !== 'texSubImage2D') sizes.set(bound, size);
        if (stats.recording) stats.recording.uploads.push(size);
      }
      return call.apply(this, arguments);
    };
  };
  upload('texImage2D', 3, 5);
  upload('texSubImage2D', 4, 6);
  // The multisampling the runtime chose and the copies it makes of each frame.
  const multisample = proto.renderbufferStorageMultisample;
  proto.renderbufferStorageMultisample = function (target, samples) {
    if (ours(this)) stats.samples = Math.max(stats.samples || 0, samples);
    return multisample.apply(this, arguments);
  };
  const blit = proto.blitFramebuffer;
  proto.blitFramebuffer = function () {
    if (ours(this) && stats.recording) {
      stats.recording.blits.push({rects: Array.from(arguments).slice(0, 8), filter: arguments[9]});
    }
    return blit.apply(this, arguments);
  };
  const storage = proto.texStorage2D;
  proto.texStorage2D = function (target, levels, format, w, h) {
    if (ours(this)) sizes.set(bound, [w, h]);
    return storage.apply(this, arguments);
  };
  // Every WebGL call of the recorded frame, by name: what the runtime asks of the browser.
  for (const name of Object.getOwnPropertyNames(proto)) {
    const call = Object.getOwnPropertyDescriptor(proto, name).value;
    if (typeof call !== 'function' || name === 'constructor') continue;
    proto[name] = function () {
      if (stats.recording && ours(this)) {
        stats.recording.calls[name] = (stats.recording.calls[name] || 0) + 1;
      }
      return call.apply(this, arguments);
    };
  }
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => frame((t) => {
    stats.frames++;
    if (stats.recording) {
      // A frame the book did not draw (its picture unchanged) records the next one.
      if (stats.recording.draws.length) stats.recorded = stats.recording;
      else stats.recordNext = true;
      stats.recording = null;
    }
    if (stats.recordNext) {
      stats.recordNext = false;
      const canvas = document.getElementById('folio-canvas');
      const gl = canvas.getContext('webgl2');
      stats.recording = {width: canvas.width, height: canvas.height, draws: [], uploads: [],
                         blits: [], calls: {}, samples: stats.samples || 0,
                         attributes: gl ? gl.getContextAttributes() : {}};
    }
    callback(t);
  });
})();
"""

# A page replaying one recorded frame of the book every animation frame: the same canvas size,
# the same uploads, per draw the same number of triangles with the same blending over a texture
# of the same size, drawn straight into the canvas (its context multisampled when the book's
# frame is).
BARE_PAGE = """<!doctype html><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%%;overflow:hidden}canvas{width:100vw;height:100vh;display:block}</style>
<canvas id="c"></canvas><script>
const work = %s;
const c = document.getElementById('c');
c.width = work.width; c.height = work.height;
const gl = c.getContext('webgl2', {antialias: work.samples > 0 || !!work.attributes.antialias,
                                  alpha: !!work.attributes.alpha});
const vs = `#version 300 es
in vec2 p; out vec2 uv; void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }`;
const fs = `#version 300 es
precision mediump float; in vec2 uv; uniform sampler2D t; out vec4 o;
void main() { o = texture(t, uv) * vec4(1.0, 1.0, 1.0, 0.8); }`;
function shader(type, text) { const s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); return s; }
const program = gl.createProgram();
gl.attachShader(program, shader(gl.VERTEX_SHADER, vs)); gl.attachShader(program, shader(gl.FRAGMENT_SHADER, fs));
gl.linkProgram(program); gl.useProgram(program);
gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
// Each draw its own vertices: the camera picture (unblended, the uploaded size) over the whole
// canvas, other two-triangle draws (UI panels, texts) as large as their textures in pixels,
// the rest small triangles in the middle, as a model's.
const camera = work.uploads.length ? work.uploads[0].join('x') : '';
const firsts = [];
let total = 0;
for (const d of work.draws) { firsts.push(total); total += d.vertices; }
const points = new Float32Array(total * 2);
work.draws.forEach((d, k) => {
  const at = firsts[k] * 2;
  if (d.vertices === 6) {
    const full = !d.blend && d.texture.join('x') === camera;
    const w = full ? 1 : Math.min(1, d.texture[0] / c.width), h = full ? 1 : Math.min(1, d.texture[1] / c.height);
    points.set([-w, -h, w, -h, w, h, -w, -h, w, h, -w, h], at);
    return;
  }
  for (let i = 0; i < d.vertices / 3; i++) {
    const x = Math.sin(i * 12.9898) * 0.5, y = Math.sin(i * 78.233) * 0.5;
    points.set([x, y, x + 0.06, y, x, y + 0.06], at + i * 6);
  }
});
const buffer = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
gl.bufferData(gl.ARRAY_BUFFER, points, gl.STATIC_DRAW);
gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
const textures = new Map(), pixels = new Map();
function textureOf(size) {
  const key = size.join('x');
  if (!textures.has(key)) {
    const t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);
    const texels = new Uint8Array(size[0] * size[1] * 4).map((_, i) => (i * 37) & 255);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, size[0], size[1], 0, gl.RGBA, gl.UNSIGNED_BYTE, texels);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    textures.set(key, t); pixels.set(key, texels);
  }
  return textures.get(key);
}
window.bareFrames = 0;
function frame() {
  gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
  for (const size of work.uploads) {
    gl.bindTexture(gl.TEXTURE_2D, textureOf(size));
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, size[0], size[1], gl.RGBA, gl.UNSIGNED_BYTE,
                     pixels.get(size.join('x')));
  }
  work.draws.forEach((d, k) => {
    if (d.blend) gl.enable(gl.BLEND); else gl.disable(gl.BLEND);
    gl.bindTexture(gl.TEXTURE_2D, textureOf(d.texture));
    gl.drawArrays(gl.TRIANGLES, firsts[k], d.vertices);
  });
  window.bareFrames++;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>"""

# The tour opens below the lighthouse cover and moves onto it from this time.
COVER_IN_VIEW_S = 2.0

UNTHROTTLED = ["--disable-gpu-vsync", "--disable-frame-rate-limit"]


def tour_y4m(args):
    """The tour's first frames as the y4m the fake camera plays in real time."""
    frames = os.path.join(args.work, "frames")
    subprocess.run([args.folio, "footage", args.footage, "--out", frames, "--frames",
                    str(args.frames)], check=True, capture_output=True)
    args.y4m = os.path.join(args.work, "camera.y4m")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-framerate", "30", "-i",
                    os.path.join(frames, "frame_%05d.png"), "-pix_fmt", "yuv420p", args.y4m],
                   check=True)
    shutil.rmtree(frames)


def frames_per_second(driver, expression, seconds):
    first = driver.execute_script("return " + expression)
    start = time.time()
    time.sleep(seconds)
    last = driver.execute_script("return " + expression)
    return (last - first) / (time.time() - start)


def print_profile(driver, seconds):
    """The page's main thread sampled for `seconds`: the functions holding the most samples."""
    driver.execute_cdp_cmd("Profiler.enable", {})
    driver.execute_cdp_cmd("Profiler.setSamplingInterval", {"interval": 200})
    driver.execute_cdp_cmd("Profiler.start", {})
    time.sleep(seconds)
    profile = driver.execute_cdp_cmd("Profiler.stop", {})["profile"]
    own = {}
    for node in profile["nodes"]:
        frame = node["callFrame"]
        name = frame["functionName"] or "(anonymous %s)" % os.path.basename(frame["url"])
        own[name] = own.get(name, 0) + node.get("hitCount", 0)
    total = max(1, sum(own.values()))
    busy = total - own.get("(idle)", 0)
    print("profile: %d samples, %.0f%% busy; most own time:" % (total, 100.0 * busy / total))
    for name, hits in sorted(own.items(), key=lambda item: -item[1])[:20]:
        print("  %5.1f%%  %s" % (100.0 * hits / total, name))


def alternate(driver, site, work, args):
    """The book's tab and the bare page's in one browser, each measured while the other is
    hidden (a hidden tab draws no frames), in turn; the medians of their frames per second."""
    with open(os.path.join(site.dir, "bare.html"), "w") as out:
        out.write(BARE_PAGE % json.dumps(work))
    book = driver.current_window_handle
    driver.switch_to.new_window("tab")
    driver.get(site.url + "bare.html")
    bare = driver.current_window_handle
    fps = {book: [], bare: []}
    counter = {book: "folioDrawStats.frames", bare: "window.bareFrames"}
    for _ in range(args.rounds):
        for tab in (book, bare):
            driver.switch_to.window(tab)
            time.sleep(0.5)
            if driver.execute_script("return document.visibilityState") != "visible":
                raise RuntimeError("the measured tab is hidden")
            fps[tab].append(frames_per_second(driver, counter[tab], args.seconds))
    print("frame rounds (fps): book %s, bare %s"
          % (["%.1f" % f for f in fps[book]], ["%.1f" % f for f in fps[bare]]))
    return statistics.median(fps[book]), statistics.median(fps[bare])


def main():
    parser = argparse.ArgumentParser()
    for name in ("--folio", "--runtime", "--book", "--footage", "--work"):
        parser.add_argument(name, required=True)
    parser.add_argument("--frames", type=int, default=150)
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--query", default="", help="more of the book page's query: &reader=2d")
    parser.add_argument("--profile", type=float, default=0,
                        help="seconds of the browser's profiler on the book page (a runtime "
                             "built with -DFOLIO_WEB_PROFILE=ON names its functions)")
    args = parser.parse_args()
    print("load average: %.2f %.2f %.2f" % os.getloadavg())
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    tour_y4m(args)

    size = sum(len(gzip.compress(open(os.path.join(args.runtime, name), "rb").read(), 9))
               for name in ("folio-web.wasm", "folio-web.js"))
    print("size: folio-web.wasm + folio-web.js gzip -9: %.2f MB" % (size / 1e6))

    site = page_check.Site(args)
    driver = page_check.browser(args, extra_flags=UNTHROTTLED, before_load=COUNT_DRAWS)
    try:
        page_check.start(driver, site.url + "?trace=events" + args.query)
        state = page_check.wait_for(driver, lambda s: s["framesPushed"] > 0, "a camera frame", 60)
        found = page_check.wait_for(
            driver, lambda s: any("OnTargetFound" in e for e in s["events"]), "the cover", 60)
        found_ms = next(ms for e, ms in zip(found["events"], found["eventMs"]) if "OnTargetFound" in e)
        print("load: page load to first camera frame %.0f ms, to the cover found %.0f ms"
              % (state["firstFrameMs"], found_ms))
        steps = sorted(state["stepMs"].items(), key=lambda step: step[1])
        print("load steps (ms from page load): " + ", ".join("%s %.0f" % s for s in steps)
              + ", first frame %.0f; the cover enters the tour's picture at %.1f s"
              % (state["firstFrameMs"], COVER_IN_VIEW_S))
        driver.execute_script("folioDrawStats.frames = 0; folioDrawStats.triangles = 0;"
                              "folioDrawStats.draws = 0; folioDrawStats.textures.clear();")
        time.sleep(args.seconds)
        stats = driver.execute_script(
            "const s = folioDrawStats; return [s.frames, s.triangles, s.draws, s.textures.size]")
        frames = max(1, stats[0])
        triangles, draws = stats[1] // frames, max(1, stats[2] // frames)
        textures = stats[3]
        driver.execute_script("folioDrawStats.recordNext = true")
        work = None
        while not work:
            time.sleep(0.2)
            work = driver.execute_script("return folioDrawStats.recorded")
        if args.profile > 0:
            print_profile(driver, args.profile)
        driver.execute_cdp_cmd("Performance.enable", {})
        metrics = {m["name"]: m["value"] for m in
                   driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
        memory = page_check.page_state(driver).get("memoryBytes", 0)
        print("memory: wasm %.0f MB, JS heap %.0f MB"
              % (memory / 1e6, metrics.get("JSHeapUsedSize", 0) / 1e6))
        book_fps, bare_fps = alternate(driver, site, work, args)
    finally:
        driver.quit()
        site.close()
    print("frame: book page %.1f fps (%d triangles, %d draws, %d textures a frame), bare WebGL2 "
          "page %.1f fps; frame time ratio %.2f"
          % (book_fps, triangles, draws, textures, bare_fps, bare_fps / max(book_fps, 1e-9)))
    print("the frame replayed: %dx%d, %d samples, copies %s, %s, uploads %s, draws %s"
          % (work["width"], work["height"], work["samples"], [b["rects"] for b in work["blits"]],
             json.dumps(work["attributes"]), work["uploads"],
             [(d["vertices"] // 3, d["texture"], d["blend"]) for d in work["draws"]]))
    print("the frame's WebGL calls: " + ", ".join(
        "%s %d" % call for call in sorted(work["calls"].items(), key=lambda call: -call[1])))
    print(json.dumps({"sizeGzipBytes": size, "firstFrameMs": state["firstFrameMs"],
                      "coverFoundMs": found_ms, "wasmBytes": memory,
                      "frameTimeRatio": bare_fps / max(book_fps, 1e-9)}))


if __name__ == "__main__":
    sys.exit(main())
