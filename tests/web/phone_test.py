#!/usr/bin/python3
"""The web page (build/web) on an emulated phone in headless Chromium: a phone's screen (Chromium's
device metrics override), touch emulation and touches sent through the DevTools protocol
(Input.dispatchTouchEvent), as a finger would send them.

    phone_test.py --web build/web --game build/release/wadamoku [--only CHECK] [--shots DIR]

The page is served from a copy of WEB in a temporary folder, which the update check changes. Prints
one line per check and exits 1 when any fails.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

import browser_test as bt
from browser_test import before_page_scripts, events, state, wait_for

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A common phone and a tablet (CSS pixels, upright), held upright and sideways.
PHONE = (412, 915)
TABLET = (768, 1024)
# The kit's button bits (platform/Kit.h).
DOWN, LEFT, RIGHT, UP, BUTTON1, ESCAPE = 1, 2, 4, 8, 0x10, 0x1000
LABELS = ["up", "down", "left", "right", "button 1", "back"]
# The logo skipped, START on the title, NORMAL on the stage select; the autoplayer plays on.
WALK_TO_LEVEL = "0:0,60:16,61:0,150:16,151:0,280:16,281:0"
# A level's opening, before the angler takes commands, with some to spare.
LEVEL_OPENING_FRAMES = 240


class Fingers:
    """Fingers on the emulated touch screen: each down, move and up is sent as the device would,
    with every finger still on the screen in the event."""

    def __init__(self, driver):
        self.driver = driver
        self.points = {}

    def send(self, kind):
        points = [{"x": x, "y": y, "id": i, "radiusX": 6, "radiusY": 6, "force": 1}
                  for i, (x, y) in sorted(self.points.items())]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def down(self, finger, xy):
        self.points[finger] = xy
        self.send("touchStart")

    def move(self, finger, xy):
        self.points[finger] = xy
        self.send("touchMove")

    def up(self, finger):
        # The lifted finger's own end; the others stay down.
        x, y = self.points.pop(finger)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchEnd", "touchPoints": [{"x": x, "y": y, "id": finger, "radiusX": 6, "radiusY": 6}]})

    def cancel(self):
        self.points = {}
        self.send("touchCancel")

    def tap(self, xy, hold_s=0.12):
        self.down(9, xy)
        time.sleep(hold_s)
        self.up(9)


class PhoneChecks(bt.Checks):
    def __init__(self, args):
        # A copy of the page that the update check can change, served at a port that stays the
        # same when the server is stopped and started again (the service worker belongs to it).
        self.site = tempfile.mkdtemp(prefix="wadamoku-site-")
        shutil.copytree(args.web, self.site, dirs_exist_ok=True)
        args.web = self.site
        # Paths the site answers with an error, as an outage or a proxy in front would.
        self.fail = {}
        super().__init__(args)
        self.restart_site()
        self.fingers = Fingers(self.driver)

    def close(self):
        super().close()
        shutil.rmtree(self.site, ignore_errors=True)

    def stop_site(self):
        self.server.shutdown()
        self.server.server_close()

    def start_site(self):
        self.server, self.url = bt.serve(self.site, port=self.port, fail=self.fail)

    def restart_site(self):
        """The site served with self.fail in force (the first server knows no failures)."""
        self.port = self.server.server_address[1]
        self.stop_site()
        self.start_site()

    # --- the emulated phone -------------------------------------------------------------------

    def phone(self, sideways, insets=None, screen=PHONE):
        """The phone (or a tablet: `screen`, upright), held upright or sideways."""
        width, height = (screen[1], screen[0]) if sideways else screen
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2.625, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary" if sideways else "portraitPrimary",
                                  "angle": 90 if sideways else 0}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        if insets is not None:
            self.driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": insets})
        return width, height

    def desktop(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def boxes(self):
        """The picture's and each control's box on the page (CSS pixels), or None when hidden."""
        return self.driver.execute_script("""
            const box = e => { const r = e.getBoundingClientRect();
                               return r.width > 0 && r.height > 0 ? [r.left, r.top, r.right, r.bottom] : null; };
            const out = { picture: box(document.getElementById('canvas')) };
            for (const label of arguments[0]) out[label] = box(document.querySelector('[aria-label="' + label + '"]'));
            return out;""", LABELS)

    def centre(self, label):
        b = self.boxes()[label]
        assert b is not None, "no %s control on the page" % label
        return ((b[0] + b[2]) / 2, (b[1] + b[3]) / 2)

    @staticmethod
    def assert_apart(boxes):
        """Every control is shown, and none overlaps the picture."""
        pic = boxes["picture"]
        for label in LABELS:
            b = boxes[label]
            assert b is not None, "no %s control" % label
            apart = b[2] <= pic[0] or b[0] >= pic[2] or b[3] <= pic[1] or b[1] >= pic[3]
            assert apart, "%s %s overlaps the picture %s" % (label, b, pic)

    def held(self):
        return self.driver.execute_script("return window.wadamoku.touch.held()")

    def record_sent_bits(self):
        """From now on window.sentBits lists every button state the page gives the program."""
        # The program's export binds itself at its first call (replacing Module's entry): bound
        # first, then wrapped.
        self.driver.execute_script("""
            Module._wadamoku_screen_buttons(0);
            window.sentBits = [];
            const send = Module._wadamoku_screen_buttons;
            Module._wadamoku_screen_buttons = b => { sentBits.push(b); send(b); };""")

    def hook_ys(self, since):
        return [e["y"] for e in events(state(self.driver)["trace"][since:], "hook")]

    # --- checks -------------------------------------------------------------------------------

    # Taps on the drawn controls walk from the logo through the title's menu into a level.
    def touch_menus(self):
        self.phone(sideways=True)
        self.open("seed=3&trace=1", fresh_storage=True)
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        touch = self.driver.execute_script("return document.documentElement.classList.contains('touch')")
        assert touch, "the controls are not shown on a phone"
        labels = {"choose": "button 1", "right": "right", "left": "left"}
        moves = self.walk_menus(lambda action: self.fingers.tap(self.centre(labels[action])))
        return "taps moved the title's cursor (%s) and chose NORMAL's first level" % moves

    def strike(self, hold, release_button1, lift_all):
        """In a level: the line let out with the down arrow held, button 1 held with it (a second
        finger or key), then released to strike. The trace's steps: the hook going down while
        the line runs out, then the strike's sound after the release. Starts once the level's
        opening is over (the angler takes no command before)."""
        start = events(state(self.driver)["trace"], "scene")[-1]["frame"]
        wait_for(self.driver, lambda s: json.loads(s["trace"][-1])["frame"] >= start + LEVEL_OPENING_FRAMES, 30,
                 "the level's opening")
        base = len(state(self.driver)["trace"])
        hold()
        time.sleep(1.2)
        both = len(state(self.driver)["trace"])
        release_button1()
        time.sleep(0.5)
        lift_all()
        time.sleep(0.3)
        trace = state(self.driver)["trace"]
        ys = self.hook_ys(base)
        out = len(ys) > 30 and ys[-1] - ys[0] >= 20
        strikes = [e for e in events(trace[both:], "se") if e["name"] == "swing32.wav"]
        steps = (["line out"] if out else []) + (["strike"] if strikes else [])
        return steps, "hook y %d -> %d, %d strike sound(s)" % (ys[0] if ys else -1, ys[-1] if ys else -1, len(strikes))

    # The same strike with touches (two fingers) and with keys gives the same steps in the trace.
    def touch_strike(self):
        self.phone(sideways=True)
        self.open("seed=5&level=0:0&trace=1&hook=1", fresh_storage=True)
        wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 30, "a level")
        self.record_sent_bits()
        f = self.fingers
        both = []

        def hold():
            f.down(0, self.centre("down"))
            time.sleep(0.3)
            f.down(1, self.centre("button 1"))
            time.sleep(0.2)
            both.append(self.held())

        touch_steps, touch_detail = self.strike(hold, lambda: f.up(1), lambda: f.up(0))
        sent = self.driver.execute_script("return sentBits")
        assert both == [DOWN | BUTTON1], "two fingers held %s, not down and button 1" % both
        assert sent[-1] == 0, "the last buttons given to the game were %s, not none" % sent[-1]

        self.desktop()
        self.open("seed=5&level=0:0&trace=1&hook=1", fresh_storage=True)
        wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 30, "a level")

        def keys_hold():
            bt.key(self.driver, "ArrowDown", True)
            time.sleep(0.3)
            bt.key(self.driver, "KeyZ", True)

        key_steps, key_detail = self.strike(keys_hold, lambda: bt.key(self.driver, "KeyZ", False),
                                            lambda: bt.key(self.driver, "ArrowDown", False))
        assert key_steps == ["line out", "strike"], "the key check itself saw %s (%s)" % (key_steps, key_detail)
        assert touch_steps == key_steps, "touches: %s (%s); keys: %s (%s)" % (touch_steps, touch_detail, key_steps,
                                                                            key_detail)
        return "touches: %s; keys: %s" % (touch_detail, key_detail)

    # A thumb sliding over the pad moves from arrow to arrow (through the corner between them);
    # a cancelled touch, every finger lifted, the phone turned or the page hidden lets everything
    # go.
    def touch_release(self):
        self.phone(sideways=True)
        self.open("seed=5&level=0:0", fresh_storage=True)
        wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 30, "a level")
        self.record_sent_bits()
        f = self.fingers
        left, up = self.centre("left"), self.centre("up")
        f.down(0, left)
        seen = [self.held()]
        for i in range(1, 9):  # along a quarter circle, from the left arrow to the up arrow
            t = i / 8
            f.move(0, (left[0] + (up[0] - left[0]) * t ** 0.5, left[1] + (up[1] - left[1]) * (1 - (1 - t) ** 0.5)))
            if seen[-1] != self.held():
                seen.append(self.held())
        assert seen == [LEFT, LEFT | UP, UP], "the slide held %s" % seen
        f.down(1, self.centre("button 1"))
        f.cancel()
        time.sleep(0.1)
        cancelled = self.held()
        f.down(0, self.centre("right"))
        f.down(1, self.centre("back"))
        f.up(0)
        one_left = self.held()
        f.up(1)
        lifted = self.held()
        f.down(0, self.centre("down"))
        self.phone(sideways=False)  # the phone turns
        time.sleep(0.3)
        turned = self.held()
        f.up(0)
        f.down(0, self.centre("up"))
        game = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")  # another page over this one: it is hidden
        time.sleep(0.5)
        self.driver.close()
        self.driver.switch_to.window(game)
        hidden = self.held()
        f.up(0)
        sent = self.driver.execute_script("return sentBits")
        assert [cancelled, lifted, turned, hidden] == [0, 0, 0, 0], \
            "held after a cancel %s, every finger lifted %s, a turn %s, the page hidden %s" % (
                cancelled, lifted, turned, hidden)
        assert one_left == ESCAPE, "with one of two fingers lifted, %s held" % one_left
        assert sent.count(0) >= 4, "the game was not told that all was let go: %s" % sent
        return "slide %s; cancel, lift, turn and hiding each let go (the game was given %s)" % (
            " -> ".join(hex(b) for b in seen), sent)

    # Upright and sideways, the controls lie apart from the picture, within the screen and its safe
    # area; the picture keeps 4:3 and nothing scrolls. Screenshots of both.
    def layout(self):
        figures = []
        for sideways in (False, True):
            insets = {"left": 0, "right": 0, "top": 0, "bottom": 0}
            if sideways:
                insets = {"left": 48, "right": 48, "top": 0, "bottom": 21}
            try:
                width, height = self.phone(sideways, insets)
            except Exception:  # noqa: BLE001 - an older Chromium without the override
                insets = None
                width, height = self.phone(sideways)
            self.open("seed=1&level=0:0&autoplay=1")
            wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 30, "a level")
            time.sleep(1.5)
            boxes = self.boxes()
            pic = boxes["picture"]
            name = "phone-%s.png" % ("sideways" if sideways else "upright")
            self.driver.save_screenshot(os.path.join(self.args.shots, name))
            pw, ph = pic[2] - pic[0], pic[3] - pic[1]
            assert abs(pw * 3 - ph * 4) <= 4, "the picture is %.0f x %.0f, not 4:3" % (pw, ph)
            self.assert_apart(boxes)
            for label in LABELS:
                b = boxes[label]
                left, right = (insets or {}).get("left", 0), width - (insets or {}).get("right", 0)
                assert b[0] >= left - 0.5 and b[2] <= right + 0.5 and b[1] >= 0 and b[3] <= height + 0.5, (
                    "%s %s is outside the screen's safe area" % (label, b))
            scroll = self.driver.execute_script(
                "const e = document.scrollingElement; return [e.scrollWidth - innerWidth, e.scrollHeight - innerHeight]")
            assert scroll[0] <= 0 and scroll[1] <= 0, "the page can scroll by %s" % scroll
            # A finger pulled down the picture (scroll, pull to refresh) and held long on it (the
            # text selection, the menu) leaves the page as it was.
            self.driver.execute_script("window.stillHere = true")
            f = self.fingers
            f.down(0, (pic[0] + pw / 2, pic[1] + 5))
            for i in range(1, 11):
                f.move(0, (pic[0] + pw / 2, pic[1] + 5 + i * (height - pic[1] - 10) / 10))
            f.up(0)
            f.down(0, (pic[0] + pw / 2, pic[1] + ph / 2))
            time.sleep(1.0)
            f.up(0)
            time.sleep(0.5)
            after = self.driver.execute_script(
                "return [window.stillHere === true, window.scrollY, String(getSelection()), "
                "getComputedStyle(document.documentElement).touchAction]")
            assert after[:3] == [True, 0, ""], "after the pull and the long press: %s" % after
            assert after[3] == "none", "the page's touch-action is %s" % after[3]
            if sideways:
                assert ph >= 0.8 * (height - insets["bottom"] if insets else height), \
                    "sideways the picture is only %.0f of %d pixels tall" % (ph, height)
            else:
                assert pic[1] <= 1 and pw >= width - 1, "upright the picture %s is not across the top" % pic
            figures.append("%s %dx%d: picture %.0fx%.0f" % ("sideways" if sideways else "upright", width, height,
                                                            pw, ph))
        return "; ".join(figures) + "; %s in %s" % ("phone-upright.png, phone-sideways.png", self.args.shots)

    # The full-screen button takes the picture and its controls to full screen, still apart, and
    # back: on a phone and on a tablet, whose wider screen leaves the controls less room.
    def full_screen(self):
        return "; ".join(self.full_screen_on(screen) for screen in (PHONE, TABLET))

    def full_screen_on(self, screen):
        self.phone(sideways=True, insets={"left": 0, "right": 0, "top": 0, "bottom": 0}, screen=screen)
        self.open("seed=1&level=0:0&autoplay=1")
        wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 30, "a level")
        button = self.driver.execute_script("""
            const r = document.getElementById('full-screen').getBoundingClientRect();
            return r.width > 0 ? [(r.left + r.right) / 2, (r.top + r.bottom) / 2] : null""")
        assert button is not None, "no full-screen button, though the browser has full screen"
        self.fingers.tap(button)
        time.sleep(1)
        full = self.driver.execute_script("return document.fullscreenElement && document.fullscreenElement.id")
        boxes = self.boxes()
        self.fingers.tap(button)
        time.sleep(1)
        left = self.driver.execute_script("return document.fullscreenElement === null")
        assert full == "stage", "full screen holds %s, not the stage" % full
        self.assert_apart(boxes)
        assert left, "a second tap did not leave full screen"
        pic = boxes["picture"]
        return "%dx%d in full screen: the picture %.0fx%.0f beside the controls, left with a second tap" % (
            screen[1], screen[0], pic[2] - pic[0], pic[3] - pic[1])

    # On a desktop (no touch, a fine pointer) no control shows, and the page is as it was.
    def desktop_unchanged(self):
        self.desktop()
        self.driver.set_window_size(1000, 800)
        self.open("seed=1")
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        boxes = self.boxes()
        shown = [label for label in LABELS if boxes[label] is not None]
        touch = self.driver.execute_script("return document.documentElement.classList.contains('touch')")
        assert not shown and not touch, "controls shown on the desktop: %s" % shown
        help_shown = self.driver.execute_script("return document.getElementById('help').offsetHeight > 0")
        assert help_shown, "the desktop's help line is gone"
        return "no controls; the help line under the picture"

    def wait_for_worker(self):
        """Until the service worker controls the page and has kept every file."""
        end = time.time() + 60
        while time.time() < end:
            ready = self.driver.execute_script("""
                return navigator.serviceWorker.controller !== null && navigator.serviceWorker.controller.state === 'activated'""")
            if ready:
                return
            time.sleep(0.2)
        raise AssertionError("the service worker did not take the page over")

    # Chromium finds the page installable: manifest, icons, service worker.
    def installable(self):
        self.phone(sideways=False)
        self.open("seed=1")
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        self.driver.refresh()  # the worker controls the page from its second load
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        self.wait_for_worker()
        # The page asks the browser to keep its storage (the answer is the browser's).
        kept = wait_for(self.driver, lambda s: "storagePersisted" in s, 10, "the page to ask to keep its storage")
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        assert errors == [], "installability errors: %s" % errors
        manifest = json.load(open(os.path.join(self.site, "manifest.webmanifest")))
        sizes = []
        for icon in manifest["icons"]:
            w, h, _ = bt.read_png(os.path.join(self.site, icon["src"]))
            assert icon["sizes"] == "%dx%d" % (w, h), "%s is %dx%d, the manifest says %s" % (icon["src"], w, h,
                                                                                           icon["sizes"])
            sizes.append(icon["sizes"] + ("/" + icon["purpose"] if icon.get("purpose") != "any" else ""))
        return "no installability errors; icons %s; storage kept: %s" % (", ".join(sizes), kept["storagePersisted"])

    # After one visit the page opens and plays with the site stopped.
    def offline(self):
        self.phone(sideways=True)
        self.open("seed=1")
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        self.wait_for_worker()
        self.stop_site()
        try:
            self.driver.get(self.url + "index.html?seed=7&trace=1&autoplay=1&speed=4&input=" + WALK_TO_LEVEL)
            s = wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 60, "a level, offline")
            title = any(e["name"] == "Title" for e in events(s["trace"], "scene"))
            wait_for(self.driver, lambda s: len(events(s["trace"], "catch")) > 0, 60, "a catch, offline")
        finally:
            self.start_site()
        assert title, "the title was never shown"
        return "with the site stopped the page reached the title and a level, and a fish was caught"

    # A new version on the site runs whole at the next load (its page script, its index.js and its
    # index.wasm), and the settings kept before it are still there.
    def update(self):
        self.phone(sideways=False)
        self.open("seed=1", fresh_storage=True)
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        self.wait_for_worker()
        # A setting kept in the browser's storage, as the game keeps its high score.
        self.driver.execute_script("""
            FS.writeFile('/save/Game.ini', '[Game]\\nHighScore=4321\\n');
            FS.syncfs(false, e => { window.stored = e ? String(e) : 'ok'; });""")
        end = time.time() + 10
        while self.driver.execute_script("return window.stored || null") is None and time.time() < end:
            time.sleep(0.1)
        old = self.driver.execute_script("return document.querySelector('meta[name=wadamoku-version]').content")
        self.new_version()
        wasm_mark = """
            (function () {
              const note = result => {
                const s = WebAssembly.Module.customSections(result.module, 'wadamoku-test');
                window.wasmMark = s.length ? new TextDecoder().decode(s[0]) : 'none';
                return result;
              };
              const streaming = WebAssembly.instantiateStreaming, plain = WebAssembly.instantiate;
              WebAssembly.instantiateStreaming = (...a) => streaming.apply(WebAssembly, a).then(note);
              WebAssembly.instantiate = (...a) => plain.apply(WebAssembly, a).then(r => r.module ? note(r) : r);
            })();"""
        with before_page_scripts(self.driver, wasm_mark):
            self.driver.get(self.url + "index.html?seed=1&trace=1")
            s = wait_for(self.driver, lambda s: s["scene"] == "Title" or s["ended"], 60, "the title")
        marks = self.driver.execute_script("return [window.pageMark || 'none', window.glueMark || 'none', window.wasmMark]")
        new = self.driver.execute_script("return document.querySelector('meta[name=wadamoku-version]').content")
        settings = events(s["trace"], "settings")
        assert new != old, "the page still has version %s" % old
        assert marks == ["v2", "v2", "v2"], "page.js, index.js, index.wasm: %s" % marks
        assert settings and settings[0]["highScore"] == 4321, "the kept high score is gone: %s" % settings
        return "version %s -> %s; page.js, index.js, index.wasm all of the new one; high score 4321 kept" % (old, new)

    def caches(self):
        return self.driver.execute_async_script("caches.keys().then(arguments[0], e => arguments[0](String(e)))")

    def version(self):
        return self.driver.execute_script("return document.querySelector('meta[name=wadamoku-version]').content")

    # An outage after an update: a new version whose index.wasm answers 500 offers the version
    # kept in the browser within 10 s, and it plays; the new version's failed install leaves no
    # cache of it; a proxy's 502 for the page gives the kept page; without a worker the 500 is said,
    # with Reload.
    def outage(self):
        self.desktop()
        self.open("seed=1", fresh_storage=True)
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        self.wait_for_worker()
        old = self.version()
        self.new_version()
        self.fail["/index.wasm"] = 500
        try:
            started = time.time()
            self.driver.get(self.url + "index.html?seed=1")
            end = time.time() + 10
            while time.time() < end and not self.driver.execute_script("return !!document.getElementById('play-kept')"):
                time.sleep(0.1)
            offered = time.time() - started
            said = self.driver.execute_script("return document.getElementById('status').innerText")
            self.driver.save_screenshot(os.path.join(self.args.shots, "outage.png"))
            assert self.driver.execute_script("return !!document.getElementById('play-kept')"), \
                "no offer of the kept version in 10 s: %r" % said
            assert "index.wasm" in said and "500" in said, said
            new = self.version()
            self.driver.find_element(By.ID, "play-kept").click()
            s = wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the kept version's first frame")
            assert self.version() == old and not s["ended"], "played %s, ended %s" % (self.version(), s["ended"])
            # The new version's install, tried again: it fails, and leaves no cache of it.
            self.driver.execute_async_script("""
                const done = arguments[0];
                navigator.serviceWorker.getRegistration().then(reg => {
                  const watch = w => w.addEventListener('statechange', () => { if (w.state === 'redundant') done(); });
                  if (reg.installing) watch(reg.installing);
                  reg.addEventListener('updatefound', () => watch(reg.installing));
                  reg.update().catch(() => done());
                  setTimeout(done, 20000);
                });""")
            time.sleep(0.5)
            kept = self.caches()
            assert kept == ["wadamoku-" + old], "caches after the failed install: %s" % kept
            # A proxy's 502 for the page: the kept page.
            self.fail["/index.html"] = 502
            self.driver.get(self.url + "index.html?seed=1")
            s = wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the kept page behind a 502")
            proxied = self.version()
            assert proxied == old, "behind the 502 the page is %s" % proxied
            del self.fail["/index.html"]
            # No worker: the 500 is said, with Reload.
            self.driver.execute_async_script("""
                const done = arguments[0];
                navigator.serviceWorker.getRegistrations()
                  .then(rs => Promise.all(rs.map(r => r.unregister())))
                  .then(() => caches.keys()).then(ks => Promise.all(ks.map(k => caches.delete(k)))).then(done, done);""")
            self.driver.get(self.url + "index.html?seed=1")
            bare = self.driver.execute_script("return navigator.serviceWorker.controller === null")
            said_bare = None
            end = time.time() + 10
            while time.time() < end and not said_bare:
                said_bare = self.driver.execute_script(
                    "const s = document.getElementById('status'); return /500/.test(s.innerText) && s.innerText")
                time.sleep(0.1)
            buttons = self.driver.execute_script("return Array.from(document.querySelectorAll('#status button'), b => b.textContent)")
            assert bare and said_bare and buttons == ["Reload"], "without a worker: %r %s" % (said_bare, buttons)
        finally:
            self.fail.clear()
        return "%s -> %s: %r offered in %.1f s, the kept one played; caches %s; 502: kept page %s; " \
               "no worker: %r; outage.png in %s" % (old, new, said.replace("\n", " "), offered, kept, proxied,
                                                     said_bare.replace("\n", " "), self.args.shots)

    def new_version(self):
        """Changes the site to a new version: a mark added to page.js and index.js, and a custom
        section to index.wasm (the program runs as before), then stamped as the build does."""
        with open(os.path.join(self.site, "page.js"), "a") as f:
            f.write('\nwindow.pageMark = "v2";\n')
        with open(os.path.join(self.site, "index.js"), "a") as f:
            f.write('\nwindow.glueMark = "v2";\n')
        name, payload = b"wadamoku-test", b"v2"
        body = bytes([len(name)]) + name + payload
        with open(os.path.join(self.site, "index.wasm"), "ab") as f:
            f.write(bytes([0, len(body)]) + body)
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "web-stamp.py"), self.site], check=True,
                       stdout=subprocess.DEVNULL)


def main():
    args = bt.arguments()
    names = ["desktop_unchanged", "touch_menus", "touch_strike", "touch_release", "layout", "full_screen",
             "installable", "offline", "update", "outage"]
    return bt.run_checks(PhoneChecks(args), "phone checks", names, args.only)


if __name__ == "__main__":
    sys.exit(main())
