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
                    open(os.path.join(folder, name), "w").close()
                result = subprocess.run([sys.executable, CHECK, "--root", root, "lib"], capture_output=True, text=True)
                found = [line.split(": ", 1)[1] for line in result.stdout.splitlines()]
                self.assertEqual(found, expected)
                self.assertEqual(result.returncode, 1 if expected else 0)


if __name__ == "__main__":
    unittest.main()
