#!/usr/bin/python3
"""Every unit of a library folder is named in that folder's README.md.

A unit is a source or header of the folder (`name.cpp`, `name.h`, `name.inc`);
the README names it when the stem appears as a whole word (`vuzZLib`, or the
file name `vuzZLib.cpp`). So a newcomer finds every file from the folder's
own page. The folders are those of tools/layers.txt.
Prints `folder/README.md: unit` for every unit left unnamed; exits 1 if any.
"""

import argparse
import os
import re
import sys

UNIT_SUFFIXES = (".cpp", ".h", ".inc")


def library_folders(root):
    with open(os.path.join(root, "tools", "layers.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                yield line.split()[0]


def unnamed_units(folder_path):
    readme = os.path.join(folder_path, "README.md")
    text = ""
    if os.path.exists(readme):
        with open(readme, encoding="utf-8") as f:
            text = f.read()
    stems = {os.path.splitext(n)[0] for n in os.listdir(folder_path) if n.endswith(UNIT_SUFFIXES)}
    # "vuzZLib", "frxpngchunks.cpp" and, for a unit whose header is internal,
    # "net_p.h" all name their unit.
    def named(stem):
        base = stem[:-2] if stem.endswith("_p") else stem
        return re.search(r"(?<![A-Za-z0-9_])" + re.escape(base) + r"(_p)?(?![A-Za-z0-9_])", text)

    return sorted(s for s in stems if not named(s))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("folders", nargs="*", help="folders to check (default: those of tools/layers.txt)")
    args = parser.parse_args()
    folders = args.folders or list(library_folders(args.root))
    missing = 0
    for folder in folders:
        for unit in unnamed_units(os.path.join(args.root, folder)):
            print(f"{folder}/README.md: {unit}")
            missing += 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
