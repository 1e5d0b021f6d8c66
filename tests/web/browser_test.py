#!/usr/bin/python3
"""The web page (build/web) in headless Chromium, driven through the DevTools protocol with
Debian's python3-selenium and chromium-driver; the Linux build of the same source is the reference.

    browser_test.py --web build/web --game build/release/wadamoku [--bench] [--shots DIR]

Prints one line per check and exits 1 when any fails. --bench adds the per-frame cost table, beside
the Linux build's (--framebench PATH, --rounds N).
"""
import argparse
import base64
import contextlib
import functools
import http.server
import json
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# The page's first frame must be on the canvas within this many seconds of the navigation's
# start (a cold page on a busy CI machine; a warm one takes well under a second).
FIRST_FRAME_LIMIT_S = 20.0
SEED = "20240601"
# A tour of the menus: the logo skipped with button 1, the title's cursor to the config screen
# and back, into the config screen, back out with Escape, to the stage select and down its list.
# Bits: 1 Down, 2 Left, 4 Right, 8 Up, 0x10 button 1, 0x1000 Escape.
MENU_TOUR = [(0, 0), (60, 0x10), (61, 0), (200, 4), (201, 0), (240, 0x10), (241, 0), (330, 1), (331, 0),
             (360, 1), (361, 0), (400, 0x1000), (406, 0), (480, 2), (481, 0), (520, 0x10), (521, 0), (600, 1),
             (601, 0), (640, 1), (641, 0)]
MENU_FRAMES = 700
# Frames without physics to compare pixel for pixel: the config screen, still, and the stage
# select's list with its Japanese text.
SHOT_FRAMES = [380, 690]


# The policy the leaderboard server sends with the page (server/http/WebFiles.h): the static copy is
# served under it too, so that every check shows the page works without inline script.
PAGE_CSP = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; worker-src 'self' blob:; "
            "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'")


class Quiet(http.server.SimpleHTTPRequestHandler):
    # Replay files for ?replay=URL, served at /runs/ from this folder (set per server).
    runs = None
    # {path: HTTP status}: paths answered with that error (an outage, a proxy's 502), or None.
    fail = None
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json"})

    def log_message(self, *args):
        pass

    def translate_path(self, path):
        if self.runs is not None and path.startswith("/runs/"):
            return os.path.join(self.runs, os.path.basename(path.split("?")[0]))
        return super().translate_path(path)

    def do_GET(self):
        path = self.path.split("?")[0]
        if self.fail and path in self.fail:
            self.send_error(self.fail[path])
            return
        super().do_GET()

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Security-Policy", PAGE_CSP)
        super().end_headers()


def serve(folder, runs=None, port=0, fail=None):
    handler = functools.partial(type("Handler", (Quiet,), {"runs": runs, "fail": fail}), directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1000,800",
                 "--autoplay-policy=user-gesture-required"]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # the page's console, for the checks
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def state(driver):
    return driver.execute_script("return window.wadamoku || null")


def wait_for(driver, predicate, timeout, what):
    end = time.time() + timeout
    while time.time() < end:
        s = state(driver)
        if s is not None and predicate(s):
            return s
        time.sleep(0.05)
    raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))


def events(trace, name=None):
    out = [json.loads(line) for line in trace]
    return [e for e in out if name is None or e["event"] == name]


# Key events as a keyboard sends them, through the DevTools protocol (not a call into the page).
KEYS = {"ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40, "KeyZ": 90, "Escape": 27, "Enter": 13,
        "Tab": 9}
ALT, SHIFT = 1, 8  # the DevTools protocol's modifier bits


def key(driver, code, down, modifiers=0):
    """The key `code` going down or up."""
    vk = KEYS[code]
    name = {"KeyZ": "z"}.get(code, code)
    event = {"code": code, "key": name, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
             "modifiers": modifiers, "type": "keyUp"}
    if down:
        # Keys without text (arrows, Escape) go down "raw", as Chromium's own keyboard sends them.
        event.update({"type": "rawKeyDown"} if len(name) > 1 else {"type": "keyDown", "text": name})
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", event)


def press(driver, code, hold_s=0.1, modifiers=0):
    key(driver, code, True, modifiers)
    time.sleep(hold_s)
    key(driver, code, False, modifiers)


@contextlib.contextmanager
def before_page_scripts(driver, source):
    """Runs `source` in every page opened within the block, before the page's own scripts."""
    ident = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]
    try:
        yield
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": ident})


# The steps the page has run so far (it counts them per screen with bench=1), as a JavaScript
# expression.
STEPS_JS = "Object.values(window.wadamoku ? window.wadamoku.bench : {}).reduce((n, s) => n + s.frames, 0)"


def steps_and_time(driver):
    """The steps the page has run so far and its clock."""
    return driver.execute_script("return [%s, performance.now()]" % STEPS_JS)


def input_query(script):
    """An input script, pairs of frame and button bits, as the page's input= value."""
    return ",".join("%d:%d" % fb for fb in script)


# A gamepad as the browser's Gamepad API gives it (standard mapping: button 0 is A, 12 to 15 the
# pad's up, down, left and right), whose buttons the checks press.
FAKE_PAD = """
(function () {
  const pad = { id: "Test pad (STANDARD GAMEPAD)", index: 0, connected: true, mapping: "standard",
                timestamp: 1, axes: [0, 0, 0, 0], buttons: [] };
  for (let i = 0; i < 17; i++) pad.buttons.push({ pressed: false, touched: false, value: 0 });
  Object.defineProperty(navigator, "getGamepads", { value: () => [pad, null, null, null] });
  window.padButton = function (i, down) {
    pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
    pad.timestamp = performance.now();
  };
})();"""


def read_png(path):
    """RGBA rows of an 8-bit RGB or RGBA PNG without interlacing (what the game writes)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype in (2, 6) and interlace == 0, "unexpected PNG format"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    rgb = bytearray()
    for line in rows:
        for x in range(width):
            rgb += line[x * channels:x * channels + 3]
    return width, height, bytes(rgb)


def write_png(path, width, height, rgb):
    raw = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def linux_run(game, work, args):
    """Runs the Linux build headless in `work` (fresh settings); its trace lines."""
    trace = os.path.join(work, "t.jsonl")
    settings = os.path.join(work, "Game.ini")
    for f in (trace, settings):
        if os.path.exists(f):
            os.remove(f)
    subprocess.run([game, "--headless", "--trace", trace, "--settings", settings] + args, cwd=work, check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    return open(trace).read().splitlines()


def comparable(trace):
    """The trace without what names the platform: the paths of the settings file and best run."""
    out = []
    for e in events(trace):
        if e["event"] in ("settings", "bestReplay"):
            e.pop("path", None)
        out.append(json.dumps(e, sort_keys=True))
    return out


class Checks:
    def __init__(self, args):
        self.args = args
        args.game = os.path.abspath(args.game)
        self.failures = 0
        self.server, self.url = serve(args.web)
        self.profile = tempfile.mkdtemp(prefix="wadamoku-chromium-")
        self.work = tempfile.mkdtemp(prefix="wadamoku-web-")
        self.driver = browser(self.profile)
        self.figures = {}

    def open(self, query, fresh_storage=False):
        if fresh_storage:
            self.driver.get(self.url + "licenses/")
            self.driver.execute_script("indexedDB.databases().then(l => l.forEach(d => indexedDB.deleteDatabase(d.name)))")
        self.driver.get(self.url + "index.html?" + query)

    def check(self, name, function):
        started = time.time()
        try:
            detail = function()
            print("PASS %-28s %s (%.1f s)" % (name, detail or "", time.time() - started), flush=True)
        except Exception as e:  # noqa: BLE001 - every failure is reported the same way
            self.failures += 1
            print("FAIL %-28s %s" % (name, e), flush=True)

    # The page loads and shows its first frame in time.
    def first_frame(self):
        self.open("seed=1")
        s = wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, FIRST_FRAME_LIMIT_S + 10, "the first frame")
        ms = s["firstFrameMs"]
        self.figures["first frame ms"] = ms
        assert ms <= FIRST_FRAME_LIMIT_S * 1000, "first frame after %.0f ms" % ms
        return "first frame %.0f ms after navigation (limit %.0f s)" % (ms, FIRST_FRAME_LIMIT_S)

    def walk_menus(self, tap):
        """From the logo (skipped) to a level, the title's cursor moved right and left on the way,
        with `tap(action)` for the actions "choose", "right" and "left". The cursor's sounds."""
        wait_for(self.driver, lambda s: s["scene"] == "Logo", 30, "the logo")
        time.sleep(0.5)
        tap("choose")
        wait_for(self.driver, lambda s: s["scene"] == "Title", 10, "the title")
        time.sleep(1.6)  # the title's intro
        base = len(state(self.driver)["trace"])
        tap("right")
        time.sleep(0.8)
        tap("left")
        time.sleep(0.8)
        moves = [e for e in events(state(self.driver)["trace"][base:], "se")]
        assert len(moves) == 2, "two cursor moves expected, trace has %s" % moves
        tap("choose")
        wait_for(self.driver, lambda s: s["scene"] == "StageSelect", 10, "the stage select")
        time.sleep(0.8)
        tap("choose")
        wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 10, "a level")
        return ", ".join(e["name"] for e in moves)

    # Real key events move the title's cursor and start a level.
    def keys(self):
        self.open("seed=3&trace=1", fresh_storage=True)
        codes = {"choose": "KeyZ", "right": "ArrowRight", "left": "ArrowLeft"}
        moves = self.walk_menus(lambda action: press(self.driver, codes[action]))
        return "cursor moved twice (%s), then StageSelect, GamePlay" % moves

    def no_scroll(self):
        # A page made taller than the window, so that an arrow key could scroll it.
        self.driver.execute_script("""
            const tall = document.createElement('div'); tall.style.height = '5000px'; document.body.appendChild(tall);
            document.documentElement.style.overflow = 'auto'; document.body.style.overflow = 'auto';
            document.body.style.height = 'auto'; window.scrollTo(0, 0);
            window.keyLog = []; window.addEventListener('keydown', e => keyLog.push([e.code, e.defaultPrevented]));""")
        for code in ["ArrowDown", "ArrowDown", "ArrowRight", "ArrowUp"]:
            press(self.driver, code, 0.05)
        time.sleep(0.3)
        y = self.driver.execute_script("return window.scrollY")
        log = self.driver.execute_script("return window.keyLog")
        assert len(log) == 4 and all(p for _, p in log), "key events not all held back: %s" % log
        assert y == 0, "the page scrolled to %s" % y
        return "4 arrow presses, page still at the top, default actions prevented"

    # The same seeded menu run as the Linux build, event for event, and the same pixels.
    def menu_trace(self):
        script = input_query(MENU_TOUR)
        lines = "".join("%d %d\n" % fb for fb in MENU_TOUR)
        with open(os.path.join(self.work, "tour.txt"), "w") as f:
            f.write(lines)
        shots = []
        for n in SHOT_FRAMES:
            shots += ["--screenshot", "%d:%s" % (n, os.path.join(self.work, "linux-%d.png" % n))]
        linux = linux_run(self.args.game, self.work, ["--seed", SEED, "--input", "tour.txt", "--frames",
                                                      str(MENU_FRAMES)] + shots)
        self.open("seed=%s&input=%s&frames=%d&trace=1&speed=4" % (SEED, script, MENU_FRAMES), fresh_storage=True)
        web = wait_for(self.driver, lambda s: s["ended"], 120, "the end of the menu run")["trace"]
        a, b = comparable(linux), comparable(web)
        for i, (x, y) in enumerate(zip(a, b)):
            assert x == y, "event %d differs:\n  linux: %s\n  web:   %s" % (i + 1, x, y)
        assert len(a) == len(b), "linux has %d events, the page %d" % (len(a), len(b))
        for n in SHOT_FRAMES:
            self.open("seed=%s&input=%s&frames=%d&trace=1&speed=4&shot=%d" % (SEED, script, MENU_FRAMES, n),
                      fresh_storage=True)
            s = wait_for(self.driver, lambda s: s["ended"], 120, "the end of the menu run")
            shot = s["shot"]
            assert shot is not None, "no picture of frame %d" % n
            rgba = base64.b64decode(shot["rgba"])
            rgb = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
            write_png(os.path.join(self.args.shots, "web-frame-%d.png" % n), shot["width"], shot["height"], rgb)
            w, h, expected = read_png(os.path.join(self.work, "linux-%d.png" % n))
            assert (w, h) == (shot["width"], shot["height"]), "size %dx%d against %dx%d" % (
                shot["width"], shot["height"], w, h)
            if rgb != expected:
                diff = [i // 3 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != expected[i:i + 3]]
                raise AssertionError("frame %d: %d pixels differ from the Linux build's, the first at (%d, %d)" % (
                    n, len(diff), diff[0] % w, diff[0] // w))
        scenes = [e["name"] for e in events(web, "scene")]
        return "%d events equal (%s); frames %s equal pixel for pixel" % (len(a), " > ".join(scenes), SHOT_FRAMES)

    # The high score of an autoplayed last level survives a reload of the page.
    def high_score(self):
        # The hook's place on every frame too: the page's maths must round as the Linux build's.
        self.open("seed=5&level=0:2&autoplay=1&speed=8&trace=1&hook=1&frames=6000", fresh_storage=True)
        s = wait_for(self.driver, lambda s: s["ended"], 300, "the end of the run")
        page = comparable(s["trace"])
        linux = comparable(
            linux_run(self.args.game, self.work,
                      ["--seed", "5", "--level", "0:2", "--autoplay", "--trace-hook", "--frames", "6000"]))
        first = next((i for i, (a, b) in enumerate(zip(page, linux)) if a != b), None)
        assert first is None and len(page) == len(linux), "play traces differ at event %s of %d/%d: %s / %s" % (
            first, len(page), len(linux), page[first] if first is not None else "", linux[first] if first is not None
            else "")
        saved = [e for e in events(s["trace"], "save") if e["key"] == "HighScore"][-1]
        assert saved["ok"], saved
        wait_for(self.driver, lambda s: s["saves"] >= 1, 10, "the flush to IndexedDB")
        self.open("trace=1&frames=2")
        s = wait_for(self.driver, lambda s: s["ended"], 30, "the second page's end")
        settings = events(s["trace"], "settings")[0]
        assert settings["highScore"] == int(saved["value"]) > 0, "read %s, saved %s" % (settings["highScore"],
                                                                                       saved["value"])
        return "play trace equals Linux's (%d events); high score %s saved, read back after the reload" % (
            len(page), saved["value"])

    # The browser's gamepad (the Gamepad API) works as the keys do.
    def gamepad(self):
        buttons = {"choose": 0, "right": 15, "left": 14}

        def tap(action):
            self.driver.execute_script("padButton(%d, true)" % buttons[action])
            time.sleep(0.1)
            self.driver.execute_script("padButton(%d, false)" % buttons[action])

        with before_page_scripts(self.driver, FAKE_PAD):
            self.open("seed=3&trace=1", fresh_storage=True)
            moves = self.walk_menus(tap)
        return "A skipped the logo, the pad's right and left moved the cursor (%s), A chose twice" % moves

    # 60 updates a second whatever the display's refresh rate. Here the display callbacks come at
    # 30, 120 and 144 Hz: requestAnimationFrame is replaced by a timer at that rate.
    def refresh_rates(self):
        figures = []
        for hz in (30, 120, 144):
            with before_page_scripts(self.driver, """
                (function () {
                  const period = 1000 / %d; let next = performance.now();
                  window.displayCallbacks = 0;
                  window.requestAnimationFrame = function (callback) {
                    next = Math.max(next + period, performance.now());
                    return setTimeout(() => { window.displayCallbacks++; callback(performance.now()); },
                                      next - performance.now());
                  };
                })();""" % hz):
                self.open("seed=1&bench=1", fresh_storage=True)
                wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
                time.sleep(1)
                (steps0, t0), calls0 = steps_and_time(self.driver), self.driver.execute_script(
                    "return displayCallbacks")
                time.sleep(4)
                (steps1, t1), calls1 = steps_and_time(self.driver), self.driver.execute_script(
                    "return displayCallbacks")
            seconds = (t1 - t0) / 1000
            rate, shown = (steps1 - steps0) / seconds, (calls1 - calls0) / seconds
            figures.append("%d Hz: %.0f callbacks/s, %.1f updates/s" % (hz, shown, rate))
            assert shown > 0.75 * hz, "the display callbacks came only %.0f times a second" % shown
            assert 56 <= rate <= 64, "at %d Hz the game ran %.1f updates a second" % (hz, rate)
        return "; ".join(figures)

    # The game stands still while its tab is hidden (another tab opened over it) and, when it comes
    # back, goes on at its pace from where it was: the hidden time is not made up.
    def hidden_tab(self):
        with before_page_scripts(self.driver, """
            window.visibilityLog = [];
            document.addEventListener("visibilitychange", () => {
              visibilityLog.push([document.visibilityState, performance.now(), %s]);
            });""" % STEPS_JS):
            self.open("seed=1&bench=1", fresh_storage=True)
            wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
            time.sleep(1)
            game = self.driver.current_window_handle
            self.driver.switch_to.new_window("tab")
            time.sleep(3)
            self.driver.close()
            self.driver.switch_to.window(game)
            time.sleep(2)
            log = self.driver.execute_script("return visibilityLog")
            steps, now = steps_and_time(self.driver)
        assert [e[0] for e in log] == ["hidden", "visible"], "visibility changes: %s" % log
        (_, hid, at_hide), (_, shown, at_show) = log
        assert shown - hid > 2000, "hidden for only %.0f ms" % (shown - hid)
        assert at_show - at_hide <= 2, "%d steps ran while hidden" % (at_show - at_hide)
        rate = (steps - at_show) / ((now - shown) / 1000)
        assert 50 <= rate <= 64, "%.1f updates a second after coming back" % rate
        return "hidden %.1f s: %d steps meanwhile; %.1f updates/s after" % ((shown - hid) / 1000, at_show - at_hide,
                                                                          rate)

    # A flush to IndexedDB that fails is reported on the console, and the game goes on. The
    # config screen's Confirm saves; the browser's storage refuses every transaction from then on.
    def store_failure(self):
        # The menu tour into the config screen and down two rows, then a third down to Confirm.
        tour = MENU_TOUR[:11] + [(390, 1), (391, 0), (430, 0x10), (431, 0)]
        self.driver.get_log("browser")
        with before_page_scripts(self.driver, """
            (function () {
              const transaction = IDBDatabase.prototype.transaction;
              IDBDatabase.prototype.transaction = function () {
                if (window.refuseStorage) throw new DOMException("refused by the test", "QuotaExceededError");
                return transaction.apply(this, arguments);
              };
            })();"""):
            self.open("seed=1&trace=1&speed=2&frames=520&input=" + input_query(tour), fresh_storage=True)
            wait_for(self.driver, lambda s: s["scene"] == "Config", 30, "the config screen")
            self.driver.execute_script("window.refuseStorage = true")
            s = wait_for(self.driver, lambda s: s["ended"], 60, "the end of the run")
        saves = events(s["trace"], "save")
        assert saves and all(e["ok"] for e in saves), "the game's own saves: %s" % saves
        assert s["syncErrors"] >= 1 and s["saves"] == 0, "flushes: %d failed, %d stored" % (s["syncErrors"],
                                                                                         s["saves"])
        reported = [e["message"] for e in self.driver.get_log("browser") if "could not be stored" in e["message"]]
        assert reported, "no failure on the console"
        scenes = [e["name"] for e in events(s["trace"], "scene")]
        assert scenes[-1] == "Title" and s["exitCode"] == 0, "the run after the failure: %s, exit %s" % (
            scenes, s["exitCode"])
        return "%d saves, the flush refused and reported (%s), back on the title, ended normally" % (
            len(saves), reported[0].split('"')[-2] if '"' in reported[0] else reported[0])

    def look(self):
        """Pictures of the page itself, for people to look at."""
        self.driver.set_window_size(1000, 800)
        self.open("seed=1&level=0:0&autoplay=1")
        wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 30, "a level")
        time.sleep(4)
        self.driver.save_screenshot(os.path.join(self.args.shots, "page-level.png"))
        self.open("seed=1&input=0:0,60:16,61:0")
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the page")
        time.sleep(4)
        self.driver.save_screenshot(os.path.join(self.args.shots, "page-title.png"))
        # Full screen, as a double-click asks for it (headless Chromium's window takes the request).
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": "mousePressed", "x": 500, "y": 380,
                                                                 "button": "left", "clickCount": 2})
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": 500, "y": 380,
                                                                 "button": "left", "clickCount": 2})
        time.sleep(1)
        full = self.driver.execute_script("return !!document.fullscreenElement")
        self.driver.save_screenshot(os.path.join(self.args.shots, "page-fullscreen.png"))
        assert full, "the double-click did not take the page to full screen"
        # Alt+Enter leaves full screen and takes the page back to it.
        toggles = []
        for _ in range(2):
            press(self.driver, "Enter", modifiers=ALT)
            time.sleep(1)
            toggles.append(self.driver.execute_script("return !!document.fullscreenElement"))
        assert toggles == [False, True], "full screen after each Alt+Enter: %s" % toggles
        return "page-title.png, page-level.png, page-fullscreen.png in %s; Alt+Enter left and took back full screen" % (
            self.args.shots)

    def bench(self):
        """Update-and-draw cost per frame in the browser, per screen, beside the Linux build's
        wadamoku_framebench for the same frames, measured two ways on both sides: frames run back
        to back (the page runs 8 steps per display frame, as fast as it can), and frames 1/60 s
        apart as played (the Linux benchmark's --paced). Between paced frames the CPU idles and
        the caches go cold, which on this machine nearly doubles a frame's cost on both sides. The
        page's figures include showing the frame on the canvas, which the Linux benchmark does not
        do, and give that part apart. The machine's speed drifts by a fifth over minutes, so each
        round runs the Linux benchmark and then the page, and the table gives the medians of the
        rounds (the ratios taken within each round)."""
        runs = [("title", "seed=%s&input=0:0,60:16,61:0&frames=800" % SEED, "Title"),
                ("NORMAL 1", "seed=%s&level=0:0&autoplay=1&frames=1000" % SEED, "GamePlay"),
                ("SAINT MANIAC 3", "seed=%s&level=3:2&autoplay=1&frames=1400" % SEED, "GamePlay")]
        ways = [("back to back", "&speed=8", False), ("at 60 Hz", "", True)]
        figures = {(name, way): [] for name, _, _ in runs for way, _, _ in ways}
        for _ in range(self.args.rounds):
            for way, speed, paced in ways:
                native = self.framebench([name for name, _, _ in runs], paced) if self.args.framebench else {}
                for name, query, scene in runs:
                    self.open(query + speed + "&bench=1", fresh_storage=True)
                    s = wait_for(self.driver, lambda s: s["ended"], 120, "the end of " + name)
                    b = s["bench"][scene]
                    page, present = b["ms"] / b["frames"], b["presentMs"] / b["frames"]
                    figures[(name, way)].append((page, present, native.get(name)))
        median = statistics.median
        rows = ["page benchmark, medians of %d rounds (ms per frame; the page's figure includes showing the frame, "
                "given apart; ratios to the Linux build's wadamoku_framebench in the same round, with and without "
                "showing):" % self.args.rounds,
                "%-16s %-12s %8s %8s %8s %7s %12s" % ("screen", "frames", "page", "present", "Linux", "ratio",
                                                       "no present")]
        for name, _, _ in runs:
            for way, _, _ in ways:
                f = figures[(name, way)]
                line = "%-16s %-12s %8.3f %8.3f" % (name, way, median(p for p, _, _ in f), median(q for _, q, _ in f))
                if any(n is None for _, _, n in f):
                    rows.append(line + "  (no Linux figure)")
                    continue
                rows.append(line + " %8.3f %6.2fx %11.2fx" % (median(n for _, _, n in f), median(p / n for p, _, n in f),
                                                             median((p - q) / n for p, q, n in f)))
        print("\n".join(rows), flush=True)

    def throttled(self):
        """The busiest level at the display's pace with the CPU slowed four times (DevTools' CPU
        throttling, as a phone's slower CPU): updates a second over ten seconds of play, and the
        update-and-draw milliseconds per frame."""
        self.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
        try:
            self.open("seed=%s&level=3:2&autoplay=1&bench=1" % SEED, fresh_storage=True)
            wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 120, "SAINT MANIAC 3")
            time.sleep(3)
            b0 = state(self.driver)["bench"]["GamePlay"]
            steps0, t0 = steps_and_time(self.driver)
            time.sleep(10)
            b1 = state(self.driver)["bench"]["GamePlay"]
            steps1, t1 = steps_and_time(self.driver)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        rate = (steps1 - steps0) / ((t1 - t0) / 1000)
        frames = b1["frames"] - b0["frames"]
        ms = (b1["ms"] - b0["ms"]) / frames
        present = (b1["presentMs"] - b0["presentMs"]) / frames
        print("CPU slowed 4x, SAINT MANIAC 3 at 60 Hz: %.1f updates/s; %.2f ms per frame (%.2f of it showing the "
              "frame), worst %.1f ms" % (rate, ms, present, b1["max"]), flush=True)

    def framebench(self, names, paced):
        """The Linux build's CPU milliseconds per frame of the screens `names`, frames back to back
        or paced at 60 Hz."""
        out = subprocess.run([self.args.framebench, "--only", ",".join(names)] + (["--paced"] if paced else []),
                             check=True, capture_output=True, text=True,
                             env=dict(os.environ, SDL_AUDIODRIVER="dummy")).stdout
        figures = {}
        for line in out.splitlines():
            for name in names:
                rest = line[len(name):].split()
                if line.startswith(name + " ") and len(rest) >= 2:
                    figures[name] = float(rest[1])
        return figures

    def close(self):
        self.driver.quit()
        self.server.shutdown()


def arguments(own=None):
    """The options of every script of the page's checks (--web, --game, --shots DIR, --only
    CHECK[,CHECK...]), with a script's own added by `own(parser)`. The shots' folder is made (a
    temporary one when none is given), and args.only is the set of checks asked for, or None."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--shots", default=None)
    parser.add_argument("--only", default=None, help="CHECK[,CHECK...]")
    if own is not None:
        own(parser)
    args = parser.parse_args()
    args.only = set(args.only.split(",")) if args.only else None
    if args.shots is None:
        args.shots = tempfile.mkdtemp(prefix="wadamoku-shots-")
    os.makedirs(args.shots, exist_ok=True)
    return args


def run_checks(checks, title, names, only, after=None):
    """Runs each check of `names` on `checks` that `only` names (all when None), then `after()`,
    and closes `checks`. The exit status: 1 when any check failed."""
    try:
        for name in names:
            if only is None or name in only:
                checks.check(name, getattr(checks, name))
        if after is not None:
            after()
    finally:
        checks.close()
    print("%s: %d failed" % (title, checks.failures))
    return 1 if checks.failures else 0


def main():
    def own(parser):
        parser.add_argument("--bench", action="store_true")
        parser.add_argument("--rounds", type=int, default=3, help="rounds of the benchmark (--bench)")
        parser.add_argument("--framebench", default=None, help="the Linux build's wadamoku_framebench (--bench)")

    args = arguments(own)
    checks = Checks(args)

    def bench():
        if args.bench:
            checks.bench()
            checks.throttled()

    return run_checks(checks, "browser checks", ["first_frame", "keys", "no_scroll", "gamepad", "refresh_rates",
                                                 "hidden_tab", "menu_trace", "high_score", "store_failure", "look"],
                      args.only, bench)


if __name__ == "__main__":
    sys.exit(main())
