#!/usr/bin/python3
"""Fails when the top of the tree holds an entry beyond the list below.

Test runs, screenshots and tools' side files (a picture a converter drops
into the current folder) end up at the top when something runs from there;
this check keeps them from being committed. It reads what git tracks and
what it would add (untracked files not ignored by .gitignore), so the build
folders and editor files that .gitignore names pass.

    tools/check-root-files.py [--root DIR]
"""

import argparse
import os
import subprocess
import sys

# The whole top of the tree. A new entry here is a decision: say why in the
# commit that adds it.
ALLOWED = {
    ".ci",            # the CI command
    ".clang-format",  # the style
    ".gitignore",
    "CMakeLists.txt",
    "README.md",
    "app", "bench", "cmake", "comm", "docs", "export", "platform", "preview", "report", "script", "tests", "tools",
}


def root_entries(root):
    """The top-level names git tracks or would add."""
    names = set()
    for args in (["ls-files"], ["ls-files", "--others", "--exclude-standard"]):
        out = subprocess.run(["git", "-C", root] + args, capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            if line:
                names.add(line.split("/", 1)[0])
    return names


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    args = parser.parse_args()
    try:
        names = root_entries(args.root)
    except (OSError, subprocess.CalledProcessError):
        print("not a git work tree: nothing to check")
        return 0
    extra = sorted(names - ALLOWED)
    for name in extra:
        print("%s: [root] not one of the top-level entries tools/check-root-files.py allows; "
              "move it into its folder (test output belongs in a scratch folder)" % name)
    return 1 if extra else 0


if __name__ == "__main__":
    sys.exit(main())
