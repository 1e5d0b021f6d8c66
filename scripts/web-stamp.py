#!/usr/bin/python3
"""Stamps a built web page folder (build/web) with its version, for the service worker.

    scripts/web-stamp.py WEB_DIR [--worker web/sw.js]

The version is a hash of every file the page is made of. It goes into index.html (its
wadamoku-version tag, and ?v=VERSION on each script of the page), and into WEB_DIR/sw.js, written
from the worker's source with the version and each file's SHA-256. Stamping again after a file
changed gives the new version; stamping an unchanged folder changes nothing.
"""
import argparse
import hashlib
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLACEHOLDER = "@WADAMOKU_VERSION@"
# The page's files, kept for offline play; index.html first (the worker checks its version, not its
# bytes: the leaderboard server adds its mark to it).
FILES = ["index.html", "index.js", "index.wasm", "index.data", "page.js", "touch.js", "leaderboard.js",
         "manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png", "icons/icon-maskable-512.png",
         "icons/apple-touch-icon.png"]
SCRIPTS = ["index.js", "page.js", "touch.js", "leaderboard.js"]


def unstamped(html):
    """index.html with its version taken out (as the build wrote it)."""
    html = re.sub(r'(<meta name="wadamoku-version" content=")[^"]*(")', r"\g<1>" + PLACEHOLDER + r"\g<2>", html)
    for script in SCRIPTS:
        html = re.sub(r'src="%s(\?v=[^"]*)?"' % re.escape(script), 'src="%s?v=%s"' % (script, PLACEHOLDER), html)
    return html


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("web")
    parser.add_argument("--worker", default=os.path.join(ROOT, "web", "sw.js"))
    args = parser.parse_args()

    html_path = os.path.join(args.web, "index.html")
    with open(html_path, encoding="utf-8") as f:
        html = unstamped(f.read())
    if html.count(PLACEHOLDER) < 1 + len(SCRIPTS):
        sys.exit("web-stamp.py: %s lacks the version tag or one of its scripts %s" % (html_path, SCRIPTS))
    sums = {}
    for name in FILES:
        path = os.path.join(args.web, name)
        if name == "index.html":
            data = html.encode("utf-8")
        else:
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError as e:
                sys.exit("web-stamp.py: %s" % e)
        sums[name] = hashlib.sha256(data).hexdigest()
    version = hashlib.sha256("".join("%s %s\n" % (n, sums[n]) for n in FILES).encode()).hexdigest()[:16]

    stamped = html.replace(PLACEHOLDER, version)
    with open(html_path, "w", encoding="utf-8") as f:
        f.write(stamped)
    with open(args.worker, encoding="utf-8") as f:
        worker = f.read()
    listed = json.dumps([[n, "" if n == "index.html" else sums[n]] for n in FILES])
    if '"@WADAMOKU_FILES@"' not in worker or PLACEHOLDER not in worker:
        sys.exit("web-stamp.py: %s lacks its placeholders" % args.worker)
    worker = worker.replace('"@WADAMOKU_FILES@"', listed).replace(PLACEHOLDER, version)
    with open(os.path.join(args.web, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    print(version)


if __name__ == "__main__":
    main()
