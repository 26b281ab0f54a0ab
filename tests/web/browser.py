"""A small driver for the browser tests: Debian's Chromium, headless, spoken to
over its DevTools protocol on a pipe; a local server for the built page; and a
PNG reader for checking the pixels of screenshots."""
import base64
import fcntl
import functools
import http.server
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import serve_page  # noqa: E402

SKIP = 77  # ctest's SKIP_RETURN_CODE


def chromium_path():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Server:
    """Serves a folder on 127.0.0.1 at a free port, as scripts/web does (gzip copies
    to browsers that accept them). `slow` names files sent in pieces with pauses,
    so the loading screen stays up long enough to see; `drop` names files whose
    connection is closed halfway; `missing` names files answered 404; `swap` maps a
    file's name to another file sent in its place (wrong bytes, whole). Each may be
    changed while the server runs."""

    def __init__(self, root, slow=(), slow_seconds=1.5, drop=(), missing=(), swap=None, port=0):
        self.slow, self.drop, self.missing = set(slow), set(drop), set(missing)
        self.swap = dict(swap or {})
        self.requests = []
        server = self

        class Handler(serve_page.PageHandler):
            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def send_head(self):
                server.requests.append(self.path)
                name = self.path.split("?")[0].lstrip("/")
                if name in server.missing:
                    self.send_error(404, "File not found")
                    return None
                if name in server.swap:
                    self.path = "/" + server.swap[name]
                return super().send_head()

            def copyfile(self, source, outputfile):
                name = self.path.split("?")[0].lstrip("/")
                if name in server.drop:
                    data = source.read()
                    try:
                        outputfile.write(data[:len(data) // 2])
                        outputfile.flush()
                    except (BrokenPipeError, ConnectionResetError):
                        pass
                    self.close_connection = True
                    return
                if name not in server.slow:
                    return super().copyfile(source, outputfile)
                data = source.read()
                pieces = 10
                try:
                    for i in range(pieces):
                        outputfile.write(data[i * len(data) // pieces:(i + 1) * len(data) // pieces])
                        outputfile.flush()
                        time.sleep(slow_seconds / pieces)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the page went away mid-file

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                                     functools.partial(Handler, directory=root))
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless Chromium with a fresh profile, driven over --remote-debugging-pipe."""

    def __init__(self, width=800, height=600, profile=None):
        exe = chromium_path()
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="vessamire-chromium-")
        args = [exe, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-default-browser-check",
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
                "--window-size=%d,%d" % (width, height),]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
        args.append("about:blank")
        to_chrome_r, to_chrome_w = os.pipe()
        from_chrome_r, from_chrome_w = os.pipe()
        # Chromium reads commands on fd 3 and writes replies on fd 4.
        high_r = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
        high_w = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)

        def fds():
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        self.proc = subprocess.Popen(args, preexec_fn=fds, pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for fd in (to_chrome_r, from_chrome_w, high_r, high_w):
            os.close(fd)
        self.out = os.fdopen(to_chrome_w, "wb", buffering=0)
        self.inp = os.fdopen(from_chrome_r, "rb", buffering=0)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None
        self.size = (width, height)
        self.target = None
        self.new_tab()

    def new_tab(self):
        """Closes the tab under test (if any) and drives a fresh one in the same profile."""
        if self.target:
            self.session = None
            self.call("Target.closeTarget", targetId=self.target)
        self.target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=self.target, flatten=True)["sessionId"]
        self.events = []
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Log.enable")
        # The page's viewport exactly, whatever the window's frame takes.
        self.call("Emulation.setDeviceMetricsOverride", width=self.size[0], height=self.size[1],
                  deviceScaleFactor=1, mobile=False)

    def _read(self):
        while b"\0" not in self.buffer:
            # A browser that stops answering fails the test with a reason rather than holding it.
            if not select.select([self.inp], [], [], 90)[0]:
                raise RuntimeError("Chromium sent nothing for 90 s")
            chunk = self.inp.read(1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed the pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session and not method.startswith(("Target.", "Browser.")):
            message["sessionId"] = self.session
        self.out.write(json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def js(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            details = r["exceptionDetails"]
            raise RuntimeError("page script failed: %s %s" % (details.get("text"),
                                                              details.get("exception", {}).get("description")))
        return r["result"].get("value")

    def warnings(self):
        """The console's warnings and errors so far, the page's own and the browser's, as text."""
        self.call("Runtime.evaluate", expression="0")  # collects events that arrived meanwhile
        out = []
        for e in self.events:
            p = e.get("params", {})
            if e.get("method") == "Log.entryAdded" and p["entry"]["level"] in ("warning", "error"):
                out.append(p["entry"]["text"])
            elif e.get("method") == "Runtime.consoleAPICalled" and p["type"] in ("warning", "error"):
                out.append(" ".join(str(a.get("value", a.get("description", ""))) for a in p["args"]))
        return out

    def go(self, url):
        self.call("Page.navigate", url=url)

    def wait(self, what, condition, timeout=15, step=0.02):
        end = time.time() + timeout
        while time.time() < end:
            value = condition()
            if value:
                return value
            time.sleep(step)
        raise AssertionError("timed out waiting for " + what)

    def dump(self):
        text = self.js("typeof Module !== 'undefined' && Module.calledRun ? "
                       "UTF8ToString(Module._vessamire_dump()) : ''")
        return json.loads(text) if text else None

    def screenshot(self, path=None, clip=None, decode=True):
        """The page as a PNG (device pixels), kept at `path` when given; `clip` (x, y, width, height in CSS
        pixels) takes a part of it. Decoding here is slow for a large page: decode=False only keeps it."""
        params = {"format": "png"}
        if clip:
            params["clip"] = {"x": clip[0], "y": clip[1], "width": clip[2], "height": clip[3], "scale": 1}
        data = base64.b64decode(self.call("Page.captureScreenshot", **params)["data"])
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return read_png(data) if decode else None

    def mouse(self, kind, x, y, button="left"):
        held = {"left": 1, "right": 2}[button] if kind == "mousePressed" else 0
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, clickCount=1, buttons=held)

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y)

    def key_event(self, kind, key, code, key_code, modifiers=0):
        self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=key_code,
                  nativeVirtualKeyCode=key_code, modifiers=modifiers)

    def key(self, key, code, key_code, ctrl=False, shift=False):
        for kind in ("keyDown", "keyUp"):
            self.key_event(kind, key, code, key_code, (2 if ctrl else 0) | (8 if shift else 0))

    def intercept_file_chooser(self):
        self.call("Page.setInterceptFileChooserDialog", enabled=True)

    def chooser(self):
        """The file chooser the page opened since the last look, or None."""
        self.call("Runtime.evaluate", expression="0")  # collects events that arrived meanwhile
        for i, e in enumerate(self.events):
            if e.get("method") == "Page.fileChooserOpened":
                del self.events[i]
                return e["params"]
        return None

    def pick_file(self, chooser, path):
        self.call("DOM.setFileInputFiles", files=[path], backendNodeId=chooser["backendNodeId"])

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)


class Picture:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def get(self, x, y):
        r, g, b = self.rows[y][3 * x:3 * x + 3]
        return (r << 16) | (g << 8) | b

    def colours(self, x0=0, y0=0, x1=None, y1=None):
        x1 = self.width if x1 is None else x1
        y1 = self.height if y1 is None else y1
        seen = {}
        for y in range(y0, y1):
            for x in range(x0, x1):
                c = self.get(x, y)
                seen[c] = seen.get(c, 0) + 1
        return seen


def read_png(data):
    """8-bit RGB or RGBA, non-interlaced: what Chromium's screenshots are."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        rows.append(bytes(line) if channels == 3 else bytes(b for j, b in enumerate(line) if j % 4 != 3))
    return Picture(width, height, rows)
