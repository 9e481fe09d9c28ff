#!/usr/bin/python3
"""The demo's tour in headless Chromium, its content from a content server of another origin.

demo_tour_check.py --folio FOLIO --book books/demo --runtime DIR --footage tour_camera.json
                   --work DIR

The book's content is packed with `folio pack` and served by `folio serve`; the site (`folio
web`) by another `folio serve`, on another port. The page runs on the tour's footage through the
stand-in camera, one book frame per camera frame, its mix recorded by the book's time; `folio run
--camera --audio-out --render` plays the same frames from the same server. The page must show the
download's progress rising to the end, open MainScene, start the bell's sound at the native run's
book time, draw the storm film on its page as the native run does, and key the ghost ship's green
away.
"""
import argparse
import base64
import json
import math
import os
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_check  # noqa: E402
from offline_check import Server  # noqa: E402
from page_check import Failure, expect  # noqa: E402

FPS = 30
DT = 1.0 / FPS
# Book frames (= camera frames) of the page's shots: the storm film twice, the ghost ship thrice.
SHOTS = {"storm": 336, "storm later": 348, "ship": 415, "ship later": 422, "ship last": 429}
FRAMES = max(SHOTS.values()) + 1
# The native run's pictures of the storm film around the page's shots: the page's film becomes
# prepared when the browser gives its first picture, so it may run some frames ahead or behind.
FILM_FRAMES = range(308, 377, 4)
# The phone's screen (page_check's) at one pixel per CSS pixel: the browser draws without a GPU,
# and a frame of 412x915 takes a seventh of the time of the phone's own.
page_check.RATIO = 1
SIZE = (page_check.WIDTH, page_check.HEIGHT)
# Where the films are drawn at their shots, with room for the hosts' trackers to differ.
STORM_BOX = (228, 423, 412, 552)
SHIP_BOX = (228, 552, 412, 700)
# The bell's sound: its first sample above this (the bed of sea and wind stays under 0.1).
BELL_LEVEL, BELL_WINDOW = 0.25, (5.5, 8.5)
RATE = 48000
# The content's pace to the page (bytes a second): the demo's package takes about a second.
LINK_RATE = 1000000


class SlowLink:
    """A loopback link to `port` that carries the answers at `rate` bytes a second, as a phone's
    network would: the download then spans many frames."""

    def __init__(self, port, rate):
        self.port, self.rate = port, rate
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.url = "http://127.0.0.1:%d/" % self.listener.getsockname()[1]
        threading.Thread(target=self.accept_all, daemon=True).start()

    def accept_all(self):
        while True:
            try:
                reader, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.port))
            threading.Thread(target=self.carry, args=(reader, server, 0), daemon=True).start()
            threading.Thread(target=self.carry, args=(server, reader, self.rate),
                             daemon=True).start()

    @staticmethod
    def carry(source, sink, rate):
        step = 16384
        try:
            while True:
                data = source.recv(step)
                if not data:
                    break
                sink.sendall(data)
                if rate:
                    time.sleep(len(data) / rate)
        except OSError:
            pass
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()


def copy_book(args, catalog):
    """The demo book without its content's sources, its catalogue at the content server."""
    book = os.path.join(args.work, "book")
    shutil.copytree(args.book, book, ignore=shutil.ignore_patterns("content-src", "content", "tools"))
    with open(os.path.join(book, "book.json")) as source:
        about = json.load(source)
    about["content"] = dict(about.get("content", {}), catalog=catalog)
    with open(os.path.join(book, "book.json"), "w") as out:
        json.dump(about, out)
    return book


def render_camera(args, out):
    page_check.DEMO_FRAMES, page_check.DEMO_SHOTS = FRAMES - 1, sorted(SHOTS.values())
    page_check.render_footage(args, out)
    expect(args.fps == FPS and tuple(args.frame_size) == (640, 480),
           "footage of %s at %s fps, made for 640x480 at %d" % (args.frame_size, args.fps, FPS))


def pixels(png, box):
    x0, y0, x1, y1 = box
    return subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0),
                           "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def psnr(a, b):
    error = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return 99.0 if error == 0 else 10 * math.log10(255 ** 2 / error)


def share(raw, test):
    return sum(1 for i in range(0, len(raw), 3) if test(*raw[i:i + 3])) / (len(raw) // 3)


def key_green(r, g, b):
    return g > 170 and r < 90 and b < 90


def sail_white(r, g, b):
    return min(r, g, b) > 215


def bell_onset(samples, start):
    """Seconds of book time of the first stereo frame past BELL_LEVEL; `samples` interleaved
    stereo floats from `start` seconds."""
    for i in range(0, len(samples) - 1, 2):
        if max(abs(samples[i]), abs(samples[i + 1])) > BELL_LEVEL:
            return start + (i // 2) / RATE
    return None


def run_page(args, site):
    with open(os.path.join(os.path.dirname(__file__), "test_camera.js")) as source:
        camera = (source.read().replace("WIDTH", "640").replace("HEIGHT", "480")
                  .replace("COUNT", str(FRAMES)))
    driver = page_check.browser(args, before_load=camera)
    shots = {}
    try:
        page_check.start(driver, site.url + "?fixedDt=%r&trace=events,remote&captureAudio=book"
                         % DT)
        page_check.wait_for(driver, lambda s: s["state"] == "running" and s["camera"],
                            "the book to run", seconds=60)
        for name, frame in sorted(SHOTS.items(), key=lambda item: item[1]):
            driver.execute_script("folioTestCamera.until = arguments[0]", frame + 1)
            state = page_check.wait_for(
                driver, lambda s: s["framesPushed"] > frame or s["state"] != "running",
                "camera frame %d" % frame, seconds=240)
            expect(state["state"] == "running",
                   "page state %s: %s" % (state["state"], state["message"]))
            page_check.next_animation_frames(driver)
            shots[name] = os.path.join(args.work, "web_%s.png" % name.replace(" ", "_"))
            with open(shots[name], "wb") as out:
                out.write(driver.get_screenshot_as_png())
        state = page_check.page_state(driver)
        progress = driver.execute_script("return window.folioFetch.progress")
        mix = base64.b64decode(driver.execute_script(
            "return FolioAudio.Recorded(arguments[0], arguments[1])", *BELL_WINDOW))
        errors = page_check.console_errors(driver)
    finally:
        driver.quit()
    with open(os.path.join(args.work, "web_bell.f32"), "wb") as out:
        out.write(mix)
    return state, progress, struct.unpack("<%df" % (len(mix) // 4), mix), shots, errors


def run_native(args, book, camera):
    session = os.path.join(args.work, "native.session")
    film = {}
    with open(session, "w") as out:
        # Half a frame early: a sum of frame times a hair short cannot put a line a frame late.
        for frame in FILM_FRAMES:
            film[frame] = os.path.join(args.work, "native_film_%03d.png" % frame)
            out.write("at %.6f screenshot %s\n" % ((frame - 0.5) * DT, film[frame]))
        out.write("at %.6f end\n" % ((FRAMES - 0.5) * DT))
    wav = os.path.join(args.work, "native.wav")
    native = subprocess.run(
        [args.folio, "run", book, "--camera", camera, "--dt", repr(DT), "--trace", "events",
         "--script", session, "--render", "%dx%d" % SIZE, "--audio-out", wav,
         "--cache", os.path.join(args.work, "native-cache")], capture_output=True, text=True)
    expect(native.returncode == 0, "native run failed:\n" + native.stdout[-3000:] + native.stderr)
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", wav, "-f", "f32le", "-"],
                         capture_output=True, check=True).stdout
    first, last = (round(t * RATE) * 8 for t in BELL_WINDOW)
    mix = raw[first:last]
    return struct.unpack("<%df" % (len(mix) // 4), mix), film


def check_progress(progress):
    fractions = [fraction for key, fraction, _ in progress if key == "MainScene"]
    expect(fractions, "no progress of MainScene reached the page: %s" % progress)
    expect(all(a <= b for a, b in zip(fractions, fractions[1:])),
           "the progress went back: %s" % fractions)
    expect(any(0 < f < 1 for f in fractions), "no progress between 0 and 1: %s" % fractions)
    expect(fractions[-1] == 1, "the progress ended at %s" % fractions[-1])
    print("progress: " + " ".join("%.2f" % f for f in fractions))


def check(args):
    content_dir = os.path.join(args.work, "content")
    packed = subprocess.run([args.folio, "pack", os.path.join(args.book, "content-src"), "--out",
                             content_dir, "--version", "1"], capture_output=True, text=True)
    expect(packed.returncode == 0, "folio pack failed: " + packed.stderr)
    content = Server([args.folio, "serve", content_dir, "--port", "0"])
    link = SlowLink(int(content.url.rsplit(":", 1)[1].strip("/")), LINK_RATE)
    try:
        book = copy_book(args, link.url + "catalog.json")
        site_dir = os.path.join(args.work, "site")
        made = subprocess.run([args.folio, "web", book, "--out", site_dir, "--runtime",
                               args.runtime], capture_output=True, text=True)
        expect(made.returncode == 0, "folio web failed:\n" + made.stdout + made.stderr)
        camera = os.path.join(site_dir, "camera")
        begun = time.time()
        render_camera(args, camera)
        print("the footage: %.0f s" % (time.time() - begun))
        site = Server([args.folio, "serve", site_dir, "--port", "0"])
        try:
            begun = time.time()
            state, progress, web_mix, web_shots, errors = run_page(args, site)
            print("the page: %.0f s" % (time.time() - begun))
        finally:
            site.close()
        begun = time.time()
        native_mix, native_film = run_native(args, book, camera)
        print("the native run: %.0f s" % (time.time() - begun))
    finally:
        link.close()
        content.close()

    expect(not state["reports"], "the page reported: %s" % state["reports"])
    expect(not errors, "console errors:\n" + "\n".join(errors))
    expect(link.url != site.url, "the content is not cross-origin")
    check_progress(progress)
    expect(any("remote load MainScene succeeded" in e for e in state["events"]),
           "MainScene did not load: %s" % [e for e in state["events"] if "MainScene" in e])
    web_bell, native_bell = bell_onset(web_mix, BELL_WINDOW[0]), bell_onset(native_mix,
                                                                           BELL_WINDOW[0])
    expect(native_bell is not None, "the native run has no bell between %s s" % (BELL_WINDOW,))
    expect(web_bell is not None, "the page's mix has no bell; the native one at %.4f s"
           % native_bell)
    print("the bell starts at %.4f s in the page, %.4f s natively" % (web_bell, native_bell))
    # The mixer starts a clip at the first sample of the frame that plays it: the same frame
    # gives the same onset, up to the two decoders' resampling of the clip.
    expect(abs(web_bell - native_bell) < 0.001,
           "the bell starts at %.4f s in the page, at %.4f s natively" % (web_bell, native_bell))

    video = state["video"] or {}
    expect(not video.get("failed"), "films failed: %s" % video.get("failed"))
    # The storm film's pictures on its page: each of the page's two shots is one of the native
    # run's pictures of the film, and the two differ (the film plays on).
    native = {frame: pixels(png, STORM_BOX) for frame, png in native_film.items()}
    shots = {name: pixels(web_shots[name], STORM_BOX) for name in ("storm", "storm later")}
    for name, shot in shots.items():
        scores = {frame: psnr(shot, picture) for frame, picture in native.items()}
        best = max(scores, key=scores.get)
        print("%s (frame %d): most like the native frame %d, %.1f dB" % (
            name, SHOTS[name], best, scores[best]))
        expect(scores[best] >= 28, "%s: the page's film is none of the native run's pictures "
               "(at best %.1f dB, frame %d)" % (name, scores[best], best))
    apart = psnr(shots["storm"], shots["storm later"])
    expect(apart < 28, "the page's film stood still: its two shots alike at %.1f dB" % apart)
    # The ghost ship keyed: its key green gone wherever its film is drawn. The page's film plays
    # in real time and is put back to the book's clock only past a drift, so which picture of the
    # ship a given book frame shows depends on the machine: its sails are printed, not required.
    # That the films were drawn at all is the page's own count of pictures uploaded.
    video = state.get("video") or {}
    expect(not video.get("failed"), "a film failed in the page: %s" % video.get("failed"))
    expect(video.get("opened", 0) >= 2 and video.get("uploads", 0) >= 2,
           "the page's films were not drawn: %s" % video)
    for name in ("ship", "ship later", "ship last"):
        ship = pixels(web_shots[name], SHIP_BOX)
        sails, green = share(ship, sail_white), share(ship, key_green)
        print("%s: sails %.1f %%, key green %.2f %%" % (name, 100 * sails, 100 * green))
        expect(green < 0.002,
               "the ghost ship's key green shows: %.2f %% of its box" % (100 * green))


def main():
    parser = argparse.ArgumentParser()
    for name in ("--folio", "--book", "--runtime", "--footage", "--work"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    args.y4m = os.path.join(args.work, "camera.y4m")
    page_check.write_y4m(args.y4m, 640, 360, 30)
    try:
        check(args)
    except Failure as failure:
        print("FAIL demo tour: %s" % failure, file=sys.stderr)
        return 1
    print("ok demo tour")
    return 0


if __name__ == "__main__":
    sys.exit(main())
