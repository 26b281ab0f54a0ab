#!/usr/bin/env python3
"""How quickly the browser version shows its first picture and reaches the intro,
and how much the page transfers. Serves build/web (scripts/web --build-only makes
it) on loopback to headless Chromium, a fresh profile each run.
usage: bench/web_load.py [PAGE_DIR] [RUNS]"""
import os
import statistics
import sys

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
import browser  # noqa: E402

page = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "web")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
if not browser.chromium_path() or not os.path.exists(os.path.join(page, "vessamire.wasm")):
    sys.exit("needs Chromium and a built page (scripts/web --build-only)")

first, intro, sizes = [], [], []
for _ in range(runs):
    server = browser.Server(page)
    b = browser.Browser(800, 600)
    try:
        b.go(server.url)
        first.append(b.wait("the first picture", lambda: b.js("window.VessamireHost && VessamireHost.firstPicture()")))
        b.wait("the intro", lambda: (lambda d: d and d["scene"] == "Intro")(b.dump()))
        intro.append(b.js("performance.now()"))
        sizes.append(b.js("performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
                          ".reduce((n, e) => n + (e.encodedBodySize || 0), 0)"))
    finally:
        b.close()
        server.close()

print("first picture: median %.0f ms, worst %.0f ms after navigation starts (%d runs)"
      % (statistics.median(first), max(first), runs))
print("intro reached: median %.0f ms" % statistics.median(intro))
print("transferred: %.0f KiB (uncompressed; no server compression)" % (statistics.median(sizes) / 1024))
