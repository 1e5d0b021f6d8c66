#!/usr/bin/env python3
"""Player names posted to a real wadamoku-server on 127.0.0.1, each with a genuine replay made by
the game: names that show nothing, stacks of marks, look-alikes and control characters refused
with a 400 that says why; names players write accepted and stored in NFC.

    python3 tests/server/attack/names.py --build build/release [--keep]

One line per case; the last line is 'attacknames: N passed, N failed' (exit 1 on a failure).
The cases marked NEEDS-SERVICE and NEEDS-STORAGE+SERVICE check what the submission service does
with the names it passes: stores them in NFC (server/Names.h's NormalName), and refuses one whose
look-alike key (NameSkeleton), which storage keeps, another name already holds.
"""
import argparse
import os
import shutil
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e import CheckRunner, Failure, Replays, ServerProcess, expect, get_json, post_run, with_line  # noqa: E402

# "x" and 31 different combining marks (U+0300...): 32 code points, within the length limit.
MARKS_31 = "x" + "".join(chr(0x300 + i) for i in range(31))

# (what is tried, the name, a part of the reason the 400 must give)
REFUSED = [
    ("a lone U+200B", "\u200b", "shows no letter, number or symbol"),
    ("a lone U+3164 Hangul filler", "\u3164", "shows no letter, number or symbol"),
    ("a lone U+00A0 no-break space", "\u00a0", "shows no letter, number or symbol"),
    ("a lone U+2800 blank Braille", "\u2800", "shows no letter, number or symbol"),
    ("blanks of every kind together", " \u200b\u00a0\u2800\u3164\u3000 ", "shows no letter, number or symbol"),
    ("31 combining marks on one letter", MARKS_31, "more than 3 combining marks on one letter"),
    ("a Cyrillic a in a Latin name", "T\u0430ro", "mixes scripts"),
    ("a Greek omicron in a Latin name", "B\u03bfb", "mixes scripts"),
    ("a control character U+0001", "\x01bell", "control character (U+0001)"),
    ("a new line", "new\nline", "control character (U+000A)"),
    ("a right-to-left override U+202E", "rtl\u202eevil", "control character (U+202E)"),
    ("a C1 control U+0085", "c1\u0085", "control character (U+0085)"),
]

ACCEPTED = ["太郎 Taro", "Ünïcødé Fisher", "José", "김민수", "Иван", "<b>x</b>"]


class Names(CheckRunner):
    def __init__(self, args):
        super().__init__()
        build = os.path.abspath(args.build)
        self.game = os.path.join(build, "wadamoku")
        self.work = tempfile.mkdtemp(prefix="wadamoku-attack-names-")
        self.replay, _ = Replays(self.game, self.work).best_run(1)
        self.copies = 0
        self.server = ServerProcess(os.path.join(build, "wadamoku-server"), self.work,
                                    ["--data", os.path.join(self.work, "data"), "--verifier", self.game,
                                     "--submit-rate", "0"], "names")

    def fresh_replay(self):
        """The genuine run under another HighScore (the record shown, not the play): another
        replay to the server, so that each accepted name is stored with a run of its own."""
        self.copies += 1
        return with_line(self.replay, "HighScore", str(1000 + self.copies))

    def refused(self, name, reason):
        status, answer = post_run(self.server, self.fresh_replay(), name)
        error = answer.get("error", "")
        expect(status == 400, "%d %s" % (status, answer))
        expect(reason in error, "the reason %r lacks %r" % (error, reason))
        expect("\n" not in error and error.count(". ") == 0, "one sentence: %r" % error)

    def accepted(self, sent, stored):
        status, answer = post_run(self.server, self.fresh_replay(), sent)
        expect(status == 202, "%d %s" % (status, answer))
        status, run = get_json(self.server, "/api/runs/%d" % answer["id"])
        expect(status == 200 and run["name"] == stored,
               "stored as %s, not %s" % (ascii(run.get("name")), ascii(stored)))
        return answer["id"]

    def nfc_and_nfd_are_stored_alike(self):
        nfd, nfc = unicodedata.normalize("NFD", "Zoë Ångström"), unicodedata.normalize("NFC", "Zoë Ångström")
        expect(nfd != nfc, "a pair that differs as sent")
        self.accepted(nfd, nfc)
        self.accepted(nfc, nfc)

    def a_look_alike_of_a_stored_name_is_refused(self):
        self.accepted("Papa", "Papa")
        # All Cyrillic, so the spoof checker passes it on its own; and the same name in capitals.
        for name in ["\u0420\u0430\u0440\u0430", "PAPA"]:
            status, answer = post_run(self.server, self.fresh_replay(), name)
            error = answer.get("error", "")
            expect(status == 400 and error and "\n" not in error, "%s: %d %s" % (ascii(name), status, answer))
        self.accepted("Papa", "Papa")  # the name itself, posted again with another run


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    try:
        names = Names(args)
    except (Failure, OSError) as e:
        print("attacknames: could not start: %s" % e)
        print("attacknames: 0 passed, 1 failed")
        return 1
    try:
        for what, name, reason in REFUSED:
            names.run("refused: " + what, lambda: names.refused(name, reason))
        for name in ACCEPTED:
            names.run("accepted: %r" % name, lambda: names.accepted(name, name) and None)
        names.run("NEEDS-SERVICE: an NFC/NFD pair is stored as the same NFC text", names.nfc_and_nfd_are_stored_alike)
        names.run("NEEDS-STORAGE+SERVICE: a look-alike of a stored name is refused",
                  names.a_look_alike_of_a_stored_name_is_refused)
    finally:
        failed = names.failed
        if failed:
            print("  --- %s, last lines:\n  %s" % (names.server.log_path,
                                                  "\n  ".join(names.server.text().splitlines()[-10:])))
        names.server.kill()
        if not args.keep:
            shutil.rmtree(names.work, ignore_errors=True)
    print("attacknames: %d passed, %d failed" % (names.passed, names.failed))
    return 1 if names.failed else 0


if __name__ == "__main__":
    sys.exit(main())
