#!/usr/bin/env python3
"""How quickly the browser version shows its first picture (the page's loading
bar) and reaches the intro, and how much the page transfers: on loopback, and on
a slow link (Chromium's network throttling: 1.5 Mbps, 400 ms). Serves build/web
(scripts/web --build-only makes it) as scripts/web does, compressed, to headless
Chromium, a fresh profile each run.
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

TRANSFERRED = ("performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
               ".reduce((n, e) => n + (e.transferSize ? e.encodedBodySize : 0), 0)")
DECODED = ("performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
           ".reduce((n, e) => n + (e.decodedBodySize || 0), 0)")
SOUNDS_IN = ("performance.getEntriesByType('resource').filter(e => e.name.endsWith('.ogg') && e.responseEnd > 0)"
             ".length === 3")


def measure(link):
    first, intro, at_intro, whole, raw = [], [], [], [], []
    for _ in range(runs):
        server = browser.Server(page)
        b = browser.Browser(800, 600)
        try:
            if link:
                mbps, latency = link
                b.call("Network.enable")
                b.call("Network.emulateNetworkConditions", offline=False, latency=latency,
                       downloadThroughput=mbps * 1e6 / 8, uploadThroughput=mbps * 1e6 / 8)
            b.go(server.url)
            first.append(b.wait("the first picture",
                                lambda: b.js("window.VessamireLoader && VessamireLoader.firstPicture"), timeout=30))
            b.wait("the intro", lambda: (lambda d: d and d["scene"] == "Intro")(b.dump()), timeout=60)
            intro.append(b.js("performance.now()"))
            at_intro.append(b.js(TRANSFERRED))
            b.wait("the sounds", lambda: b.js(SOUNDS_IN), timeout=60)
            whole.append(b.js(TRANSFERRED))
            raw.append(b.js(DECODED))
        finally:
            b.close()
            server.close()
    name = "loopback" if not link else "%.1f Mbps, %d ms" % link
    print("%s: first picture median %.0f ms (worst %.0f), intro median %.0f ms (worst %.0f), %d runs"
          % (name, statistics.median(first), max(first), statistics.median(intro), max(intro), runs))
    print("%s: transferred %.0f KiB by the intro, %.0f KiB with the sounds (%.0f KiB uncompressed)"
          % (name, statistics.median(at_intro) / 1024, statistics.median(whole) / 1024,
             statistics.median(raw) / 1024))


measure(None)
measure((1.5, 400))
