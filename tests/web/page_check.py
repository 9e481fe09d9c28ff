#!/usr/bin/python3
"""Drives a book's web site in headless Chromium as a phone would open it.

page_check.py CASE --folio FOLIO --book BOOK --runtime DIR --work DIR [--footage FILE.y4m]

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
    if args.footage:
        options.add_argument("--use-file-for-fake-video-capture=" + args.footage)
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


# Each footage frame carries its index in binary near the top centre, where the book's portrait
# view of the picture shows it clear of the UI: the screenshot then says which frame the book
# last saw.
STAMP_BITS, STAMP_BLOCK, STAMP_X, STAMP_Y = 8, 8, 288, 40
# Footage frames beyond the run's, for the camera's head start.
LEAD_FRAMES = 24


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


def trim_y4m(source, target, skip):
    """A y4m file less its first `skip` frames."""
    with open(source, "rb") as file:
        header = file.readline()
        fields = dict((f[:1], f[1:]) for f in header.split()[1:])
        width, height = int(fields[b"W"]), int(fields[b"H"])
        frame = len(b"FRAME\n") + width * height * 3 // 2
        file.seek(skip * frame, os.SEEK_CUR)
        with open(target, "wb") as out:
            out.write(header)
            shutil.copyfileobj(file, out)


def prepare_footage(args):
    """Renders args.footage (a folio-footage/1 path) to lossless PNGs, then to one y4m that both
    the browser and the native run read; args.footage names the y4m afterwards."""
    frames = os.path.join(args.work, "frames")
    subprocess.run([args.folio, "footage", args.footage, "--out", frames,
                    "--frames", str(args.frames + LEAD_FRAMES)], check=True, capture_output=True)
    for index in range(args.frames + LEAD_FRAMES):
        stamp_frame(os.path.join(frames, "frame_%05d.png" % index), index)
    args.footage = os.path.join(args.work, "camera.y4m")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-framerate", str(args.fps), "-i",
                    os.path.join(frames, "frame_%05d.png"), "-pix_fmt", "yuv420p",
                    args.footage], check=True)
    shutil.rmtree(frames)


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


def trace_lines(lines, until):
    """`TIME FRAME KIND DETAILS` trace lines up to a book time, as (time, kind and details)."""
    events = []
    for line in lines:
        found = re.match(r"^(\d+\.\d+) (\d+) (\S+) (.*)$", line.strip())
        if found and float(found.group(1)) <= until + 1e-6:
            events.append((float(found.group(1)), found.group(3) + " " + found.group(4)))
    return events


def case_demo(args):
    """The demo book on its own footage: the same events at the same book times as the native
    `folio run --camera`, and the same picture as the native renderer once the cover is found.

    The fake camera plays the footage in real time from the moment it opens; at a few frames a
    second the book keeps up with every frame, so the two runs see the same frames. The page's
    first frame may be a later one than the file's first: the stamp in its last picture says
    which."""
    dt = 1.0 / args.fps
    site = Site(args)
    driver = browser(args)
    try:
        start(driver, site.url + "?fixedDt=%r&trace=events&frames=%d" % (dt, args.frames))
        state = wait_for(driver, lambda s: s["framesPushed"] >= args.frames or
                         s["state"] not in ("ready", "loading", "running"),
                         "%d camera frames" % args.frames, seconds=args.frames * dt * 3 + 30)
        expect(state["state"] == "running", "page state %s: %s" % (state["state"], state["message"]))
        expect(state["camera"]["skipped"] == 0,
               "the page missed %d camera frames: the machine is too busy for this check"
               % state["camera"]["skipped"])
        time.sleep(1)  # the last pushed frame drawn
        web_shot = os.path.join(args.work, "web.png")
        with open(web_shot, "wb") as out:
            out.write(driver.get_screenshot_as_png())
        # The last frame pushed shows its footage index: the page's first was the file's lead.
        stamp = read_stamp(web_shot, state["camera"]["size"])
        lead = (stamp - args.frames) % (args.frames + LEAD_FRAMES)
        expect(lead < LEAD_FRAMES, "the camera ran %d frames ahead of the page" % lead)
        got = trace_lines(page_state(driver)["events"], 1e9)
    finally:
        driver.quit()
        site.close()

    # The native run on the same frames from the same book time: the footage less its lead.
    trimmed = os.path.join(args.work, "seen.y4m")
    trim_y4m(args.footage, trimmed, lead)
    until = args.frames * dt
    backing = "%dx%d" % (round(WIDTH * RATIO), round(HEIGHT * RATIO))
    session = os.path.join(args.work, "shot.session")
    native_shot = os.path.join(args.work, "native.png")
    with open(session, "w") as out:
        out.write("at %.6f screenshot %s\nat %.6f end\n" % (until, native_shot, until))
    native = subprocess.run(
        [args.folio, "run", args.book, "--camera", trimmed, "--dt", repr(dt),
         "--trace", "events", "--script", session, "--render", backing],
        capture_output=True, text=True)
    expect(native.returncode == 0, "native run failed:\n" + native.stdout + native.stderr)
    # Each run's first frame (every target's first state) and the native run's last (where it
    # ends) are left out.
    def seen(t):
        return dt + 1e-6 < t < until - 1e-6
    wanted = [(t, e) for t, e in trace_lines(native.stdout.splitlines(), until) if seen(t)]
    got = [(t, e) for t, e in got if seen(t)]
    expect(any("OnTargetFound" in e for _, e in wanted), "native run never found the cover")
    listing = "\n".join("%.4f %s" % g for g in got)
    for when, event in wanted:
        near = [t for t, e in got if e == event and abs(t - when) <= dt + 1e-6]
        expect(near, "native %.4f %s: not in the page within one frame; the page's:\n%s"
               % (when, event, listing))
    expect(len(got) == len(wanted), "page events %d, native %d:\n%s" % (len(got), len(wanted), listing))
    expect(read_stamp(native_shot, state["camera"]["size"]) == stamp,
           "the native picture is of another footage frame")
    compared = subprocess.run([args.psnr, "30", native_shot + "=" + web_shot],
                              capture_output=True, text=True)
    print(compared.stdout.strip())
    expect(compared.returncode == 0, "picture differs from the native one: " + compared.stdout)


def visible_message(driver):
    return driver.execute_script(
        "const m = document.getElementById('folio-message');"
        "const o = document.getElementById('folio-overlay');"
        "return getComputedStyle(o).display !== 'none' && m.offsetHeight > 0 ? m.textContent : ''")


CASES = {"page": case_page, "not_isolated": case_not_isolated,
         "camera_denied": case_camera_denied, "failures": case_failures, "demo": case_demo}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--folio", required=True)
    parser.add_argument("--book", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--footage", help="camera footage: a .y4m file, or a folio-footage/1 path")
    parser.add_argument("--frames", type=int, default=72, help="camera frames of a demo run")
    parser.add_argument("--fps", type=int, default=5, help="camera frames a second of the footage")
    parser.add_argument("--psnr", help="the psnr_check tool, for the demo run")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    if args.footage and args.footage.endswith(".json"):
        prepare_footage(args)
    if not args.footage:
        args.footage = os.path.join(args.work, "camera.y4m")
        write_y4m(args.footage, 640, 360, 30)
    try:
        CASES[args.case](args)
    except Failure as failure:
        print("FAIL %s: %s" % (args.case, failure), file=sys.stderr)
        return 1
    print("ok " + args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
