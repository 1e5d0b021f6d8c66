#!/usr/bin/env python3
"""The leaderboard server tried as an attacker would, against real servers on 127.0.0.1: each
script in tests/server/attack/ tries one kind of attack (the protocol, a full disk, the re-play's sandbox,
names) and checks the bound that holds it. This runs them all, one after another.

    tests/server/attack.py --build build/release [--only http,disk]

Each script prints one line per case and closes with 'attackNAME: N passed, N failed'; this closes
with 'attack: N passed, N failed' over all of them.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The order they run in: the cheap ones first.
AREAS = ["protocol", "names", "disk", "sandbox"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--only", default="", help="a comma list of areas (%s)" % ",".join(AREAS))
    args = parser.parse_args()
    only = [a for a in args.only.split(",") if a]
    unknown = [a for a in only if a not in AREAS]
    if unknown:
        parser.error("no attack area %s" % ", ".join(unknown))
    passed = failed = 0
    for area in only or AREAS:
        script = os.path.join(HERE, "attack", area + ".py")
        result = subprocess.run([sys.executable, script, "--build", args.build], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace")
        sys.stdout.write(result.stdout)
        summary = re.search(r"^attack%s: (\d+) passed, (\d+) failed$" % area, result.stdout, re.M)
        if summary:
            passed += int(summary.group(1))
            failed += int(summary.group(2))
        if result.returncode != 0 and (not summary or summary.group(2) == "0"):
            print("attack%s: ended with status %d before its summary" % (area, result.returncode))
            failed += 1
    print("attack: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
