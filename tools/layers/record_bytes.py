#!/usr/bin/env python3
"""Checks that only the table store decodes the bytes of a record.

How a record lies in its bytes (the deleted mark '*' on the first byte, each
field at its offset) is the store's business: everyone else reads fields
through store/field_reader.h (or the vocabulary's Word view over it), whose
fast block reads stay inside the store. This check looks through the
program's sources outside platform/store/ for the ways around it: a test of
the deleted mark, a field sliced out by its offset, the raw record and
block-read calls. Prints one line per finding and exits 1 when there is one.
Tests are not looked at: they build damaged files byte by byte on purpose.

    record_bytes.py [SOURCE_DIR]
"""
import os
import re
import sys

# Folders (relative to the source root) that are not looked at.
SKIPPED = {"build", "tests", "fuzz", ".git", "platform/store"}

FINDINGS = [
    (re.compile(r"\[\s*0\s*\]\s*[!=]=\s*'\*'|'\*'\s*[!=]=\s*\w+\s*\[\s*0\s*\]"),
     "tests the deleted mark by hand"),
    (re.compile(r"\bkDeleted\b"), "tests the deleted mark by hand"),
    (re.compile(r"(?:\.|->)offset\s*\("), "slices a field by its offset"),
    (re.compile(r"\brecordBytes\s*\("), "reads a record's raw bytes"),
    (re.compile(r"\bscanRecords\s*\("), "reads raw record blocks"),
    (re.compile(r'#\s*include\s+"store/dbf_format\.h"'), "uses the file format's offsets"),
]
SOURCE = (".h", ".hpp", ".cpp", ".cc")
COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def skipped(rel):
    return any(rel == s or rel.startswith(s + "/") for s in SKIPPED)


def findings(text):
    """(line, what) for each finding in a source text, comments left out."""
    text = COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    out = []
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("#"):
            plain = line  # an #include names its header in quotes
        else:
            plain = STRING.sub('""', line)
        for pattern, what in FINDINGS:
            if pattern.search(plain):
                out.append((number, what))
                break
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), "..", ".."))
    faults = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        rel_dir = "" if rel_dir == "." else rel_dir
        dirnames[:] = sorted(d for d in dirnames if not skipped(os.path.join(rel_dir, d)))
        for name in sorted(filenames):
            if not name.endswith(SOURCE):
                continue
            rel = os.path.join(rel_dir, name)
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                found = findings(f.read())
            faults.extend(f"{rel}:{number}: {what}" for number, what in found)
    for f in faults:
        print("FAULT " + f)
    if faults:
        print("Read fields through store/field_reader.h or vocabulary/word.h instead.")
        return 1
    print("no record bytes decoded outside the store")
    return 0


if __name__ == "__main__":
    sys.exit(main())
