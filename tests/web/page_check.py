#!/usr/bin/python3
"""Drives a book's web site in headless Chromium as a phone would open it.

page_check.py CASE --folio FOLIO --book BOOK --runtime DIR --work DIR [--footage PATH.json]

The site is written with `folio web`, served with `folio serve` on a free port and opened in
mobile emulation (412x915 CSS px, DPR 2.625, touch) with a fake camera. Each CASE checks one
behaviour of the page and exits non-zero with the reason when it fails.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

WIDTH, HEIGHT, RATIO = 412, 915, 2.625

MESSAGES = {
    "cameraDenied": "Нет доступа к камере. Разрешите его в настройках браузера и обновите страницу.",
    "noWebGL2": "Этот браузер не умеет показывать трёхмерную графику (WebGL 2).",
    "noSimd": "Этот браузер слишком старый для книги (нет WebAssembly SIMD).",
    "loadFailed": "Не удалось загрузить книгу.",
    "brokenBook": "Книга повреждена, её нельзя открыть.",
}


class Failure(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failure(what)


def write_y4m(path, width, height, frames, rate=30):
    """Footage whose top half is white and bottom half black: a flipped readback shows."""
    with open(path, "wb") as out:
        out.write(b"YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg\n" % (width, height, rate))
        luma = bytes([235]) * (width * height // 2) + bytes([16]) * (width * height // 2)
        chroma = bytes([128]) * (width * height // 2)
        for _ in range(frames):
            out.write(b"FRAME\n" + luma + chroma)


class Site:
    """`folio web` output served by `folio serve`, stopped on exit."""

    def __init__(self, args, isolation=True, alter=None):
        self.dir = os.path.join(args.work, "site")
        made = subprocess.run(
            [args.folio, "web", args.book, "--out", self.dir, "--runtime", args.runtime],
            capture_output=True, text=True)
        expect(made.returncode == 0, "folio web failed:\n" + made.stdout + made.stderr)
        if alter:
            alter(self.dir)
        command = [args.folio, "serve", self.dir, "--port", "0"]
        if not isolation:
            command.append("--no-isolation")
        self.server = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.server.stdout.readline()
        found = re.search(r"at (http://\S+/)", line)
        expect(found, "folio serve did not say where it serves: " + line)
        self.url = found.group(1)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)


def browser(args, camera="allow", extra_flags=(), before_load=None):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="chromium-", dir=args.work)
    for flag in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile,
                 "--use-fake-device-for-media-stream",
                 "--autoplay-policy=no-user-gesture-required"]:
        options.add_argument(flag)
    # The fake prompt answers for the reader: yes, or with "deny" no.
    options.add_argument("--use-fake-ui-for-media-stream" + ("=deny" if camera == "deny" else ""))
    options.add_argument("--use-file-for-fake-video-capture=" + args.y4m)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    for flag in extra_flags:
        options.add_argument(flag)
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": WIDTH, "height": HEIGHT, "pixelRatio": RATIO, "touch": True},
        "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 "
                     "(KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36"})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    if before_load:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})
    return driver


# Each footage frame carries its index in binary low in the centre, on the table below the book
# in the portrait view, clear of the UI and of the cover's model (whose flag stands where the top
# is): the screenshot then says which frame the book last saw.
STAMP_BITS, STAMP_BLOCK, STAMP_X, STAMP_Y = 8, 8, 288, 418


def stamp_frame(path, index):
    draws = []
    for bit in range(STAMP_BITS):
        x = STAMP_X + bit * STAMP_BLOCK
        colour = "white" if index >> (STAMP_BITS - 1 - bit) & 1 else "black"
        draws += ["-fill", colour, "-draw", "rectangle %d,%d %d,%d" % (
            x, STAMP_Y, x + STAMP_BLOCK - 1, STAMP_Y + STAMP_BLOCK - 1)]
    subprocess.run(["convert", path] + draws + [path], check=True)


def read_stamp(png, footage_size):
    """The frame index stamped into the camera picture of a screenshot: the picture fills the
    portrait screen, cropped at the sides, as the renderer draws the camera behind the book."""
    width, height = footage_size
    shot = subprocess.run(["convert", png, "-colorspace", "gray", "-depth", "8", "gray:-"],
                          capture_output=True, check=True).stdout
    shot_width, shot_height = round(WIDTH * RATIO), round(HEIGHT * RATIO)
    scale = max(shot_width / width, shot_height / height)
    left = (width * scale - shot_width) / 2
    top = (height * scale - shot_height) / 2
    index = 0
    for bit in range(STAMP_BITS):
        x = round((STAMP_X + (bit + 0.5) * STAMP_BLOCK) * scale - left)
        y = round((STAMP_Y + 0.5 * STAMP_BLOCK) * scale - top)
        index = index * 2 + (shot[y * shot_width + x] > 128)
    return index


def render_footage(args, out):
    """Renders args.footage (a folio-footage/1 path) to lossless PNGs in `out`, the frames a
    screenshot is taken at stamped with their index."""
    with open(args.footage) as path:
        footage = json.load(path)
    # `folio run --camera` reads an image folder at 30 pictures a second: the footage is made at
    # that rate, its images named from where the path file is.
    footage["fps"] = 30
    here = os.path.dirname(os.path.abspath(args.footage))
    for target in footage.get("targets", []):
        if "image" in target:
            target["image"] = os.path.join(here, target["image"])
    path30 = out.rstrip("/") + ".footage.json"
    with open(path30, "w") as path:
        json.dump(footage, path)
    subprocess.run([args.folio, "footage", path30, "--out", out,
                    "--frames", str(DEMO_FRAMES + 1)], check=True, capture_output=True)
    for frame in DEMO_SHOTS:
        stamp_frame(os.path.join(out, "frame_%05d.png" % frame), frame)
    args.frame_size, args.fps = footage["size"], footage["fps"]


def page_state(driver):
    return driver.execute_script("return JSON.parse(JSON.stringify(window.folioPage || null))")


def wait_for(driver, condition, what, seconds=20):
    deadline = time.time() + seconds
    state = None
    while time.time() < deadline:
        state = page_state(driver)
        if state and condition(state):
            return state
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what + "; page state: " + json.dumps(state)[:2000])


def console(driver):
    return [entry["message"] for entry in driver.get_log("browser")]


def console_errors(driver):
    """The console's errors so far: a normal run has none (a missing file, a script fault)."""
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def tap(driver, x, y):
    """A touch at CSS px (x, y), as a finger makes it."""
    for kind in ("touchStart", "touchEnd"):
        points = [{"x": x, "y": y}] if kind == "touchStart" else []
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def start(driver, url):
    driver.get(url)
    wait_for(driver, lambda s: s["state"] != "idle", "the page to get ready")
    box = driver.execute_script(
        "const r = document.getElementById('folio-start').getBoundingClientRect();"
        "return [r.left + r.width / 2, r.top + r.height / 2];")
    tap(driver, box[0], box[1])


def stub_calls(driver, kind):
    return driver.execute_script(
        "return (window.folioStubCalls || []).filter(c => c[0] === arguments[0])", kind)


# --- cases -----------------------------------------------------------------------------------

def case_page(args):
    """Start tap, camera frames into the runtime's buffer top-down, backing size, a mapped tap."""
    site = Site(args)
    driver = browser(args)
    try:
        start(driver, site.url + "?fixedDt=0.05&trace=events")
        state = wait_for(driver, lambda s: s["state"] == "running" and s["framesPushed"] >= 5,
                         "camera frames to reach the runtime")
        expect(state["camera"]["reader"] == "webgl2", "frames not read back through WebGL2")
        expect(visible_message(driver) == "", "the overlay still covers the running book")
        backing = [round(WIDTH * RATIO), round(HEIGHT * RATIO)]
        expect(state["size"] == backing, "canvas backing %s, wanted %s" % (state["size"], backing))
        starts = stub_calls(driver, "start")
        expect(len(starts) == 1 and starts[0][1] == "/book", "started as %s" % starts)
        expect(json.loads(starts[0][2]) == {"fixedDt": 0.05, "trace": "events"},
               "options from the address not passed: " + starts[0][2])
        buffers = stub_calls(driver, "buffer")
        expect(buffers[-1][1:] == [640, 360], "camera buffer asked as %s" % buffers[-1])
        rows = driver.execute_script("return window.folioStubModule.stubRows")
        expect(rows[0] > 200 and rows[1] < 40, "camera picture not top-down: rows %s" % rows)
        tap(driver, 400, 900)
        state = wait_for(driver, lambda s: any("Next Button.onClick" in e for e in s["events"]),
                         "the tap on the next button")
        pointers = stub_calls(driver, "pointer")
        expect([p[1] for p in pointers[-2:]] == [0, 2], "pointer kinds %s" % pointers)
        for kind, x, y in [p[1:] for p in pointers[-2:]]:
            expect(abs(x - 400 * RATIO) < 1.5 and abs(y - 900 * RATIO) < 1.5,
                   "tap at CSS (400, 900) reached the runtime at (%.1f, %.1f)" % (x, y))
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": HEIGHT, "height": WIDTH, "deviceScaleFactor": RATIO, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        state = wait_for(driver, lambda s: s["size"][0] > s["size"][1], "the landscape reflow")
        resized = stub_calls(driver, "resize")
        expect(resized and resized[-1][1:] == state["size"] == [backing[1], backing[0]],
               "runtime told %s after the rotation to %s" % (resized, state["size"]))
        lines = console(driver)
        expect(any("Next Button.onClick" in line for line in lines), "trace lines not on the console")
        expect(driver.execute_script("return window.crossOriginIsolated") is True,
               "served with isolation, yet the page is not cross-origin isolated")
    finally:
        driver.quit()
        site.close()


def case_not_isolated(args):
    """Served without COOP/COEP the page still runs, single-threaded."""
    site = Site(args, isolation=False)
    driver = browser(args)
    try:
        start(driver, site.url)
        wait_for(driver, lambda s: s["state"] == "running" and s["framesPushed"] >= 3,
                 "camera frames without isolation")
        expect(driver.execute_script("return window.crossOriginIsolated") is False,
               "isolated although served with --no-isolation")
    finally:
        driver.quit()
        site.close()


def case_page_player(args):
    """The real runtime, served without COOP/COEP (single-threaded): a tap on the page player's
    next button turns the page, through the same hit test as the desktop's."""
    site = Site(args, isolation=False)
    driver = browser(args)
    try:
        start(driver, site.url + "?trace=events")
        wait_for(driver, lambda s: s["state"] == "running" and s["framesPushed"] >= 3,
                 "the book to run", seconds=60)
        expect(driver.execute_script("return window.crossOriginIsolated") is False,
               "isolated although served with --no-isolation")
        next_animation_frames(driver)
        # The Next button's middle: 130 px left of the right edge and 160 px up of a canvas laid
        # out at 1080 px wide.
        tap(driver, WIDTH - 130 * WIDTH / 1080, HEIGHT - 160 * WIDTH / 1080)
        turned = "/UI/Player PagePlayer.OnIndexPageEvent 1"
        state = wait_for(driver, lambda s: any(turned in e for e in s["events"]), "the page turn")
        clicks = [e for e in state["events"] if "Button.onClick" in e]
        expect(len(clicks) == 1 and "/UI/Next " in clicks[0], "clicks: %s" % clicks)
        expect(not state["reports"], "runtime reports: %s" % state["reports"])
        errors = console_errors(driver)
        expect(not errors, "console errors:\n" + "\n".join(errors))
    finally:
        driver.quit()
        site.close()


def case_camera_denied(args):
    site = Site(args)
    driver = browser(args, camera="deny")
    try:
        start(driver, site.url)
        state = wait_for(driver, lambda s: s["camera"] and s["camera"].get("unavailable"),
                         "the denied camera")
        expect(state["camera"]["unavailable"] == "denied", "camera state %s" % state["camera"])
        expect(state["message"] == MESSAGES["cameraDenied"], "message: " + state["message"])
        expect(visible_message(driver) == MESSAGES["cameraDenied"], "message not on screen")
        expect(stub_calls(driver, "unavailable") == [["unavailable", "denied"]],
               "runtime not told: %s" % stub_calls(driver, "unavailable"))
    finally:
        driver.quit()
        site.close()


def case_failures(args):
    """Each way the page can fail ends in its message on screen, never a blank page."""
    def broken_book(site):
        with open(os.path.join(site, "book", "book.json"), "w") as out:
            out.write("{ not json")

    def missing_file(site):
        os.remove(os.path.join(site, "book", "book.json"))

    def no_runtime(site):
        os.remove(os.path.join(site, "folio-web.js"))

    no_simd = "WebAssembly.validate = () => false;"
    table = [
        ("broken book", broken_book, [], None, "broken", "brokenBook"),
        ("missing book file", missing_file, [], None, "load-failed", "loadFailed"),
        ("missing runtime", no_runtime, [], None, "load-failed", "loadFailed"),
        ("no WebGL2", None, ["--disable-3d-apis"], None, "unsupported", "noWebGL2"),
        ("no wasm SIMD", None, [], no_simd, "unsupported", "noSimd"),
    ]
    for name, alter, flags, script, state_name, message in table:
        site = Site(args, alter=alter)
        driver = browser(args, extra_flags=flags, before_load=script)
        try:
            driver.get(site.url)
            wait_for(driver, lambda s: s["state"] != "idle", name + ": the page to get ready")
            if page_state(driver)["state"] == "ready":
                start(driver, site.url)
            state = wait_for(driver, lambda s: s["state"] not in ("idle", "ready", "loading"),
                             name + ": the failure")
            expect(state["state"] == state_name, "%s: state %s" % (name, state["state"]))
            shown = visible_message(driver)
            expect(shown.startswith(MESSAGES[message]), "%s: message %r" % (name, shown))
            if name == "broken book":
                expect(any("book.json: 1: not a JSON document" in line for line in console(driver)),
                       "the runtime's report is not on the console")
        finally:
            driver.quit()
            site.close()
            shutil.rmtree(os.path.join(args.work, "site"), ignore_errors=True)


def trace_lines(lines):
    """`TIME FRAME KIND DETAILS` trace lines as (frame, kind and details): with a fixed frame
    time the frame is the book time, unrounded."""
    events = []
    for line in lines:
        found = re.match(r"^(\d+\.\d+) (\d+) (\S+) (.*)$", line.strip())
        if found:
            events.append((int(found.group(2)), found.group(3) + " " + found.group(4)))
    return events


# The demo's tour, its first seconds: the start scene with both covers on the table, the
# Lighthouse Keeper's cover found (its model, the load that fails offline), a press on
# "О книге" and the about scene, the cover lost. Book frame N tracks camera frame N (the first
# picture is book time 0); pictures are compared at these frames, and the tap, at CSS px, comes
# after its frame.
DEMO_FRAMES = 150
DEMO_SHOTS = [30, 72, 120, 150]
DEMO_TAP = (96, (350, 886))


def next_animation_frames(driver, count=3):
    """Returns once the page has drawn `count` more animation frames."""
    driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; let left = arguments[0];"
        "function Frame() { if (--left <= 0) done(); else requestAnimationFrame(Frame); }"
        "requestAnimationFrame(Frame);", count)


def run_web_demo(args, site, dt):
    """The page on the stand-in camera, held at each shot's frame for its screenshot; the page's
    trace lines."""
    with open(os.path.join(os.path.dirname(__file__), "test_camera.js")) as source:
        camera = (source.read().replace("WIDTH", str(args.frame_size[0]))
                  .replace("HEIGHT", str(args.frame_size[1]))
                  .replace("COUNT", str(DEMO_FRAMES + 1)))
    driver = browser(args, before_load=camera)
    shots = {}
    try:
        start(driver, site.url + "?fixedDt=%r&trace=events" % dt)
        wait_for(driver, lambda s: s["state"] == "running" and s["camera"], "the book to run",
                 seconds=60)
        for frame in sorted(set(DEMO_SHOTS + [DEMO_TAP[0]])):
            driver.execute_script("folioTestCamera.until = arguments[0]", frame + 1)
            state = wait_for(driver, lambda s: s["framesPushed"] > frame or
                             s["state"] != "running", "camera frame %d" % frame, seconds=120)
            expect(state["state"] == "running",
                   "page state %s: %s" % (state["state"], state["message"]))
            next_animation_frames(driver)
            if frame in DEMO_SHOTS:
                shots[frame] = os.path.join(args.work, "web_%03d.png" % frame)
                with open(shots[frame], "wb") as out:
                    out.write(driver.get_screenshot_as_png())
            if frame == DEMO_TAP[0]:
                tap(driver, *DEMO_TAP[1])
        got = page_state(driver)["events"]
        errors = console_errors(driver)
    finally:
        driver.quit()
    return trace_lines(got), shots, errors


def run_native_demo(args, camera, dt):
    """`folio run --camera` of the same frames, with the same tap and a screenshot at each shot."""
    session = os.path.join(args.work, "native.session")
    shots = {}
    x, y = (round(v * RATIO, 3) for v in DEMO_TAP[1])
    # A line runs in the first frame whose time is at least its own: half a frame early, so
    # that the sum of many frame times a hair short of the frame's own time cannot put it late.
    def at(frame):
        return (frame - 0.5) * dt
    with open(session, "w") as out:
        # The page's tap lands after its frame, before the next: as a script line of that
        # frame does.
        out.write("at %.6f pointer down %r %r\n" % (at(DEMO_TAP[0]), x, y))
        out.write("at %.6f pointer up %r %r\n" % (at(DEMO_TAP[0]), x, y))
        for frame in DEMO_SHOTS:
            shots[frame] = os.path.join(args.work, "native_%03d.png" % frame)
            out.write("at %.6f screenshot %s\n" % (at(frame), shots[frame]))
        out.write("at %.6f end\n" % at(DEMO_FRAMES))
    backing = "%dx%d" % (round(WIDTH * RATIO), round(HEIGHT * RATIO))
    native = subprocess.run(
        [args.folio, "run", args.book, "--camera", camera, "--dt", repr(dt),
         "--trace", "events", "--script", session, "--render", backing],
        capture_output=True, text=True)
    expect(native.returncode == 0, "native run failed:\n" + native.stdout + native.stderr)
    return trace_lines(native.stdout.splitlines()), shots


def case_demo(args):
    """The demo book on its own footage: the same events at the same book times as the native
    `folio run --camera`, and the same pictures as the native renderer at the tour's key moments.

    Both runs read the same lossless frames, one book frame of a fixed time per camera frame;
    the page gets each frame only after it took the one before, so load cannot make it skip."""
    camera = os.path.join(args.work, "camera")

    def add_camera(site):
        shutil.move(camera, os.path.join(site, "camera"))

    render_footage(args, camera)
    dt = 1.0 / args.fps
    site = Site(args, alter=add_camera)
    try:
        got, web_shots, errors = run_web_demo(args, site, dt)
    finally:
        site.close()
    wanted, native_shots = run_native_demo(args, os.path.join(site.dir, "camera"), dt)

    # The first frame (every target's first state) and the native run's last (where it ends)
    # are left out.
    def seen(frame):
        return 1 < frame < DEMO_FRAMES
    wanted = [(f, e) for f, e in wanted if seen(f)]
    # A page event of those frames still counts when it is within one frame of a native one.
    got = [(f, e) for f, e in got
           if seen(f) or any(e == w and abs(f - n) <= 1 for n, w in wanted)]
    for needed in ("OnTargetFound", "OnTargetLost", "Button.onClick"):
        expect(any(needed in e for _, e in wanted), "native run has no " + needed)
    listing = "\n".join("%.4f %s" % (f * dt, e) for f, e in got)
    for frame, event in wanted:
        near = [f for f, e in got if e == event and abs(f - frame) <= 1]
        expect(near, "native %.4f %s: not in the page within one frame; the page's:\n%s"
               % (frame * dt, event, listing))
    expect(len(got) == len(wanted), "page events %d, native %d:\n%s" % (len(got), len(wanted), listing))
    # The demo's content is not packed here, for the native run neither: its look-up fails in both.
    errors = [e for e in errors if "locating MainScene failed" not in e]
    expect(not errors, "console errors:\n" + "\n".join(errors))
    for frame in DEMO_SHOTS:
        stamp = read_stamp(web_shots[frame], args.frame_size)
        expect(stamp == frame, "frame %d: the page shows camera frame %d" % (frame, stamp))
        expect(read_stamp(native_shots[frame], args.frame_size) == frame,
               "frame %d: the native picture is of another camera frame" % frame)
        compared = subprocess.run([args.psnr, "30", native_shots[frame] + "=" + web_shots[frame]],
                                  capture_output=True, text=True)
        print("frame %d: %s" % (frame, compared.stdout.strip()))
        expect(compared.returncode == 0,
               "frame %d: picture differs from the native one: %s" % (frame, compared.stdout))


def visible_message(driver):
    return driver.execute_script(
        "const m = document.getElementById('folio-message');"
        "const o = document.getElementById('folio-overlay');"
        "return getComputedStyle(o).display !== 'none' && m.offsetHeight > 0 ? m.textContent : ''")


CASES = {"page": case_page, "not_isolated": case_not_isolated,
         "camera_denied": case_camera_denied, "failures": case_failures, "demo": case_demo,
         "page_player": case_page_player}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--folio", required=True)
    parser.add_argument("--book", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--footage", help="the demo's camera path, a folio-footage/1 file")
    parser.add_argument("--psnr", help="the psnr_check tool, for the demo run")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    args.y4m = os.path.join(args.work, "camera.y4m")
    write_y4m(args.y4m, 640, 360, 30)
    try:
        CASES[args.case](args)
    except Failure as failure:
        print("FAIL %s: %s" % (args.case, failure), file=sys.stderr)
        return 1
    print("ok " + args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
