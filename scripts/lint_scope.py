#!/usr/bin/env python3
"""Prints the sources clang-tidy has to read for the change since the last
whole-tree lint, one absolute path a line, or ALL.

The change is everything between the commit named in .ci/lint-base (the last
tree that scripts/lint-all found clean) and the working tree, untracked files
included. A changed source is read; so is every source whose last build
included a changed header (ninja's dependency log knows which). A change to
the lint or build configuration, or a base this clone does not have, asks for
the whole tree.

    lint_scope.py SOURCE_DIR BUILD_DIR
"""
import json
import os
import subprocess
import sys

# Files whose change can alter what clang-tidy finds anywhere.
EVERYTHING = {".clang-tidy", "CMakeLists.txt", "scripts/hygiene.sh", "scripts/lint_scope.py"}


def git(root, *args):
    done = subprocess.run(["git", "-C", root, *args], capture_output=True, text=True)
    return done.returncode, done.stdout


def changed_files(root):
    """Paths relative to root, or None when the base is unknown."""
    try:
        with open(os.path.join(root, ".ci", "lint-base"), encoding="ascii") as f:
            base = f.read().strip()
    except OSError:
        return None
    code, _ = git(root, "cat-file", "-e", base + "^{commit}")
    if not base or code != 0:
        return None
    code, diff = git(root, "diff", "--name-only", base, "--")
    if code != 0:
        return None
    _, untracked = git(root, "ls-files", "--others", "--exclude-standard")
    return {p for p in (diff + untracked).splitlines() if p}


def headers_of_sources(build):
    """Maps each source's absolute path to the absolute paths it included."""
    done = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True)
    result = {}
    deps = None
    for line in done.stdout.splitlines():
        if not line.startswith(" "):
            deps = None
            continue
        path = os.path.normpath(os.path.join(build, line.strip()))
        if deps is None:
            # The first dependency of an object is the source it is built from.
            deps = result.setdefault(path, set())
        else:
            deps.add(path)
    return result


def main():
    root, build = (os.path.realpath(a) for a in sys.argv[1:3])
    changed = changed_files(root)
    if changed is None or changed & EVERYTHING:
        print("ALL")
        return
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        sources = {os.path.realpath(e["file"]) for e in json.load(f)}
    touched = {os.path.join(root, p) for p in changed}
    included = headers_of_sources(build)
    for source in sorted(sources):
        if source in touched or included.get(source, set()) & touched:
            print(source)


if __name__ == "__main__":
    main()
