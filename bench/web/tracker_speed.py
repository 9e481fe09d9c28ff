#!/usr/bin/python3
"""The tracker in wasm (node, SIMD) against the desktop on the same footage, alternated.

tracker_speed.py --native build/release --web build/web [--rounds 5] [--work DIR]

Both hosts run bench/web/tracker_speed.cpp on the demo tour's first frames, rendered once as
PNG files: one full recognition among 50 targets (the lighthouse cover and 49 others, no time
budget, from nothing each frame) and the tracked frame with the demo's five targets (no time
budget either, so that both hosts search alike), both from gray pictures as the page hands
them to the tracker; then the camera picture's conversion to the tracker's gray and the
background's colours, in one pass (the runtime's) and in three (swizzle, cvtColor, swizzle
back), on each host. The tracker's cases first run their opening frames once untimed (wasm
runs in V8's baseline code until it is hot). Rounds
alternate which host goes first; each frame's best time over the rounds is kept (the machine is
shared: waits for a core fall out), and the figures are the median and mean of those (the mean
counts for the tracked frame, bimodal with a search every other frame). The machine is
shared: the load average is printed before and after, and only ratios from one run count.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
FOOTAGE = os.path.join(ROOT, "books", "demo", "footage", "tour_camera.json")
COVER = "cover_lighthouse"
# Tour frames with the lighthouse cover in view.
RECOGNIZE_FIRST, RECOGNIZE_COUNT = 70, 20


def load():
    return "load average %.1f %.1f %.1f on %d cores" % (os.getloadavg() + (os.cpu_count(),))


def prepare(args):
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(os.path.join(args.work, "covers"))
    frames = os.path.join(args.work, "frames")
    subprocess.run([os.path.join(args.native, "src", "tracking", "folio-tracking"), "footage",
                    FOOTAGE, "--out", frames, "--frames", str(args.frames)],
                   check=True, capture_output=True)
    subprocess.run([args.bench_native, "covers", os.path.join(args.work, "covers"), "49"],
                   check=True)
    demo = []
    with open(FOOTAGE) as f:
        for target in json.load(f)["targets"]:
            image = os.path.normpath(os.path.join(os.path.dirname(FOOTAGE), target["image"]))
            demo.append("%s %g %s\n" % (target["name"], target["width"], image))
    with open(os.path.join(args.work, "demo.txt"), "w") as out:
        out.writelines(demo)
    with open(os.path.join(args.work, "covers", "others.txt")) as f:
        others = f.readlines()
    with open(os.path.join(args.work, "fifty.txt"), "w") as out:
        out.writelines([line for line in demo if line.startswith(COVER + " ")] + others)
    return frames


def run(command):
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    return json.loads(done.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True, help="a desktop release build folder")
    parser.add_argument("--web", required=True, help="the web build folder")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--work", default="/tmp/folio-tracker-speed")
    args = parser.parse_args()
    args.bench_native = os.path.join(args.native, "bench", "web", "tracker_speed")
    wasm = ["node", "--no-experimental-fetch",
            os.path.join(args.web, "bench", "web", "tracker_speed.js")]
    print(load(), flush=True)
    frames = prepare(args)
    cases = {
        "recognition among 50": ["recognize", frames, os.path.join(args.work, "fifty.txt"),
                                 str(RECOGNIZE_FIRST), str(RECOGNIZE_COUNT)],
        "tracked frame": ["track", frames, os.path.join(args.work, "demo.txt"),
                          str(args.frames)],
        # Not a host comparison: the browser's camera picture before and after its one pass.
        "gray, one pass": ["gray", frames, "200"],
        "gray, three passes": ["gray3", frames, "200"],
    }
    results = {name: {"native": [], "wasm": []} for name in cases}
    for repeat in range(args.rounds):
        for name, case in cases.items():
            hosts = [("native", [args.bench_native]), ("wasm", wasm)]
            for host, command in hosts if repeat % 2 == 0 else reversed(hosts):
                results[name][host].append(run(command + case))
        print("round %d done, %s" % (repeat + 1, load()), flush=True)
    summary = {}
    for name, runs in results.items():
        native, web = runs["native"], runs["wasm"]
        same = {(r["checksum"], r["found"]) for r in native + web}
        if len(same) != 1:
            print("%s: the hosts saw different frames or found different targets: %s"
                  % (name, sorted(same)))
            return 1
        line = {"found": "%d of %d frames" % (native[0]["found"], native[0]["frames"])}
        # Each frame's best time over the rounds: what it costs when it got a core to itself,
        # the waits for one left out as far as the rounds allow.
        best = {host: [min(times) for times in zip(*(r["ms"] for r in runs[host]))]
                for host in ("native", "wasm")}
        for stat, of in (("medianMs", statistics.median), ("meanMs", statistics.fmean)):
            n, w = of(best["native"]), of(best["wasm"])
            line[stat] = {"native": round(n, 3), "wasm": round(w, 3), "ratio": round(w / n, 2)}
        line["medianOfRunMedians"] = round(statistics.median(r["medianMs"] for r in web)
                                           / statistics.median(r["medianMs"] for r in native), 2)
        summary[name] = line
        print("%s (%s), each frame's best of %d: median %.2f ms wasm / %.2f ms native = %.2f; "
              "mean %.2f / %.2f = %.2f (median of the runs' medians: %.2f)"
              % (name, line["found"], args.rounds, line["medianMs"]["wasm"],
                 line["medianMs"]["native"], line["medianMs"]["ratio"], line["meanMs"]["wasm"],
                 line["meanMs"]["native"], line["meanMs"]["ratio"], line["medianOfRunMedians"]))
    print(load())
    print(json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
