#!/usr/bin/python3
"""The README-units check against small folders: which units count as named."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "check-readme-units.py")

CASES = [
    # (README text, files of the folder, units the check must report)
    ("`vuzZLib` streams", ["vuzZLib.h", "vuzZLib.cpp"], []),
    ("the chunks (`frxpngchunks.cpp`)", ["frxpngchunks.cpp"], []),
    ("internal: `net_p.h`", ["net.cpp", "net_p.h"], []),
    ("`vuzCrypto*` hashes", ["vuzCryptoAES.cpp", "vuzCrypto.h"], ["vuzCryptoAES"]),
    ("`FormMain_view.cpp` lays out", ["FormMain_view.cpp", "FormMain_display.cpp"], ["FormMain_display"]),
    ("", ["a.cpp", "notes.txt"], ["a"]),
    # Files the README names must be there: in the folder, elsewhere in the
    # tree (`other.h` is made in "elsewhere" below), as a path, or made by
    # the folder's CMakeLists.txt (`made.cpp`).
    ("`net.h`, `net.cpp`, `net_p.h`", ["net.cpp", "net_p.h"], ["names missing net.h"]),
    ("`a.h/.cpp` and `other.h`", ["a.h", "a.cpp"], []),
    ("`a.h/.cpp`", ["a.h"], ["names missing a.cpp"]),
    ("`a` is tested in `elsewhere/a_test.cpp`, not `tests/a_test.cpp`", ["a.cpp"], ["names missing tests/a_test.cpp"]),
    ("`a`, and `made.cpp` generated", ["a.cpp", "CMakeLists.txt:made.cpp"], []),
    ("the `_gui.cpp` companions of `a`", ["a.cpp"], []),
]


class ReadmeUnitsCheckTest(unittest.TestCase):
    def test_cases(self):
        for i, (readme, files, expected) in enumerate(CASES):
            with self.subTest(readme=readme, files=files), tempfile.TemporaryDirectory() as root:
                folder = os.path.join(root, "lib")
                os.makedirs(folder)
                with open(os.path.join(folder, "README.md"), "w", encoding="utf-8") as f:
                    f.write(readme)
                for name in files:
                    name, _, content = name.partition(":")
                    with open(os.path.join(folder, name), "w") as f:
                        f.write(content)
                elsewhere = os.path.join(root, "elsewhere")
                os.makedirs(elsewhere)
                for name in ("other.h", "a_test.cpp"):
                    open(os.path.join(elsewhere, name), "w").close()
                result = subprocess.run([sys.executable, CHECK, "--root", root, "lib"], capture_output=True, text=True)
                found = [line.split(": ", 1)[1] for line in result.stdout.splitlines()]
                self.assertEqual(found, expected)
                self.assertEqual(result.returncode, 1 if expected else 0)


if __name__ == "__main__":
    unittest.main()
