#!/usr/bin/python3
"""The book's content from another origin, and the book again with no network at all.

offline_check.py --folio FOLIO --book BOOK --runtime DIR --work DIR

BOOK has a remote page (content-src/ packed with `folio pack`) that plays a tone, made here, as
it opens. Its content is served by one `folio serve` and its site (`folio web`) by another, on
other ports: cross-origin. The page loads the remote page and plays its tone; then both servers
stop and the page, reloaded, opens the book from the service worker and the remote page from the
content cache in IndexedDB, its tone again. A content server without CORS headers gives a
failure naming CORS.
"""
import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import wave

from page_check import Failure, browser, expect, start, wait_for, write_y4m


class Server:
    def __init__(self, command):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        line = self.process.stdout.readline()
        found = re.search(r"(http://127\.0\.0\.1:\d+/)", line)
        expect(found, "%s did not say where it serves: %s" % (command[0], line))
        self.url = found.group(1)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def site_for(args, catalog, name):
    """`folio web` of the book with its catalogue at `catalog`, served."""
    book = os.path.join(args.work, name + "-book")
    shutil.copytree(args.book, book, ignore=shutil.ignore_patterns("content-src"))
    with open(os.path.join(book, "book.json")) as source:
        about = json.load(source)
    about["content"] = {"catalog": catalog, "retries": 0}
    with open(os.path.join(book, "book.json"), "w") as out:
        json.dump(about, out)
    site = os.path.join(args.work, name + "-site")
    made = subprocess.run([args.folio, "web", book, "--out", site, "--runtime", args.runtime],
                          capture_output=True, text=True)
    expect(made.returncode == 0, "folio web failed:\n" + made.stdout + made.stderr)
    return Server([args.folio, "serve", site, "--port", "0"])


def loaded(state):
    return any("remote load MainScene succeeded" in e for e in state["events"])


def offline_state(driver):
    return driver.execute_script("return JSON.parse(JSON.stringify(window.folioFetch || null))")


def write_tone(path, seconds=1.0, rate=48000):
    """A 440 Hz tone at half scale, 16-bit mono."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    count = int(seconds * rate)
    samples = bytearray()
    for i in range(count):
        samples += int(16384 * math.sin(2 * math.pi * 440 * i / rate)).to_bytes(2, "little",
                                                                                  signed=True)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(samples))


def tone_played(state):
    """The downloaded page's tone decoded and in the mix, with no failure on the way."""
    audio = state["audio"] or {}
    expect(not state["reports"], "the remote page's sound failed: %s" % state["reports"])
    expect(not audio.get("failed"), "sounds the page could not decode: %s" % audio)
    return audio.get("peak", 0) > 0.1


def check(args):
    book = os.path.join(args.work, "book")
    shutil.copytree(args.book, book)
    write_tone(os.path.join(book, "content-src", "MainScene", "audio", "tone.wav"))
    args.book = book
    content_dir = os.path.join(args.work, "content")
    packed = subprocess.run([args.folio, "pack", os.path.join(args.book, "content-src"), "--out",
                             content_dir], capture_output=True, text=True)
    expect(packed.returncode == 0, "folio pack failed: " + packed.stderr)
    content = Server([args.folio, "serve", content_dir, "--port", "0"])
    site = site_for(args, content.url + "catalog.json", "served")
    driver = browser(args)
    try:
        start(driver, site.url + "?trace=events,remote&captureAudio=1")
        wait_for(driver, loaded, "the remote page from the content server", 60)
        wait_for(driver, tone_played, "the remote page's tone in the mix", 30)
        wait_for(driver, lambda s: (offline_state(driver) or {}).get("offline", {}).get("registered")
                 and offline_state(driver)["cache"]["saves"] > 0,
                 "the service worker and the cache saved to IndexedDB", 60)
        content.close()
        site.close()
        start(driver, site.url + "?trace=events,remote&captureAudio=1")
        state = wait_for(driver, lambda s: loaded(s) or any("failed" in r for r in s["reports"]),
                         "the book offline", 60)
        expect(loaded(state), "offline, the remote page did not open: %s" % state["reports"])
        wait_for(driver, tone_played, "offline, the remote page's tone in the mix", 30)
        expect(any("fetching the catalogue" in e for e in state["events"]),
               "offline, the catalogue was not asked for")
    finally:
        driver.quit()
        content.close()
        site.close()

    # The same content from a server that sends no CORS headers.
    plain = Server([sys.executable, "-u", "-c",
                    "import http.server, functools, sys\n"
                    "handler = functools.partial(http.server.SimpleHTTPRequestHandler,"
                    " directory=sys.argv[1])\n"
                    "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
                    "print('at http://127.0.0.1:%d/' % server.server_address[1], flush=True)\n"
                    "server.serve_forever()\n", content_dir])
    site = site_for(args, plain.url + "catalog.json", "plain")
    driver = browser(args)
    try:
        start(driver, site.url)
        state = wait_for(driver, lambda s: s["reports"], "the failure without CORS", 60)
        expect(any("locating MainScene failed" in r and "CORS" in r for r in state["reports"]),
               "no failure naming CORS: %s" % state["reports"])
    finally:
        driver.quit()
        site.close()
        plain.close()


def main():
    parser = argparse.ArgumentParser()
    for name in ("--folio", "--book", "--runtime", "--work"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    args.y4m = os.path.join(args.work, "camera.y4m")
    write_y4m(args.y4m, 640, 360, 30)
    try:
        check(args)
    except Failure as failure:
        print("FAIL offline: %s" % failure, file=sys.stderr)
        return 1
    print("ok offline")
    return 0


if __name__ == "__main__":
    sys.exit(main())
