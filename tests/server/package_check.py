#!/usr/bin/env python3
"""The leaderboard server's Debian package as installed: both packages (the game's and the
server's) unpacked into one root, then checked without installing anything on the machine.

    tests/server/package_check.py --root DIR --game-deb DEB --server-deb DEB

Each check prints one line; the last line is 'package: N passed, N failed'.
"""
import argparse
import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ left in tests/server
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import CheckRunner, Replays, ServerProcess, expect, get_json, post_run, request, settle  # noqa: E402

PAGE = "usr/share/wadamoku-server/web"
UNIT = "wadamoku-server.service"


class Checks(CheckRunner):
    def __init__(self, args):
        super().__init__()
        self.root = os.path.abspath(args.root)
        self.game_deb = args.game_deb
        self.server_deb = args.server_deb
        self.server = os.path.join(self.root, "usr/bin/wadamoku-server")
        self.game = os.path.join(self.root, "usr/games/wadamoku")
        self.page = os.path.join(self.root, PAGE)
        self.work = tempfile.mkdtemp(prefix="wadamoku-server-package-")
        os.chmod(self.work, 0o755)  # the re-plays' folders are in here, and a root server's run as nobody

    def field(self, deb, name):
        return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True, check=True).stdout.strip()

    def start(self, *args):
        server = ServerProcess(self.server, self.work, ["--data", os.path.join(self.work, "data")] + list(args))
        self.servers.append(server)
        return server

    # ---- checks --------------------------------------------------------------------------
    def the_server_package_holds_its_files(self):
        version = self.field(self.server_deb, "Version")
        expect(self.field(self.server_deb, "Source") in ("", "wadamoku"), "one source package")
        depends = self.field(self.server_deb, "Depends")
        expect("wadamoku (= %s)" % version in depends, "Depends: " + depends)
        expect(all(re.search(r"\b%s\b" % re.escape(lib), depends) for lib in ("libsqlite3-0", "libicu72", "libssl3")),
               "the libraries it links, from dpkg-shlibdeps: " + depends)
        said = subprocess.run([self.server, "--version"], capture_output=True, text=True, check=True).stdout
        expect(said.startswith("wadamoku-server %s (play version " % version), said)
        expect(os.access(self.server, os.X_OK), "the program is executable")
        symbols = subprocess.run(["readelf", "-S", self.server], capture_output=True, text=True, check=True).stdout
        expect(".symtab" not in symbols, "the program is stripped")
        for path in ("usr/share/doc/wadamoku-server/copyright", "usr/share/doc/wadamoku-server/changelog.gz",
                     PAGE + "/index.html", PAGE + "/index.wasm", PAGE + "/index.data", PAGE + "/page.js",
                     PAGE + "/leaderboard.js"):
            expect(os.path.isfile(os.path.join(self.root, path)), "no " + path)
        expect(os.path.isdir(os.path.join(self.page, "licenses")), "the page's licences")

    def the_manual_page_is_installed(self):
        path = os.path.join(self.root, "usr/share/man/man8/wadamoku-server.8.gz")
        with gzip.open(path, "rt", encoding="utf-8") as f:
            text = f.read()
        expect(text.startswith(".TH WADAMOKU-SERVER 8"), "a section 8 page")
        expect(self.field(self.server_deb, "Version") in text.splitlines()[0], "names the package's version")
        # Rendered as man would show it, without a warning from groff.
        env = {k: v for k, v in os.environ.items() if k != "MAN_KEEP_FORMATTING"}
        shown = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True,
                               env=dict(env, MANWIDTH="80"))
        expect(shown.returncode == 0 and "--connection-queue" in shown.stdout.replace("\u2010", "-"),
               "man -l: %d %s" % (shown.returncode, shown.stderr[:300]))
        expect(not shown.stderr.strip(), "groff warns: " + shown.stderr[:300])

    def the_unit_is_where_systemd_looks(self):
        units = [os.path.join(d, UNIT) for d in ("usr/lib/systemd/system", "lib/systemd/system")
                 if os.path.isfile(os.path.join(self.root, d, UNIT))]
        expect(len(units) == 1, "one %s: %s" % (UNIT, units))
        self.unit = os.path.join(self.root, units[0])
        with open(self.unit) as f:
            text = f.read()
        expect(re.search(r"(?m)^ExecStart=/usr/bin/wadamoku-server ", text), "ExecStart runs the packaged program")

    def the_unit_lets_the_sandbox_work(self):
        """The re-plays' sandbox needs a user and a PID namespace and Landlock's calls; the unit
        bounds the tasks and gives the server room for its connections."""
        with open(self.unit) as f:
            lines = [line.strip() for line in f if not line.lstrip().startswith("#")]

        def values(key):
            return [line.split("=", 1)[1].strip() for line in lines if line.startswith(key + "=")]

        expect([sorted(v.split()) for v in values("RestrictNamespaces")] == [["pid", "user"]],
               "RestrictNamespaces: %s (user pid, nothing else)" % values("RestrictNamespaces"))
        allowed = " ".join(values("SystemCallFilter")).split()
        expect("@system-service" in allowed, "SystemCallFilter: %s" % allowed)
        for call in ("landlock_create_ruleset", "landlock_add_rule", "landlock_restrict_self"):
            expect(call in allowed, "SystemCallFilter allows %s: %s" % (call, allowed))
        expect(not any(v.startswith("~") for v in values("SystemCallFilter")), "no deny list undoes them")
        tasks = values("TasksMax")
        expect(len(tasks) == 1 and tasks[0].isdigit() and int(tasks[0]) > 0, "TasksMax: %s" % tasks)
        expect(values("LimitNOFILE") == ["65536"], "LimitNOFILE: %s" % values("LimitNOFILE"))

    def the_unit_verifies(self):
        if not shutil.which("systemd-analyze"):
            return "no systemd-analyze"
        # Verified as a file beside the unpacked program: the unit as shipped, its ExecStart
        # pointed at the unpacked /usr/bin/wadamoku-server (checked above), and its manual page
        # (Documentation=) looked up in the unpacked root. No running systemd is needed.
        folder = os.path.join(self.work, "unit")
        os.makedirs(folder)
        with open(self.unit) as f:
            text = f.read().replace("ExecStart=/usr/bin/wadamoku-server ", "ExecStart=%s " % self.server)
        with open(os.path.join(folder, UNIT), "w") as f:
            f.write(text)
        end = subprocess.run(["systemd-analyze", "verify", os.path.join(folder, UNIT)], capture_output=True, text=True,
                             env=dict(os.environ, MANPATH=os.path.join(self.root, "usr/share/man")))
        if end.returncode != 0 and re.search(r"Failed to (connect|initialize)|System has not been booted", end.stderr):
            return "systemd-analyze verify cannot run here: " + end.stderr.strip().splitlines()[-1]
        expect(end.returncode == 0 and not end.stderr.strip(), "systemd-analyze verify: " + end.stderr.strip())

    def the_installed_defaults_are_the_packages_paths(self):
        # Without --verifier: the installed game. Where this machine has none the server ends
        # naming it; where it has one the server may start, and says whom it asked.
        log_path = os.path.join(self.work, "defaults.log")
        with open(log_path, "wb") as log:
            proc = subprocess.Popen([self.server, "--listen", "127.0.0.1:0", "--data", os.path.join(self.work, "d0")],
                                    stdout=subprocess.DEVNULL, stderr=log, stdin=subprocess.DEVNULL,
                                    env=dict(os.environ, TMPDIR=self.work))
            deadline = time.time() + 30
            while proc.poll() is None and time.time() < deadline and b"listening on" not in open(log_path, "rb").read():
                time.sleep(0.05)
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=30)
        with open(log_path, encoding="utf-8", errors="replace") as f:
            said = f.read()
        expect("/usr/games/wadamoku" in said.splitlines()[0], "default verifier: " + said[:300])
        # Without --web: the packaged page's folder.
        server = self.start("--verifier", self.game)
        expect("page /%s)" % PAGE in server.text(), "default page: " + server.text()[:300])

    def the_unpacked_server_serves_the_page_and_verifies_a_run(self):
        replay, score = Replays(self.game, self.work).best_run(1)
        server = self.start("--web", self.page, "--verifier", self.game, "--submit-rate", "0")
        status, _, body = request(server, "GET", "/healthz")
        expect(status == 200 and body == b"ok\n", "healthz: %d %r" % (status, body))
        status, headers, body = request(server, "GET", "/")
        with open(os.path.join(self.page, "index.html"), "rb") as f:
            page = f.read()
        expect(status == 200 and headers["Content-Type"].startswith("text/html"), "/: %d" % status)
        expect(body.replace(b'<meta name="wadamoku-server" content="1">', b"") == page, "/ is the packaged page")
        status, _, body = request(server, "GET", "/index.wasm")
        with open(os.path.join(self.page, "index.wasm"), "rb") as f:
            expect(status == 200 and body == f.read(), "/index.wasm is the packaged one")
        status, answer = post_run(server, replay, "installed", score)
        expect(status == 202, "POST: %d %s" % (status, answer))
        run = settle(server, answer["id"])
        expect(run["status"] == "verified" and run["score"] == score, "re-played by the packaged game: %s" % run)
        status, board = get_json(server, "/api/scores?grade=0")
        expect([r["id"] for r in board["runs"]] == [answer["id"]], str(board))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="both packages unpacked here")
    parser.add_argument("--game-deb", required=True)
    parser.add_argument("--server-deb", required=True)
    checks = Checks(parser.parse_args())
    try:
        for name in ("the_server_package_holds_its_files", "the_manual_page_is_installed",
                     "the_unit_is_where_systemd_looks", "the_unit_lets_the_sandbox_work", "the_unit_verifies",
                     "the_installed_defaults_are_the_packages_paths",
                     "the_unpacked_server_serves_the_page_and_verifies_a_run"):
            checks.run(name, getattr(checks, name))
    finally:
        shutil.rmtree(checks.work, ignore_errors=True)
    print("package: %d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
