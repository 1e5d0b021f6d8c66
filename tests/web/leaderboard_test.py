#!/usr/bin/python3
"""Replays and the leaderboard in the web page (build/web), in headless Chromium as
browser_test.py drives it. The replay checks and the static page's run against the test's own
static server (under the leaderboard site's Content-Security-Policy); the leaderboard's against a
wadamoku-server started here on 127.0.0.1 with a free port and a throwaway data folder, which
re-plays every run sent with the Linux build.

    leaderboard_test.py --web build/web --game build/release/wadamoku [--server PATH] [--shots DIR] [--only CHECK]

Without --server only the checks that need no server run. Prints one line per check and exits 1
when any fails.
"""
import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser_test as bt
from browser_test import before_page_scripts, events, press, state, wait_for

# Desktop runs sent as files: the autoplayer's first run from the menus (three levels of 4500
# frames and the menus around them) sets the record, kept as best.replay.
DESKTOP_FRAMES = 15000
DESKTOP_SEEDS = ["21", "22"]
# Markup with a handler that would run if the name were put into the page as HTML (the
# server's limit on names is 32 characters).
# The runs board_errors sends, one per case.
ERROR_SEEDS = ["24", "25", "26"]
HOSTILE_NAME = '<img src=x onerror="pwned=1">'


class LeaderboardServer:
    """wadamoku-server on a free port of 127.0.0.1, its runs in a temporary folder."""

    def __init__(self, program, web, verifier, log):
        self.data = tempfile.mkdtemp(prefix="wadamoku-board-")
        self.log = open(log, "w")
        self.command = [program, "--data", self.data, "--web", web, "--verifier", verifier, "--submit-rate", "0"]
        self.start("127.0.0.1:0")

    def start(self, listen):
        self.process = subprocess.Popen(
            self.command + ["--listen", listen], stdout=self.log, stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
        self.url = None
        end = time.time() + 30
        while self.url is None and time.time() < end:
            line = self.process.stderr.readline()
            if not line:
                break
            self.log.write(line)
            found = re.search(r"listening on (http://127\.0\.0\.1:[0-9]+/)", line)
            if found:
                self.url = found.group(1)
        if self.url is None:
            self.stop()
            raise RuntimeError("wadamoku-server did not start (see %s)" % self.log.name)
        # The rest of its log, kept for a failure's diagnosis.
        threading.Thread(target=lambda: shutil.copyfileobj(self.process.stderr, self.log), daemon=True).start()

    def get(self, path):
        with urllib.request.urlopen(self.url + path.lstrip("/"), timeout=10) as answer:
            return json.loads(answer.read())

    def pause(self):
        """Stops the server, keeping its runs (the site is down until resume())."""
        self.process.terminate()
        self.process.wait(10)

    def resume(self):
        """Starts the server again at the same address, on the same runs."""
        self.start(self.url[len("http://"):].rstrip("/"))

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()
        shutil.rmtree(self.data, ignore_errors=True)


def replay_total(text):
    return int(re.search(r"\ntotal ([0-9]+)\s*$", text).group(1))


class BoardChecks(bt.Checks):
    def __init__(self, args):
        super().__init__(args)
        self.runs = tempfile.mkdtemp(prefix="wadamoku-runs-")
        self.server.shutdown()
        self.server, self.url = bt.serve(args.web, self.runs)
        self.board = None
        if args.server:
            self.board = LeaderboardServer(args.server, os.path.abspath(args.web), args.game,
                                           os.path.join(self.work, "server.log"))
        self.desktop = {}
        self.sent = None

    def close(self):
        super().close()
        if self.board:
            self.board.stop()

    # --- helpers ------------------------------------------------------------------------------

    def desktop_replay(self, seed):
        """best.replay of the Linux build's autoplayed run from the menus (as a player's own
        computer keeps it), copied into the static server's /runs/ as desktop-SEED.replay."""
        if seed not in self.desktop:
            folder = os.path.join(self.work, "desktop-" + seed)
            os.makedirs(folder, exist_ok=True)
            subprocess.run([self.args.game, "--renderer", "null", "--autoplay-loop", "--seed", seed, "--frames",
                            str(DESKTOP_FRAMES), "--settings", os.path.join(folder, "Game.ini")], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
            path = os.path.join(self.runs, "desktop-%s.replay" % seed)
            shutil.copy(os.path.join(folder, "best.replay"), path)
            self.desktop[seed] = path
        return self.desktop[seed]

    def open_board(self, query="", fresh_storage=False):
        """The page as the leaderboard server serves it, once its table is filled in."""
        if fresh_storage:
            self.driver.get(self.board.url + "api/scores?grade=0")
            self.driver.execute_script(
                "indexedDB.databases().then(l => l.forEach(d => indexedDB.deleteDatabase(d.name)));"
                "localStorage.clear()")
        self.driver.get(self.board.url + "index.html" + ("?" + query if query else ""))
        self.wait_js("document.querySelectorAll('#scores tbody tr').length > 0 || "
                     "document.getElementById('board-note').textContent !== ''", 30, "the table")

    def js(self, script):
        return self.driver.execute_script("return " + script)

    def wait_js(self, script, timeout, what):
        end = time.time() + timeout
        while time.time() < end:
            value = self.js(script)
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))

    def send_status(self):
        return self.js("document.getElementById('send-status').textContent")

    def send_file(self, path, name):
        """`path` through the page's file picker, sent under `name`; the run id once the server has
        settled it, and the status line."""
        self.choose_file(path)
        self.wait_js("!document.getElementById('send-form').hidden", 10, "the offer of the file")
        return self.send_as(name)

    def choose_file(self, path):
        """`path` chosen in the page's file picker, as the browser's file dialog gives it."""
        root = self.driver.execute_cdp_cmd("DOM.getDocument", {})["root"]["nodeId"]
        node = self.driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": root, "selector": "#send-file"})["nodeId"]
        self.driver.execute_cdp_cmd("DOM.setFileInputFiles", {"nodeId": node, "files": [os.path.abspath(path)]})

    def send_as(self, name, enter=False):
        """Types `name` into the name field (none of its keys reaching the game, which hears them on
        the window) and sends, with Send or Enter."""
        self.driver.execute_script("window.gameHeard = []; "
                                   "window.addEventListener('keydown', e => gameHeard.push(e.key))")
        field = self.driver.find_element(By.ID, "send-name")
        field.click()
        field.clear()
        field.send_keys(name + (Keys.ENTER if enter else ""))
        heard = self.js("window.gameHeard")
        assert heard == [], "the game heard %s" % heard
        if not enter:
            self.driver.find_element(By.ID, "send-go").click()
        text = self.wait_js("/^(Verified|Rejected)/.test(document.getElementById('send-status').textContent) && "
                            "document.getElementById('send-status').textContent", 120, "the server's verdict")
        assert text.startswith("Verified"), text
        return int(self.js("document.getElementById('send-status').dataset.run")), text

    def row(self, run_id):
        """The table's row of `run_id` (once there): rank, name, score, date as shown, and what the name
        cell holds."""
        self.wait_js("document.querySelector('#scores tr[data-id=\"%d\"]')" % run_id, 10, "the row of run %d" % run_id)
        return self.js("""(function () {
            const row = document.querySelector('#scores tr[data-id="%d"]');
            if (!row) return null;
            const cells = Array.from(row.cells).map(c => c.textContent);
            return { cells: cells, nameHtml: row.cells[1].innerHTML, elements: row.cells[1].children.length };
          })()""" % run_id)

    def watch_row(self, run_id, fresh_storage=True):
        """▶ on the row of `run_id` in a page with the table (the watcher's storage fresh): the
        trace of the run played there, once it has ended, and the bar."""
        self.open_board("trace=1&speed=8", fresh_storage=fresh_storage)
        self.wait_js("document.querySelector('#scores tr[data-id=\"%d\"]')" % run_id, 30, "the run's row")
        self.driver.find_element(By.CSS_SELECTOR, '#scores tr[data-id="%d"] button.play' % run_id).click()
        s = wait_for(self.driver, lambda s: s["ended"], 300, "the end of the watched run")
        assert s["exitCode"] == 0 and s["replayError"] is None, (s["exitCode"], s["replayError"])
        bar = self.js("document.getElementById('bar').innerText")
        return s, bar

    def assert_watcher_untouched(self, s):
        """The watched run saved nothing: every save skipped, no best run kept, and the watcher's
        stored settings (a new page) still without a high score."""
        saves = events(s["trace"], "save")
        assert saves and all(e.get("skipped") == "replay" for e in saves), "saves while watching: %s" % saves
        assert all(not e["ok"] for e in events(s["trace"], "bestReplay")), "a best run kept while watching"
        self.driver.get(self.board.url + "index.html?trace=1&frames=2")
        after = wait_for(self.driver, lambda s: s["ended"], 30, "the watcher's next page")
        settings = events(after["trace"], "settings")[0]
        assert settings["highScore"] == 0, "the watcher's high score became %s" % settings["highScore"]
        assert self.js("window.wadamokuPage.bestRun()") is None, "best.replay written into the watcher's storage"

    def focused(self):
        """What has the keyboard: the element's id, role and accessible name as the page gives it."""
        return self.js("""(function () {
            const e = document.activeElement;
            return e ? { id: e.id, role: e.getAttribute('role') || e.tagName.toLowerCase(),
                         name: e.getAttribute('aria-label') || (e.labels && e.labels.length ? e.labels[0].textContent : e.textContent.trim()),
                         cls: e.className } : null;
          })()""")

    def tab(self, shift=False):
        """Tab (Shift+Tab) as the keyboard sends it."""
        chain = ActionChains(self.driver)
        if shift:
            chain = chain.key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT)
        else:
            chain = chain.send_keys(Keys.TAB)
        chain.perform()
        time.sleep(0.05)
        return self.focused()

    def fake_best(self, text):
        """The program's news of a new best run, `text` kept as best.replay, as the game gives it."""
        self.driver.execute_script("""
            FS.writeFile('/save/best.replay', arguments[0]);
            Module.wadamoku.traceLine(JSON.stringify({ event: 'bestReplay', ok: true }));""", text)

    def fake_scores(self, rows):
        """A source run in every page opened within the block, before the page's own scripts: the
        table's answers are `rows` (a fixture, for the layout's checks)."""
        return before_page_scripts(self.driver, """
            (function () {
              const real = window.fetch;
              window.fetch = function (url, init) {
                if (typeof url === 'string' && url.startsWith('/api/scores')) {
                  return Promise.resolve(new Response(JSON.stringify({ grade: 0, size: 2, runs: %s }),
                                                      { status: 200, headers: { 'Content-Type': 'application/json' } }));
                }
                return real.apply(this, arguments);
              };
            })();""" % json.dumps(rows))

    def phone(self, sideways):
        """An emulated phone's screen and touch (as phone_test.py's)."""
        width, height = (915, 412) if sideways else (412, 915)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2.625, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary" if sideways else "portraitPrimary",
                                  "angle": 90 if sideways else 0}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def off_phone(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def errors(self):
        """The page's errors on the console since the last call."""
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    # --- checks without a server -------------------------------------------------------------

    # Served as plain files, the page is today's: no table, no request to an API, nothing on the
    # console (the policy's refusals included).
    def static_page(self):
        self.driver.get_log("browser")
        self.open("seed=1")
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        time.sleep(1)
        shown = self.js("getComputedStyle(document.getElementById('board')).display + ' ' + "
                        "getComputedStyle(document.getElementById('board-open')).display")
        assert shown == "none none", "the table shows: %s" % shown
        api = self.js("performance.getEntriesByType('resource').map(e => e.name).filter(n => n.includes('/api/'))")
        assert api == [], "requests to an API: %s" % api
        logged = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        assert not logged, "on the console: %s" % logged
        return "no table, no API request, nothing on the console"

    # ?replay=URL plays a replay of this site exactly: the Linux build's best run reaches its
    # total, saves nothing, and the bar tells its grade and score. Replays from elsewhere, missing,
    # or not replays say so on the page.
    def replay_url(self):
        path = self.desktop_replay(DESKTOP_SEEDS[0])
        text = open(path).read()
        total = replay_total(text)
        self.open("replay=runs/%s&trace=1&speed=8" % os.path.basename(path), fresh_storage=True)
        s = wait_for(self.driver, lambda s: s["ended"], 300, "the end of the replay")
        levels = events(s["trace"], "level")
        assert s["exitCode"] == 0 and levels and levels[-1]["total"] == total, "reached %s of %d" % (
            [e["total"] for e in levels], total)
        assert all(e.get("skipped") == "replay" for e in events(s["trace"], "save")), "a save while watching"
        bar = self.js("document.getElementById('bar').innerText")
        assert "NORMAL" in bar and str(total) in bar, "the bar says %r" % bar
        other = self.url.replace("127.0.0.1", "localhost")
        with open(os.path.join(self.runs, "junk.replay"), "w") as f:
            f.write("<html>not a replay</html>\n")
        with open(os.path.join(self.runs, "damaged.replay"), "w") as f:
            f.write(text.replace("\nseed ", "\nseed x"))
        cases = [("elsewhere", "replay=" + other + "runs/" + os.path.basename(path), "this site only"),
                 ("missing", "replay=runs/none.replay", "not on this site (404)"),
                 ("not a replay", "replay=runs/junk.replay", "not a replay"),
                 ("damaged", "replay=runs/damaged.replay", "cannot be played: line"),
                 ("run without a server", "run=1", "on its own site")]
        said = []
        for label, query, words in cases:
            self.open(query)
            message = self.wait_js("window.wadamoku && window.wadamoku.replayError", 60, label)
            status = self.js("document.getElementById('status').innerText")
            assert words in message and words in status, "%s: the page says %r / %r" % (label, message, status)
            requested = self.js("performance.getEntriesByType('resource').map(e => e.name)")
            assert not any(n.startswith(other) for n in requested), "%s: asked %s" % (label, requested)
            said.append("%s: %r" % (label, message))
        return "total %d reached, bar %r; %s" % (total, bar.replace("\n", " "), "; ".join(said))

    # The bar's buttons: 4x runs four steps per update due, Pause holds the game still (and its
    # sound), Play goes on at the speed chosen; "Play it yourself" leads to a game of one's own.
    # Clicks leave the keyboard to the game.
    def replay_controls(self):
        path = self.desktop_replay(DESKTOP_SEEDS[0])
        self.open("replay=runs/%s&bench=1" % os.path.basename(path), fresh_storage=True)
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")

        def rate(seconds=1.5):
            (steps0, t0), (steps1, t1) = bt.steps_and_time(self.driver), (time.sleep(seconds) or
                                                                          bt.steps_and_time(self.driver))
            return (steps1 - steps0) / ((t1 - t0) / 1000)

        def click(selector):
            self.driver.find_element(By.CSS_SELECTOR, selector).click()
            time.sleep(0.2)

        time.sleep(1)
        rates = {"1x": rate()}
        click('#bar .speed[data-speed="4"]')
        rates["4x"] = rate()
        click("#bar-pause")
        rates["paused"] = rate()
        audio = self.js("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
        click("#bar-pause")
        rates["4x again"] = rate()
        click('#bar .speed[data-speed="1"]')
        rates["1x again"] = rate()
        active = self.js("document.activeElement.id")
        figures = ", ".join("%s %.0f/s" % kv for kv in rates.items())
        assert 50 <= rates["1x"] <= 70 and 50 <= rates["1x again"] <= 70, figures
        assert rates["4x"] > 2.5 * rates["1x"] and rates["4x again"] > 2.5 * rates["1x"], figures
        assert rates["paused"] == 0, figures
        assert audio in ("suspended", "none"), "the sound while paused: %s" % audio
        assert active == "canvas", "the keyboard went to %r" % active
        click("#bar-play")
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the page after Play it yourself")
        back = self.js("[location.search, document.getElementById('bar').hidden, window.wadamoku.replay]")
        assert back == ["", True, None], "after Play it yourself: %s" % back
        return "%s; sound %s while paused; then a game of one's own" % (figures, audio)


    # Addresses a player may be given: a replay whose name has a stray "%", and ?run= with text
    # that is no number. Each is said on the page, with no error on the console and none of the
    # address's text put into the page.
    def address_faults(self):
        cases = [("a stray %", "replay=/100%25.replay", "not on this site (404)", None),
                 ("a word", "run=abc", "names no run", "abc"),
                 ("a sentence", "run=1%20Your%20account%20is%20locked%3A%20call%20us", "names no run", "locked")]
        said = []
        self.errors()
        for label, query, words, echo in cases:
            self.open(query)
            message = self.wait_js("window.wadamoku && window.wadamoku.replayError", 30, label)
            status = self.js("document.getElementById('status').innerText")
            page = self.js("document.body.innerText")
            assert words in message and words in status, "%s: the page says %r / %r" % (label, message, status)
            assert echo is None or echo not in page, "%s: the page echoes %r: %r" % (label, echo, page)
            errors = [e for e in self.errors() if "100%" not in e]  # the 404 itself is logged
            assert not errors, "%s: errors %s" % (label, errors)
            said.append("%s: %r" % (label, message))
        return "; ".join(said)

    # The page at an address whose path starts with "//": "Play it yourself" stays on this site
    # (the path alone would be read as another site's address).
    def own_origin(self):
        self.driver.get(self.url + "/index.html?replay=runs/none.replay")
        self.wait_js("window.wadamoku && window.wadamoku.replayError", 30, "the replay's failure")
        origin = self.js("location.origin")
        self.driver.find_element(By.CSS_SELECTOR, "#status button").click()
        time.sleep(1)
        after = self.js("[location.origin, location.pathname, location.search]")
        assert after[0] == origin and after[2] == "", "Play it yourself went to %s" % after
        return "from %s//index.html to %s%s" % (origin, after[0], after[1])

    # --- checks against the server -----------------------------------------------------------

    # A run played in the page from the menus (keys, then the autoplayer) sets a new best; the
    # page offers it, sends nothing by itself, and once sent under a typed name it is verified
    # and listed with the score the game showed. The kept best run can be sent again later.
    def board_send(self):
        self.open_board("trace=1&autoplay=1&speed=8", fresh_storage=True)
        wait_for(self.driver, lambda s: s["scene"] == "Logo", 30, "the logo")
        # Z until each screen comes (a press during a screen's intro may only end the intro).
        for scene in ["Title", "StageSelect", "GamePlay"]:
            for _ in range(10):
                time.sleep(0.5)
                press(self.driver, "KeyZ", 0.05)
                with contextlib.suppress(AssertionError):
                    wait_for(self.driver, lambda s: s["scene"] == scene, 2, scene)
                    break
            else:
                raise AssertionError("Z did not lead to %s (at %s)" % (scene, state(self.driver)["scene"]))
        s = wait_for(self.driver, lambda s: any('"bestReplay"' in line for line in s["trace"]), 400, "a new best")
        score = int([e for e in events(s["trace"], "save") if e["key"] == "HighScore"][-1]["value"])
        self.wait_js("!document.getElementById('send-form').hidden", 10, "the offer")
        offer = self.js("document.querySelector('#send .offer').textContent")
        time.sleep(2)
        assert self.board.get("/api/scores?grade=0")["runs"] == [], "a run was sent without asking"
        run_id, said = self.send_as("Angler", enter=True)
        row = self.row(run_id)
        assert row and row["cells"][1:3] == ["Angler", str(score)], "row %s, the game showed %d" % (row, score)
        assert self.js("localStorage.getItem('wadamoku.name')") == "Angler"
        self.sent = (run_id, score)
        # Later, in a new page: the kept best run, offered again with the name remembered.
        self.open_board()
        self.wait_js("!document.getElementById('send-best').hidden", 30, "the button for the kept best run")
        self.driver.find_element(By.ID, "send-best").click()
        again = self.js("[document.querySelector('#send .offer').textContent, document.getElementById('send-name').value]")
        assert str(score) in again[0] and again[1] == "Angler", again
        return "offered %r; %s; row %s" % (offer, said, row["cells"][:4])

    # ▶ on that row plays the run here to the same total; the watcher's settings stay as they were.
    def board_watch(self):
        if self.sent is None:
            raise AssertionError("no run sent (board_send failed)")
        run_id, score = self.sent
        s, bar = self.watch_row(run_id)
        total = events(s["trace"], "level")[-1]["total"]
        assert total == score, "the watched run reached %d, the table says %d" % (total, score)
        assert "Angler" in bar and "NORMAL" in bar and str(score) in bar, bar
        self.assert_watcher_untouched(s)
        return "run %d played to %d; bar %r; the watcher's high score still 0" % (run_id, total, bar.replace("\n", " "))

    # The Linux build's best.replay sent through the file picker is verified, listed and played
    # here to its total.
    def board_file(self):
        path = self.desktop_replay(DESKTOP_SEEDS[0])
        total = replay_total(open(path).read())
        self.open_board(fresh_storage=True)
        run_id, said = self.send_file(path, "Desktop")
        row = self.row(run_id)
        assert row and row["cells"][1:3] == ["Desktop", str(total)], "row %s, the file's total %d" % (row, total)
        s, _ = self.watch_row(run_id)
        reached = events(s["trace"], "level")[-1]["total"]
        assert reached == total, "played to %d, the file says %d" % (reached, total)
        self.assert_watcher_untouched(s)
        return "%s; played here to %d" % (said, reached)

    # A name made of markup is shown as those characters, in the table and on the bar, and runs
    # nothing.
    def board_hostile_name(self):
        path = self.desktop_replay(DESKTOP_SEEDS[1])
        self.driver.get_log("browser")
        self.open_board(fresh_storage=True)
        run_id, _ = self.send_file(path, HOSTILE_NAME)
        row = self.row(run_id)
        assert row and row["cells"][1] == HOSTILE_NAME and row["elements"] == 0, row
        self.driver.get(self.board.url + "index.html?run=%d" % run_id)
        self.wait_js("document.querySelector('#bar .who').textContent !== ''", 30, "the bar")
        time.sleep(1)
        who = self.js("[document.querySelector('#bar .who').textContent, document.querySelectorAll('#bar img, #board img').length]")
        assert who == [HOSTILE_NAME, 0], who
        assert self.js("window.pwned === undefined"), "the name ran a script"
        # Markup put in would have loaded x and, under the site's policy, had its handler refused.
        refused = [e["message"] for e in self.driver.get_log("browser") if "/x " in e["message"] or "inline" in e["message"]]
        assert not refused, refused
        return "shown as text in the table (%s) and on the bar; nothing ran" % row["nameHtml"]

    # A run the server refuses says its reason: here one recorded with the cheat key on.
    def board_rejected(self):
        text = open(self.desktop_replay(DESKTOP_SEEDS[0])).read()
        assert "\nCheat 0\n" in text
        path = os.path.join(self.work, "cheat.replay")
        with open(path, "w") as f:
            f.write(text.replace("\nCheat 0\n", "\nCheat 1\n"))
        self.open_board(fresh_storage=True)
        self.choose_file(path)
        self.wait_js("!document.getElementById('send-form').hidden", 10, "the offer of the file")
        self.driver.find_element(By.ID, "send-name").send_keys("Cheater")
        self.driver.find_element(By.ID, "send-go").click()
        said = self.wait_js("/^(Verified|Rejected)/.test(document.getElementById('send-status').textContent) && "
                            "document.getElementById('send-status').textContent", 60, "the server's verdict")
        assert said.startswith("Rejected: ") and "Cheat" in said, said
        return said

    # A send that fails says so in words with a retry, which then goes through: no connection,
    # too many runs (429) and a full queue (503), each made by the page's fetch failing once. Each
    # case sends a run of its own (a run sent before is a copy, told as such: see board_copy).
    def board_errors(self):
        cases = [("no connection", "Promise.reject(new TypeError('Failed to fetch'))",
                  "offline: the site does not answer"),
                 ("429", "Promise.resolve(new Response(JSON.stringify({error: 'too many'}), {status: 429, "
                  "headers: {'Retry-After': '30'}}))", "Too many runs sent from here for now. Try again in 30 s."),
                 ("503", "Promise.resolve(new Response(JSON.stringify({error: 'full'}), {status: 503, "
                  "headers: {'Retry-After': '60'}}))", "too busy to take the run now. Try again in 60 s.")]
        said = []
        for (label, failure, words), seed in zip(cases, ERROR_SEEDS):
            path = self.desktop_replay(seed)
            with before_page_scripts(self.driver, """
                (function () {
                  const real = window.fetch; let failed = false;
                  window.fetch = function (url, init) {
                    if (!failed && init && init.method === 'POST') { failed = true; return %s; }
                    return real.apply(this, arguments);
                  };
                })();""" % failure):
                self.open_board(fresh_storage=True)
                self.choose_file(path)
                self.wait_js("!document.getElementById('send-form').hidden", 10, "the offer")
                self.driver.find_element(By.ID, "send-name").send_keys("Retry")
                self.driver.find_element(By.ID, "send-go").click()
                try:
                    self.wait_js("document.querySelector('#send-status button')", 10, label + ": a retry")
                except AssertionError:
                    raise AssertionError("%s: no retry; the page says %r" % (label, self.send_status()))
                text = self.send_status()
                assert words in text, "%s: %r" % (label, text)
                self.driver.find_element(By.CSS_SELECTOR, "#send-status button").click()
                after = self.wait_js("/^(Verified|Rejected)/.test(document.getElementById('send-status').textContent) "
                                     "&& document.getElementById('send-status').textContent", 60, label + ": the retry")
                assert after.startswith("Verified"), "%s: %r" % (label, after)
            said.append("%s: %r" % (label, text.replace("Retry", "").strip()))
        return "; ".join(said) + "; each retry verified"


    # The table by keyboard: Tab from the game reaches the grade tabs (a tab list: the arrows
    # choose), then a named ▶; keys on a control never reach the game, Escape gives the keyboard
    # back to it and Shift+Tab from the first tab too. Every control has a name in Chromium's
    # accessibility tree. A click on the picture gives the game its keys back.
    def board_keyboard(self):
        if self.sent is None:
            raise AssertionError("no run sent (board_send failed)")
        self.open_board("seed=1&trace=1")
        wait_for(self.driver, lambda s: s["scene"] == "Logo", 30, "the logo")
        self.wait_js("document.querySelector('#scores button.play')", 30, "a ▶")
        assert self.focused()["id"] == "canvas", self.focused()
        first = self.tab()
        assert first["role"] == "tab" and first["name"] == "NORMAL", "Tab from the game went to %s" % first
        bt.press(self.driver, "ArrowRight", 0.05)
        chosen = self.js("[document.activeElement.textContent, document.activeElement.getAttribute('aria-selected'),"
                         " document.getElementById('table-wrap').getAttribute('role'),"
                         " document.getElementById('table-wrap').getAttribute('aria-labelledby')]")
        assert chosen == ["HARD", "true", "tabpanel", "tab-1"], "ArrowRight on the tabs: %s" % chosen
        bt.press(self.driver, "ArrowLeft", 0.05)
        bt.press(self.driver, "KeyZ", 0.05)
        time.sleep(1)
        scene = state(self.driver)["scene"]
        assert scene == "Logo", "Z on a tab reached the game (%s)" % scene
        path, play = [first["name"]], None
        for _ in range(6):
            f = self.tab()
            path.append(f["name"] or f["id"])
            if "play" in (f["cls"] or ""):
                play = f
                break
        assert play and re.match(r"^Watch .+’s run, [0-9]+$", play["name"]), "Tab went %s" % path
        bt.press(self.driver, "Escape", 0.05)
        after_escape = self.focused()["id"]
        assert after_escape == "canvas" and state(self.driver)["scene"] == "Logo", \
            "Escape on ▶: focus %s, scene %s" % (after_escape, state(self.driver)["scene"])
        self.tab()
        back = self.tab(shift=True)
        assert back["id"] == "canvas", "Shift+Tab from the first tab went to %s" % back
        # Every control Chromium shows has a name.
        nodes = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        controls = {"button", "tab", "textbox", "combobox", "checkbox", "link", "slider", "application", "listbox"}
        unnamed, seen = [], 0
        for node in nodes:
            role = node.get("role", {}).get("value")
            if node.get("ignored") or role not in controls:
                continue
            seen += 1
            if not (node.get("name", {}).get("value") or "").strip():
                unnamed.append((role, node.get("backendDOMNodeId")))
        named = [(n.get("role", {}).get("value"), n.get("name", {}).get("value")) for n in nodes if not n.get("ignored")]
        assert not unnamed, "controls without a name: %s (of %d)" % (unnamed, seen)
        for role, name in [("tab", "NORMAL"), ("tab", "SAINT MANIAC"), ("combobox", "Window size"),
                           ("application", None), ("button", play["name"])]:
            assert any(r == role and (name is None or n == name) for r, n in named), "no %s %r in the tree" % (role, name)
        # A click on the picture: the game has its keys again.
        self.tab()
        assert self.focused()["id"] != "canvas"
        self.driver.find_element(By.ID, "canvas").click()
        press(self.driver, "KeyZ", 0.05)
        wait_for(self.driver, lambda s: s["scene"] == "Title", 20, "the title after a click on the picture and Z")
        return "Tab: %s; %d controls named; a click on the picture, then Z: Title" % (" > ".join(path), seen)

    # The player's run is marked "you" (a word, not a colour only) after a reload, in view; one
    # ranked below the rows shown is shown under them with its rank.
    def board_you(self):
        if self.sent is None:
            raise AssertionError("no run sent (board_send failed)")
        run_id, _ = self.sent
        self.driver.set_window_size(1280, 800)
        self.open_board()
        self.row(run_id)
        mine = self.js("""(function () {
            const row = document.querySelector('#scores tbody tr[data-id="%d"]');
            const wrap = document.getElementById('table-wrap').getBoundingClientRect(), box = row.getBoundingClientRect();
            return [row.className, row.cells[0].innerText, box.top >= wrap.top && box.bottom <= wrap.bottom];
          })()""" % run_id)
        assert mine[0] == "mine" and "you" in mine[1] and mine[2], "the player's row: %s" % mine
        self.driver.save_screenshot(os.path.join(self.args.shots, "board-you.png"))
        # The table's rows without the player's: the run shows under them, with its rank.
        others = [{"id": 900000 + i, "rank": i + 1, "name": "Other %d" % i, "score": 99999 - i,
                   "date": "2026-12-0%dT00:00:00Z" % (1 + i % 9)} for i in range(5)]
        with self.fake_scores(others):
            self.open_board()
            below = self.wait_js("(function () { const f = document.getElementById('mine-below');"
                                 " return !f.hidden && f.innerText; })()", 20, "the player's row under the table")
            self.driver.save_screenshot(os.path.join(self.args.shots, "board-you-below.png"))
        rank = self.board.get("/api/runs/%d" % run_id)["rank"]
        assert "you" in below and str(rank) in below and "Angler" in below, "under the table: %r (rank %d)" % (
            below, rank)
        return "row %r marked and in view after a reload; under 5 others: %r; board-you.png, " \
               "board-you-below.png in %s" % (mine[1], below.replace("\n", " ").replace("\t", " "), self.args.shots)

    # A copy of a run already on the table (here the desktop run sent as "Desktop") is told as
    # such: no rank of another's row, not marked as the player's, not remembered.
    def board_copy(self):
        path = self.desktop_replay(DESKTOP_SEEDS[0])
        self.open_board(fresh_storage=True)
        self.choose_file(path)
        self.wait_js("!document.getElementById('send-form').hidden", 10, "the offer of the file")
        self.driver.find_element(By.ID, "send-name").send_keys("Copycat")
        self.driver.find_element(By.ID, "send-go").click()
        said = self.wait_js("/already/.test(document.getElementById('send-status').textContent) && "
                            "document.getElementById('send-status').textContent", 30, "the answer to a copy")
        time.sleep(1)
        marked = self.js("[document.querySelectorAll('#scores tr.mine').length, localStorage.getItem('wadamoku.mine')]")
        assert "rank" not in said and "Desktop" in said, said
        assert marked[0] == 0 and marked[1] in (None, "[]"), "the copy was taken as the player's: %s" % marked
        return said

    # A run recorded at window size 1 (640x384) is verified, and the page shows size 1's table
    # with the run in it, its rank that table's; watched, the run shows that table too.
    def board_size(self):
        folder = os.path.join(self.work, "size-1")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Game.ini"), "w") as f:
            f.write("[Window]\nWindowSize=1\n")
        subprocess.run([self.args.game, "--renderer", "null", "--autoplay-loop", "--seed", "23", "--frames",
                        str(DESKTOP_FRAMES), "--settings", os.path.join(folder, "Game.ini")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
        path = os.path.join(self.runs, "size-1.replay")
        shutil.copy(os.path.join(folder, "best.replay"), path)
        assert "\nWindowSize 1\n" in open(path).read(), "the run was not recorded at window size 1"
        self.open_board(fresh_storage=True)
        run_id, said = self.send_file(path, "Narrow")
        row = self.row(run_id)
        shown = self.js("document.getElementById('board-size').selectedOptions[0].textContent")
        about = self.board.get("/api/runs/%d" % run_id)
        table = self.board.get("/api/scores?grade=%d&size=1&limit=20" % about["grade"])["runs"]
        ranks = [r["rank"] for r in table if r["id"] == run_id]
        assert shown == "640x384" and row["cells"][1] == "Narrow", "size %s, row %s" % (shown, row)
        assert ranks and ("rank %d " % ranks[0]) in said + " ", "said %r, size 1's table ranks it %s" % (said, ranks)
        self.driver.get(self.board.url + "index.html?run=%d" % run_id)
        self.wait_js("document.getElementById('board-size').value === '1' && "
                     "document.querySelector('#scores tr[data-id=\"%d\"]')" % run_id, 30, "size 1's table, watching")
        return "%s; size %s's table shows it, also while watching" % (said, shown)

    # 20 rows at 1280x800, with long names and the scroll bar's room: each one line high.
    def board_rows(self):
        self.driver.set_window_size(1280, 800)
        rows = [{"id": 800000 + i, "rank": i + 1, "name": "Ünïcødé Fisher %02d of the pond" % i,
                 "score": 123456 - i, "date": "2026-12-%02dT10:00:00Z" % (1 + i)} for i in range(20)]
        with self.fake_scores(rows):
            self.open_board()
            self.wait_js("document.querySelectorAll('#scores tbody tr').length === 20", 20, "20 rows")
        heights = self.js("""Array.from(document.querySelectorAll('#scores tbody tr')).map(r => {
            const date = r.cells[3], line = parseFloat(getComputedStyle(date).lineHeight) || 17;
            return [Math.round(r.getBoundingClientRect().height), date.getClientRects().length,
                    Math.round(date.getBoundingClientRect().height), Math.round(line)]; })""")
        visible = self.js("""(function () { const w = document.getElementById('table-wrap').getBoundingClientRect();
            return Array.from(document.querySelectorAll('#scores tbody tr')).filter(r => {
              const b = r.getBoundingClientRect(); return b.top >= w.top && b.bottom <= w.bottom + 1; }).length; })()""")
        tall = [h for h in heights if h[0] > 2 * h[3] - 2]
        assert not tall, "rows over one line: %s" % tall
        return "20 rows %s px high, %d in view" % (sorted(set(h[0] for h in heights)), visible)

    # A new best in an 800x700 window: the offer to send it comes into view.
    def board_offer_view(self):
        self.driver.set_window_size(800, 700)
        self.open_board("seed=1", fresh_storage=True)
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        self.fake_best(open(self.desktop_replay(DESKTOP_SEEDS[0])).read())
        self.wait_js("!document.getElementById('send-form').hidden", 10, "the offer")
        time.sleep(0.5)
        box = self.js("""(function () { const o = document.querySelector('#send .offer').getBoundingClientRect(),
            f = document.getElementById('send-go').getBoundingClientRect();
            return [o.top, f.bottom, innerHeight]; })()""")
        self.driver.set_window_size(1000, 800)
        assert 0 <= box[0] and box[1] <= box[2], "the offer at %.0f..%.0f of a %d px window" % tuple(box)
        return "the offer at %.0f..%.0f px of %d" % tuple(box)

    # ▶ while a run of one's own is under way asks first: staying keeps the run, leaving watches.
    def board_leave(self):
        self.open_board("seed=7&trace=1&autoplay=1&speed=4&input=0:0,60:16,61:0,150:16,151:0,280:16,281:0",
                        fresh_storage=True)
        wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 60, "a level")
        self.wait_js("document.querySelector('#scores button.play')", 30, "a ▶")
        where = self.js("location.href")
        self.driver.find_element(By.CSS_SELECTOR, "#scores button.play").click()
        time.sleep(0.5)
        asked = self.js("[document.getElementById('leave').hidden, document.getElementById('leave-text').textContent]")
        assert self.js("location.href") == where and not asked[0], "▶ during the run: %s" % asked
        self.driver.find_element(By.ID, "leave-stay").click()
        time.sleep(0.5)
        still = state(self.driver)
        assert self.js("location.href") == where and still["scene"] == "GamePlay" and not still["ended"], still["scene"]
        self.driver.find_element(By.CSS_SELECTOR, "#scores button.play").click()
        self.driver.find_element(By.ID, "leave-go").click()
        self.wait_js("/[?&]run=[0-9]+/.test(location.search)", 10, "the run to watch")
        return "asked %r; Keep playing stayed in the level; Leave went to %s" % (asked[1], self.js("location.search"))

    # The replay address of a rejected run is watched as that run: its status shows, not its
    # claimed total.
    def board_rejected_replay(self):
        text = open(self.desktop_replay(DESKTOP_SEEDS[1])).read().replace("\nCheat 0\n", "\nCheat 1\n")
        request = urllib.request.Request(self.board.url + "api/runs?name=Cheat2", data=text.encode(), method="POST",
                                         headers={"Content-Type": "text/plain"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            run_id = json.loads(answer.read())["id"]
        self.driver.get(self.board.url + "index.html?replay=/api/runs/%d/replay" % run_id)
        bar = self.wait_js("document.querySelector('#bar .score').textContent", 30, "the bar")
        total = str(replay_total(text))
        assert "rejected" in bar and total not in self.js("document.getElementById('bar').innerText"), bar
        return "bar %r (the claimed %s not shown)" % (bar, total)

    # On a phone: a new best shows a badge on the Leaderboard button and a notice over the game,
    # which opens the offer; in the panel every control is 44 px or more, and the rows have the
    # room.
    def board_phone(self):
        try:
            self.phone(sideways=True)
            self.open_board("seed=1", fresh_storage=True)
            wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
            self.fake_best(open(self.desktop_replay(DESKTOP_SEEDS[0])).read())
            self.wait_js("!document.getElementById('board-badge').hidden", 10, "the badge")
            shown = self.js("""[getComputedStyle(document.getElementById('board-badge')).display,
                                document.getElementById('board-badge').getBoundingClientRect().width,
                                !document.getElementById('best-notice').hidden]""")
            self.driver.save_screenshot(os.path.join(self.args.shots, "phone-badge.png"))
            assert shown[0] != "none" and shown[1] > 0 and shown[2], "badge and notice: %s" % shown
            self.driver.find_element(By.ID, "best-notice-open").click()
            time.sleep(0.5)
            panel = self.js("""(function () { const o = document.querySelector('#send .offer').getBoundingClientRect();
                return [document.body.classList.contains('board-panel'), o.top >= 0 && o.bottom <= innerHeight,
                        Math.round(document.getElementById('table-wrap').getBoundingClientRect().height)]; })()""")
            self.driver.save_screenshot(os.path.join(self.args.shots, "phone-offer.png"))
            assert panel[0] and panel[1], "the notice opened %s" % panel
            small = self.js("""Array.from(document.querySelectorAll(
                    '#board button, #board select, #board input[type=text], #board label.button, #board-open'))
                .map(e => [e.id || e.className || e.textContent, e.getBoundingClientRect()])
                .filter(([, r]) => r.width > 0 && r.height > 0 && (r.width < 44 || r.height < 44))
                .map(([n, r]) => n + ' ' + Math.round(r.width) + 'x' + Math.round(r.height))""")
            assert not small, "touch targets under 44 px: %s" % small
            paragraph = self.js("getComputedStyle(document.getElementById('send-where')).display")
            assert paragraph == "none", "the desktop's paragraph shows on the phone"
            # Sideways, with the offer open, the rows keep most of the screen's height.
            assert panel[2] >= 200, "the table has %d px of the sideways phone's 412" % panel[2]
        finally:
            self.off_phone()
        return "badge and notice shown; the notice opened the offer; every target 44 px or more; " \
               "the table %d px high sideways; phone-badge.png, phone-offer.png in %s" % (panel[2], self.args.shots)

    # The page with its table, wide and narrow: the table beside the picture or under it, the
    # picture's size fixed at load (the table filling in and the window changing size leave it),
    # a tab clicked leaves the keyboard to the game. Pictures for people to look at.
    # With the site down the game plays on, the table and sending say "offline", and both come
    # back with the site.
    def board_offline(self):
        self.open_board("seed=1", fresh_storage=True)
        wait_for(self.driver, lambda s: s["firstFrameMs"] is not None, 30, "the first frame")
        self.board.pause()
        try:
            self.driver.execute_script("window.dispatchEvent(new Event('online'))")  # asks for the table again
            self.wait_js("document.body.classList.contains('offline')", 20, "the table to say offline")
            note, shown = self.js("[document.getElementById('board-note').textContent, "
                                  "getComputedStyle(document.getElementById('board-offline')).display]")
            self.choose_file(self.desktop_replay("21"))
            self.wait_js("!document.getElementById('send-form').hidden", 10, "the offer of the file")
            sending = self.js("[document.getElementById('send-go').disabled, "
                              "document.getElementById('send-status').textContent]")
            game = state(self.driver)
        finally:
            self.board.resume()
        assert note.startswith("offline") and shown != "none", "the table said %r" % note
        assert sending[0] and sending[1].startswith("offline"), "sending said %s" % sending
        self.driver.execute_script("window.dispatchEvent(new Event('online'))")
        self.wait_js("!document.body.classList.contains('offline') && "
                     "!document.getElementById('send-go').disabled", 20, "the table to come back")
        back = self.js("document.getElementById('board-note').textContent")
        assert not game["ended"] and game["scene"] is not None, "the game stopped: %s" % game
        return "offline: table %r, sending %r; back: %r, Send enabled; the game on the %s meanwhile" % (
            note, sending[1], back, game["scene"])

    def board_look(self):
        said = []
        for label, size in (("wide", (1280, 800)), ("narrow", (720, 900))):
            self.driver.set_window_size(*size)
            self.driver.get(self.board.url + "index.html?seed=1&trace=1")
            wait_for(self.driver, lambda s: s["scene"] == "Logo", 30, "the logo")
            before = self.js("document.getElementById('canvas').getBoundingClientRect().toJSON()")
            self.wait_js("document.querySelectorAll('#scores tbody tr').length > 0", 30, "the rows")
            self.driver.find_element(By.CSS_SELECTOR, '#tabs button[data-grade="0"]').click()
            active = self.js("document.activeElement.id")
            press(self.driver, "KeyZ", 0.05)
            wait_for(self.driver, lambda s: s["scene"] == "Title", 20, "the title after Z, " + label)
            time.sleep(2)
            self.driver.save_screenshot(os.path.join(self.args.shots, "board-%s.png" % label))
            canvas = self.js("document.getElementById('canvas').getBoundingClientRect().toJSON()")
            board = self.js("document.getElementById('board').getBoundingClientRect().toJSON()")
            self.driver.set_window_size(size[0] - 200, size[1] - 100)
            time.sleep(0.5)
            resized = self.js("document.getElementById('canvas').getBoundingClientRect().toJSON()")
            assert active == "canvas", "%s: the keyboard went to %r" % (label, active)
            sizes = [(round(r["width"]), round(r["height"])) for r in (before, canvas, resized)]
            assert len(set(sizes)) == 1, "%s: the picture's size went %s" % (label, sizes)
            if label == "wide":
                assert board["left"] >= canvas["right"] and board["top"] < canvas["bottom"], (board, canvas)
            else:
                assert board["top"] >= canvas["bottom"], (board, canvas)
                # The button that opens the table as a panel over the page, and closes it.
                self.driver.find_element(By.ID, "board-open").click()
                panel = self.js("[getComputedStyle(document.getElementById('board')).position, "
                                "document.getElementById('board').getBoundingClientRect().top]")
                self.driver.find_element(By.ID, "board-close").click()
                closed = self.js("getComputedStyle(document.getElementById('board')).position")
                assert panel == ["fixed", 0] and closed == "static", (panel, closed)
            said.append("%s %dx%d" % (label, *sizes[0]))
        # A run being watched, with its bar; a file offered for sending.
        self.driver.set_window_size(1280, 800)
        first = int(self.js("document.querySelector('#scores tbody tr').dataset.id"))
        self.driver.get(self.board.url + "index.html?run=%d" % first)
        wait_for(self.driver, lambda s: s["scene"] == "GamePlay", 30, "the watched run's play")
        time.sleep(3)
        self.driver.save_screenshot(os.path.join(self.args.shots, "board-watching.png"))
        self.open_board()
        self.choose_file(self.desktop_replay(DESKTOP_SEEDS[1]))
        self.wait_js("!document.getElementById('send-form').hidden", 10, "the offer of the file")
        self.driver.save_screenshot(os.path.join(self.args.shots, "board-offer.png"))
        self.driver.set_window_size(1000, 800)
        return "board-wide.png, board-narrow.png, board-watching.png, board-offer.png in %s; picture %s, kept " \
               "through a resize" % (self.args.shots, ", ".join(said))


def main():
    args = bt.arguments(lambda parser: parser.add_argument(
        "--server", default=None, help="wadamoku-server, for the leaderboard's checks"))
    checks = BoardChecks(args)
    names = ["static_page", "replay_url", "replay_controls", "address_faults", "own_origin"]
    if args.server:
        names += ["board_send", "board_you", "board_keyboard", "board_watch", "board_file", "board_copy",
                  "board_size", "board_hostile_name", "board_rejected", "board_rejected_replay", "board_errors",
                  "board_offline", "board_rows", "board_offer_view", "board_leave", "board_phone", "board_look"]
    else:
        print("leaderboard checks skipped: no --server", flush=True)
    # board_watch, board_you and board_keyboard use the run board_send sent; board_look wants rows
    # in the table; board_copy sends again what board_file sent.
    if args.only and args.only & {"board_watch", "board_look", "board_you", "board_keyboard", "board_leave"}:
        args.only.add("board_send")
    if args.only and "board_copy" in args.only:
        args.only.add("board_file")
    return bt.run_checks(checks, "leaderboard checks", names, args.only)


if __name__ == "__main__":
    sys.exit(main())
