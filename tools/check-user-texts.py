#!/usr/bin/python3
"""Refuses an English text on its way to the user.

The program speaks Russian: a message box, a status panel, an exception's
message (which ends in a box or an export's error list), an error text a
model hands its window, the error output. The check finds every narrow or
wide string literal without the 1251 suffix that holds English words and
sits inside such a sink:
  - a `throw` statement, or the call of an exception's constructor
    (`Exception(`, `E...Error(`, `std::runtime_error(` and the like),
    thrown or returned;
  - a call that shows or collects a text (`MessageBox(`, `ShowMessage(`,
    `SetPanelText(`, `Errors().Add(`, `AddError(`, `StopRun(`, an
    assertion's text `VUZ_ASSERT(`...);
  - an assignment to a variable that carries an error text to a window
    (`error = `, `*error = `, `failure = `...);
  - the error output (`std::cerr <<`, `fprintf(stderr, `).
A literal counts as English when a Latin word of two or more letters with a
lower-case letter stands next to a space or a punctuation mark ("Row %d",
"need dictionary"): key names ("clSaving"), class names, format codes and
upper-case abbreviations ("TIFF: ") pass.

Texts the program must show in English (those its documents give in
English) are listed, one literal body a line, in user-texts-allowed.txt
beside this check. Folders whose texts are English by design are not
checked: script/ (the script languages' own messages) and tools/ (the
developers' programs).
"""

import argparse
import os
import re
import runpy
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKED = ["app", "comm", "report", "export", "preview"]
ALLOWED = os.path.join(HERE, "user-texts-allowed.txt")


def _load_literals():
    # The literal reader of the narrow-literal check; its file name has a
    # dash, so it is run as a file rather than imported.
    return runpy.run_path(os.path.join(HERE, "check-narrow-literals.py"), run_name="narrow_literals")["literals"]


literals = _load_literals()

FORMAT_CODE = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?[a-zA-Z]")
ENGLISH = re.compile(r"(?:[A-Za-z][a-z]+[ ,:;.!?)\"'])|(?:[ (\"'][A-Za-z]?[a-z]{2,})")

# Calls whose arguments reach the user.
SINK_CALLS = re.compile(
    r"(?:\b(?:E[A-Z]\w*|Exception|\w*Error|\w*Exception|runtime_error|logic_error|invalid_argument|out_of_range"
    r"|length_error|system_error|MessageBox|MessageDlg|ShowMessage|vuzErrorMsg|vuzInfoMsg|vuzConfirmMsg"
    r"|SetPanelText|ShowLinkError|StopRun|AddError|EmitError|CompileError|SetStatusText|SetMessage|Problem"
    r"|VUZ_ASSERT|Add|push_back)\s*\($)"
)
# Where Add( is a sink: the report's error list.
ERRORS_ADD = re.compile(r"(?i)errors_?(?:\(\))?\s*(?:->|\.)\s*(?:Add|push_back)\s*\($")
ERROR_ASSIGN = re.compile(
    r"(?:^|[^\w.>])\**(?:error|err|failure|why|reason|message|errorText|errorMessage)\s*(?:\+?=)(?!=)\s*"
)
STDERR = re.compile(r"(?:std::)?cerr\s*<<|fprintf\s*\(\s*stderr\s*,|fputs\s*\(")


def statement_start(text, pos):
    """Where the statement holding pos starts: after the last ; { or } before it."""
    i = pos - 1
    while i >= 0 and text[i] not in ";{}":
        i -= 1
    return i + 1


def open_call(text, start, pos):
    """The innermost call still open at pos, as the text before its "(" (or None)."""
    depth = 0
    i = pos - 1
    while i >= start:
        c = text[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                return i
            depth -= 1
        i -= 1
    return None


def in_sink(text, pos, body_span):
    start = statement_start(text, pos)
    head = text[start:pos]
    code_head = re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', head)
    if re.search(r"\bthrow\b", code_head) or STDERR.search(code_head):
        return True
    if ERROR_ASSIGN.search(code_head):
        return True
    # Any enclosing call that is a sink.
    i = pos
    while True:
        paren = open_call(text, start, i)
        if paren is None:
            return False
        before = text[start : paren + 1]
        m = SINK_CALLS.search(before)
        if m:
            name = m.group(0)
            if not name.startswith(("Add", "push_back")) or ERRORS_ADD.search(before):
                return True
        i = paren


def faults(path, allowed):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for line, prefix, body, suffix, start, end in literals(text):
        if suffix == "_cp" or prefix not in ("", "L", "u", "U", "u8", "R"):
            continue
        if body in allowed:
            continue
        if not ENGLISH.search(FORMAT_CODE.sub(" ", body)):
            continue
        if in_sink(text, start, (start, end)):
            yield line, body


def read_allowed(path):
    allowed = set()
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for row in f.read().splitlines():
                if row and not row.startswith("#"):
                    allowed.add(row)
    return allowed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--allowed", default=ALLOWED, help="the list of texts that stay English")
    parser.add_argument("folders", nargs="*", default=CHECKED, help="folders under the root to check")
    args = parser.parse_args()
    allowed = read_allowed(args.allowed)
    found = 0
    for folder in args.folders:
        for dirpath, _, names in os.walk(os.path.join(args.root, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, args.root)
                for line, body in faults(path, allowed):
                    shown = body.splitlines()[0][:70] if body else ""
                    print(f'{rel}:{line}: English text on its way to the user: "{shown}"')
                    found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
