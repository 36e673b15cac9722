#!/usr/bin/env python3
"""Prints the include graph between the libraries and checks the layering.

Every library lives in its own folder and publishes its headers under
include/<library>/. An #include "<library>/..." in a file of library A is an
arrow A -> <library>. The arrows must point to a lower layer only (so there
is no circle); a file may also not include another library's private
headers. Prints one line per arrow with the number of includes, then the
faults; exits 1 when there is one.

    layers.py [SOURCE_DIR] [--dot]
"""
import os
import re
import sys

# Folder of each library, and its layer: an arrow must go to a lower number.
LIBRARIES = {
    "platform": ("platform", 0),
    "widgets": ("platform/widgets", 1),
    "store": ("platform/store", 1),
    "terminal": ("platform/terminal", 1),
    "sound": ("platform/sound", 1),
    "printer": ("platform/printer", 1),
    "dos": ("dos", 2),
    "helpfile": ("helpfile", 3),
    "toolkit": ("toolkit", 4),
    "helpview": ("helpview", 5),
    "browse": ("browse", 6),
    "speech": ("speech", 6),
    "vocabulary": ("vocabulary", 7),
    "learning": ("learning", 8),
    "exchange": ("exchange", 9),
    "app": ("app", 10),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE = (".h", ".hpp", ".cpp", ".cc")


def owner(path):
    """The library a file belongs to: the one with the longest folder."""
    best = None
    for lib, (folder, _) in LIBRARIES.items():
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(LIBRARIES[best][0]):
                best = lib
    return best


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), "..", ".."))
    dot = "--dot" in sys.argv
    edges = {}
    faults = []
    for lib, (folder, _) in LIBRARIES.items():
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            rel_dir = os.path.relpath(dirpath, root)
            dirnames[:] = [d for d in dirnames if owner(os.path.join(rel_dir, d)) == lib]
            for name in filenames:
                if not name.endswith(SOURCE):
                    continue
                rel = os.path.join(rel_dir, name)
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for inc in INCLUDE.findall(text):
                    target = inc.split("/", 1)[0]
                    if "/" not in inc or target not in LIBRARIES:
                        continue  # the library's own private header, or a generated one
                    if "/src/" in inc or "/include/" in inc:
                        faults.append(f"{rel}: includes the private path {inc}")
                    if target == lib:
                        continue
                    edges[(lib, target)] = edges.get((lib, target), 0) + 1
                    if LIBRARIES[target][1] >= LIBRARIES[lib][1]:
                        faults.append(f"{rel}: {lib} (layer {LIBRARIES[lib][1]}) includes {inc} "
                                      f"of {target} (layer {LIBRARIES[target][1]})")
    if dot:
        print("digraph layers {")
        for (a, b), n in sorted(edges.items()):
            print(f'  "{a}" -> "{b}" [label={n}];')
        print("}")
    else:
        for (a, b), n in sorted(edges.items(), key=lambda e: (-LIBRARIES[e[0][0]][1], e[0])):
            print(f"{a:>10} -> {b:<10} {n:4d}")
    for f in faults:
        print("FAULT " + f)
    if faults:
        return 1
    print(f"{len(edges)} arrows, all downwards, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
