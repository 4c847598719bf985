#!/usr/bin/python3
"""The text-key check against a small tree: what it must refuse and what it must let pass."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "check-text-ids.py")

CORE = '<StrRes Name="1" Text="OK"/>\n<StrRes Name="2" Text="Cancel"/>\n'
EXPORT = '{"8700", "PDF"},\n{"8701", "Compressed"},\n'

# (header enumerators, code line, what the check must report: header lines and code lines)
CASES = [
    ("  Ok = 1,\n  PdfCaption = 8700,\n", "vuzGet(TfrxTextId::Ok);", [], []),
    ("  Ok = 1,\n  Missing = 3,\n", "", [2], []),
    ("  Ok = 1,\n  Again = 1,\n", "", [2], []),
    ("  // No text in the table: shows its number.\n  Progress = 9406,\n", "", [], []),
    ("  // No text in the table: shows its number.\n  Ok = 1,\n", "", [2], []),
    ("  Ok = 1,\n", "SetCaption(vuzGet(8701));", [], [1]),
    ("  Ok = 1,\n", 'DefaultExt = vuzResources().Get("8700");', [], [1]),
    ("  Ok = 1,\n", "vuzGet(static_cast<report::TfrxTextId>(8700));", [], [1]),
    ("  Ok = 1,\n", 'Get("prInvProp"); vuzGet(TfrxTextId::PdfTitle + i);', [], []),
    ("  Ok = 1,\n", "// vuzGet(8701) in a comment", [], []),
]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run_case(header, code):
    with tempfile.TemporaryDirectory() as root:
        write(os.path.join(root, "report/res/vuzTextIds.h"), header)
        write(os.path.join(root, "report/res/vuzResCore.cpp"), CORE)
        write(os.path.join(root, "export/core/vuzExportRes.cpp"), EXPORT)
        write(os.path.join(root, "export/pdf/case.cpp"), code + "\n")
        # A test may read a key by number: tests/ is not checked.
        write(os.path.join(root, "tests/report/case.cpp"), 'Get("215");\n')
        result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    found = {"header": [], "code": []}
    for line in result.stdout.splitlines():
        name, number = line.split(":")[:2]
        found["header" if name.endswith("vuzTextIds.h") else "code"].append(int(number))
    return result.returncode, found


class TextIdCheckTest(unittest.TestCase):
    def test_cases(self):
        for header, code, header_lines, code_lines in CASES:
            with self.subTest(header=header, code=code):
                status, found = run_case(header, code)
                self.assertEqual(found, {"header": header_lines, "code": code_lines})
                self.assertEqual(status, 1 if header_lines or code_lines else 0)


if __name__ == "__main__":
    unittest.main()
