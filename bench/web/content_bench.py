#!/usr/bin/python3
"""A big package downloaded by the book's page in headless Chromium, against the browser's own fetch.

content_bench.py --folio FOLIO --runtime DIR --work DIR [--megabytes 50] [--rounds 5]

A book whose start scene loads its one remote scene at once; the scene's package (`folio pack`
of random bytes, so gzip cannot shrink it) is served by `folio serve` on loopback, the site by
another `folio serve` on another port (the content cross-origin, as from a CDN). Each round is a
fresh page and an empty content cache: the browser's `fetch` of the package into an
ArrayBuffer, and Folio's download + verify + unpack into its cache (the trace's "loading KEY
from" to "loaded KEY into"), one after the other in the same page, their order alternating.

Frames: every animation frame's work on the page's thread (the callbacks' time) and the time
between animation frames, while Folio downloads and for as long after it, the book running.

Prints the load average first: the machine is shared, so the figures that count are the ratios
measured in the same run.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
import page_check  # noqa: E402
from offline_check import Server, site_for  # noqa: E402

# Times every animation frame's callbacks (the book's frame among them) and when each frame began.
FRAME_CLOCK = """
(() => {
  const frames = window.folioBenchFrames = [];
  const request = window.requestAnimationFrame;
  let current = null;
  window.requestAnimationFrame = (callback) => request((now) => {
    if (!current || current.at !== now) {
      current = {at: now, work: 0};
      frames.push(current);
    }
    const begun = performance.now();
    try {
      callback(now);
    } finally {
      current.work += performance.now() - begun;
    }
  });
  const Tick = () => request(Tick);  // frames go on even when nothing else asks for them
  request(Tick);
})();
"""

BARE_FETCH = """
const done = arguments[arguments.length - 1];
const begun = performance.now();
fetch(arguments[0], {cache: 'no-store'})
  .then((response) => response.arrayBuffer())
  .then((body) => done({ms: performance.now() - begun, bytes: body.byteLength}))
  .catch((error) => done({error: String(error)}));
"""

FORGET_CACHE = """
const done = arguments[arguments.length - 1];
const request = indexedDB.deleteDatabase('/cache');
request.onsuccess = request.onerror = request.onblocked = () => done(true);
"""


def make_book(work, megabytes):
    book = os.path.join(work, "book")
    package = os.path.join(book, "content-src", "MainScene")
    os.makedirs(os.path.join(book, "scenes"))
    os.makedirs(os.path.join(package, "scenes"))
    os.makedirs(os.path.join(package, "data"))
    about = {"format": "folio-book/1", "name": "A big package", "version": "1.0",
             "startScene": "StartScene", "scenes": {"StartScene": "scenes/start.json"},
             "content": {"catalog": "http://127.0.0.1:1/catalog.json"}}
    start = {"format": "folio-scene/1", "name": "StartScene", "objects": [
        {"name": "Loading", "components": [
            {"type": "StartSceneAddressLoader", "isAutoStartLoadScene": True,
             "SceneName": "MainScene", "loadSceneMode": "Additive"}]}]}
    main = {"format": "folio-scene/1", "name": "MainScene", "objects": [{"name": "Loaded"}]}
    manifest = {"format": "folio-package/1", "scenes": {"MainScene": "scenes/main.json"}}
    for path, value in [(os.path.join(book, "book.json"), about),
                        (os.path.join(book, "scenes", "start.json"), start),
                        (os.path.join(package, "scenes", "main.json"), main),
                        (os.path.join(package, "manifest.json"), manifest)]:
        with open(path, "w") as out:
            json.dump(value, out)
    # Pictures, sounds and models are compressed already: random bytes stand for them.
    with open(os.path.join(package, "data", "blob.bin"), "wb") as out:
        for _ in range(megabytes):
            out.write(os.urandom(1 << 20))
    return book


def event_ms(state, text):
    return next((ms for line, ms in zip(state["events"], state["eventMs"]) if text in line), None)


def folio_round(driver):
    """Starts the book and waits for its package: (ms from the fetch's start to the cached
    package, the span in page time)."""
    state = page_check.wait_for(
        driver, lambda s: event_ms(s, "loaded MainScene into") is not None or s["reports"],
        "the package", 300)
    page_check.expect(not state["reports"], "the load failed: %s" % state["reports"])
    begun = event_ms(state, "loading MainScene from")
    ended = event_ms(state, "loaded MainScene into")
    # The book's progress reaches 1 with the last byte: the rest is the unpack and admission.
    progress = driver.execute_script("return window.folioFetch.progress")
    received = next((ms for key, fraction, ms in progress if fraction >= 1), ended)
    return ended - begun, (begun, ended), received - begun


def bare_round(driver, url):
    got = driver.execute_async_script(BARE_FETCH, url)
    page_check.expect("error" not in got, "the bare fetch failed: %s" % got)
    return got["ms"]


def frame_figures(frames, span):
    work = [f["work"] for f in frames if span[0] <= f["at"] <= span[1]]
    at = [f["at"] for f in frames if span[0] <= f["at"] <= span[1]]
    gaps = [b - a for a, b in zip(at, at[1:])]
    if len(gaps) < 3:
        return None
    gaps.sort()
    return {"frames": len(at), "work": statistics.mean(work), "workMax": max(work),
            "gap": statistics.mean(gaps), "gapMedian": statistics.median(gaps),
            "gapP95": gaps[int(0.95 * (len(gaps) - 1))], "gapMax": gaps[-1]}


def describe(figures):
    return ("%d frames, work %.2f ms (max %.1f), interval mean %.2f ms, median %.2f, p95 %.2f, "
            "max %.1f" % (figures["frames"], figures["work"], figures["workMax"], figures["gap"],
                          figures["gapMedian"], figures["gapP95"], figures["gapMax"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folio", required=True, help="a release build's folio")
    parser.add_argument("--runtime", required=True, help="the folder of folio-web.js and .wasm")
    parser.add_argument("--work", required=True)
    parser.add_argument("--megabytes", type=int, default=50)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    print("load average: %.2f %.2f %.2f" % os.getloadavg())
    args.book = make_book(args.work, args.megabytes)
    content_dir = os.path.join(args.work, "content")
    subprocess.run([args.folio, "pack", os.path.join(args.book, "content-src"), "--out",
                    content_dir], check=True, capture_output=True)
    package = next(f for f in os.listdir(content_dir) if f.endswith(".tar.gz"))
    size = os.path.getsize(os.path.join(content_dir, package))
    print("package: %.1f MB, served by folio serve on loopback to a page of another origin"
          % (size / 1e6))
    args.y4m = os.path.join(args.work, "camera.y4m")
    page_check.write_y4m(args.y4m, 640, 360, 30)
    content = Server([args.folio, "serve", content_dir, "--port", "0"])
    site = site_for(args, content.url + "catalog.json", "bench")
    package_url = content.url + package
    bare, folio, tails, during, idle = [], [], [], [], []
    # The camera refused: the book then runs a frame every animation frame.
    driver = page_check.browser(args, camera="deny", before_load=FRAME_CLOCK)
    try:
        for index in range(args.rounds + 1):
            driver.get(site.url + "?trace=remote")
            page_check.wait_for(driver, lambda s: s["state"] == "ready", "the page")
            driver.execute_async_script(FORGET_CACHE)
            fetch_first = index % 2 == 0
            if fetch_first:
                fetched = bare_round(driver, package_url)
            box = driver.execute_script(
                "const r = document.getElementById('folio-start').getBoundingClientRect();"
                "return [r.left + r.width / 2, r.top + r.height / 2];")
            page_check.tap(driver, *box)
            took, span, received = folio_round(driver)
            # As long again with the book running and nothing to fetch: the idle frames.
            time.sleep(max(1.0, (span[1] - span[0]) / 1000) + 0.5)
            frames = driver.execute_script("return window.folioBenchFrames")
            length = span[1] - span[0]
            quiet = (span[1] + 500, span[1] + 500 + length)
            if not fetch_first:
                # After the cache's write-back to IndexedDB settled.
                fetched = bare_round(driver, package_url)
            label = "warm-up" if index == 0 else "round %d" % index
            print("%s (%s first): fetch %.0f ms, folio %.0f ms (the last byte in at %.0f ms), "
                  "ratio %.2f" % (label, "fetch" if fetch_first else "folio", fetched, took,
                                  received, took / fetched))
            if index == 0:
                continue
            bare.append(fetched)
            folio.append(took)
            tails.append(took - received)
            for into, figures in ((during, frame_figures(frames, span)),
                                  (idle, frame_figures(frames, quiet))):
                if figures:
                    into.append(figures)
    finally:
        driver.quit()
        content.close()
        site.close()
    fetch_ms, folio_ms = statistics.median(bare), statistics.median(folio)
    print("median of %d rounds: fetch %.0f ms (%.0f MB/s), folio download + verify + unpack "
          "%.0f ms (%.0f MB/s): %.2f x the fetch" % (
              len(bare), fetch_ms, size / 1e3 / fetch_ms, folio_ms, size / 1e3 / folio_ms,
              folio_ms / fetch_ms))
    print("of which after the last byte (unpacking, admission): median %.0f ms"
          % statistics.median(tails))
    if during and idle:
        def median_of(rows):
            return {k: statistics.median(r[k] for r in rows) for k in rows[0]}
        busy, calm = median_of(during), median_of(idle)
        print("frames during the download: " + describe(busy))
        print("frames idle, the book running: " + describe(calm))
        print("during - idle: work %+.2f ms, interval %+.2f ms" % (
            busy["work"] - calm["work"], busy["gap"] - calm["gap"]))
    print("load average: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    sys.exit(main())
