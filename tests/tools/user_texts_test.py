#!/usr/bin/python3
"""The check of English texts on their way to the user, against small sources:
what it must refuse, what it must let pass, and the list of texts that stay
English."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, "tools", "check-user-texts.py")

CASES = [
    # (source, lines the check must report)
    ('throw rtl::Exception("Cannot write the file");\n', [1]),
    ('throw rtl::EInOutError("Cannot write " + name + ": " + reason);\n', [1]),
    ('if (x)\n  throw EMatrixLimit(rtl::Format("Row %d is outside", {row}));\n', [2]),
    # An exception made and returned, not thrown on the spot.
    ('return rtl::EWriteError("Cannot write " + path);\n', [1]),
    ('throw std::runtime_error("Cannot create a folder");\n', [1]),
    ('MessageBox("Port is busy", "Error", MB_OK);\n', [1]),
    ('SetPanelText(0, "Process saved");\n', [1]),
    ('report->Errors().Add("Parent template not found: " + name);\n', [1]),
    ('errors_->Add("Nesting too deep");\n', [1]),
    ('*error = "The page list selects no page";\n', [1]),
    ('error = "Value is not a number";\n', [1]),
    ('std::cerr << "cannot open " << name;\n', [1]),
    ('VUZ_ASSERT(n > 0, "The order must be even", kUnit);\n', [1]),
    # Russian texts, keys, class names, format codes and abbreviations pass.
    ('throw rtl::Exception("Не удалось записать файл "_cp + name);\n', []),
    ('throw rtl::Exception(vuzOwnText("zrExportFolder", {folder}));\n', []),
    ('throw rtl::EDuplicateName(vuzResources().Get("prDupl"));\n', []),
    ('throw rtl::Exception("TIFF: " + reason);\n', []),
    ('throw rtl::Exception(rtl::Format("%s.%s", {a, b}));\n', []),
    # English outside any sink: markup, keys, names.
    ('w.Ln("<meta name=\\"Generator\\" content=\\"report engine\\">");\n', []),
    ('list.Add("some English words");\n', []),
    ('auto s = std::string("plain words here");\n', []),
    # A comment is no text.
    ('// throw rtl::Exception("Cannot write");\nint x = 0;\n', []),
    # Texts on the list stay English.
    ('throw TfrxInvalidXMLException("Invalid file format");\n', []),
]


def run(root, allowed=None):
    args = [sys.executable, CHECK, "--root", root]
    if allowed:
        args += ["--allowed", allowed]
    result = subprocess.run(args + ["app"], capture_output=True, text=True)
    found = {}
    for line in result.stdout.splitlines():
        name, number = line.split(":")[:2]
        found.setdefault(os.path.basename(name), []).append(int(number))
    return result.returncode, found


class UserTextCheckTest(unittest.TestCase):
    def test_cases(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "app"))
            for i, (source, _) in enumerate(CASES):
                with open(os.path.join(root, "app", f"case{i}.cpp"), "w", encoding="utf-8") as f:
                    f.write(source)
            allowed = os.path.join(root, "allowed.txt")
            with open(allowed, "w", encoding="utf-8") as f:
                f.write("# a comment line\nInvalid file format\n")
            status, found = run(root, allowed)
        self.assertEqual(status, 1)
        for i, (source, expected) in enumerate(CASES):
            with self.subTest(source=source):
                self.assertEqual(found.get(f"case{i}.cpp", []), expected)

    def test_the_tree_passes_and_a_planted_english_throw_fails(self):
        # The real tree with its real list passes; the same tree with one
        # English throw added to a unit of the program does not.
        status = subprocess.run([sys.executable, CHECK, "--root", ROOT], capture_output=True, text=True)
        self.assertEqual(status.returncode, 0, status.stdout)
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "export", "core"))
            with open(os.path.join(ROOT, "export", "core", "vuzExportStaging.cpp"), encoding="utf-8") as f:
                text = f.read()
            planted = text.replace("void TfrxExportStaging::Commit() {",
                                   'void TfrxExportStaging::Commit() {\n  throw rtl::EInOutError("Cannot commit");', 1)
            self.assertNotEqual(planted, text)
            with open(os.path.join(root, "export", "core", "vuzExportStaging.cpp"), "w", encoding="utf-8") as f:
                f.write(planted)
            result = subprocess.run([sys.executable, CHECK, "--root", root, "export"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn('vuzExportStaging.cpp', result.stdout)
        self.assertIn('"Cannot commit"', result.stdout)


if __name__ == "__main__":
    unittest.main()
