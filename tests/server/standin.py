"""Stand-ins for the game as a server's verifier, made from tests/server/SandboxProbe.cpp.

The sandbox lets a re-play make no new process and run no second program, so a stand-in cannot
be a shell script that starts the game: it is the probe, compiled here (plain C++, no CMake),
copied into a folder of its own with a Resource/ folder that says what it does (see the probe's
head comment). Its one-frame record for the server's start check is made here by the real game.
"""
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE_SOURCE = os.path.join(HERE, "SandboxProbe.cpp")


class StandIns:
    def __init__(self, game, workdir):
        self.game = game
        self.dir = os.path.join(workdir, "stand-ins")
        # Under a root server the re-plays run as nobody: `workdir` must be one nobody can walk.
        os.makedirs(self.dir, mode=0o755)
        compiler = shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")
        self.probe = os.path.join(self.dir, "probe")
        subprocess.run([compiler, "-std=c++20", "-O1", "-o", self.probe, PROBE_SOURCE], check=True)
        self.record = self.one_frame_record()

    def one_frame_record(self):
        """The record the server's start check asks its verifier for, made by the game."""
        folder = tempfile.mkdtemp(dir=self.dir)
        subprocess.run([self.game, "--headless", "--renderer", "null", "--frames", "1", "--record", "probe.replay",
                        "--settings", "Game.ini"], cwd=folder, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, env={})
        with open(os.path.join(folder, "probe.replay")) as f:
            return f.read()

    def make(self, name, plan, record=True):
        """A verifier named `name` whose re-plays do `plan` ("sleep", "crash", "exit CODE TEXT",
        "try WHAT..."); with `record` (True: the game's, or a text) it passes the start check."""
        folder = os.path.join(self.dir, name)
        os.makedirs(os.path.join(folder, "Resource"))
        program = os.path.join(folder, "wadamoku")
        shutil.copy(self.probe, program)
        with open(os.path.join(folder, "Resource", "stand-in"), "w") as f:
            f.write(plan + "\n")
        if record:
            with open(os.path.join(folder, "Resource", "record.replay"), "w") as f:
                f.write(self.record if record is True else record)
        return program
