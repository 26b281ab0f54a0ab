#!/usr/bin/env python3
"""Finishes the browser page in PAGE_DIR, where the build put vessamire.js,
vessamire.wasm, the jobs worker (vessamire_jobs.js and .wasm) and sounds/: the page and its script from WEB_DIR with this
build's file sizes and version written in, the service worker's list of files,
the manifest and its icons drawn from our heart art, and a gzip copy beside
every file that compression makes smaller (for servers that send those).
usage: make_page.py WEB_DIR PAGE_DIR HEART_ART"""
import gzip
import hashlib
import json
import os
import struct
import sys
import zlib

PINK, DARK = (0xFF, 0x33, 0x66), (0x20, 0x20, 0x20)
COMPRESSED = (".html", ".js", ".wasm", ".webmanifest")


def heart(path):
    """The upright heart (frame 0) of the art file, as rows of True/False."""
    rows, inside = [], False
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line.startswith("// frame 0"):
            inside = True
        elif inside and line.startswith("//"):
            break
        elif inside and line and set(line) <= {".", "#"}:
            rows.append([c == "#" for c in line])
    if not rows:
        sys.exit("make_page: no frame 0 in " + path)
    return rows


def png(width, height, pixel):
    raw = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(art, size):
    """The heart in the accent colour on the game's background, filling the middle
    three fifths (inside the safe zone of a masked icon)."""
    cells = [(x, y) for y, row in enumerate(art) for x, on in enumerate(row) if on]
    x0, x1 = min(x for x, _ in cells), max(x for x, _ in cells) + 1
    y0, y1 = min(y for _, y in cells), max(y for _, y in cells) + 1
    scale = size * 3 // 5 // max(x1 - x0, y1 - y0)
    left = (size - (x1 - x0) * scale) // 2
    top = (size - (y1 - y0) * scale) // 2

    def pixel(x, y):
        ax, ay = (x - left) // scale + x0, (y - top) // scale + y0
        on = x >= left and y >= top and x0 <= ax < x1 and y0 <= ay < y1 and art[ay][ax]
        return PINK if on else DARK
    return png(size, size, pixel)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    web, page, art = sys.argv[1:4]
    read = lambda p: open(p, "rb").read()  # noqa: E731
    write(os.path.join(page, "host.js"), read(os.path.join(web, "host.js")))
    write(os.path.join(page, "manifest.webmanifest"), read(os.path.join(web, "manifest.webmanifest")))
    shape = heart(art)
    for size in (192, 512):
        write(os.path.join(page, "icons", "icon-%d.png" % size), icon(shape, size))

    sounds = sorted("sounds/" + n for n in os.listdir(os.path.join(page, "sounds")) if n.endswith(".ogg"))
    files = ["host.js", "vessamire.js", "vessamire.wasm", "vessamire_jobs.js", "vessamire_jobs.wasm", "manifest.webmanifest",
             "icons/icon-192.png", "icons/icon-512.png"] + sounds
    template = read(os.path.join(web, "index.html"))
    digest = hashlib.sha256(template)
    for name in files:
        data = read(os.path.join(page, name))
        digest.update(name.encode() + b"\0" + struct.pack(">Q", len(data)) + data)
    version = digest.hexdigest()[:16]
    sizes = {n: os.path.getsize(os.path.join(page, n)) for n in ("host.js", "vessamire.js", "vessamire.wasm")}
    build = json.dumps({"version": version, "sizes": sizes}, sort_keys=True)
    marker = b"@VESSAMIRE_BUILD@"
    if marker not in template:
        sys.exit("make_page: index.html has no " + marker.decode())
    write(os.path.join(page, "index.html"), template.replace(marker, build.encode()))
    worker = read(os.path.join(web, "sw.js")).decode()
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(["./"] + files))
    write(os.path.join(page, "sw.js"), worker.encode())

    for folder, _, names in os.walk(page):
        for n in names:
            path = os.path.join(folder, n)
            if n.endswith(".gz"):
                if not os.path.exists(path[:-3]):
                    os.remove(path)  # a copy of a file this build no longer has
                continue
            if not n.endswith(COMPRESSED):
                continue
            data = read(path)
            packed = gzip.compress(data, 9, mtime=0)
            if len(packed) < len(data):
                write(path + ".gz", packed)
            elif os.path.exists(path + ".gz"):
                os.remove(path + ".gz")


if __name__ == "__main__":
    main()
