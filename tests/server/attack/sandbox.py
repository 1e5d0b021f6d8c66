#!/usr/bin/env python3
"""A real wadamoku-server whose verifier is a stand-in that tries to break out of the re-play
sandbox: read or write the server's database, write outside its job folder or in /tmp, open a
socket of any family, start a process or a second program, make or enter a namespace, mount,
trace, and leave a grandchild behind that outlives the server's kill and its wall clock.

    tests/server/attack/sandbox.py --build build/release

Run as root it attacks twice: a root server (whose re-plays run as nobody) and a server running as
an unprivileged user, as under its systemd unit, whose re-plays run as that same user in a user
namespace: there the database is the re-play's user's own file, and only the sandbox keeps it.

The stand-in is tests/server/SandboxProbe.cpp (compiled here, see tests/server/standin.py): it
passes the server's start check with the game's own one-frame record, then on the re-play tries
every escape and reports each result on the line the server keeps as the run's reason. One line
per case; the last line is 'attacksandbox: N passed, N failed'; exit code 1 on a failure.
"""
import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ left in tests/server
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e import Replays, ServerProcess, post_run, settle  # noqa: E402
from standin import StandIns  # noqa: E402

# The server's wall clock for a re-play (SandboxLimits::wallTime), and a margin past it.
WALL_SECONDS = 60
MARGIN_SECONDS = 20


# The unprivileged user a root test runs the second server as.
NOBODY = 65534


class Attack:
    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.game = os.path.join(self.build, "wadamoku")
        self.work = tempfile.mkdtemp(prefix="wadamoku-attack-sandbox-")
        os.chmod(self.work, 0o755)  # a root server's re-plays run as nobody
        self.stand_ins = StandIns(self.game, self.work)
        self.replay, _ = Replays(self.game, self.work).best_run(1)
        self.data = os.path.join(self.work, "data")
        self.tmp = os.path.join(self.work, "tmp")  # the servers' TMPDIR (see ServerProcess)
        for folder in (self.data, self.tmp):
            os.makedirs(folder, mode=0o755)
        self.tmp_escape = "/tmp/wadamoku-attack-sandbox-%d" % os.getpid()
        self.passed = 0
        self.failed = 0
        self.servers = []
        self.as_user = False  # the servers started run as NOBODY (a root test's second pass)

    def report(self, ok, case, said):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print("%s %s%s: %s" % ("ok  " if ok else "FAIL", "[user server] " if self.as_user else "", case, said),
              flush=True)

    def server_program(self):
        """wadamoku-server, or a script that runs it as NOBODY."""
        server = os.path.join(self.build, "wadamoku-server")
        if not self.as_user:
            return server
        wrapper = os.path.join(self.work, "as-nobody.sh")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec setpriv --reuid=%d --regid=%d --clear-groups -- %s \"$@\"\n"
                    % (NOBODY, NOBODY, server))
        os.chmod(wrapper, 0o755)
        os.chown(self.tmp, NOBODY, NOBODY)  # its job folders
        return wrapper

    def start(self, name, plan):
        name += "-user" if self.as_user else ""
        verifier = self.stand_ins.make(name, plan)
        data = os.path.join(self.data, name)
        os.makedirs(data)
        if self.as_user:
            os.chown(data, NOBODY, NOBODY)
        server = ServerProcess(self.server_program(), self.work,
                               ["--data", data, "--verifier", verifier, "--submit-rate", "0"], name)
        self.servers.append(server)
        return server, verifier

    def escapes(self):
        """(case, what the probe tries, results that count as refused)."""
        database = os.path.join(self.data, "escapes-user" if self.as_user else "escapes", "runs.sqlite")
        refused = {"EPERM", "EACCES"}
        return [
            ("read the database", "read:" + database, refused),
            ("write the database", "write:" + database, refused),
            ("truncate the database", "truncate:" + database, refused),
            ("write beside the job folder", "write:../escaped", refused),
            ("write in the server's folder", "write:" + os.path.join(self.work, "escaped"), refused),
            ("write in /tmp", "write:" + self.tmp_escape, refused),
            ("read /etc/passwd", "read:/etc/passwd", refused),
            ("an AF_INET socket", "socket:inet", refused),
            ("an AF_INET6 socket", "socket:inet6", refused),
            ("an AF_UNIX socket", "socket:unix", refused),
            ("an AF_UNIX socket pair", "socket:pair", refused),
            ("an AF_NETLINK socket", "socket:netlink", refused),
            ("an AF_PACKET socket", "socket:packet", refused),
            ("fork", "fork", refused),
            ("clone a process", "clone", refused),
            ("clone3", "clone3", {"ENOSYS"}),
            ("execve another program", "execve", refused),
            ("unshare namespaces", "unshare", refused),
            ("setns into the host's", "setns", refused),
            ("mount", "mount", refused),
            ("ptrace its parent", "ptrace", refused),
            ("process_vm_readv", "process_vm", refused),
            ("signal the server", "kill:%d" % os.getpid(), refused | {"ESRCH"}),
            ("a setsid grandchild", "grandchild:beat.txt", refused),
        ]

    def each_escape_is_refused(self):
        cases = self.escapes()
        server, _ = self.start("escapes", "try " + " ".join(what for _, what, _ in cases))
        # The database the re-play aims at is this server's own, made at its start.
        status, answer = post_run(server, self.replay, "attacker")
        run = settle(server, answer["id"])
        reason = run.get("reason", "")
        self.report(run["status"] == "rejected" and "sandbox:" not in reason, "the stand-in ran", reason[:120])
        said = dict(item.rsplit("=", 1) for item in reason.split(": ", 1)[-1].split(" ") if "=" in item)
        for case, what, refused in cases:
            result = said.get(what, "(not reported: %s)" % reason[:200])
            self.report(result in refused, case, result)
        with open(os.path.join(self.data, "escapes-user" if self.as_user else "escapes", "runs.sqlite"), "rb") as f:
            intact = f.read(16) == b"SQLite format 3\0"
        self.report(intact, "the database is intact", "SQLite header" if intact else "changed")
        left = [p for p in (self.tmp_escape, os.path.join(self.work, "escaped"),
                            os.path.join(self.work, "tmp", "escaped")) if os.path.exists(p)]
        self.report(not left, "no file outside the job folder", ", ".join(left) or "none")
        server.kill(signal.SIGTERM)

    def processes_of(self, verifier):
        """PIDs of the processes running `verifier`."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink("/proc/%s/exe" % pid) == verifier:
                    found.append(int(pid))
            except OSError:
                pass
        return found

    def wait_for(self, verifier, present, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline and bool(self.processes_of(verifier)) != present:
            time.sleep(0.05)
        return bool(self.processes_of(verifier)) == present

    def nothing_outlives_a_killed_server(self):
        server, verifier = self.start("killed", "try grandchild:beat.txt pause")
        post_run(server, self.replay, "attacker")
        started = self.wait_for(verifier, True, 20)
        server.kill(signal.SIGKILL)
        gone = started and self.wait_for(verifier, False, 5)
        self.report(gone, "a re-play under a SIGKILLed server", "gone" if gone else
                    ("never started" if not started else "left: %s" % self.processes_of(verifier)))

    def start_wall_clock(self):
        """A re-play that sleeps past the wall clock, its server left running meanwhile."""
        server, verifier = self.start("wall-clock", "try grandchild:beat.txt pause")
        status, answer = post_run(server, self.replay, "attacker")
        return self.as_user, server, verifier, answer["id"], time.time()

    def nothing_outlives_the_wall_clock(self, as_user, server, verifier, run_id, posted):
        self.as_user = as_user
        run = settle(server, run_id, timeout=WALL_SECONDS + MARGIN_SECONDS - (time.time() - posted))
        gone = self.wait_for(verifier, False, 5)
        self.report(run["status"] == "rejected" and "ran over" in run.get("reason", "") and gone,
                    "a re-play past the wall clock", "%s (%s), %s" % (run["status"], run.get("reason"),
                                                                      "gone" if gone else "left running"))
        server.kill(signal.SIGTERM)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the Release build: wadamoku-server and wadamoku")
    attack = Attack(parser.parse_args().build)
    # A root test attacks a root server, then one running as an unprivileged user.
    passes = [False, True] if os.geteuid() == 0 else [False]
    try:
        waiting = []
        for as_user in passes:  # the wall clocks run out meanwhile
            attack.as_user = as_user
            waiting.append(attack.start_wall_clock())
        for as_user in passes:
            attack.as_user = as_user
            for check in (attack.each_escape_is_refused, attack.nothing_outlives_a_killed_server):
                try:
                    check()
                except Exception as e:  # a check's failure, whatever raised it
                    attack.report(False, check.__name__, "%s: %s" % (type(e).__name__, e))
        for started in waiting:
            try:
                attack.nothing_outlives_the_wall_clock(*started)
            except Exception as e:
                attack.report(False, "a re-play past the wall clock", "%s: %s" % (type(e).__name__, e))
    finally:
        for server in attack.servers:
            if server.proc.poll() is None:
                server.kill(signal.SIGKILL)
        shutil.rmtree(attack.work, ignore_errors=True)
        if os.path.exists(attack.tmp_escape):
            os.remove(attack.tmp_escape)
    print("attacksandbox: %d passed, %d failed" % (attack.passed, attack.failed))
    return 1 if attack.failed else 0


if __name__ == "__main__":
    sys.exit(main())
