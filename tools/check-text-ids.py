#!/usr/bin/python3
"""Holds the named keys of the language table to the built-in tables.

The code reads its texts by name (report/res/vuzTextIds.h), never by a bare
key number, so that a reader sees which text a line shows. The check refuses:
  - a name whose number is no key of the built-in tables (the core table and
    the export table), unless the comment line above it says "No text in the
    table" (a key that deliberately shows its number);
  - two names for one key;
  - outside tests/, a text read by a bare number: vuzGet(123),
    Get("123") and static_cast<TfrxTextId>(123).
Tests may still read a key by its number where the number is what they test.
"""

import argparse
import os
import re
import sys

HEADER = "report/res/vuzTextIds.h"
TABLES = {
    "report/res/vuzResCore.cpp": re.compile(r'<StrRes Name="(\d+)"'),
    "export/core/vuzExportRes.cpp": re.compile(r'\{"(\d+)",'),
}
CHECKED = ["app", "comm", "report", "script", "export", "preview", "platform"]
ENUMERATOR = re.compile(r"^\s*([A-Za-z_]\w*)\s*=\s*(\d+),")
BARE_READS = [
    (re.compile(r"\bvuzGet\(\s*\d"), "text read by a bare key number"),
    (re.compile(r'\bGet\(\s*"\d+"\s*\)'), "text read by a bare key number"),
    (re.compile(r"static_cast<\s*(?:report::)?TfrxTextId\s*>\(\s*\d"), "key made from a bare number"),
]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def named_keys(text):
    """Yields (line, name, number, keyless) for every enumerator of the header."""
    previous = ""
    for line, row in enumerate(text.splitlines(), 1):
        m = ENUMERATOR.match(row)
        if m:
            yield line, m.group(1), int(m.group(2)), "No text in the table" in previous
        previous = row


def header_faults(root):
    keys = set()
    for table, pattern in TABLES.items():
        keys.update(int(k) for k in pattern.findall(read(os.path.join(root, table))))
    seen = {}
    for line, name, number, keyless in named_keys(read(os.path.join(root, HEADER))):
        if number in seen:
            yield HEADER, line, f"{name} names key {number}, which {seen[number]} names already"
        seen[number] = name
        if number not in keys and not keyless:
            yield HEADER, line, f"{name} = {number} is no key of the built-in tables"
        if number in keys and keyless:
            yield HEADER, line, f"{name} = {number} has a text, but its comment says it has none"


def code_faults(root, folders):
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                if rel in TABLES:
                    continue
                for line, row in enumerate(read(path).splitlines(), 1):
                    code = row.split("//", 1)[0]
                    for pattern, what in BARE_READS:
                        if pattern.search(code):
                            yield rel, line, f"{what}: {row.strip()[:80]}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("folders", nargs="*", default=CHECKED, help="folders under the root to check")
    args = parser.parse_args()
    found = 0
    for rel, line, message in list(header_faults(args.root)) + list(code_faults(args.root, args.folders)):
        print(f"{rel}:{line}: {message}")
        found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
