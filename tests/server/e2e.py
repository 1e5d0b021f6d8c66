#!/usr/bin/env python3
"""The leaderboard server end to end, on 127.0.0.1 with free ports: real replays made by the game
(an autoplayed NORMAL run from the menus), posted over HTTP, re-played by the game and ranked.

    tests/server/e2e.py --build build/release [--database postgresql://...] [--page build/web] [--only NAME]

With --database the same checks run against PostgreSQL, plus two servers sharing the database.
Each check prints one line; the last line is 'e2e: N passed, N failed'.
"""
import argparse
import ast
import concurrent.futures
import gzip
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ left in tests/server
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from standin import StandIns  # noqa: E402

# Title -> START -> the stage select's first row (NORMAL) -> play, as tests/e2e walk the menus.
MENU_SCRIPT = "0 0\n60 0x10\n61 0\n150 0x10\n151 0\n280 0x10\n281 0\n"
# A whole NORMAL run by the autoplayer ends well within this.
RUN_FRAMES = 11000


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


class ServerProcess:
    """One wadamoku-server on a free port, its stderr in a log file of its own."""

    count = 0

    def __init__(self, exe, workdir, args, name="server"):
        ServerProcess.count += 1
        self.log_path = os.path.join(workdir, "%s-%d.log" % (name, ServerProcess.count))
        self.log = open(self.log_path, "wb")
        # The re-plays' folders in the check's own folder: a killed server's are removed with it.
        tmp = os.path.join(workdir, "tmp")
        os.makedirs(tmp, exist_ok=True)
        # Under a root server the re-plays run as nobody, in folders made inside `tmp`: nobody
        # must be able to walk there.
        for folder in (workdir, tmp):
            os.chmod(folder, os.stat(folder).st_mode | 0o011)
        self.proc = subprocess.Popen([exe, "--listen", "127.0.0.1:0"] + args, stdout=subprocess.DEVNULL,
                                     stderr=self.log, stdin=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=tmp))
        self.port = None
        deadline = time.time() + 20
        while time.time() < deadline:
            found = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", self.text())
            if found:
                self.port = int(found.group(1))
                return
            if self.proc.poll() is not None:
                raise Failure("the server ended at start: " + self.text()[-500:])
            time.sleep(0.05)
        raise Failure("the server did not start listening")

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def kill(self, sig=signal.SIGKILL):
        self.proc.send_signal(sig)
        code = self.proc.wait(timeout=30)
        self.log.close()
        return code

    def text(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()


def request(server, method, path, body=None, headers=None):
    """(status, headers, body bytes) of one request; HTTP errors are answers too."""
    req = urllib.request.Request(server.url(path), data=body, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=30) as res:
            return res.status, res.headers, res.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


def post_run(server, replay, name, score=None, headers=None):
    query = "name=" + urllib.parse.quote(name, safe="")
    if score is not None:
        query += "&score=%d" % score
    status, _, body = request(server, "POST", "/api/runs?" + query, replay.encode() if isinstance(replay, str) else replay,
                              dict({"Content-Type": "text/plain"}, **(headers or {})))
    try:
        return status, json.loads(body)
    except ValueError:
        return status, {"raw": body.decode("utf-8", "replace")}


def get_json(server, path):
    status, _, body = request(server, "GET", path)
    return status, json.loads(body)


def settle(server, run_id, timeout=60):
    """The run's state once it is verified or rejected."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        status, run = get_json(server, "/api/runs/%d" % run_id)
        expect(status == 200, "GET run %d: %d" % (run_id, status))
        if run["status"] != "queued":
            return run
        time.sleep(0.1)
    raise Failure("run %d still queued after %d s" % (run_id, timeout))


def web_test_policy():
    """PAGE_CSP of tests/web/browser_test.py, read without importing it (it needs Selenium)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "browser_test.py")
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    for node in tree.body:
        if isinstance(node, ast.Assign) and [getattr(t, "id", None) for t in node.targets] == ["PAGE_CSP"]:
            return ast.literal_eval(node.value)
    raise Failure("no PAGE_CSP in " + path)


class Replays:
    """Replays made by the game: genuine autoplayed runs and the forgeries made from them."""

    def __init__(self, game, workdir):
        self.game = game
        self.dir = os.path.join(workdir, "replays")
        os.makedirs(self.dir)
        with open(os.path.join(self.dir, "menu.txt"), "w") as f:
            f.write(MENU_SCRIPT)

    def best_run(self, seed):
        """(replay text, score): the best.replay the game keeps beside its settings file after an
        autoplayed NORMAL run from the menus, and the total the game traced for it."""
        folder = os.path.join(self.dir, "seed%d" % seed)
        os.makedirs(folder)
        subprocess.run([self.game, "--headless", "--renderer", "null", "--input", "../menu.txt", "--autoplay",
                        "--seed", str(seed), "--settings", "Game.ini", "--frames", str(RUN_FRAMES),
                        "--trace", "trace.jsonl"], cwd=folder, check=True, stdin=subprocess.DEVNULL)
        total = None
        with open(os.path.join(folder, "trace.jsonl")) as f:
            for line in f:
                event = json.loads(line)
                if event.get("event") == "level" and event.get("level") == 2:
                    total = event["total"]
        with open(os.path.join(folder, "best.replay")) as f:
            return f.read(), total

    def level_launch(self):
        """A record of an autoplayed --level run (not from the menus)."""
        path = os.path.join(self.dir, "level.replay")
        subprocess.run([self.game, "--headless", "--renderer", "null", "--level", "0:0", "--autoplay", "--record",
                        path, "--settings", os.path.join(self.dir, "level.ini"), "--frames", "600"], check=True,
                       stdin=subprocess.DEVNULL)
        with open(path) as f:
            return f.read()


def with_line(replay, name, value):
    """The replay with header item `name` set to `value`."""
    return re.sub(r"(?m)^%s .*$" % re.escape(name), "%s %s" % (name, value), replay, count=1)


def change_one_input(replay):
    """The replay with one button press in the middle of the run dropped (its line's bits 0):
    another run of the game."""
    lines = replay.split("\n")
    presses = [i for i in range(lines.index("input") + 1, len(lines))
               if len(lines[i].split()) == 2 and lines[i].split()[1] not in ("0x0", "end")]
    middle = presses[len(presses) // 2]
    lines[middle] = lines[middle].split()[0] + " 0x0"
    return "\n".join(lines)


def input_lines(replay):
    """(lines, [(index, frame, bits)] of its FRAME BITS lines)."""
    lines = replay.split("\n")
    entries = []
    for i in range(lines.index("input") + 1, len(lines)):
        words = lines[i].split()
        if len(words) == 2 and words[0] not in ("end", "total"):
            entries.append((i, int(words[0], 0), int(words[1], 0)))
    return lines, entries


def copies_of(replay):
    """(what, replay) for copies of a run with one change each that alters nothing in play."""
    lines, entries = input_lines(replay)
    clock = int(re.search(r"(?m)^clock (\d+)$", replay).group(1))
    end = int(re.search(r"(?m)^end (\d+)$", replay).group(1))
    # A gap in the script: a line there repeating the buttons already held.
    at = next(n for n in range(len(entries) // 2, len(entries) - 1) if entries[n + 1][1] > entries[n][1] + 1)
    index, frame, bits = entries[at]
    repeated = lines[:index + 1] + ["%d 0x%X" % (frame + 1, bits)] + lines[index + 1:]
    # Button 8, which no screen reads, pressed with another.
    unread = list(lines)
    index, frame, bits = entries[len(entries) // 2]
    unread[index] = "%d 0x%X" % (frame, bits | 0x800)
    before = list(lines)
    before.insert(entries[0][0], "%d 0x0" % (clock - 5))
    # The whole run later in the session: its clock, every input line and its end.
    shift = 1000
    shifted = list(lines)
    for n, f, b in entries:
        shifted[n] = "%d 0x%X" % (f + shift, b)
    shifted = "\n".join(shifted)
    shifted = with_line(with_line(shifted, "clock", str(clock + shift)), "end", str(end + shift))
    return [
        ("a repeated input line", "\n".join(repeated)),
        ("another seed line", with_line(replay, "seed", "0x123456789ABCDEF0")),
        ("end plus one", with_line(replay, "end", str(end + 1))),
        ("an unread button", "\n".join(unread)),
        ("an input line before the clock", "\n".join(before)),
        ("a shifted clock", shifted),
        ("another HighScore", with_line(replay, "HighScore", "424242")),
    ]


def strikes_later(replay):
    """Derivatives of the run, each with one strike late in the run (button 1 let go) a frame later,
    its end a minute on (time for the last level to time up if the strike changed it) and no total
    line (the copier does not know the total it will play to): other plays on the same pond."""
    lines, entries = input_lines(replay)
    state = {}  # frame -> the bits held from it on
    for _, frame, bits in entries:
        state[frame] = bits

    def held(t):
        return state[max(f for f in state if f <= t)]
    for n in range(len(entries) * 3 // 4, len(entries) - 1):
        index, frame, bits = entries[n]
        if not held(frame - 1) & 0x10 or bits & 0x10:
            continue
        # Button 1 held a frame longer, let go a frame later; from two frames on as before.
        nudged = {f: b for f, b in state.items() if f not in (frame, frame + 1)}
        nudged.update({frame: held(frame - 1), frame + 1: bits})
        nudged.setdefault(frame + 2, held(frame + 2))
        head = lines[:entries[0][0]]
        tail = lines[entries[-1][0] + 1:]
        body = ["%d 0x%X" % (f, nudged[f]) for f in sorted(nudged)]
        derivative = re.sub(r"(?m)^total \d+\n?", "", "\n".join(head + body + tail))
        end = int(re.search(r"(?m)^end (\d+)$", derivative).group(1))
        yield with_line(derivative, "end", str(end + 3600))


def another_play(server, replay, name):
    """A derivative from strikes_later() that re-plays to a run of its own (some strikes land the
    same a frame later, some leave the run unfinished), settled; the first of a few tried."""
    for _, derivative in zip(range(6), strikes_later(replay)):
        status, answer = post_run(server, derivative, name)
        run = settle(server, answer["id"])
        if run["status"] == "verified":
            return derivative, run
    raise Failure("no strike a frame later made another whole run")


def ranks_nowhere(run):
    return run["status"] in ("duplicate", "rejected") or (run["status"] == "verified" and run.get("ranked") is False
                                                          and "rank" not in run)


class CheckRunner:
    """Runs checks one at a time and counts them. The servers a check starts (listed in
    `servers`) are stopped after it, and the end of their logs is shown when it fails."""

    def __init__(self, only=None):
        self.only = only  # a part of the names of the checks to run
        self.servers = []
        self.passed = 0
        self.failed = 0

    def stop_all(self):
        for server in self.servers:
            if server.proc.poll() is None:
                server.kill(signal.SIGTERM)
        self.servers = []

    def run(self, name, function):
        if self.only and self.only not in name:
            return
        started = time.time()
        try:
            skipped = function()  # a reason when the check does not apply
            if skipped:
                print("skip %s: %s" % (name, skipped), flush=True)
                return
            self.passed += 1
            print("ok   %s (%.1f s)" % (name, time.time() - started), flush=True)
        except Exception as e:  # a check's failure, whatever raised it
            self.failed += 1
            print("FAIL %s: %s: %s" % (name, type(e).__name__, e), flush=True)
            for server in self.servers:
                print("  --- %s log, last lines:\n  %s" % (server.log_path, "\n  ".join(server.text().splitlines()[-15:])))
        finally:
            self.stop_all()


class Suite(CheckRunner):
    def __init__(self, args):
        super().__init__(args.only)
        self.args = args
        args.build = os.path.abspath(args.build)
        self.exe = os.path.join(args.build, "wadamoku-server")
        self.game = os.path.join(args.build, "wadamoku")
        self.work = tempfile.mkdtemp(prefix="wadamoku-server-e2e-")
        # The re-plays' folders are in here, and a root server's re-plays run as nobody.
        os.chmod(self.work, 0o755)
        self.replays = Replays(self.game, self.work)
        self.genuine, self.genuine_score = self.replays.best_run(1)
        self.other, self.other_score = self.replays.best_run(2)
        # More whole runs for the bursts, each under several harmless HighScore values (the
        # record shown, not the play): distinct replays, each re-playing to its run's score.
        self.bests = [(self.genuine, self.genuine_score), (self.other, self.other_score)] + \
            [self.replays.best_run(seed) for seed in (3, 4)]
        self.data = os.path.join(self.work, "data")
        self.make_fake_verifiers()
        self.make_web()

    # ---- setup ---------------------------------------------------------------------------
    def storage_args(self, data=None):
        if self.args.database:
            return ["--database", self.args.database]
        return ["--data", data or self.data]

    def start(self, *extra, name="server", data=None, verifier=None, web=None):
        args = self.storage_args(data) + ["--verifier", verifier or self.game, "--web", web or self.web]
        server = ServerProcess(self.exe, self.work, args + list(extra), name)
        self.servers.append(server)
        return server

    def make_fake_verifiers(self):
        """Stand-ins for the game: one that never ends in time, one that crashes. Both hand the
        server's start check the game's own one-frame record."""
        self.stand_ins = StandIns(self.game, self.work)
        self.slow = self.stand_ins.make("slow", "sleep")
        self.crash = self.stand_ins.make("crash", "crash")

    def make_web(self):
        self.web = os.path.join(self.work, "web")
        os.makedirs(self.web)
        with open(os.path.join(self.web, "index.html"), "w") as f:
            f.write("<!doctype html><html><head><title>t</title></head><body><canvas></canvas>"
                    "<script src=\"page.js\"></script><script async src=\"index.js\"></script></body></html>\n")
        with open(os.path.join(self.web, "index.js"), "w") as f:
            f.write("console.log('game');\n" * 200)
        with open(os.path.join(self.web, "index.wasm"), "wb") as f:
            f.write(b"\0asm\1\0\0\0" + bytes(5000))
        with open(os.path.join(self.web, "index.data"), "wb") as f:
            f.write(bytes(range(256)) * 20)
        with open(os.path.join(self.web, "site.webmanifest"), "w") as f:
            f.write('{"name": "wadamoku"}\n')

    def reset_storage(self):
        """Each check starts on an empty database."""
        if self.args.database:
            subprocess.run(["psql", "-q", self.args.database, "-c", "DROP TABLE IF EXISTS runs, names, health, schema_version"], check=True,
                           capture_output=True)
        else:
            shutil.rmtree(self.data, ignore_errors=True)

    # ---- checks --------------------------------------------------------------------------
    def genuine_run_is_verified_at_its_score(self):
        server = self.start("--submit-rate", "0")
        status, answer = post_run(server, self.genuine, "alice", self.genuine_score)
        expect(status == 202 and answer["status"] == "queued", "POST: %d %s" % (status, answer))
        run = settle(server, answer["id"])
        expect(run["status"] == "verified", "not verified: %s" % run)
        expect(run["score"] == self.genuine_score, "score %s, the game traced %d" % (run["score"], self.genuine_score))
        expect((run["grade"], run["levels"], run["rank"], run["name"]) == (0, 3, 1, "alice"), str(run))
        status, board = get_json(server, "/api/scores?grade=0&limit=10")
        expect(status == 200 and [r["id"] for r in board["runs"]] == [answer["id"]], str(board))
        status, _, body = request(server, "GET", "/api/runs/%d/replay" % answer["id"])
        expect(status == 200 and body.decode() == self.genuine, "the replay comes back as posted")
        # Without a claimed score the re-played total is taken.
        status, answer = post_run(server, self.other, "bob")
        run = settle(server, answer["id"])
        expect(run["status"] == "verified" and run["score"] == self.other_score, str(run))
        self.genuine_id = answer["id"]

    def forgeries_are_rejected_with_a_reason(self):
        server = self.start("--submit-rate", "0")
        status, answer = post_run(server, self.other, "carol", self.other_score + 500)
        run = settle(server, answer["id"])
        expect(run["status"] == "rejected", str(run))
        expect(str(self.other_score + 500) in run["reason"] and str(self.other_score) in run["reason"],
               "both numbers in: " + run["reason"])
        changed = change_one_input(self.genuine)
        expect(sum(a != b for a, b in zip(changed.split("\n"), self.genuine.split("\n"))) == 1, "one line")
        status, answer = post_run(server, changed, "dave")
        run = settle(server, answer["id"])
        expect(run["status"] == "rejected" or run["score"] != self.genuine_score,
               "one changed input re-plays to another end: %s" % run)
        # The replay's own claim (its total line), wrong.
        total = int(re.search(r"(?m)^total (\d+)$", self.genuine).group(1))
        expect(total == self.genuine_score, "the run's replay closes with its total")
        status, answer = post_run(server, re.sub(r"(?m)^total \d+$", "total %d" % (total + 1), self.genuine), "fay")
        run = settle(server, answer["id"])
        expect(run["status"] == "rejected" and "claimed score %d" % (total + 1) in run["reason"], str(run))
        format1 = re.sub(r"(?m)^(play|run|clock|random|total) .*\n", "", self.genuine).replace(
            "wadamoku-replay 2", "wadamoku-replay 1")
        clock = int(re.search(r"(?m)^clock (\d+)$", self.genuine).group(1))
        cases = [
            ("Cheat", with_line(self.genuine, "Cheat", "1")),
            ("--level", self.replays.level_launch()),
            ("play version 99", with_line(self.genuine, "play", "99")),
            ("names no play version", format1),
            # A run's frames keep the session's numbers: the cap counts from its clock.
            ("over the limit of 60000", re.sub(r"(?m)^end \d+$", "end %d" % (clock + 60001), self.genuine)),
            ("no end line", re.sub(r"(?m)^(end|total) \d+\n?", "", self.genuine)),
        ]
        for reason, replay in cases:
            status, answer = post_run(server, replay, "eve")
            expect(status == 202, "%s: POST %d %s" % (reason, status, answer))
            run = settle(server, answer["id"])
            expect(run["status"] == "rejected" and reason in run["reason"], "%s: %s" % (reason, run))

    def a_reposted_run_answers_with_the_first_id(self):
        server = self.start("--submit-rate", "0")
        status, first = post_run(server, self.genuine, "alice")
        settle(server, first["id"])
        reposted = self.genuine.replace("\n", "\n# my best!\n", 1).replace("\ninput\n", "\n\ninput   # buttons\n")
        status, again = post_run(server, reposted, "mallory")
        expect(status == 200 and again["id"] == first["id"] and again["status"] == "verified", str(again))
        status, run = get_json(server, "/api/runs/%d" % first["id"])
        expect(run["name"] == "alice", str(run))

    def copies_never_rank(self):
        """A verified run taken from the server and posted again by another name with one change
        that alters nothing in play settles as its duplicate or ranks nowhere; so does one with a
        strike a frame later. The first name's own such run ranks, and so do runs on other ponds."""
        server = self.start("--submit-rate", "0")
        status, first = post_run(server, self.genuine, "alice")
        expect(settle(server, first["id"]).get("rank") == 1, "the original ranks")
        status, _, body = request(server, "GET", "/api/runs/%d/replay" % first["id"])
        public = body.decode()
        for what, copy in copies_of(public):
            status, answer = post_run(server, copy, "mallory")
            expect(status == 202, "%s: POST %d %s" % (what, status, answer))
            run = settle(server, answer["id"])
            expect(run["status"] == "duplicate" and run["of"] == first["id"] and "rank" not in run or
                   ranks_nowhere(run), "%s: %s" % (what, run))
        # Plainly the same play: the same inputs and clock in another text.
        status, answer = post_run(server, with_line(public, "seed", "0x77"), "mallory")
        run = settle(server, answer["id"])
        expect(run["status"] == "duplicate" and run["of"] == first["id"] and "rank" not in run, str(run))
        derivative, run = another_play(server, public, "mallory")
        expect(ranks_nowhere(run), "a strike a frame later: %s" % run)
        if run["status"] == "verified":
            expect("alice" not in run["reason"] and str(first["id"]) in run["reason"], run["reason"])
        status, own = post_run(server, derivative, "alice")  # the same text: the stored run
        expect(own["id"] == run["id"] and own.get("duplicate") is True, str(own))
        status, other = post_run(server, self.other, "bob")
        run = settle(server, other["id"])
        expect(run["status"] == "verified" and run["ranked"] is True and run["rank"] >= 1, "another pond: %s" % run)
        status, board = get_json(server, "/api/scores?grade=0&limit=100")
        expect(sorted(r["id"] for r in board["runs"]) == sorted([first["id"], other["id"]]),
               "only the two ponds' first runs: %s" % board["runs"])

    def a_name_improves_on_its_own_pond(self):
        server = self.start("--submit-rate", "0")
        status, first = post_run(server, self.genuine, "alice")
        settle(server, first["id"])
        _, run = another_play(server, self.genuine, "alice")
        expect(run["status"] == "verified" and run["ranked"] is True and run["rank"] in (1, 2), str(run))
        status, board = get_json(server, "/api/scores?grade=0&limit=100")
        expect(sorted(r["id"] for r in board["runs"]) == [first["id"], run["id"]], str(board["runs"]))

    def bad_input_is_refused(self):
        server = self.start("--submit-rate", "0")
        status, answer = post_run(server, "wadamoku-replay 1\ngame 1.0.0\nseed zz\n", "alice")
        expect(status == 400 and answer["error"].startswith("replay:3: damaged header"), str(answer))
        expect("\n" not in answer["error"], "one line")
        # Over 1 MB: refused on the headers, before the body is sent.
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as sock:
            sock.sendall(b"POST /api/runs?name=x HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                         b"Content-Length: 1048577\r\n\r\n" + b"#" * 1000)
            answer = sock.recv(4096).decode()
        expect(answer.startswith("HTTP/1.1 413 "), "over 1 MB: " + answer[:40])
        # Sent in chunks, with no length given: cut off at the limit.
        status, _, _ = request(server, "POST", "/api/runs?name=x", iter([b"#" * 65536] * 20),
                               {"Content-Type": "text/plain", "Transfer-Encoding": "chunked"})
        expect(status == 413, "chunked over 1 MB: %d" % status)
        for name in ["", "x" * 33, "\x01bell", "new\nline"]:
            status, answer = post_run(server, self.genuine, name)
            expect(status == 400, "name %r: %d %s" % (name, status, answer))
        status, _, _ = request(server, "POST", "/api/runs?name=%FF%FE", self.genuine.encode())
        expect(status == 400, "not UTF-8: %d" % status)
        status, _, _ = request(server, "POST", "/api/runs", self.genuine.encode())
        expect(status == 400, "no name: %d" % status)
        status, answer = post_run(server, self.genuine.replace("\ninput\n", "\ninput # \udcff\n").encode(
            "utf-8", "surrogateescape"), "bytes")
        expect(status == 400 and "not UTF-8" in answer["error"], "a comment that is not UTF-8: %d" % status)
        for path in ["/api/scores?grade=4", "/api/scores?grade=x", "/api/scores", "/api/scores?grade=0&limit=0",
                     "/api/scores?grade=0&limit=101", "/api/scores?grade=0&size=3", "/api/runs/abc",
                     "/api/runs/-1", "/api/runs/1x/replay", "/api/runs?name=a&score=-5"]:
            status, _, _ = request(server, "GET" if "score=" not in path else "POST", path, None if "score=" not in path
                                   else self.genuine.encode())
            expect(status == 400, "%s: %d" % (path, status))
        expect(request(server, "GET", "/api/runs/99999")[0] == 404, "no such run")
        # Markup in a name is text, given back as it came.
        status, answer = post_run(server, self.genuine, "<img src=x onerror=alert(1)>")
        status, run = get_json(server, "/api/runs/%d" % answer["id"])
        expect(run["name"] == "<img src=x onerror=alert(1)>", str(run))

    def submissions_are_limited(self):
        server = self.start("--submit-rate", "2", "--trusted-proxy", "127.0.0.1")
        codes = [post_run(server, self.genuine, "a", headers={"X-Forwarded-For": "10.9.9.9"})[0] for _ in range(3)]
        expect(codes[:2] != [429, 429] and codes[2] == 429, str(codes))
        status, headers, _ = request(server, "POST", "/api/runs?name=a", self.genuine.encode(),
                                     {"X-Forwarded-For": "10.9.9.9"})
        expect(status == 429 and int(headers["Retry-After"]) > 0, "Retry-After: %s" % headers.get("Retry-After"))
        expect(post_run(server, self.genuine, "a", headers={"X-Forwarded-For": "10.9.9.8"})[0] in (200, 202),
               "another client")
        self.stop_all()
        self.reset_storage()
        # A full queue: a verifier that never finishes in time holds the runs.
        server = self.start("--submit-rate", "0", "--queue-limit", "2", verifier=self.slow)
        codes = [post_run(server, with_line(self.genuine, "seed", str(n)), "q")[0] for n in range(3)]
        status, headers, _ = request(server, "POST", "/api/runs?name=q", with_line(self.genuine, "seed", "9").encode())
        expect(codes[:2] == [202, 202] and codes[2] == 503 and status == 503 and "Retry-After" in headers, str(codes))

    def a_burst_from_many_clients_ends_settled_and_ranked(self):
        server = self.start("--submit-rate", "1", "--trusted-proxy", "127.0.0.1", "--workers", "2")
        ids = self.burst(server, 40)
        runs = [settle(server, i, timeout=120) for i in ids]
        self.check_board(server, runs)
        for n, run in enumerate(runs):
            verified = run["status"] == "verified" and run["score"] == self.bests[n % len(self.bests)][1]
            expect(verified or run["status"] == "duplicate", "run %d: %s" % (n, run))

    def burst(self, server, count, seed_base=100):
        """Posts `count` distinct replays (copies of the four whole runs under other HighScore
        values) from as many addresses at once; their ids."""
        def post(n):
            replay, _ = self.bests[n % len(self.bests)]
            replay = with_line(replay, "HighScore", str(seed_base + n))
            return post_run(server, replay, "p%d" % n, headers={"X-Forwarded-For": "10.1.%d.%d" % (n // 200, n % 200)})
        with concurrent.futures.ThreadPoolExecutor(max_workers=10) as pool:
            answers = list(pool.map(post, range(count)))
        expect(all(status == 202 for status, _ in answers), str([s for s, _ in answers]))
        return [answer["id"] for _, answer in answers]

    def check_board(self, server, runs):
        """All settled, and the board holds each play of the bursts once (the bests under other
        HighScore values are copies of four plays) at its first post, best first; the other posts
        of a play are its duplicates."""
        expect(all(r["status"] in ("verified", "rejected", "duplicate") for r in runs), "all settled")
        first = {}
        for n, run in enumerate(runs):
            if run["status"] != "rejected":
                group = n % len(self.bests)
                first[group] = min(first.get(group, run["id"]), run["id"])
        expect(first, "some of the burst are whole runs")
        for n, run in enumerate(runs):
            if run["status"] != "rejected":
                lead = first[n % len(self.bests)]
                expect(run["status"] == "verified" if run["id"] == lead else
                       run["status"] == "duplicate" and run["of"] == lead, "run %d of play %d: %s" % (n, lead, run))
        status, board = get_json(server, "/api/scores?grade=0&limit=100")
        scores = [r["score"] for r in board["runs"]]
        expect(scores == sorted(scores, reverse=True), "best first: %s" % scores)
        expect(sorted(r["id"] for r in board["runs"]) == sorted(first.values()),
               "each play once: %s, expected ids %s" % ([(r["id"], r["score"]) for r in board["runs"]], first))

    def a_killed_server_finishes_every_accepted_run_after_restart(self):
        server = self.start("--submit-rate", "0")
        ids = self.burst(server, 12, seed_base=300)
        deadline = time.time() + 30
        while time.time() < deadline and "verified in" not in server.text() and "rejected in" not in server.text():
            time.sleep(0.02)
        server.kill(signal.SIGKILL)  # some settled, one under way, the rest queued
        server = self.start("--submit-rate", "0")
        runs = [settle(server, i) for i in ids]
        expect(all(r["status"] in ("verified", "rejected", "duplicate") for r in runs), "all settled")

    def sigterm_hands_the_run_back_and_exits_0(self):
        server = self.start("--submit-rate", "0", verifier=self.slow)
        status, answer = post_run(server, self.genuine, "t")
        deadline = time.time() + 10
        while time.time() < deadline and not any(p for p in os.listdir("/proc") if p.isdigit() and
                                                 self.is_slow_child(p)):
            time.sleep(0.05)
        code = server.kill(signal.SIGTERM)
        expect(code == 0, "exit code %d" % code)
        server = self.start("--submit-rate", "0")
        run = settle(server, answer["id"])
        expect(run["status"] == "verified", "handed back and verified after: %s" % run)

    def is_slow_child(self, pid):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                return self.slow.encode() in f.read()
        except OSError:
            return False

    def a_crashing_replay_is_a_rejection(self):
        server = self.start("--submit-rate", "0", verifier=self.crash)
        status, answer = post_run(server, self.genuine, "c")
        run = settle(server, answer["id"])
        expect(run["status"] == "rejected" and "crashed" in run["reason"], str(run))
        expect(request(server, "GET", "/healthz")[0] == 200, "healthz")

    def hidden_runs_leave_the_board(self):
        server = self.start("--submit-rate", "0")
        status, answer = post_run(server, self.genuine, "h")
        settle(server, answer["id"])
        server.kill(signal.SIGTERM)
        hide = subprocess.run([self.exe, "--hide", str(answer["id"])] + self.storage_args(), capture_output=True)
        expect(hide.returncode == 0, hide.stderr.decode())
        server = self.start("--submit-rate", "0")
        status, board = get_json(server, "/api/scores?grade=0")
        expect(answer["id"] not in [r["id"] for r in board["runs"]], "hidden")
        server.kill(signal.SIGTERM)
        subprocess.run([self.exe, "--unhide", str(answer["id"])] + self.storage_args(), check=True,
                       capture_output=True)
        missing = subprocess.run([self.exe, "--hide", "987654"] + self.storage_args(), capture_output=True)
        expect(missing.returncode == 1, "no such run: exit %d" % missing.returncode)

    def the_verifier_must_play_the_servers_version(self):
        """At start the server has its verifier record a one-frame session and reads the play
        version off the replay: another one, or a verifier that cannot do it, stops the start
        with one line and exit code 2."""
        version = re.search(r"\(play version (\d+)\)", subprocess.run(
            [self.exe, "--version"], capture_output=True, text=True, check=True).stdout).group(1)
        other = re.sub(r"(?m)^play .*$", "play 9" + version, self.stand_ins.record)
        cases = [
            ("another play version", ("sleep", other), "plays play version 9%s, this server %s" % (version, version)),
            ("no pictures", ("exit 1 wadamoku: Resource/image/title.png: missing", False),
             "exit code 1 (Resource/image/title.png: missing)"),
            ("no record", ("exit 0", False), "its one-frame record is no replay"),
        ]
        for name, (plan, record), message in cases:
            verifier = self.stand_ins.make("probe-" + name.replace(" ", "-"), plan, record)
            end = subprocess.run([self.exe, "--listen", "127.0.0.1:0", "--verifier", verifier, "--web", self.web]
                                 + self.storage_args(), capture_output=True, text=True, timeout=60,
                                 stdin=subprocess.DEVNULL)
            lines = end.stderr.splitlines()
            expect(end.returncode == 2, "%s: exit code %d, said %s" % (name, end.returncode, lines))
            expect(len(lines) == 1 and lines[0].startswith("wadamoku-server: " + verifier) and message in lines[0],
                   "%s: %s" % (name, lines))
        missing = os.path.join(self.work, "no-such-game")
        end = subprocess.run([self.exe, "--listen", "127.0.0.1:0", "--verifier", missing] + self.storage_args(),
                             capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
        expect(end.returncode == 2 and end.stderr.count("\n") == 1 and "cannot be run" in end.stderr, end.stderr)
        # The genuine game is asked the same way (every other check starts with it).
        server = self.start()
        expect("play version %s, verifier %s" % (version, self.game) in server.text(), server.text())

    def a_flood_of_connections_is_bounded(self):
        """Past the connections allowed from one address, a new one is answered 503 with
        Retry-After and closed (and counted); the server serves again once they go. The options of
        the threaded server that came before are taken with a warning."""
        server = self.start("--max-client-connections", "2", "--http-threads", "1", "--connection-queue", "2")
        expect("--http-threads and --connection-queue do nothing" in server.text(), "the warning")
        flood = [socket.create_connection(("127.0.0.1", server.port), timeout=30) for _ in range(2)]
        with socket.create_connection(("127.0.0.1", server.port), timeout=30) as extra:
            answer = b""
            while b"\r\n\r\n" not in answer:
                chunk = extra.recv(4096)
                expect(chunk, "the connection past the limit was closed without an answer")
                answer += chunk
        expect(answer.startswith(b"HTTP/1.1 503 ") and b"Retry-After: " in answer, answer[:200].decode())
        for sock in flood:
            sock.close()
        time.sleep(0.2)
        status, _, body = request(server, "GET", "/metrics")
        refused = re.search(r"(?m)^wadamoku_http_connections_refused_total (\d+)$", body.decode())
        expect(status == 200 and refused and int(refused.group(1)) == 1, "refused: %s" % (refused and refused.group(0)))
        expect(request(server, "GET", "/healthz")[0] == 200, "healthz after the flood")

    def page_health_and_metrics(self):
        server = self.start("--submit-rate", "0")
        status, headers, body = request(server, "GET", "/", headers={"Accept-Encoding": "gzip"})
        html = gzip.decompress(body).decode() if headers.get("Content-Encoding") == "gzip" else body.decode()
        expect(status == 200 and headers["Content-Type"].startswith("text/html"), str(status))
        expect('<meta name="wadamoku-server" content="1">' in html and headers["X-Wadamoku-Server"] == "1", "marked")
        # The policy the browser tests check the page under (tests/web), whatever the page holds.
        expect(headers["Content-Security-Policy"] == web_test_policy(), headers["Content-Security-Policy"])
        expect(headers["X-Content-Type-Options"] == "nosniff", "nosniff")
        # Gzipped when the client takes it and it is smaller (the short manifest is not).
        for path, type_, zipped in (("/index.js", "application/javascript", True),
                                    ("/index.wasm", "application/wasm", True),
                                    ("/index.data", "application/octet-stream", True),
                                    ("/site.webmanifest", "application/manifest+json", False)):
            status, headers, body = request(server, "GET", path, headers={"Accept-Encoding": "gzip"})
            expect(status == 200 and headers["Content-Type"] == type_, "%s: %s" % (path, headers["Content-Type"]))
            expect((headers.get("Content-Encoding") == "gzip") == zipped, "%s gzipped: %s" % (path, zipped))
            with open(os.path.join(self.web, path[1:]), "rb") as f:
                expect((gzip.decompress(body) if zipped else body) == f.read(), "%s is the file" % path)
            status, headers, body = request(server, "GET", path)
            expect(headers.get("Content-Encoding") is None, "%s plain without Accept-Encoding" % path)
        for path in ("/../etc/passwd", "/.hidden", "/nothing.js"):
            expect(request(server, "GET", path)[0] == 404, path)
        status, headers, _ = request(server, "GET", "/healthz")
        expect(status == 200 and headers["X-Content-Type-Options"] == "nosniff", "healthz")
        expect("default-src 'none'" in headers["Content-Security-Policy"], "the API's policy")
        post_run(server, self.genuine, "m")
        time.sleep(0.1)
        status, _, body = request(server, "GET", "/metrics")
        text = body.decode()
        for name in ("wadamoku_submissions_total 1", "wadamoku_queue_length", "wadamoku_verification_seconds_count",
                     "wadamoku_runs_verified_total", "wadamoku_runs_rejected_total"):
            expect(name in text, name + " in /metrics")

    def the_page_runs_under_the_servers_policy(self):
        """The real browser build (--page DIR) in headless Chromium, served by the server: the game
        starts, and the browser reports no Content-Security-Policy violation."""
        if not self.args.page:
            return "no --page: the browser build is not checked"
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        server = self.start("--submit-rate", "0", web=self.args.page)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-sync",
                     "--disable-background-networking", "--user-data-dir=" + os.path.join(self.work, "chromium")]:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        try:
            driver.get(server.url("/"))
            deadline = time.time() + 30
            while time.time() < deadline and not driver.execute_script("return !!window.wadamoku"):
                time.sleep(0.1)
            started = driver.execute_script("return !!window.wadamoku")
            marked = driver.execute_script(
                "return document.querySelector('meta[name=wadamoku-server]') !== null")
            log = [e["message"] for e in driver.get_log("browser")]
        finally:
            driver.quit()
        violations = [m for m in log if "Content Security Policy" in m or "Content-Security-Policy" in m]
        expect(not violations, "policy violations: %s" % violations[:3])
        expect(started, "the game did not start; the console said: %s" % log[-5:])
        expect(marked, "the page carries the server's marker")

    def two_servers_share_the_database(self):
        if not self.args.database:
            return "SQLite has one server per data folder"
        a = self.start("--submit-rate", "0", "--workers", "2", name="a")
        b = self.start("--submit-rate", "0", "--workers", "2", name="b")
        ids = self.burst(a, 20, seed_base=500) + self.burst(b, 20, seed_base=600)  # 20: a multiple of 4 plays
        deadline = time.time() + 30
        while time.time() < deadline and a.text().count(" in 0.") + a.text().count(" in 1.") < 3:
            time.sleep(0.02)
        a.kill(signal.SIGKILL)  # mid-way: its leases run out and b takes them over
        runs = [settle(b, i, timeout=120) for i in ids]
        self.check_board(b, runs)
        settled = re.findall(r"run (\d+) (?:verified|rejected) in", a.text() + b.text())
        for run_id in ids:
            expect(settled.count(str(run_id)) == 1, "run %d settled %d times" % (run_id, settled.count(str(run_id))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--database", default="")
    parser.add_argument("--only", default="")
    parser.add_argument("--page", default="", help="the browser build to check in Chromium (build/web)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    suite = Suite(args)
    checks = [
        suite.genuine_run_is_verified_at_its_score,
        suite.forgeries_are_rejected_with_a_reason,
        suite.a_reposted_run_answers_with_the_first_id,
        suite.copies_never_rank,
        suite.a_name_improves_on_its_own_pond,
        suite.bad_input_is_refused,
        suite.submissions_are_limited,
        suite.a_burst_from_many_clients_ends_settled_and_ranked,
        suite.a_killed_server_finishes_every_accepted_run_after_restart,
        suite.sigterm_hands_the_run_back_and_exits_0,
        suite.a_crashing_replay_is_a_rejection,
        suite.hidden_runs_leave_the_board,
        suite.the_verifier_must_play_the_servers_version,
        suite.a_flood_of_connections_is_bounded,
        suite.page_health_and_metrics,
        suite.the_page_runs_under_the_servers_policy,
        suite.two_servers_share_the_database,
    ]
    try:
        for check in checks:
            suite.reset_storage()
            suite.run(check.__name__, check)
    finally:
        suite.stop_all()
        if not args.keep:
            shutil.rmtree(suite.work, ignore_errors=True)
    print("server e2e on %s" % ("PostgreSQL" if args.database else "SQLite"))
    print("e2e: %d passed, %d failed" % (suite.passed, suite.failed))
    return 1 if suite.failed else 0


if __name__ == "__main__":
    sys.exit(main())
