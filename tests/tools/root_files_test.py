#!/usr/bin/python3
"""The root-file check against small git trees of its own."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "check-root-files.py")


def make_tree(folder, files, ignore=""):
    subprocess.run(["git", "init", "-q", folder], check=True)
    for name in files:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("x\n")
    with open(os.path.join(folder, ".gitignore"), "w") as f:
        f.write(ignore)


def run_check(folder):
    result = subprocess.run([sys.executable, CHECK, "--root", folder], capture_output=True, text=True)
    return result.returncode, result.stdout


class RootFilesTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, files, .gitignore, refused entries)
            ("the allowed entries", ["README.md", "report/a.cpp", "tests/b.cpp"], "", []),
            ("a screenshot left at the top", ["README.md", "preview_found.png"], "", ["preview_found.png"]),
            ("a picture unrtf dropped", ["report/a.cpp", "pict001.png"], "", ["pict001.png"]),
            ("a new top folder", ["scratch/out.txt"], "", ["scratch"]),
            ("an ignored build folder", ["README.md", "build/x.o"], "/build*/\n", []),
        ]
        for what, files, ignore, refused in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                make_tree(folder, files, ignore)
                status, output = run_check(folder)
                self.assertEqual(status, 1 if refused else 0, output)
                for name in refused:
                    self.assertIn(name + ": [root]", output)


if __name__ == "__main__":
    unittest.main()
