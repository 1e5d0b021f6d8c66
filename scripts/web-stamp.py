#!/usr/bin/python3
"""Stamps a built web page folder (build/web) with its version, for the service worker.

    scripts/web-stamp.py WEB_DIR [--worker web/sw.js]

The version is a hash of every file the page is made of. It goes into index.html (its
wadamoku-version tag, and ?v=VERSION on each script of the page), onto every import of the page's
modules (a static import carries no query of its own, so `from "./bar.js"` is written
`from "./bar.js?v=VERSION"`), and into WEB_DIR/sw.js, written from the worker's source with the
version and each file's SHA-256. The modules are found by following the imports from the page's
module scripts; each must be a file of the folder named "./NAME.js".

Stamping again after a file changed gives the new version; stamping an unchanged folder changes
nothing. The version is taken over the files with their stamps taken out, the worker's sums over
the files as served.
"""
import argparse
import hashlib
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLACEHOLDER = "@WADAMOKU_VERSION@"
# The page's files besides its scripts, kept for offline play: the ones index.js asks for with
# the version (program.js's locateFile), then the ones asked for by their plain address. index.html
# comes first in the worker's list: the worker checks its version, not its bytes (the leaderboard
# server adds its mark to it).
PROGRAM_FILES = ["index.wasm", "index.data"]
OTHER_FILES = ["manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png", "icons/icon-maskable-512.png",
               "icons/apple-touch-icon.png"]

META = re.compile(r'(<meta name="wadamoku-version" content=")[^"]*(")')
# A script of the page: <script ... src="NAME?v=...">, module or not.
SCRIPT = re.compile(r'<script\b([^>]*?)\bsrc="([^"?]+)(\?v=[^"]*)?"')
# A module's static imports and re-exports (import x from "...", import "...", export ... from
# "..."), and a dynamic import of a fixed name: the specifier is group 2.
IMPORT = re.compile(r'(\bimport\s*(?:[\w*${}\s,]*?\s*from\s*)?\(?\s*|\bexport\s*[\w*${}\s,]*?\s*from\s*)'
                    r'(["\'])([^"\']*)\2')
LOCAL = re.compile(r"\./([\w-]+\.js)(\?v=[^\"']*)?")


def fail(message):
    sys.exit("web-stamp.py: " + message)


def unstamped_html(html):
    """index.html with its version taken out (as the build wrote it), and its scripts: [(name,
    is a module)]."""
    if not META.search(html):
        fail("index.html lacks its wadamoku-version tag")
    html = META.sub(r"\g<1>" + PLACEHOLDER + r"\g<2>", html)
    scripts = []

    def one(m):
        scripts.append((m.group(2), 'type="module"' in m.group(1)))
        return '<script%ssrc="%s?v=%s"' % (m.group(1), m.group(2), PLACEHOLDER)

    html = SCRIPT.sub(one, html)
    if not scripts:
        fail("index.html loads no script")
    return html, scripts


def unstamped_module(text, name):
    """A module's text with its imports' versions taken out, and the modules it imports."""
    imports = []

    def one(m):
        local = LOCAL.fullmatch(m.group(3))
        if local is None:
            fail('%s imports "%s": the page\'s modules import each other as "./NAME.js"' % (name, m.group(3)))
        imports.append(local.group(1))
        return '%s%s./%s?v=%s%s' % (m.group(1), m.group(2), local.group(1), PLACEHOLDER, m.group(2))

    return IMPORT.sub(one, text), imports


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        fail(str(e))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("web")
    parser.add_argument("--worker", default=os.path.join(ROOT, "web", "sw.js"))
    args = parser.parse_args()

    # Each text file of the page with its stamps taken out (PLACEHOLDER where the version goes).
    texts = {}
    texts["index.html"], scripts = unstamped_html(read(os.path.join(args.web, "index.html")).decode("utf-8"))
    # The files as they are: the plain scripts (the program's index.js) and the rest.
    plain = [name for name, module in scripts if not module]
    binaries = {name: read(os.path.join(args.web, name)) for name in plain + PROGRAM_FILES + OTHER_FILES}
    # The module graph, from the page's module scripts, each module once.
    modules = [name for name, module in scripts if module]
    while modules:
        name = modules.pop()
        if name in texts:
            continue
        texts[name], imported = unstamped_module(read(os.path.join(args.web, name)).decode("utf-8"), name)
        modules += imported
    # The files asked for with ?v=VERSION.
    tagged = set(plain) | set(PROGRAM_FILES) | set(texts) - {"index.html"}

    def sums(stamp):
        out = {name: hashlib.sha256(text.replace(PLACEHOLDER, stamp).encode("utf-8")).hexdigest()
               for name, text in texts.items()}
        out.update((name, hashlib.sha256(data).hexdigest()) for name, data in binaries.items())
        return out

    files = ["index.html"] + sorted(tagged) + OTHER_FILES
    unstamped = sums(PLACEHOLDER)
    version = hashlib.sha256("".join("%s %s\n" % (n, unstamped[n]) for n in files).encode()).hexdigest()[:16]
    served = sums(version)

    for name, text in texts.items():
        with open(os.path.join(args.web, name), "w", encoding="utf-8", newline="") as f:
            f.write(text.replace(PLACEHOLDER, version))
    with open(args.worker, encoding="utf-8") as f:
        worker = f.read()
    listed = json.dumps([[n, "" if n == "index.html" else served[n], n in tagged] for n in files])
    if '"@WADAMOKU_FILES@"' not in worker or PLACEHOLDER not in worker:
        fail("%s lacks its placeholders" % args.worker)
    worker = worker.replace('"@WADAMOKU_FILES@"', listed).replace(PLACEHOLDER, version)
    with open(os.path.join(args.web, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    print(version)


if __name__ == "__main__":
    main()
