#!/usr/bin/python3
"""Every unit of a library folder is named in that folder's README.md.

A unit is a source or header of the folder (`name.cpp`, `name.h`, `name.inc`);
the README names it when the stem appears as a whole word (`vuzZLib`, or the
file name `vuzZLib.cpp`). So a newcomer finds every file from the folder's
own page. The folders are those of tools/layers.txt.
Prints `folder/README.md: unit` for every unit left unnamed.

The other way round, every source or header file the README names in
backquotes must be there: a path (`tests/app/flash_test.cpp`) from the top of
the tree or from the folder, a bare name (`text_fits.h`) in the folder,
anywhere else in the tree, or in the folder's CMakeLists.txt (a generated
file). `name.h/.cpp` names both files. Prints `folder/README.md: names
missing file` for each one that is not.
Exits 1 if anything was printed.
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


NAMED_FILE = re.compile(r"`([A-Za-z0-9][A-Za-z0-9_./-]*?)((?:\.(?:h|cpp|inc))(?:/\.(?:h|cpp|inc))*)`")


def tree_file_names(root):
    names = set()
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [d for d in subfolders if not d.startswith((".", "build"))]
        names.update(files)
    return names


def missing_files(root, folder, tree_names):
    folder_path = os.path.join(root, folder)
    readme = os.path.join(folder_path, "README.md")
    if not os.path.exists(readme):
        return []
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    cmake = ""
    if os.path.exists(os.path.join(folder_path, "CMakeLists.txt")):
        with open(os.path.join(folder_path, "CMakeLists.txt"), encoding="utf-8") as f:
            cmake = f.read()
    missing = []
    for match in NAMED_FILE.finditer(text):
        stem = match.group(1)
        for suffix in match.group(2).split("/"):
            name = stem + suffix
            if "/" in name:
                found = os.path.exists(os.path.join(root, name)) or os.path.exists(os.path.join(folder_path, name))
            else:
                found = os.path.exists(os.path.join(folder_path, name)) or name in tree_names or name in cmake
            if not found and name not in missing:
                missing.append(name)
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("folders", nargs="*", help="folders to check (default: those of tools/layers.txt)")
    args = parser.parse_args()
    folders = args.folders or list(library_folders(args.root))
    missing = 0
    tree_names = tree_file_names(args.root)
    for folder in folders:
        for unit in unnamed_units(os.path.join(args.root, folder)):
            print(f"{folder}/README.md: {unit}")
            missing += 1
        for name in missing_files(args.root, folder, tree_names):
            print(f"{folder}/README.md: names missing {name}")
            missing += 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
