#!/usr/bin/env python3
"""The SQLite store on a full disk: the server's data folder on a small tmpfs (mounted here, so
run as root), filled by posts and a filler file until every write fails, then given space again.

    python3 tests/server/attack/disk.py --build build/release [--size 2m] [--keep]

Every answer to a post is 202 with an id that is stored or 503 with Retry-After and no id;
/healthz fails while the disk is full; once a filler file is removed every run answered 202 is
there (also after a restart) and new posts succeed with ids of their own. One line per case; the
last line is 'attackdisk: N passed, N failed'.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import e2e  # noqa: E402  (ServerProcess, Replays, the request helpers)
import standin  # noqa: E402  (a verifier that never ends its re-plays)

# Past this the probe's kept answer (a second) is a new one.
PROBE_AGE = 1.2
# The space the first filler leaves for the posts to fill (less than the megabyte below which the
# store's health probe counts the disk as full, more than a few runs).
LEFT_FOR_POSTS = 400 * 1024


class Cases:
    """The cases in order, each passed or failed with what was seen."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok   %s" % name, flush=True)
        else:
            self.failed += 1
            print("FAIL %s: %s" % (name, detail), flush=True)
        return ok


def free_bytes(path):
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize


def fill(path, size=None):
    """A file of `size` bytes at `path`, or of as many as fit (to the last page) when None."""
    with open(path, "wb", buffering=0) as f:
        left = size
        for block in (65536, 512):
            while left is None or left > 0:
                n = block if left is None else min(block, left)
                try:
                    f.write(b"\xa5" * n)
                except OSError:
                    break
                if left is not None:
                    left -= n


def health(server):
    status, _, _ = e2e.request(server, "GET", "/healthz")
    return status


def post(server, replay, name):
    """(status, Retry-After, answer) of one post."""
    query = "/api/runs?name=" + name
    status, headers, body = e2e.request(server, "POST", query, replay.encode(), {"Content-Type": "text/plain"})
    try:
        answer = json.loads(body)
    except ValueError:
        answer = {"raw": body.decode("utf-8", "replace")}
    return status, headers.get("Retry-After"), answer


def run(args, cases):
    build = os.path.abspath(args.build)
    exe = os.path.join(build, "wadamoku-server")
    game = os.path.join(build, "wadamoku")
    work = tempfile.mkdtemp(prefix="wadamoku-attack-disk-")
    data = os.path.join(work, "data")
    os.makedirs(data)
    mounted = False
    server = None
    try:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0700" % args.size, "tmpfs", data], check=True)
        mounted = True
        genuine, _ = e2e.Replays(game, work).best_run(1)
        web = os.path.join(work, "web")
        os.makedirs(web)
        with open(os.path.join(web, "index.html"), "w") as f:
            f.write("<!doctype html><title>t</title>\n")
        # A stand-in for the game that never ends a re-play: only the posts write (the runs stay
        # queued), so what fills the disk is the runs themselves.
        slow = standin.StandIns(game, work).make("slow", "sleep")
        common = ["--data", data, "--verifier", slow, "--web", web, "--submit-rate", "0", "--queue-limit", "0"]
        server = e2e.ServerProcess(exe, work, common, "disk")

        fill(os.path.join(data, "filler"), max(0, free_bytes(data) - LEFT_FOR_POSTS))
        posted = {}  # id -> (name, replay)
        wrong = []  # answers that are neither
        refused = 0
        serial = 0

        def post_one():
            nonlocal serial, refused
            serial += 1
            name = "disk%d" % serial
            replay = e2e.with_line(genuine, "HighScore", str(1000 + serial))
            status, retry, answer = post(server, replay, name)
            if status == 202 and isinstance(answer.get("id"), int) and answer["id"] not in posted:
                posted[answer["id"]] = (name, replay)
                return True
            if status == 503 and retry and "id" not in answer:
                refused += 1
                return False
            wrong.append("%s: %d Retry-After %s %s" % (name, status, retry, str(answer)[:120]))
            return False

        # Posts until they are refused a few times running (the disk is full for them).
        running = 0
        while serial < 400 and running < 5:
            running = 0 if post_one() else running + 1
        # Then the last bytes taken too: no write fits, not even the probe's.
        fill(os.path.join(data, "filler2"))
        for _ in range(3):
            post_one()
        cases.check("the disk filled: posts stored until it did", len(posted) > 0 and running >= 5,
                    "%d stored, %d answers in a row not stored" % (len(posted), running))
        time.sleep(PROBE_AGE)
        status = health(server)
        cases.check("/healthz fails while the disk is full", status != 200, "answered %d" % status)

        os.remove(os.path.join(data, "filler"))
        time.sleep(PROBE_AGE)
        status = health(server)
        cases.check("/healthz answers again once there is space", status == 200, "answered %d" % status)

        def all_there(where):
            missing = []
            for run_id, (name, replay) in sorted(posted.items()):
                status, _, body = e2e.request(server, "GET", "/api/runs/%d" % run_id)
                got = json.loads(body).get("name") if status == 200 else None
                status, _, stored = e2e.request(server, "GET", "/api/runs/%d/replay" % run_id)
                if got != name or status != 200 or stored.decode() != replay:
                    missing.append("%d (%s)" % (run_id, name))
            return cases.check("every run answered 202 is stored (%s)" % where, not missing,
                               "%d of %d not: %s" % (len(missing), len(posted), ", ".join(missing[:5])))

        all_there("once there is space")
        before = set(posted)
        fresh = [post_one() for _ in range(3)]
        new_ids = set(posted) - before
        cases.check("new posts succeed with fresh ids", all(fresh) and len(new_ids) == 3 and
                    min(new_ids) > max(before or {0}), "answers %s, new ids %s" % (fresh, sorted(new_ids)))
        cases.check("every answer was 202 with a fresh id or 503 with Retry-After and no id", not wrong,
                    "%d not: %s" % (len(wrong), "; ".join(wrong[:3])))

        code = server.kill(signal.SIGTERM)
        server = e2e.ServerProcess(exe, work, common, "disk")
        all_there("after a restart" + ("" if code == 0 else ", the first ended %d" % code))
    except Exception as e:  # the step that could not be made, and the server's last words
        cases.check("the attack ran to its end", False, "%s: %s" % (type(e).__name__, e))
        if server is not None:
            print("  --- %s:\n  %s" % (server.log_path, "\n  ".join(server.text().splitlines()[-15:])))
    finally:
        if server is not None and server.proc.poll() is None:
            server.kill(signal.SIGTERM)
        if mounted:
            subprocess.run(["umount", data], check=False)
        if args.keep:
            print("kept %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--size", default="4m", help="the tmpfs's size")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    cases = Cases()
    if os.geteuid() != 0:
        print("skip disk: mounting the small tmpfs needs root")
    elif shutil.which("mount") is None:
        print("skip disk: no mount program")
    else:
        run(args, cases)
    print("attackdisk: %d passed, %d failed" % (cases.passed, cases.failed))
    return 1 if cases.failed else 0


if __name__ == "__main__":
    sys.exit(main())
