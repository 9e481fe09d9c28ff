#!/usr/bin/python3
"""One glTF drawn by Folio and by three.js from the same place, side by side, to compare by eye.

    npm install --prefix tools/gltf_compare       # three.js, for this tool only
    tools/gltf_compare/compare.py MODEL.gltf --folio build/asan/src/app/folio --out DIR \\
        [--pose "X Y Z RX RY RZ"] [--scale S] [--time T] [--size WxH]

The model stands on a white page whose pose in camera space is --pose (metres, Euler degrees,
as a session script's `found … pose`). DIR gets folio.png, three.png and side.png (Folio left).
three.js lights the model with Folio's neutral room (one directional light and a sky over a
ground, without the image-based reflections), so shading may differ; placement, texture
orientation, wrapping, colours and alpha should not.
"""
import argparse
import functools
import http.server
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def euler_zxy(rx, ry, rz):
    """Folio's rotation: Z, then X, then Y (degrees), as a 3x3 row-major matrix."""
    x, y, z = (math.radians(a) for a in (rx, ry, rz))
    rot_x = [[1, 0, 0], [0, math.cos(x), -math.sin(x)], [0, math.sin(x), math.cos(x)]]
    rot_y = [[math.cos(y), 0, math.sin(y)], [0, 1, 0], [-math.sin(y), 0, math.cos(y)]]
    rot_z = [[math.cos(z), -math.sin(z), 0], [math.sin(z), math.cos(z), 0], [0, 0, 1]]
    mul = lambda a, b: [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    return mul(rot_y, mul(rot_x, rot_z))


def three_matrix(pose, scale):
    """three.js's camera-from-glTF matrix, column-major: Folio's camera space has +Z ahead and
    mirrors the file's x; three's camera looks down -Z."""
    r = euler_zxy(*pose[3:])
    m = [[r[i][j] * scale for j in range(3)] + [pose[i]] for i in range(3)] + [[0, 0, 0, 1]]
    for i in range(4):
        m[i][0] = -m[i][0]  # the file's x mirrored
    for j in range(4):
        m[2][j] = -m[2][j]  # Folio's +Z ahead is three's -Z
    return [m[i][j] for j in range(4) for i in range(4)]


def write_book(book, model, pose, scale, at):
    os.makedirs(os.path.join(book, "scenes"))
    os.makedirs(os.path.join(book, "sessions"))
    shutil.copytree(os.path.dirname(os.path.abspath(model)), os.path.join(book, "models"))
    subprocess.run(["convert", "-size", "8x8", "xc:white", os.path.join(book, "page.png")],
                   check=True)
    json.dump({"format": "folio-book/1", "name": "Compare", "version": "1.0",
               "startScene": "S", "scenes": {"S": "scenes/s.json"}},
              open(os.path.join(book, "book.json"), "w"))
    components = [{"type": "MeshRenderer", "mesh": "models/" + os.path.basename(model)}]
    if json.load(open(model)).get("animations"):
        components.append({"type": "Animation", "clip": ""})  # every animation, as three plays them
    json.dump({"format": "folio-scene/1", "name": "S", "objects": [{
        "name": "Page",
        "components": [{"type": "ImageTarget", "image": "page.png", "width": 0.2}],
        "children": [{"name": "Model", "scale": [scale] * 3,
                      "components": components}]}]},
        open(os.path.join(book, "scenes", "s.json"), "w"))
    with open(os.path.join(book, "sessions", "s.session"), "w") as f:
        f.write("at 0 found /Page pose %s\n" % " ".join(str(v) for v in pose))
        f.write("at %s screenshot folio.png\nat %s end\n" % (at, at))


def draw_three(root, model, size, fov, matrix, t, out):
    from selenium import webdriver

    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
    handler.log_message = lambda *a: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--window-size=%d,%d" % (size[0] + 50, size[1] + 200)):
        options.add_argument(arg)
    driver = webdriver.Chrome(options=options)
    try:
        driver.get("http://127.0.0.1:%d/reference.html?w=%d&h=%d&fov=%s&model=%s&matrix=%s&t=%s" % (
            server.server_address[1], size[0], size[1], fov, "models/" + os.path.basename(model),
            ",".join("%.9g" % v for v in matrix), t))
        for _ in range(200):
            if driver.title:
                break
            time.sleep(0.1)
        if driver.title != "drawn":
            sys.exit("three.js: " + (driver.title or "nothing drawn"))
        data = driver.execute_script("return document.querySelector('canvas').toDataURL('image/png')")
        import base64
        open(out, "wb").write(base64.b64decode(data.split(",")[1]))
    finally:
        driver.quit()
        server.shutdown()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("model")
    p.add_argument("--folio", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--pose", default="0 0 0.25 -60 0 0")
    p.add_argument("--scale", type=float, default=0.05)
    p.add_argument("--time", default="0.05")
    p.add_argument("--size", default="480x360")
    a = p.parse_args()
    pose = [float(v) for v in a.pose.split()]
    size = [int(v) for v in a.size.split("x")]
    if not os.path.isdir(os.path.join(HERE, "node_modules", "three")):
        sys.exit("three.js is missing: npm install --prefix " + HERE)
    os.makedirs(a.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="folio_gltf_compare_")
    try:
        book = os.path.join(work, "book")
        write_book(book, a.model, pose, a.scale, a.time)
        subprocess.run([a.folio, "run", book, "--script", os.path.join(book, "sessions", "s.session"),
                        "--render", a.size], cwd=a.out, check=True)
        os.symlink(os.path.join(HERE, "node_modules"), os.path.join(book, "node_modules"))
        shutil.copy(os.path.join(HERE, "reference.html"), book)
        draw_three(book, a.model, size, 60, three_matrix(pose, a.scale), a.time,
                   os.path.join(a.out, "three.png"))
    finally:
        shutil.rmtree(work)
    subprocess.run(["convert", os.path.join(a.out, "folio.png"), os.path.join(a.out, "three.png"),
                    "+append", os.path.join(a.out, "side.png")], check=True)
    print(os.path.join(a.out, "side.png"))


if __name__ == "__main__":
    main()
