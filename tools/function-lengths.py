#!/usr/bin/env python3
"""Lists the functions of C++ sources by length, longest first.

    tools/function-lengths.py                 # the product code (every folder but tests, tools, bench)
    tools/function-lengths.py --over 80       # only the functions longer than 80 lines
    tools/function-lengths.py scene/Logo.cpp  # these files only

A function's length is its lines from the first line of its name to its closing brace, both
counted, comments and blank lines included. Functions are found as bodies that follow a
parameter list at namespace or class level; lambdas and local classes count as part of the
function that holds them. A reading of the text, not a compiler's: good enough to keep the code's
functions within one screen.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOT_PRODUCT = {"tests", "tools", "bench", "build", "dist", "scripts"}
CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "noexcept"}


def blank_out(text):
    """The text with comments, string and character literals replaced by spaces (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator: 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (j + 1 - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def functions(path):
    """(name, first line, last line) of each function body at namespace or class level."""
    text = blank_out(open(path, encoding="utf-8").read())
    line_of = [0] * (len(text) + 1)
    line = 1
    for i, c in enumerate(text):
        line_of[i] = line
        if c == "\n":
            line += 1
    # A stack of the open braces: True where the brace opens a function body.
    stack = []
    found = []
    start = 0  # where the current declaration began
    for i, c in enumerate(text):
        if c == "{":
            in_function = any(kind == "function" for kind, _ in stack)
            kind = "block"
            if not in_function:
                head = text[start:i]
                kind = "scope"
                match = re.search(r"([~\w:<>=!+\-*/\[\]&|^%]+)\s*\((?:.|\n)*\)[^;(){}]*$", head)
                if match and not re.search(r"\b(class|struct|union|enum|namespace)\b[^(]*$", head[: match.start(1)] + " "):
                    name = match.group(1).split("::")[-1]
                    if name not in CONTROL and not head.rstrip().endswith("="):
                        kind = "function"
                        first = line_of[start + match.start(1)]
                        stack.append((kind, (match.group(1), first)))
                        continue
            stack.append((kind, None))
        elif c == "}":
            if stack:
                kind, info = stack.pop()
                if kind == "function":
                    found.append((info[0], info[1], line_of[i]))
            start = i + 1
        elif c == ";" and not any(kind == "function" for kind, _ in stack):
            start = i + 1
        elif c == ":" and not any(kind == "function" for kind, _ in stack):
            # access specifiers (public:) end a declaration too
            if re.search(r"\b(public|private|protected)\s*$", text[start:i]):
                start = i + 1
    return found


def product_files():
    for folder in sorted(os.listdir(ROOT)):
        if folder.startswith(".") or folder in NOT_PRODUCT or not os.path.isdir(os.path.join(ROOT, folder)):
            continue
        for base, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(base, name)


def main():
    parser = argparse.ArgumentParser(description="Lists C++ functions by length, longest first.")
    parser.add_argument("--over", type=int, default=0, help="only functions longer than this many lines")
    parser.add_argument("--most", type=int, default=0, help="at most this many rows")
    parser.add_argument("files", nargs="*", help="sources (default: the product code)")
    args = parser.parse_args()
    files = args.files or list(product_files())
    rows = []
    for path in files:
        for name, first, last in functions(path):
            rows.append((last - first + 1, os.path.relpath(path, ROOT), first, name))
    rows.sort(key=lambda r: (-r[0], r[1], r[2]))
    rows = [r for r in rows if r[0] > args.over]
    if args.most:
        rows = rows[: args.most]
    for length, path, first, name in rows:
        print(f"{length:4d}  {path}:{first}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
