"""zarnik-sim-run and the program it starts, measured from outside.

Ending the runner (SIGTERM, SIGINT, or SIGHUP when its terminal closes)
ends the program it started too: the runner passes the signal on, waits for
the program and only then stops the recorder. Without a display (DISPLAY
unset: offscreen) the program's own boxes write their text to the error
output and take their default answer; a Data that is not a folder gives the
program's "Не могу создать папку" there, and the runner lists no archive but
does not abort.

Usage: sim_run_test.py PATH/TO/zarnik-sim-run
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

RUNNER = os.path.abspath(sys.argv[1])
failures = []


def parents():
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # "pid (comm) state ppid ...": the name may hold blanks and brackets.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), name, fields[0])
    return table


def descendants(pid):
    table = parents()
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        for child, (ppid, _, _) in table.items():
            if ppid == p:
                found.append(child)
                todo.append(child)
    return [(child, table[child][1]) for child in found]


def alive(pid):
    entry = parents().get(pid)
    return entry is not None and entry[2] != "Z"


def headless_environment():
    env = dict(os.environ)
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(key, None)
    return env


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def end_the_runner(sig):
    run = tempfile.mkdtemp(prefix="sim_run_test_")
    # Files, not pipes: a program left running would hold a pipe open.
    out_file = tempfile.TemporaryFile()
    runner = subprocess.Popen([RUNNER, "--run-dir", run, "--no-pacing"], stdout=out_file,
                              stderr=subprocess.STDOUT, env=headless_environment(), start_new_session=True)
    program = None
    try:
        deadline = time.time() + 60
        while time.time() < deadline and program is None:
            program = next((pid for pid, name in descendants(runner.pid) if name == "zarnik"), None)
            time.sleep(0.1)
        check(program is not None, f"{sig.name}: the program never started")
        if program is None:
            return
        time.sleep(2)  # started up and reading the recorder
        runner.send_signal(sig)
        try:
            runner.wait(timeout=60)
        except subprocess.TimeoutExpired:
            check(False, f"{sig.name}: the runner did not end")
            return
        check(not alive(program), f"{sig.name}: the program still runs after the runner ended")
        out_file.seek(0)
        out = out_file.read().decode(errors="replace")
        check("Program ended" in out, f"{sig.name}: the runner did not wait for the program: {out!r}")
    finally:
        if runner.poll() is None:
            os.killpg(runner.pid, signal.SIGKILL)
            runner.wait()
        if program is not None and alive(program):
            os.kill(program, signal.SIGKILL)
        out_file.close()
        shutil.rmtree(run, ignore_errors=True)


def make_data(run, kind):
    data = os.path.join(run, "Data")
    if kind == "a file":
        with open(data, "w") as f:
            f.write("not a folder")
    elif kind == "a pipe":
        os.mkfifo(data)
    elif kind == "a link loop":
        os.symlink(data, data)
    elif kind == "a link to /dev/zero":
        os.symlink("/dev/zero", data)


def data_is_no_folder(kind, how):
    run = tempfile.mkdtemp(prefix="sim_run_test_")
    how = f"{how}, Data {kind}"
    try:
        make_data(run, kind)
        if how.startswith("runner"):
            command = [RUNNER, "--run-dir", run, "--no-pacing", "--seconds", "8"]
        else:
            # The program alone, as the runner left it, DISPLAY unset.
            subprocess.run([RUNNER, "--run-dir", run, "--no-pacing", "--seconds", "1"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env=headless_environment(), timeout=120)
            command = ["timeout", "-s", "TERM", "8", os.path.join(run, "zarnik")]
        env = headless_environment()
        env["XDG_CONFIG_HOME"] = os.path.join(run, "config")  # never the user's own
        with tempfile.TemporaryFile() as err_file:
            try:
                done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=err_file, env=env, timeout=90,
                                      cwd=run, start_new_session=True)
            except subprocess.TimeoutExpired:
                check(False, f"{how}: did not end")
                return
            err_file.seek(0)
            err = err_file.read().decode(errors="replace")
        # The program alone has no recorder: its first box is the port's.
        text = "Не могу создать папку " if how.startswith("runner") else "Связь с прибором невозможна"
        check(text in err, f"{how}: the box's text is not on the error output: {err!r}")
        check("terminate" not in err and "filesystem_error" not in err,
              f"{how}: aborted: {err!r}")
        if how.startswith("runner"):
            check(done.returncode == 0, f"{how}: status {done.returncode}: {err!r}")
    finally:
        shutil.rmtree(run, ignore_errors=True)


for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    end_the_runner(sig)
for kind in ("a file", "a pipe", "a link loop", "a link to /dev/zero"):
    data_is_no_folder(kind, "runner")
data_is_no_folder("a file", "program alone")

sys.exit(1 if failures else 0)
