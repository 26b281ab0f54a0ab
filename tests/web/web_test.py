"""The game in a real browser: Debian's Chromium, headless, on the page that
scripts/web builds. usage: web_test.py CASE PAGE_DIR OUT_DIR
Screenshots are kept in OUT_DIR. Exits 77 (skipped) without Chromium."""
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

PINK, BLACK, GREY, WHITE = 0xFF3366, 0x202020, 0x787878, 0xEEEEEE
ANDROID = ("Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/120.0 Mobile Safari/537.36")


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Game:
    """The page in a browser, with the game's dump for finding things on screen."""

    def __init__(self, page_dir, out_dir, width=800, height=600, slow=(), profile=None, slow_seconds=1.5, drop=(),
                 missing=(), swap=None):
        self.out_dir = out_dir
        self.server = browser.Server(page_dir, slow=slow, slow_seconds=slow_seconds, drop=drop, missing=missing,
                                     swap=swap)
        self.b = browser.Browser(width, height, profile=profile)

    def open(self):
        self.b.go(self.server.url)

    def close(self):
        self.b.close()
        self.server.close()

    def reload_softly(self):
        """Reloads as a player does (through the service worker, unlike reload), and waits for the new page."""
        self.b.js("window.beforeReload = true")
        self.b.call("Page.reload")
        self.b.wait("the new page", lambda: self.b.js("!window.beforeReload && typeof Module !== 'undefined'"))

    def reload(self):
        """Reloads the page and waits until the new one runs (the old one answers until it goes)."""
        self.b.js("window.beforeReload = true")
        self.b.call("Page.reload", ignoreCache=True)
        self.b.wait("the new page", lambda: self.b.js("!window.beforeReload && typeof Module !== 'undefined'"))

    def dump(self):
        return self.b.dump()

    def until(self, what, test, timeout=15):
        return self.b.wait(what, lambda: (lambda d: d if d and test(d) else None)(self.dump()), timeout)

    def frames(self, n):
        """Lets the game run n more frames."""
        start = self.dump()["frame"]
        return self.until("%d frames" % n, lambda d: d["frame"] >= start + n)

    def until_scene(self, scene, timeout=15):
        return self.until("scene " + scene, lambda d: d["scene"] == scene, timeout)

    def placement(self):
        """Where the picture sits (CSS pixels), how many CSS pixels a logical pixel covers, and its logical size."""
        p = self.b.wait("a picture", lambda: self.b.js("window.VessamireHost && VessamireHost.placement()"))
        return [p["left"], p["top"], p["per"], p["w"], p["h"]]

    def at(self, lx, ly):
        left, top, per, _, _ = self.placement()
        return left + (lx + 0.5) * per, top + (ly + 0.5) * per

    def click(self, lx, ly):
        self.b.click(*self.at(lx, ly))

    def tap(self, lx, ly):
        x, y = self.at(lx, ly)
        self.b.touch("touchStart", x, y)
        self.b.touch("touchEnd", x, y)

    def button(self, d, caption):
        for b in d["buttons"]:
            if (b["caption"] or b["icon"]) == caption and b["visible"] and not b["disabled"]:
                cx, cy = b["x"] + b["w"] / 2, b["y"] + b["h"] / 2
                if not b["noCamera"]:
                    cx, cy = cx - d["camera"][0], cy - d["camera"][1]
                return cx, cy
        raise AssertionError("no button %r in %s" % (caption, d["scene"]))

    def until_level(self, level_id):
        """A level scene past its first frame, with its story up (its camera is set by then)."""
        first = self.until("level %d" % level_id, lambda d: d["scene"] == "Level" and d["level"]["id"] == level_id)
        return self.until("level %d to settle" % level_id,
                          lambda d: d["frame"] >= first["frame"] + 2 and d["level"]["storyUp"])

    def cog(self, d, i):
        c = d["cogs"][i]
        return c["x"] - d["camera"][0], c["y"] - d["camera"][1]

    def shot(self, name):
        return self.b.screenshot(os.path.join(self.out_dir, name))

    def logical(self, pic):
        """A look-up of logical pixels in a screenshot (device pixels on a phone), for the canvas as placed now."""
        left, top, per, _, _ = self.placement()
        ratio = pic.width / self.b.js("window.innerWidth")
        return lambda lx, ly: pic.get(int((left + (lx + 0.5) * per) * ratio), int((top + (ly + 0.5) * per) * ratio))

    def to_menu(self, press):
        self.until("the intro to show its verse", lambda d: d["scene"] == "Intro" and d["frame"] > 30)
        press(10, 10)
        first = self.until_scene("Menu")
        # Past its fade-in from the intro's black.
        return self.until("the menu to settle", lambda d: not d["menu"]["tweenRunning"]
                          and d["frame"] > first["frame"] + 45)

    def to_level_select(self, press):
        d = self.to_menu(press)
        press(*self.button(d, "Level Select"))
        return self.until("the level select page", lambda d: d["menu"]["page"] == "levelSelect"
                          and not d["menu"]["tweenRunning"])


def throttle(b, mbps=1.5, latency_ms=400):
    b.call("Network.enable")
    b.call("Network.emulateNetworkConditions", offline=False, latency=latency_ms,
           downloadThroughput=mbps * 1e6 / 8, uploadThroughput=mbps * 1e6 / 8)


def loading_then_intro(page_dir, out_dir):
    # A slow link (1.5 Mbps, 400 ms): the page's own bar is up long before the module is in. The
    # module comes slower still, so the bar stays up long enough to look at on a busy machine.
    g = Game(page_dir, out_dir, 800, 600, slow={"vessamire.wasm"}, slow_seconds=4)
    try:
        throttle(g.b)
        start = time.time()
        g.open()
        first = g.b.wait("the first picture", lambda: g.b.js(
            "window.VessamireLoader && VessamireLoader.firstPicture"))
        print("first picture %.0f ms after navigation starts (bench/web_load.py measures it)" % first)
        state = g.b.js("[typeof Module === 'undefined' || !Module.calledRun, !window.VessamireHost,"
                       " VessamireLoader.bytesLoaded() < VessamireLoader.bytesTotal()]")
        check(state == [True, True, True], "the bar came after the game's files: %s" % state)
        g.b.wait("the bar to fill a little", lambda: g.b.js(
            "VessamireLoader.bytesLoaded() > VessamireLoader.bytesTotal() / 4 && !VessamireLoader.started"))
        check(g.dump() is None, "the game was built before its data arrived")
        pic = g.shot("loading.png")
        # Bar: 640 wide at x = 80, rows 290..309, inside a 2-pixel border of the accent; the loaded
        # part from the left in the background colour.
        check(pic.get(79, 300) == PINK and pic.get(78, 288) == PINK, "no accent border around the bar")
        check(pic.get(5, 5) == BLACK and pic.get(400, 200) == BLACK, "the loading screen's background is not BLACK")
        check(pic.get(81, 300) == BLACK, "the loaded part of the bar is not BLACK")
        check(pic.get(80 + 636, 300) == PINK, "the unloaded part of the bar is not the accent")
        below = pic.colours(300, 312, 500, 345)
        check(below.get(PINK, 0) > 20, "no percentage below the bar")
        d = g.until_scene("Intro")
        print("intro after %.1f s" % (time.time() - start))
        check(d["screen"] == {"w": 134, "h": 100, "scale": 6}, "screen %s at 800x600" % d["screen"])
        g.until("the verse to fade in", lambda d: d["frame"] > 150)
        pic = g.shot("intro.png")
        left, top, per, cw, ch = g.placement()
        check((cw, ch) == (134, 100) and per == 6 and top == 0, "canvas %sx%s at %s per pixel" % (cw, ch, per))
        colours = pic.colours(int(left), 0, int(left) + 800 - 4, 600)
        check(colours.get(WHITE, 0) > 500, "no verse text in WHITE on the intro")
        check(max(colours, key=colours.get) == BLACK, "the intro's background is not BLACK")
        # Crisp: a logical pixel is a 6x6 block of one colour (no smoothing at the edges).
        for y in range(0, 96, 6):
            for x in range(int(left), int(left) + 780, 6):
                block = {pic.get(x + i, y + j) for i in range(6) for j in range(6)}
                check(len(block) == 1, "a logical pixel at (%d, %d) is blurred: %s" % (x, y, block))
    finally:
        g.close()


def solve_level_1(g, records_before=0):
    d = g.to_level_select(g.click)
    g.click(*g.button(d, "2"))
    d = g.until_level(1)
    g.shot("level1-story.png")
    g.click(5, 50)  # away from the cog: dismisses the story
    d = g.until("the story to go", lambda d: not d["level"]["storyUp"])
    check(d["level"]["clicks"] == 0, "the click that dismissed the story counted")
    g.click(*g.cog(d, 0))
    d = g.until("the first turn to end", lambda d: d["level"]["clicks"] == 1 and d["rotating"] is None)
    g.click(*g.cog(d, 0))
    d = g.until("the win", lambda d: d["level"]["gameOver"])
    check(d["level"]["clicks"] == 2 and d["level"]["minClicks"] == 2, "solved in %d" % d["level"]["clicks"])
    g.shot("level1-solved.png")
    records = d["stores"]["vessamire"]["levels"]
    check(len(records) == records_before + 1, "the win was not saved: %s" % d["stores"]["vessamire"])
    return records, d


def until_panel(g, won):
    """The completion panel, checked to come 199 frames after the win (the level's time runs from 0 on the
    winning frame and stops when the panel takes over)."""
    d = g.until("the completion panel", lambda d: d["panel"] and d["level"]["clickThrough"], timeout=20)
    check(d["level"]["id"] == won["level"]["id"], "the panel is on another scene: %s" % d["level"])
    check(d["level"]["time"] == 198, "the panel came %s frames after the win" % (d["level"]["time"] + 1))
    return g.frames(12)  # the gathering is over: its hearts fill the screen


def check_panel_on_screen(g, d, pic):
    """The histogram frame where the dump puts it: a grey border round black, on the hearts' pink, and the
    player's own count as a pink bar standing on the axis; the panel's buttons over the pink."""
    f = d["panel"]["frame"]
    x0, y0, w, h = int(f["x"]), int(f["y"]), f["w"], f["h"]
    px = g.logical(pic)
    for x in range(x0, x0 + w):
        check(px(x, y0) == GREY and px(x, y0 + h - 1) == GREY, "no grey border at column %d of the frame" % x)
    for y in range(y0, y0 + h):
        check(px(x0, y) == GREY and px(x0 + w - 1, y) == GREY, "no grey border at row %d of the frame" % y)
    check(px(x0 + 1, y0 + 1) == BLACK and px(x0 + w - 2, y0 + h - 2) == BLACK, "the frame's inside is not BLACK")
    check(px(x0 - 1, y0 + h // 2) == PINK and px(x0 + w, y0 - 1) == PINK, "the frame is not on the hearts' pink")
    # Below the result text only the histogram is pink: the player's bar, one pixel wide.
    r = d["panel"]["result"]
    below = int(r["y"] + r["h"])
    bar = [(x, y) for y in range(below, y0 + h - 1) for x in range(x0 + 1, x0 + w - 1) if px(x, y) == PINK]
    check(bar and len({x for x, _ in bar}) == 1, "no one-pixel pink bar in the histogram: %s" % bar)
    bx, by = bar[0][0], max(y for _, y in bar)
    # The axis starts at count 1 (no count so high that the graph shifts): the bar of count c stands
    # on it, c - 1 pixels from its left end.
    clicks = d["level"]["clicks"]
    axis = by + 1
    check(px(bx, axis) == GREY, "the pink bar does not stand on the axis")
    check(px(bx - clicks + 1, axis) == GREY and px(bx - clicks, axis) == BLACK,
          "the pink bar is not at %d on the axis" % clicks)
    for b in d["panel"]["buttons"]:
        if b["added"]:
            row = [px(x, int(b["y"] + b["h"] / 2)) for x in range(int(b["x"]), int(b["x"] + b["w"]))]
            check(WHITE in row and set(row) <= {WHITE, PINK}, "%r is not white on pink: %s"
                  % (b["caption"], {hex(c) for c in row}))


def panel_then_next_level(g, won):
    """Waits for the panel over the solved level, checks it on screen, then its "Next level" by click."""
    d = until_panel(g, won)
    check(d["panel"]["result"]["lines"] == ["Clicks: 2", "Best possible!"], "result %s" % d["panel"]["result"])
    added = [b["caption"] for b in d["panel"]["buttons"] if b["added"]]
    check(added == ["Next level", "Retry", "Main menu"], "the panel's buttons: %s" % added)
    check_panel_on_screen(g, d, g.shot("level1-panel.png"))
    # The pointer reaches the panel: its button takes the hover colour, then the click leads on.
    g.b.mouse("mouseMoved", *g.at(*g.button(d, "Next level")))
    d = g.until("Next level hovered", lambda d: [b for b in d["buttons"] if b["caption"] == "Next level"
                                                 and b["tint"] == "#202020"])
    pic = g.shot("level1-panel-hover.png")
    b = [b for b in d["panel"]["buttons"] if b["caption"] == "Next level"][0]
    px = g.logical(pic)
    row = {px(x, int(b["y"] + b["h"] / 2)) for x in range(int(b["x"]), int(b["x"] + b["w"]))}
    check(BLACK in row and WHITE not in row, "the hovered caption is not BLACK on screen: %s" % row)
    check(g.b.js("document.getElementById('screen').style.cursor") == "pointer", "no hand over the button")
    g.click(*g.button(d, "Next level"))
    d = g.until_level(won["level"]["id"] + 1)
    check(d["panel"] is None and d["level"]["clicks"] == 0 and not d["level"]["gameOver"],
          "not a fresh next level: %s" % d["level"])
    return d


def sound(g):
    return g.b.js("VessamireHost.soundState()")


def play_level_1_then_reload(page_dir, out_dir):
    # The music arrives slowly: the game does not wait for it, and plays it once it is in.
    g = Game(page_dir, out_dir, 800, 600, slow={"sounds/music.ogg"}, slow_seconds=4)
    try:
        g.open()
        g.until_scene("Intro")
        s = sound(g)
        check(s["context"] == "suspended", "sound started before any gesture: %s" % s)
        check("music" not in s["decoded"], "the intro waited for the music: %s" % s)
        s = g.b.wait("the other sounds", lambda: (lambda s: s if set(s["decoded"]) >= {"complete", "rotate"}
                                                   else None)(sound(g)))
        records, won = solve_level_1(g)
        s = g.b.wait("the music", lambda: (lambda s: s if s["music"] else None)(sound(g)), timeout=10)
        check(s["context"] == "running" and s["decoded"] == ["complete", "music", "rotate"] and s["channels"] >= 1,
              "no music or turning sound after the first clicks: %s" % s)
        panel_then_next_level(g, won)
        # Mute with the M key; it is saved at once.
        g.b.key("m", "KeyM", 77)
        g.until("mute", lambda d: d["stores"]["audio"].get("mute") is True)
        g.reload()
        d = g.until_scene("Intro")
        check(d["stores"]["vessamire"]["levels"] == records, "progress lost: %s" % d["stores"]["vessamire"])
        check(d["stores"]["audio"].get("mute") is True, "mute lost: %s" % d["stores"]["audio"])
        d = g.to_level_select(g.click)
        marks = [b["tooltip"] for b in d["buttons"] if b["caption"] == "2"]
        check(marks and marks[0] != "Not completed", "level 2 does not show as completed: %s" % marks)
        muted = [b for b in d["buttons"] if b["icon"] == "AUDIO_MUTE"]
        check(muted and muted[0]["visible"], "the menu does not show the muted state")
        s = sound(g)
        check(s["context"] == "running" and not s["music"], "the first gesture unlocked sound but lost mute: %s" % s)
        g.shot("reload-level-select.png")
        check(g.b.warnings() == [], "the console: %s" % g.b.warnings())
    finally:
        g.close()


def touch(page_dir, out_dir):
    g = Game(page_dir, out_dir, 844, 390)
    try:
        g.b.call("Emulation.setDeviceMetricsOverride", width=844, height=390, deviceScaleFactor=2, mobile=True)
        g.b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        g.b.call("Emulation.setUserAgentOverride", userAgent=ANDROID, platform="Linux armv8l")
        g.open()
        d = g.until_scene("Intro")
        check(d["main"]["touchscreen"] and d["main"]["clicks_string"] == "Taps", "not in touch mode: %s" % d["main"])
        # 1688x780 device pixels: scale 7, a landscape layout.
        check(d["screen"]["scale"] == 7, "screen %s" % d["screen"])
        d = g.to_menu(g.tap)
        g.shot("touch-menu.png")
        g.tap(*g.button(d, "Level Select"))
        d = g.until("the level select page", lambda d: d["menu"]["page"] == "levelSelect"
                    and not d["menu"]["tweenRunning"])
        g.tap(*g.button(d, "2"))
        d = g.until_level(1)
        check(d["level"]["counter"].startswith("Taps"), "counter reads %r" % d["level"]["counter"])
        cog = g.cog(d, 0)
        g.tap(*cog)  # on the cog: dismisses the story and clicks nothing
        d = g.until("the story to go", lambda d: not d["level"]["storyUp"])
        d = g.frames(20)
        check(d["level"]["clicks"] == 0 and d["level"]["queue"] == 0, "the story's tap clicked the cog")
        # Press on the cog, slide off, lift: no tap.
        x, y = g.at(*cog)
        g.b.touch("touchStart", x, y)
        g.b.touch("touchMove", x, y + 40 * g.placement()[2])
        g.b.touch("touchEnd", x, y)
        check(g.frames(20)["level"]["clicks"] == 0, "sliding off the cog still tapped it")
        g.tap(*cog)
        d = g.until("the tap to count", lambda d: d["level"]["clicks"] == 1)
        check(d["level"]["counter"] == "Taps: 1/2", "counter reads %r" % d["level"]["counter"])
        g.shot("touch-level1.png")
        g.until("the turn to end", lambda d: d["rotating"] is None)
        g.tap(*cog)
        won = g.until("the win", lambda d: d["level"]["gameOver"])
        d = until_panel(g, won)
        # The frame mid-screen, "Retry" and "Next level" on the bottom row, no "Main menu".
        p, H = d["panel"], d["screen"]["h"]
        check(p["frame"]["y"] == (H - p["frame"]["h"]) / 2, "frame at %s on a screen %d high" % (p["frame"], H))
        rows = {b["caption"]: b["y"] for b in p["buttons"] if b["added"]}
        check(rows == {"Next level": H - 2 - 13, "Retry": H - 2 - 13}, "the panel's buttons: %s" % p["buttons"])
        check(p["result"]["lines"] == ["Taps: 2", "Best possible!"], "result %s" % p["result"])
        check_panel_on_screen(g, d, g.shot("touch-panel.png"))
        # A tap on "Retry" (any key would lead on, a tap does only on a button).
        g.tap(*g.button(d, "Retry"))
        d = g.until("the level again", lambda d: d["scene"] == "Level" and not d["level"]["gameOver"])
        check(d["level"]["id"] == 1 and d["level"]["clicks"] == 0 and d["panel"] is None,
              "Retry did not restart level 1: %s" % d["level"])
        # Sound started on the first tap's lift, with no refusal for starting on its press.
        check(sound(g)["context"] == "running", "no sound after taps: %s" % sound(g))
        check(g.b.warnings() == [], "the console: %s" % g.b.warnings())
    finally:
        g.close()


def save_and_open_a_level(page_dir, out_dir):
    import glob
    import tempfile
    downloads = tempfile.mkdtemp(prefix="vessamire-downloads-")
    g = Game(page_dir, out_dir, 800, 600)
    try:
        g.b.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        g.b.intercept_file_chooser()
        g.open()
        d = g.to_level_select(g.click)
        g.click(*g.button(d, "2"))
        d = g.until_level(1)
        g.click(5, 50)
        d = g.until("the story to go", lambda d: not d["level"]["storyUp"])
        board = lambda d: [(h["x"], h["y"], h["rot"]) for h in d["hearts"]]  # noqa: E731
        saved = board(d)
        g.b.key("s", "KeyS", 83, ctrl=True)
        files = g.b.wait("the download", lambda: [f for f in glob.glob(downloads + "/*")
                                                  if not f.endswith(".crdownload")])
        check(os.path.basename(files[0]) == "vessamire-level.dat", "downloaded as %s" % files)
        g.click(*g.cog(d, 0))
        d = g.until("a turn", lambda d: d["level"]["clicks"] == 1 and d["rotating"] is None)
        check(board(d) != saved, "the turn moved no heart")
        g.b.key("o", "KeyO", 79, ctrl=True)
        chooser = g.b.wait("the file chooser", g.b.chooser)
        g.b.pick_file(chooser, files[0])
        d = g.until("the saved level back", lambda d: board(d) == saved)
        check(not g.b.js("!!document.getElementById('open-file')"), "the file input stayed in the page")
        # A file far larger than any level is refused, as on the desktop, and changes nothing.
        g.click(*g.cog(d, 0))
        d = g.until("a turn", lambda d: d["level"]["clicks"] == 1 and d["rotating"] is None)
        turned = board(d)
        huge = os.path.join(downloads, "huge.dat")
        with open(huge, "wb") as f:
            f.truncate(65 << 20)
        g.b.key("o", "KeyO", 79, ctrl=True)
        g.b.pick_file(g.b.wait("the file chooser", g.b.chooser), huge)
        g.b.wait("the file input to go", lambda: not g.b.js("!!document.getElementById('open-file')"))
        check(board(g.frames(10)) == turned, "a huge file replaced the level")
    finally:
        g.close()
        import shutil
        shutil.rmtree(downloads, ignore_errors=True)


def damaged_store_is_kept_aside(page_dir, out_dir):
    g = Game(page_dir, out_dir, 800, 600)
    try:
        g.open()
        g.until_scene("Intro")
        # Read as the desktop reads its file: a number too large for a double is the largest that fits.
        g.b.js("localStorage.setItem('vessamire:vessamire', '{\"totalScore\": 25, \"big\": 1e400}')")
        g.reload()
        d = g.until_scene("Intro")
        stored = d["stores"]["vessamire"]
        check(stored.get("totalScore") == 25 and stored.get("big") == 1.7976931348623157e308, "read as %s" % stored)
        check(not g.b.js("Object.keys(localStorage).filter(k => k.includes('.damaged-'))"), "moved aside")
        # A NUL inside must not cut the copy kept aside short.
        damaged = "'{\"mute\": \"a\\u0000b'"
        g.b.js("localStorage.setItem('vessamire:audio', %s)" % damaged)
        g.reload()
        d = g.until_scene("Intro")
        check(d["stores"]["audio"].get("mute") is not True, "a damaged store was read: %s" % d["stores"]["audio"])
        aside = "Object.keys(localStorage).filter(k => k.startsWith('vessamire:audio.damaged-'))"
        kept = g.b.js(aside)
        check(len(kept) == 1, "the damaged value was not kept aside: %s" % kept)
        check(g.b.js("localStorage.getItem(%r) === %s" % (kept[0], damaged)) is True, "the kept copy differs")
        # Moved, not copied: the next load finds nothing damaged to set aside again.
        check(g.b.js("localStorage.getItem('vessamire:audio')") is None, "the damaged value was left in place")
        g.reload()
        g.until_scene("Intro")
        check(g.b.js(aside) == kept, "set aside again: %s" % g.b.js(aside))
        # A flush writes the store anew and leaves the kept copy alone.
        g.b.key("m", "KeyM", 77)
        g.until("mute", lambda d: d["stores"]["audio"].get("mute") is True)
        check(g.b.js("JSON.parse(localStorage.getItem('vessamire:audio')).mute") is True, "mute not flushed")
        check(g.b.js("localStorage.getItem(%r) === %s" % (kept[0], damaged)) is True, "the kept copy was overwritten")
        # When no copy can be kept aside (storage full), the damaged value stays and is never written over.
        g.b.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "const put = Storage.prototype.setItem; Storage.prototype.setItem = function (k, v) {"
            " if (String(k).includes('.damaged-')) throw new Error('full'); return put.call(this, k, v); };"))
        g.b.js("localStorage.setItem('vessamire:audio', 'oops')")
        g.reload()
        g.until_scene("Intro")
        g.b.key("m", "KeyM", 77)
        g.until("mute in memory", lambda d: d["sound"]["mute"] is True)
        check(g.b.js("localStorage.getItem('vessamire:audio')") == "oops", "the damaged value was written over")
        check(len(g.b.js("Object.keys(localStorage).filter(k => k.includes('.damaged-'))")) == 1, "a copy appeared")
    finally:
        g.close()


def another_tabs_progress_is_kept(page_dir, out_dir):
    # Another tab of the game saves a solve; this tab's next save must keep it.
    import json
    g = Game(page_dir, out_dir, 800, 600)
    try:
        g.open()
        g.until_scene("Intro")
        other = {"levels": {"f" * 32: {"completed": True, "leastClicks": 3}}, "totalScore": 7}
        g.b.js("localStorage.setItem('vessamire:vessamire', %s);"
               "window.dispatchEvent(new StorageEvent('storage', {key: 'vessamire:vessamire',"
               " newValue: localStorage.getItem('vessamire:vessamire'), storageArea: localStorage}))"
               % json.dumps(json.dumps(other)))
        g.until("the other tab's solve", lambda d: "f" * 32 in d["stores"]["vessamire"].get("levels", {}))
        records, _ = solve_level_1(g, records_before=1)
        stored = json.loads(g.b.js("localStorage.getItem('vessamire:vessamire')"))
        check(set(stored["levels"]) == set(records) and "f" * 32 in records, "stored: %s" % stored["levels"])
        # Muted in the other tab: this one's music goes too, and comes back when it is unmuted there.
        g.until("the music", lambda d: d["sound"]["musicPlaying"] and d["sound"]["musicVolume"] == 1)
        other_tab = ("localStorage.setItem('vessamire:audio', %s);"
                     "window.dispatchEvent(new StorageEvent('storage', {key: 'vessamire:audio',"
                     " newValue: localStorage.getItem('vessamire:audio'), storageArea: localStorage}))")
        g.b.js(other_tab % json.dumps(json.dumps({"mute": True})))
        g.until("mute here too", lambda d: d["sound"]["mute"] is True and d["sound"]["musicVolume"] == 0)
        g.b.js(other_tab % json.dumps(json.dumps({"mute": False})))
        g.until("sound back", lambda d: d["sound"]["mute"] is False and d["sound"]["musicVolume"] == 1)
        check(json.loads(g.b.js("localStorage.getItem('vessamire:audio')")) == {"mute": False},
              "the audio store: %s" % g.b.js("localStorage.getItem('vessamire:audio')"))
    finally:
        g.close()


def http_through_fetch(page_dir, out_dir):
    import http.server
    import json
    import threading
    check_dir = os.path.join(os.path.dirname(os.path.abspath(page_dir)), "web-build", "check")
    if not os.path.exists(os.path.join(check_dir, "web_host_check.wasm")):
        raise AssertionError("no host check page in %s" % check_dir)
    g = Game(check_dir, out_dir, 400, 300)

    class Busy(http.server.BaseHTTPRequestHandler):
        """A busy server of another origin, as the statistics server answers a 429: with
        Retry-After exposed to the page, and once without."""

        def do_GET(self):
            self.send_response(429)
            self.send_header("Retry-After", "7")
            self.send_header("Access-Control-Allow-Origin", "*")
            if self.path == "/busy":
                self.send_header("Access-Control-Expose-Headers", "Retry-After")
            self.send_header("Content-Length", "5")
            self.end_headers()
            self.wfile.write(b"later")

        def log_message(self, *args):
            pass

    busy = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Busy)
    threading.Thread(target=busy.serve_forever, daemon=True).start()
    try:
        g.b.go(g.server.url + "?busy=http://127.0.0.1:%d/" % busy.server_address[1])
        r = json.loads(g.b.wait("the replies", lambda: g.b.js("window.checkResult || null")))
        check(r["reply"]["ok"] and r["reply"]["body"] == "a reply # with its own text\n", "reply: %s" % r["reply"])
        check(not r["missing"]["ok"] and r["missing"]["error"] == "HTTP 404", "missing: %s" % r["missing"])
        check(not r["scheme"]["ok"] and r["scheme"]["error"] == "unsupported address: ftp://127.0.0.1/reply.txt",
              "scheme: %s" % r["scheme"])
        check(not r["closed"]["ok"] and r["closed"]["error"].startswith("no reply"), "closed port: %s" % r["closed"])
        for name, answer in r.items():
            check(not answer["duringGet"] and answer["frame"] >= 1, "%s answered inside the request" % name)
        check(not r["busy"]["ok"] and r["busy"]["status"] == 429 and r["busy"]["error"] == "HTTP 429"
              and r["busy"]["retryAfter"] == "7", "busy: %s" % r["busy"])
        check(r["hidden"]["status"] == 429 and r["hidden"]["retryAfter"] is None, "not exposed: %s" % r["hidden"])
        check(r["reply"]["retryAfter"] is None, "reply: %s" % r["reply"])
    finally:
        g.close()
        busy.shutdown()
        busy.server_close()


def desktop_size(page_dir, out_dir):
    g = Game(page_dir, out_dir, 1280, 720)
    try:
        g.open()
        d = g.until_scene("Intro")
        check(d["screen"] == {"w": 183, "h": 103, "scale": 7}, "screen %s at 1280x720" % d["screen"])
        g.until("the verse to fade in", lambda d: d["frame"] > 150)
        g.shot("desktop-intro.png")
        d = g.to_menu(g.click)
        # The page names no site of the maker's: no entry leads to one (the page is the game already).
        captions = [b["caption"] for b in d["buttons"] if b["visible"]]
        check("Get mobile version" not in captions and "Credits" in captions, "the menu's entries: %s" % captions)
        # The right button opens the game's own menu with its one item, not the browser's.
        x, y = g.at(60, 60)
        g.b.mouse("mousePressed", x, y, "right")
        g.b.mouse("mouseReleased", x, y, "right")
        d = g.until("the right-click menu", lambda d: d["sound"]["contextMenu"] is not None)
        check("Mute" in str(d["sound"]["contextMenu"]), "menu %s" % d["sound"]["contextMenu"])
        g.shot("desktop-right-click.png")
        g.click(170, 95)  # a press away from the item closes it and does nothing else
        d = g.until("the menu to close", lambda d: d["sound"]["contextMenu"] is None)
        check(d["sound"]["mute"] is False and d["scene"] == "Menu", "the closing press acted: %s" % d["sound"])
        g.click(*g.button(d, "Level Select"))
        d = g.until("the level select page", lambda d: d["menu"]["page"] == "levelSelect"
                    and not d["menu"]["tweenRunning"])
        g.shot("desktop-level-select.png")
        # The music follows the page's focus: out over 30 frames, and back.
        g.until("the music at full volume", lambda d: d["sound"]["musicPlaying"] and d["sound"]["musicVolume"] == 1)
        g.b.js("window.dispatchEvent(new FocusEvent('blur'))")
        g.until("the music to fade out", lambda d: d["sound"]["musicVolume"] == 0)
        g.b.js("window.dispatchEvent(new FocusEvent('focus'))")
        g.until("the music to come back", lambda d: d["sound"]["musicVolume"] == 1)
        # A hidden page is silent at once (it runs no frames to fade in), and sounds again when shown.
        hide = ("Object.defineProperty(document, 'hidden', {value: %s, configurable: true});"
                "document.dispatchEvent(new Event('visibilitychange'))")
        g.b.js(hide % "true")
        g.b.wait("sound to stop", lambda: sound(g)["context"] == "suspended")
        check(g.dump()["host"]["focus"] is False, "the game kept its focus while hidden")
        g.b.js(hide % "false")
        g.b.wait("sound to come back", lambda: sound(g)["context"] == "running")
        # A smaller window: the same picture at the largest whole scale that fits, centred both ways.
        g.b.call("Emulation.setDeviceMetricsOverride", width=1000, height=700, deviceScaleFactor=1, mobile=False)
        left, top, per, cw, ch = g.b.wait("the picture to follow the window",
                                          lambda: (lambda p: p if p[2] == 5 else None)(g.placement()))
        check((cw, ch) == (183, 103) and left == (1000 - 183 * 5) // 2 and top == (700 - 103 * 5) // 2,
              "placed at %s" % [left, top, per])
        g.shot("desktop-resized.png")
    finally:
        g.close()


def missing_module_says_so(page_dir, out_dir):
    # A page whose module cannot be fetched tells the player why instead of staying blank.
    copy = tempfile.mkdtemp()
    try:
        for name in os.listdir(page_dir):
            if name == "vessamire.wasm":
                continue
            src = os.path.join(page_dir, name)
            (shutil.copytree if os.path.isdir(src) else shutil.copy)(src, os.path.join(copy, name))
        g = Game(copy, out_dir, 800, 600)
        try:
            g.open()
            text = g.b.wait("the message", lambda: g.b.js(
                "(b => b && !b.hidden ? b.textContent : null)(document.getElementById('fatal'))"))
            check(text.startswith("Vessamire could not start: "), "message: %r" % text)
            g.shot("missing-module.png")
        finally:
            g.close()
    finally:
        shutil.rmtree(copy)


def fatal_text(g):
    return g.b.wait("the message", lambda: g.b.js(
        "(b => b && !b.hidden ? b.textContent : null)(document.getElementById('fatal'))"))


def failed_loads_say_so(page_dir, out_dir):
    # A download cut off halfway, and a page opened from a file: each says what failed and what to do.
    for dropped in ("vessamire.wasm", "vessamire.js"):
        g = Game(page_dir, out_dir, 800, 600, drop={dropped})
        try:
            g.open()
            text = fatal_text(g)
            check(text.startswith("Vessamire could not start: %s did not download" % dropped)
                  and "reload the page" in text, "message for a dropped %s: %r" % (dropped, text))
            check(g.dump() is None, "a game ran without %s" % dropped)
            g.shot("dropped-%s.png" % dropped)
        finally:
            g.close()
    g = Game(page_dir, out_dir, 800, 600)
    try:
        g.b.go("file://" + os.path.abspath(os.path.join(page_dir, "index.html")))
        text = fatal_text(g)
        check(text.startswith("Vessamire could not start: the page was opened from a file")
              and "web server" in text, "message from file://: %r" % text)
        g.shot("from-a-file.png")
    finally:
        g.close()


def offline_copy(g):
    """Waits until the service worker holds this build's every file; returns its cache's name."""
    return g.b.wait("the offline copy", lambda: g.b.js(
        "(async () => { const r = await navigator.serviceWorker.getRegistration();"
        " if (!r || !r.active || r.active.state !== 'activated') return null;"
        " const name = 'vessamire-' + VESSAMIRE_BUILD.version;"
        " if (!(await caches.has(name))) return null;"
        " const keys = await (await caches.open(name)).keys();"
        " return keys.length >= 10 ? name : null; })()"), timeout=30)


def offline_and_update(page_dir, out_dir):
    # Load, lose the network, reload, play; then a new build is taken whole, never mixed with the old.
    page = tempfile.mkdtemp()
    try:
        shutil.copytree(page_dir, page, dirs_exist_ok=True)
        g = Game(page, out_dir, 800, 600)
        try:
            g.open()
            g.until_scene("Intro")
            old = offline_copy(g)
            g.server.close()  # the network is gone
            g.reload_softly()
            d = g.until_scene("Intro")
            check(g.b.js("!!navigator.serviceWorker.controller"), "the page did not come from the offline copy")
            g.b.wait("the sounds", lambda: len(sound(g)["decoded"]) == 3 or None)
            solve_level_1(g)
            g.shot("offline-level1.png")

            # A new build on the server: this open page and its reload stay wholly on the old one.
            web = os.path.join(tempfile.mkdtemp(), "web")
            shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"), web)
            with open(os.path.join(web, "host.js"), "a") as f:
                f.write("\nwindow.buildMark = 'new';\n")
            art = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "art", "heart.txt")
            import subprocess
            subprocess.run([sys.executable, os.path.join(web, "make_page.py"), web, page, art], check=True)
            shutil.rmtree(os.path.dirname(web))
            g.server = browser.Server(page, port=g.server.port)
            g.b.js("navigator.serviceWorker.getRegistration().then(r => r.update())")
            g.b.wait("the new build to wait its turn", lambda: g.b.js(
                "navigator.serviceWorker.getRegistration().then(r => !!r.waiting && r.waiting.state === 'installed')"),
                timeout=30)
            g.reload_softly()
            g.until_scene("Intro")
            check(g.b.js("[typeof buildMark, 'vessamire-' + VESSAMIRE_BUILD.version]") == ["undefined", old],
                  "the open game changed build: %s" % g.b.js("[typeof buildMark, VESSAMIRE_BUILD.version]"))
            # Once no page of the old build is open, the next start is wholly the new one. The browser
            # lets the new build take over a moment after the tab is gone: that moment is waited for.
            g.b.new_tab()
            g.b.call("ServiceWorker.enable")

            def new_build_active():
                g.b.call("Runtime.evaluate", expression="0")
                status = {}
                for e in g.b.events:
                    if e.get("method") == "ServiceWorker.workerVersionUpdated":
                        for v in e["params"]["versions"]:
                            status[v["versionId"]] = v["status"]
                return status and "installed" not in status.values() and "activating" not in status.values()
            g.b.wait("the new build to take over", new_build_active, timeout=30)
            g.open()
            g.until_scene("Intro")
            mark, version = g.b.js("[window.buildMark, 'vessamire-' + VESSAMIRE_BUILD.version]")
            check(mark == "new" and version != old, "not the new build: %s %s" % (mark, version))
            check(offline_copy(g) == version, "the new build's offline copy is missing")
            check(g.b.js("caches.keys()") == [version], "the old build's files are kept: %s" % g.b.js("caches.keys()"))
        finally:
            g.close()
    finally:
        shutil.rmtree(page, ignore_errors=True)


ANDROID_TABLET = ("Mozilla/5.0 (Linux; Android 13; SM-X700) AppleWebKit/537.36 (KHTML, like Gecko) "
                  "Chrome/120.0 Safari/537.36")


# Phones and tablets, each held as it is: name, CSS size, device pixel ratio, user agent, upright.
HELD = {
    "phone_upright": (390, 844, 2, ANDROID, True),
    "phone_landscape": (844, 390, 2, ANDROID, False),
    "tablet": (820, 1180, 2, ANDROID_TABLET, True),
    "tablet_landscape": (1180, 820, 2, ANDROID_TABLET, False),
    "phone_fractional": (393, 851, 1.25, ANDROID, True),
}


def held(name, page_dir, out_dir):
    # The picture fills the page's width (or height) at a whole-number scale of device pixels, centred,
    # every pixel a square of one colour (no seams at fractional sizes), and the page never scrolls.
    w, h, ratio, agent, upright = HELD[name]
    g = Game(page_dir, out_dir, w, h)
    try:
        g.b.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=ratio, mobile=True)
        g.b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        g.b.call("Emulation.setUserAgentOverride", userAgent=agent, platform="Linux armv8l")
        g.open()
        d = g.to_menu(g.tap)
        check(d["main"]["touchscreen"], "%s: not in touch mode" % name)
        sw, sh = int(w * ratio), int(h * ratio)
        lw, lh, scale = d["screen"]["w"], d["screen"]["h"], d["screen"]["scale"]
        check((lh > lw) == upright, "%s: a %dx%d layout" % (name, lw, lh))
        left, top, per, cw, ch = g.placement()
        s = round(per * ratio)
        check(abs(per * ratio - s) < 1e-9 and (cw, ch) == (lw, lh), "%s: placed %s" % (name, g.placement()))
        x, y = round(left * ratio), round(top * ratio)
        # Fills one way to within a pixel, and is centred the other.
        fills_w, fills_h = sw - s < cw * s <= sw + s, sh - s < ch * s <= sh + s
        check(fills_w or fills_h, "%s: %dx%d at %d in %dx%d" % (name, cw, ch, s, sw, sh))
        check(x == (max(0, sw - cw * s) // 2) and y == (max(0, sh - ch * s) // 2),
              "%s: at %d,%d for %dx%d at %d in %dx%d" % (name, x, y, cw, ch, s, sw, sh))
        box = g.b.js("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                     " const e = document.scrollingElement;"
                     " return [r.right <= innerWidth, r.bottom <= innerHeight,"
                     " e.scrollWidth <= innerWidth, e.scrollHeight <= innerHeight]; })()")
        check(box == [True] * 4, "%s: the canvas or the page overflows: %s" % (name, box))
        g.b.screenshot(os.path.join(out_dir, name.replace("_", "-") + ".png"), decode=False)
        # Pixels as square blocks of one colour, in the part of the picture that holds the title and its cog.
        ox = max(0, cw // 2 - 30)
        part = min(cw, 60) * per, min(ch, 40) * per
        pic = g.b.screenshot(clip=(left + ox * per, top) + part)
        check(abs(pic.width - part[0] * ratio) <= 1, "%s: a %d wide part for %s" % (name, pic.width, part))
        check(len(pic.colours()) >= 3, "%s: the title is not in %s" % (name, pic.colours()))
        seams = []
        for ly in range(0, min(ch, 40)):
            for lx in range(0, min(cw, 60)):
                px, py = lx * s, ly * s
                if px + s > pic.width or py + s > pic.height:
                    continue
                if len({pic.get(px + i, py + j) for i in (0, s - 1) for j in (0, s - 1)}) != 1:
                    seams.append((lx, ly))
        check(not seams, "%s: pixels not square blocks at %s" % (name, seams[:8]))
    finally:
        g.close()


def phone_upright(page_dir, out_dir):
    held("phone_upright", page_dir, out_dir)


def phone_landscape(page_dir, out_dir):
    held("phone_landscape", page_dir, out_dir)


def tablet(page_dir, out_dir):
    held("tablet", page_dir, out_dir)


def tablet_landscape(page_dir, out_dir):
    held("tablet_landscape", page_dir, out_dir)


def phone_fractional(page_dir, out_dir):
    held("phone_fractional", page_dir, out_dir)



# The second level of the shipped pack (one cog, two clicks), as its level code.
LEVEL_1_CODE = "10AK86B6G6T8PA3BZC9CE8XDN"


def shared_levels(page_dir, out_dir):
    # A code in the page's address opens its level; its panel copies the code; a code pasted on
    # the menu opens it too; and the day's level is the one the level tool makes for the date.
    import json
    import subprocess
    import tempfile
    g = Game(page_dir, out_dir, 800, 600)
    try:
        g.b.go(g.server.url + "#level=" + LEVEL_1_CODE.lower())
        d = g.until("the code's level", lambda d: d["scene"] == "Level" and d["level"]["mode"] == "code")
        d = g.frames(40)
        g.click(*g.cog(d, 0))
        d = g.until("the first turn to end", lambda d: d["level"]["clicks"] == 1 and d["rotating"] is None)
        g.click(*g.cog(d, 0))
        g.until("the win", lambda d: d["level"]["gameOver"])
        d = g.until("the completion panel", lambda d: d["panel"] and d["level"]["clickThrough"], timeout=20)
        g.shot("code-level-panel.png")
        g.b.js("window.copied = null; navigator.clipboard.writeText = (t) => { window.copied = t; return Promise.resolve(); }")
        g.click(*g.button(d, "Copy code"))
        copied = g.b.wait("the copy", lambda: g.b.js("window.copied"))
        check(copied == LEVEL_1_CODE, "copied %r" % copied)

        # Pasted on the menu: Ctrl+V, then the page's paste event.
        g.click(*g.button(d, "Main menu"))
        d = g.until("the menu", lambda d: d["scene"] == "Menu" and not d["menu"]["tweenRunning"])
        g.b.key("v", "KeyV", 86, ctrl=True)
        g.b.js("(() => { const t = new DataTransfer(); t.setData('text/plain', %s);"
               " document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: t})); })()" % json.dumps(LEVEL_1_CODE))
        g.until("the pasted code's level", lambda d: d["scene"] == "Level" and d["level"]["mode"] == "code")

        # The day's level: the same board the level tool makes for the browser's UTC date.
        tool = os.environ.get("VESSAMIRE_LEVELS_TOOL")
        check(tool, "VESSAMIRE_LEVELS_TOOL is not set")
        day = g.b.js("new Date().toISOString().slice(0, 10)")
        with tempfile.TemporaryDirectory() as tmp:
            made = subprocess.run([tool, "generate", "--daily", day, "-o", os.path.join(tmp, "daily.level")],
                                  capture_output=True, text=True, check=True).stdout
        clicks = [tuple(int(v) for v in p.split(", ")) for p in made.split("clicks (")[1].split("), level hash")[0][1:-1].split(") (")]
        level_hash = made.strip().split("level hash ")[1]
        g.b.go(g.server.url)
        d = g.to_menu(g.click)
        g.shot("menu-with-daily.png")
        g.click(*g.button(d, "Daily level"))
        d = g.until("the daily level", lambda d: d["scene"] == "Level" and d["level"]["mode"] == "daily")
        d = g.frames(40)
        check(d["level"]["minClicks"] == len(clicks), "best %s, the tool proved %d" % (d["level"]["minClicks"], len(clicks)))
        for n, (x, y) in enumerate(clicks):
            i = next(k for k, c in enumerate(d["cogs"]) if (c["x"], c["y"]) == (x, y))
            g.click(*g.cog(d, i))
            d = g.until("turn %d to end" % (n + 1), lambda d: d["level"]["clicks"] == n + 1 and d["rotating"] is None)
        d = g.until("the win", lambda d: d["level"]["gameOver"])
        check(level_hash in d["stores"]["vessamire"]["levels"], "no record for %s: %s" % (level_hash, d["stores"]))
        check(d["stores"]["vessamire"]["dailyDays"] == [day], "days: %s" % d["stores"]["vessamire"].get("dailyDays"))
        g.until("the completion panel", lambda d: d["panel"] and d["level"]["clickThrough"], timeout=20)
        g.shot("daily-level-panel.png")
    finally:
        g.close()


# A developer's copy of the page, as if opened from a file: the load address the game is told.
LOCAL_RUN = """
(() => {
  let host;
  Object.defineProperty(window, "VessamireHost", {
    configurable: true,
    get: () => host,
    set: (h) => {
      const text = h.text.bind(h);
      h.text = (which) => which === 2 ? "file:///games/vessamire/index.html" : text(which);
      host = h;
    },
  });
})();
"""


def editor_on_level_2(g):
    # A local run's page opened on the second level, its story passed, in the editing mode.
    # Returns the level's best count.
    g.b.call("Page.addScriptToEvaluateOnNewDocument", source=LOCAL_RUN)
    g.open()
    d = g.to_level_select(g.click)
    g.click(*g.button(d, "2"))
    d = g.until_level(1)
    g.click(5, 50)
    g.until("the story to go", lambda d: not d["level"]["storyUp"])
    g.b.key("e", "KeyE", 69)
    return d["level"]["minClicks"]


def editor_proof(page_dir, out_dir):
    # On a local run the editor proves each board in the page's worker while the frames go on:
    # "Best possible: N" once proven, "at least N clicks" meanwhile; a new board ends the proof
    # before it.
    import subprocess
    tool = os.environ.get("VESSAMIRE_LEVELS_TOOL")
    check(tool, "VESSAMIRE_LEVELS_TOOL is not set")
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    files = tempfile.mkdtemp(prefix="vessamire-boards-")

    def board_file(source, name):
        code = subprocess.run([tool, "code", os.path.join(root, source)], capture_output=True, text=True,
                              check=True).stdout.strip()
        path = os.path.join(files, name)
        subprocess.run([tool, "code", "--decode", code, "-o", path], capture_output=True, check=True)
        return path
    deep = board_file("bench/deep/deep-24-3.level", "deep.dat")  # 20 clicks: a long search on one thread
    one = board_file("assets/levels/00-one-turn.level", "one.dat")
    g = Game(page_dir, out_dir, 720, 600)
    try:
        g.b.intercept_file_chooser()
        best = editor_on_level_2(g)
        d = g.until("the board's proof", lambda d: (d.get("proof") or {}).get("state") == "proven")
        check(d["proof"]["clicks"] == best, "proven %s, the pack says %d" % (d["proof"], best))
        check(d["level"]["counter"] == "Best possible: %d" % best, "the counter says %r" % d["level"]["counter"])
        g.frames(45)  # past the fades of the story and the level
        g.shot("editor-proven.png")

        def open_board(path):
            g.b.key("o", "KeyO", 79, ctrl=True)
            g.b.pick_file(g.b.wait("the file chooser", g.b.chooser), path)
        open_board(deep)
        d = g.until("the deep board's bound", lambda d: d["proof"]["started"] == 2 and d["proof"]["state"] == "searching"
                    and d["proof"]["bound"] >= 5, timeout=30)
        check(d["level"]["counter"].startswith("at least ") and d["level"]["counter"].endswith(" clicks"),
              "the counter says %r" % d["level"]["counter"])
        # The frames go on while the worker searches.
        g.frames(60)
        g.shot("editor-at-least.png")
        open_board(one)
        d = g.until("the one-turn board proven", lambda d: d["proof"]["started"] == 3 and d["proof"]["state"] == "proven")
        check(d["proof"]["clicks"] == 1 and d["level"]["counter"] == "Best possible: 1", "proof %s" % d["proof"])
        # The deep proof's worker was ended: no answer of it ever comes.
        d = g.frames(30)
        check(d["proof"]["started"] == 3 and d["proof"]["clicks"] == 1, "proof %s" % d["proof"])
    finally:
        g.close()
        shutil.rmtree(files, ignore_errors=True)


# A jobs worker that cannot start, by the part of it that fails: how the server breaks it, and
# how the failure begins (after "background work: ").
WORKER_FAULTS = {
    "proof_without_its_worker": ({"drop": {"vessamire_jobs.js"}}, ""),
    "proof_with_its_module_cut_short": ({"drop": {"vessamire_jobs.wasm"}}, "vessamire_jobs.wasm did not download ("),
    "proof_without_its_module": ({"missing": {"vessamire_jobs.wasm"}}, "vessamire_jobs.wasm did not download (HTTP 404)"),
    # A server that answers every address with the page.
    "proof_with_a_wrong_module": ({"swap": {"vessamire_jobs.wasm": "index.html"}}, "vessamire_jobs.wasm did not start ("),
}


def proof_without_its_worker(case, page_dir, out_dir):
    # A page whose jobs worker does not start plays on: a code level's count stands alone, and its
    # proof says that it failed rather than searching for ever.
    serving, reason = WORKER_FAULTS[case]
    g = Game(page_dir, out_dir, 800, 600, **serving)
    try:
        g.b.go(g.server.url + "#level=" + LEVEL_1_CODE)
        d = g.until("the proof to end", lambda d: d["scene"] == "Level"
                    and (d.get("proof") or {}).get("state") not in (None, "idle", "searching"), timeout=30)
        check(d["proof"]["state"] == "failed" and d["proof"]["error"].startswith("background work: " + reason),
              "proof %s" % d["proof"])
        d = g.frames(30)
        check(d["level"]["counter"] == "Clicks: 0", "the counter says %r" % d["level"]["counter"])
    finally:
        g.close()


def editor_proof_after_a_failed_start(page_dir, out_dir):
    # The editor's proof whose worker has no module fails, and the next change of the board tries
    # again with a new worker, which proves it once the module is there.
    g = Game(page_dir, out_dir, 720, 600, missing={"vessamire_jobs.wasm"})
    try:
        best = editor_on_level_2(g)
        d = g.until("the board's proof to end", lambda d: (d.get("proof") or {}).get("state") not in (None, "searching"),
                    timeout=30)
        check(d["proof"]["state"] == "failed" and d["proof"]["error"] ==
              "background work: vessamire_jobs.wasm did not download (HTTP 404)", "proof %s" % d["proof"])
        d = g.frames(45)  # past the fades of the story and the level
        check(d["level"]["counter"] == "", "the counter says %r" % d["level"]["counter"])
        g.shot("editor-proof-failed.png")
        cog_x = d["cogs"][0]["x"]
        g.server.missing.clear()
        # The whole board a step to the right: the same puzzle, a new board to prove. Shift is held
        # over whole frames, as a hand holds it: an arrow in a frame without it makes a heart.
        g.b.key_event("keyDown", "Shift", "ShiftLeft", 16, 8)
        g.frames(2)
        g.b.key("ArrowRight", "ArrowRight", 39, shift=True)
        g.frames(2)
        g.b.key_event("keyUp", "Shift", "ShiftLeft", 16)
        d = g.until("the moved board's proof to end", lambda d: d["proof"]["started"] == 2
                    and d["proof"]["state"] != "searching", timeout=30)
        check(d["proof"]["state"] == "proven" and d["proof"]["clicks"] == best
              and d["level"]["counter"] == "Best possible: %d" % best and d["cogs"][0]["x"] == cog_x + 4,
              "proof %s, the counter says %r, the first cog at %s" % (d["proof"], d["level"]["counter"], d["cogs"][0]))
    finally:
        g.close()


# A game controller of our own making: the page reads navigator.getGamepads() each frame, so a
# pad in the standard layout whose buttons and axes the test sets stands for a real one.
SCRIPTED_PAD = """
(() => {
  const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
  const pad = {id: "scripted pad", index: 0, connected: true, mapping: "standard", timestamp: 0,
               axes: [0, 0, 0, 0], buttons: buttons};
  window.scriptedPad = pad;
  Object.defineProperty(navigator, "getGamepads", {value: () => [pad, null, null, null], configurable: true});
})();
"""
PAD_A, PAD_B, PAD_START, PAD_DOWN = 0, 1, 9, 13


def gamepad(page_dir, out_dir):
    g = Game(page_dir, out_dir, 720, 600)
    try:
        g.b.call("Page.addScriptToEvaluateOnNewDocument", source=SCRIPTED_PAD)
        g.open()

        def press(button):
            g.b.js("scriptedPad.buttons[%d].pressed = true" % button)
            g.frames(2)
            g.b.js("scriptedPad.buttons[%d].pressed = false" % button)
            return g.frames(2)

        g.until("the intro to show its verse", lambda d: d["scene"] == "Intro" and d["frame"] > 30)
        press(PAD_A)
        first = g.until_scene("Menu")
        g.until("the menu to settle", lambda d: not d["menu"]["tweenRunning"] and d["frame"] > first["frame"] + 45)
        d = press(PAD_DOWN)
        check(d["focus"]["shown"] and d["focus"]["on"] == "Play", "the d-pad showed no focus: %s" % d["focus"])
        press(PAD_DOWN)
        d = press(PAD_DOWN)
        check(d["focus"]["on"] == "Level Select", "the focus is on %s" % d["focus"]["on"])
        g.shot("gamepad-menu.png")
        press(PAD_A)
        d = g.until("the level select page", lambda d: d["menu"]["page"] == "levelSelect"
                    and not d["menu"]["tweenRunning"])
        check(d["focus"]["on"] == "1", "the level select's focus starts on %s" % d["focus"]["on"])
        # The stick tilted right moves the focus once, then lets go.
        g.b.js("scriptedPad.axes[0] = 0.9")
        g.frames(2)
        g.b.js("scriptedPad.axes[0] = 0")
        d = g.frames(2)
        check(d["focus"]["on"] == "2", "the stick moved the focus to %s" % d["focus"]["on"])
        press(PAD_A)
        d = g.until_level(1)
        press(PAD_A)
        d = g.until("the story to go", lambda d: not d["level"]["storyUp"])
        check(d["level"]["clicks"] == 0, "the press that dismissed the story counted")
        press(PAD_START)
        d = g.until_scene("Menu")
        press(PAD_B)
        d = g.frames(2)
        check(d["scene"] == "Menu" and d["menu"]["page"] == "main", "B on the main page left it: %s" % d["menu"])
    finally:
        g.close()


CASES = {"editor_proof_after_a_failed_start": editor_proof_after_a_failed_start, "editor_proof": editor_proof, "shared_levels": shared_levels, "phone_upright": phone_upright, "phone_landscape": phone_landscape, "tablet": tablet,
         "tablet_landscape": tablet_landscape, "phone_fractional": phone_fractional, "offline_and_update": offline_and_update, "failed_loads_say_so": failed_loads_say_so, "loading_then_intro": loading_then_intro, "play_level_1_then_reload": play_level_1_then_reload,
         "touch": touch, "save_and_open_a_level": save_and_open_a_level,
         "damaged_store_is_kept_aside": damaged_store_is_kept_aside, "http_through_fetch": http_through_fetch, "desktop_size": desktop_size,
         "missing_module_says_so": missing_module_says_so, "another_tabs_progress_is_kept": another_tabs_progress_is_kept,
         "gamepad": gamepad}
for _case in WORKER_FAULTS:
    CASES[_case] = lambda page_dir, out_dir, case=_case: proof_without_its_worker(case, page_dir, out_dir)

if __name__ == "__main__":
    case, page_dir, out_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    if not browser.chromium_path():
        print("skipped: Chromium is not installed (scripts/setup installs it)")
        sys.exit(browser.SKIP)
    if not os.path.exists(os.path.join(page_dir, "vessamire.wasm")):
        print("skipped: no browser build in %s (emcc missing?)" % page_dir)
        sys.exit(browser.SKIP)
    os.makedirs(out_dir, exist_ok=True)
    CASES[case](page_dir, out_dir)
    print("passed: " + case)
