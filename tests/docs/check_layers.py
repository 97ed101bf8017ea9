#!/usr/bin/env python3
"""Holds the sources to docs/ARCHITECTURE.md: each folder includes only what its layer may."""
import glob
import os
import re
import sys

# The folders each folder may include, as ARCHITECTURE.md's table says (its own always).
CORE = {"decode", "input", "downloads", "export"}
ALLOWED = {
    **{folder: CORE for folder in CORE},
    "archive": CORE,
    "web": CORE | {"archive"},
    "settings": CORE,
    "pictures": CORE,
    "network": set(),
    "forward": CORE | {"archive", "settings", "network"},
    "fetch": CORE | {"archive", "settings", "network"},
    "live": CORE | {"archive", "settings", "network"},
    "ui/chart": CORE,
}
QT = re.compile(r'#include <Q')


def folder_of(path):
    parts = path.split("/")
    return "ui/chart" if parts[:2] == ["ui", "chart"] else parts[0]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    os.chdir(root)
    problems = []
    for path in sorted(glob.glob("*/**/*.[ch]*", recursive=True)):
        folder = folder_of(path)
        if folder not in ALLOWED or not path.endswith((".h", ".cpp")):
            continue
        text = open(path, encoding="utf-8", errors="replace").read()
        for included in re.findall(r'#include "([a-z]+(?:/chart)?)/', text):
            other = "ui/chart" if included == "ui/chart" else included.split("/")[0]
            if other != folder and other not in ALLOWED[folder]:
                problems.append("%s includes %s/" % (path, other))
        # The core, the archive and the web layer are plain C++: no Qt.
        if folder in CORE | {"archive", "web"} and QT.search(text):
            problems.append("%s includes Qt" % path)
    for line in problems:
        print(line)
    print("%d includes against the layers" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
