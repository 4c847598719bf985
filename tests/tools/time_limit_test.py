#!/usr/bin/python3
"""A test run by ctest without a time limit of its own has the tree's default
one: a hanging test ends, under "ctest -R" by hand too."""

import re
import subprocess
import sys

build = sys.argv[1]
# A quick test of the tree that sets no limit of its own.
out = subprocess.run(["ctest", "--test-dir", build, "-R", "^root_files$", "-V"], capture_output=True, text=True,
                     timeout=300).stdout
found = re.search(r"Test timeout computed to be: ([0-9.e+]+)", out)
if not found:
    sys.exit("ctest said no time limit:\n" + out)
limit = float(found.group(1))
if not 0 < limit <= 3600:
    sys.exit("the default time limit is %g s, not at most an hour" % limit)
print("default time limit %g s" % limit)
