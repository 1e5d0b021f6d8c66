#!/usr/bin/env python3
"""Lists the functions of C++ sources by length, longest first.

    tools/function-lengths.py                 # the product code (every folder but tests, tools, bench)
    tools/function-lengths.py --over 80       # only the functions longer than 80 lines
    tools/function-lengths.py scene/Logo.cpp  # these files only

A function's length is its lines from the first line of its name to its closing brace, both
counted, comments and blank lines included. Functions are found as bodies that follow a
parameter list at namespace or class level; lambdas and local classes count as part of the
function that holds them. Preprocessor lines are read as blank lines, so every branch of an #if
counts, as written. A reading of the text, not a compiler's: good enough to keep the code's
functions within one screen.
"""
import argparse
import os
import re
import signal
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOT_PRODUCT = {"tests", "tools", "bench", "build", "dist", "scripts"}
CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "noexcept"}


def directive_end(text, i):
    """Where the preprocessor directive that starts at text[i] ('#') ends: at the first line end
    that no backslash continues. A block comment inside it may span lines; literals stop at a
    line end (#error don't ... holds no character literal)."""
    n = len(text)
    while i < n:
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text[i] in "\"'":
            quote, j = text[i], i + 1
            while j < n and text[j] not in (quote, "\n"):
                j += 2 if text[j] == "\\" and text[j + 1 : j + 2] != "\n" else 1
            i = j + 1 if j < n and text[j] == quote else j
        elif text[i] == "\n":
            k = i - 1
            while k >= 0 and text[k] in " \t\r":
                k -= 1
            if k < 0 or text[k] != "\\":
                return i
            i += 1  # a continued line
        else:
            i += 1
    return n


def blank_out(text):
    """The text with comments, string and character literals and preprocessor directives replaced
    by spaces (lines kept).

    Directives go because they are not declarations: #if defined(X) would otherwise read as a
    function's parameter list, and a #define's braces as a body."""
    out = []
    i, n = 0, len(text)
    line_start = True  # only blanks since the last line end
    while i < n:
        c = text[i]
        if c == "#" and line_start:
            j = directive_end(text, i)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if c == "\n":
            line_start = True
        elif c not in " \t\r\f\v":
            line_start = False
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


# A function's name and the start of its parameter list: operator() by name, else a run of name
# characters (qualified names, templates' angle brackets, operators' symbols).
SIGNATURE = re.compile(r"((?:[~\w:]*operator\s*\(\s*\))|[~\w:<>=!+\-*/\[\]&|^%]+)\s*\((?:.|\n)*\)[^;(){}]*$")
TYPE_KEYWORD = re.compile(r"\b(class|struct|union|enum|namespace)\b[^(]*$")


def without_template_headers(text):
    """The text less its template <...> headers, whose `class` names no class being defined."""
    out = []
    i = 0
    for match in re.finditer(r"\btemplate\s*<", text):
        if match.start() < i:
            continue  # a template template parameter, inside the header just dropped
        out.append(text[i : match.start()])
        depth, i = 0, match.end() - 1
        while i < len(text):
            depth += {"<": 1, ">": -1}.get(text[i], 0)
            i += 1
            if depth == 0:
                break
    out.append(text[i:])
    return "".join(out)


def member_initialiser(head, params):
    """Whether a brace after `head` opens a member's braced value in a constructor's initialisers
    (A(int a) : b{a} ...) rather than the body: after the parameter list, which starts at or after
    head[params], comes a lone colon, and the brace follows a name."""
    depth = 0
    for k in range(head.index("(", params), len(head)):
        depth += {"(": 1, ")": -1}.get(head[k], 0)
        if depth == 0:
            after = head[k + 1 :]
            return bool(re.search(r"(?<!:):(?!:)", after) and re.search(r"[\w>]\s*$", after))
    return False


def functions(path):
    """(name, first line, last line) of each function body at namespace or class level."""
    text = list(blank_out(open(path, encoding="utf-8").read()))
    line_of = [0] * (len(text) + 1)
    line = 1
    for i, c in enumerate(text):
        line_of[i] = line
        if c == "\n":
            line += 1
    # A stack of the open braces, each (kind, where it opened, the function's name and first line):
    # "scope" a namespace, class or initialiser list; "function" a function body; "value" a braced
    # value inside a declaration (a default argument's Size{}, a member's b{1} among a
    # constructor's initialisers), afterwards read as parentheses; "block" any brace inside a
    # function body or a value.
    stack = []
    found = []
    start = 0  # where the current declaration began
    parens = 0  # open parentheses of the current declaration
    inside = None  # "function" or "value" while inside the outermost one
    for i, c in enumerate(text):
        if inside:
            if c == "{":
                stack.append(("block", i, None))
            elif c == "}":
                kind, opened, info = stack.pop()
                if kind == "function":
                    found.append((info[0], info[1], line_of[i]))
                    start = i + 1
                elif kind == "value":
                    text[opened], text[i] = "(", ")"
                if kind != "block":
                    inside = None
            continue
        if c == "(":
            parens += 1
        elif c == ")":
            parens = max(0, parens - 1)
        elif c == "{":
            head = "".join(text[start:i])
            match = SIGNATURE.search(head)
            if parens or (match and member_initialiser(head, match.end(1))):
                stack.append(("value", i, None))
                inside = "value"
            elif (
                match
                and not TYPE_KEYWORD.search(without_template_headers(head[: match.start(1)]) + " ")
                and match.group(1).split("::")[-1] not in CONTROL
                and not head.rstrip().endswith("=")
            ):
                stack.append(("function", i, (match.group(1), line_of[start + match.start(1)])))
                inside = "function"
            else:
                stack.append(("scope", i, None))
                start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            start = i + 1
        elif c == ";":
            start = i + 1
            parens = 0
        elif c == ":" and re.search(r"\b(public|private|protected)\s*$", "".join(text[start:i])):
            start = i + 1  # access specifiers end a declaration too
    return found


def product_files():
    for folder in sorted(os.listdir(ROOT)):
        if folder.startswith(".") or folder in NOT_PRODUCT or not os.path.isdir(os.path.join(ROOT, folder)):
            continue
        for base, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(base, name)


# Piped into head: stop quietly when the reader has had enough.
if hasattr(signal, "SIGPIPE"):
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)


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
