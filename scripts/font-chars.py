#!/usr/bin/env python3
"""Prints the characters the game can draw with its text font, for the web page's font subset.

Every string the game draws is printable ASCII (formats, numbers, the catalogue's names) or a
UTF-8 string literal in the game's C++ sources (menus, level titles, the ending roll). This prints
the printable ASCII range and every non-ASCII character found in those sources (comments
included: a few extra glyphs cost little, a missing one would draw a box). It fails on a
string literal that spells a non-ASCII character with escapes (\\x80 and up, \\u, \\U, octal
\\200 and up), which it could not see.

    scripts/font-chars.py [ROOT]     prints the characters, one line
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
FOLDERS = ("platform", "framework", "resource", "game", "scene", "web")
ESCAPE = re.compile(r"\\(x[89a-fA-F][0-9a-fA-F]|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|[2-3][0-7]{2})")

chars = {chr(c) for c in range(0x20, 0x7F)}
faults = []
for folder in FOLDERS:
    for path in sorted((ROOT / folder).rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        text = path.read_text(encoding="utf-8")
        chars.update(c for c in text if ord(c) > 0x7E)
        for number, line in enumerate(text.splitlines(), 1):
            if ESCAPE.search(line):
                faults.append(f"{path.relative_to(ROOT)}:{number}: escaped non-ASCII character: {line.strip()}")
if faults:
    sys.exit("\n".join(faults))
print("".join(sorted(chars)))
