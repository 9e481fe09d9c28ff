#!/usr/bin/python3
"""The book's film and sound in headless Chromium, on the real runtime.

media_check.py --folio FOLIO --book BOOK --runtime DIR --work DIR

BOOK's film (video/keyed.mp4: its left half the key green, its right half red, with a tone) is
made here. The page must report the player prepared (its VideoPlayerEvent), draw the red half
and key the green one away, upload each new picture from its element into the renderer's texture
once, and play the film's tone through its audio output.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_check  # noqa: E402
from page_check import Failure, expect  # noqa: E402


def make_film(path):
    subprocess.run(
        ["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "color=red:s=160x120:d=2:r=10,drawbox=x=0:y=0:w=80:h=120:color=0x00FF00:t=fill",
         "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path], check=True)


def colour_counts(png):
    """Pixels that are plainly red, and plainly the key's green, in a screenshot."""
    raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    red = green = 0
    for i in range(0, len(raw), 3 * 7):  # every 7th pixel is plenty
        r, g, b = raw[i], raw[i + 1], raw[i + 2]
        red += r > 170 and g < 90 and b < 90
        green += g > 170 and r < 90 and b < 90
    return red, green


def case_film(args):
    book = os.path.join(args.work, "book")
    shutil.copytree(args.book, book)
    os.makedirs(os.path.join(book, "video"))
    make_film(os.path.join(book, "video", "keyed.mp4"))
    args.book = book
    site = page_check.Site(args)
    driver = page_check.browser(args)
    try:
        page_check.start(driver, site.url + "?trace=events&captureAudio=1")
        state = page_check.wait_for(
            driver, lambda s: any("OnLoadVideoEvent" in e for e in s["events"]) or
            s["state"] not in ("ready", "loading", "running"), "the film to be prepared")
        expect(state["state"] == "running", "page state %s: %s" % (state["state"], state["message"]))
        page_check.wait_for(driver, lambda s: s["video"]["pictures"] >= 3, "film pictures")
        time.sleep(0.5)  # the last picture drawn
        shot = os.path.join(args.work, "web.png")
        with open(shot, "wb") as out:
            out.write(driver.get_screenshot_as_png())
        state = page_check.page_state(driver)
    finally:
        driver.quit()
        site.close()
    red, green = colour_counts(shot)
    expect(red > 500, "the film's red half is not on the screen (%d red samples)" % red)
    expect(green < red // 50, "the key colour shows: %d green samples, %d red" % (green, red))
    expect(state["video"]["failed"] == [], "films failed: %s" % state["video"]["failed"])
    # Straight from the element into the renderer's texture, and only for a new picture.
    video = state["video"]
    expect(3 <= video["uploads"] <= video["pictures"],
           "film pictures uploaded %d times for %d new pictures"
           % (video["uploads"], video["pictures"]))
    audio = state["audio"]
    loud = audio["peak"]
    expect(audio["clips"] >= 1, "the film's sound was not decoded: %s" % audio)
    expect(audio["output"] in ("worklet", "script"), "no audio output: %s" % audio)
    expect(audio["pulled"] > 0 and loud > 0.05, "the film's tone is not in the mix (peak %.3f): %s"
           % (loud, audio))
    print("red %d, green %d, peak %.3f, output %s" % (red, green, loud, audio["output"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folio", required=True)
    parser.add_argument("--book", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    args.y4m = os.path.join(args.work, "camera.y4m")
    page_check.write_y4m(args.y4m, 640, 360, 30)
    try:
        case_film(args)
    except Failure as failure:
        print("FAIL film: %s" % failure, file=sys.stderr)
        return 1
    print("ok film")
    return 0


if __name__ == "__main__":
    sys.exit(main())
