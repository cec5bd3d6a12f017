"""What the test scripts share: processes as /proc shows them, the mark of a test run, a thread's
stacks, and a game's window found by its title.

Every process a run of ./test.sh starts carries the run's mark, the environment variable RUN_MARK
(inherited through ctest, the tests, their X servers and games). The mark names the run and those it
runs in, outermost first ("a/b" for a run b started inside a run a), so that the check at the end
of a run finds what it started, however deep, and nothing else: not a game the user started from
the same checkout, nor another run's programs. /proc/PID/environ is the environment a process was
started with, which a process cannot lose by changing its own later.
"""
import os
import shutil
import subprocess
import time
from typing import NamedTuple, Optional

RUN_MARK = "TEST_RUN_MARK"


class Stat(NamedTuple):
    pid: int
    name: str
    state: str
    ppid: int
    pgid: int
    start: int  # clock ticks after boot: a pid taken again by a new process has another


def stat(pid, path=None) -> Optional[Stat]:
    """The process's (or with path, that /proc file's) state, or None once it is gone."""
    try:
        with open(path or "/proc/%d/stat" % pid) as f:
            text = f.read()
        # The name may hold spaces and parentheses of its own: it ends at the last ")".
        name, fields = text[text.index("(") + 1:text.rindex(")")], text[text.rindex(")") + 2:].split()
        return Stat(pid, name, fields[0], int(fields[1]), int(fields[2]), int(fields[19]))
    except (OSError, ValueError, IndexError):
        return None


def processes(zombies=False):
    """The Stat of every process, zombies only when asked for."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            s = stat(int(entry))
            if s is not None and (zombies or s.state not in "ZX"):
                found.append(s)
    return found


def exe(pid):
    try:
        return os.readlink("/proc/%d/exe" % pid)
    except OSError:
        return "?"


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return " ".join(a.decode(errors="replace") for a in f.read().split(b"\0") if a)
    except OSError:
        return ""


def environ(pid):
    """The environment the process was started with; None when it is gone or not ours to read."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            data = f.read()
    except OSError:
        return None
    env = {}
    for item in data.split(b"\0"):
        key, eq, value = item.partition(b"=")
        if eq:
            env[key.decode(errors="replace")] = value.decode(errors="replace")
    return env


def carries(env, mark):
    """Whether an environment belongs to the run named mark, or to a run started inside it."""
    return env is not None and mark in env.get(RUN_MARK, "").split("/")


def with_mark(env):
    """env, with this run's mark added when env was made from scratch."""
    if RUN_MARK in os.environ and RUN_MARK not in env:
        env = dict(env, **{RUN_MARK: os.environ[RUN_MARK]})
    return env


def ancestors():
    """This process and every process above it."""
    pids, pid = set(), os.getpid()
    while pid > 1 and pid not in pids:
        pids.add(pid)
        s = stat(pid)
        if s is None:
            break
        pid = s.ppid
    return pids


def marked(mark):
    """The Stat of every live process of the run named mark, but this one and those above it."""
    mine = ancestors()
    return [s for s in processes() if s.pid not in mine and carries(environ(s.pid), mark)]


def stacks(pid):
    """Every thread's stack (gdb), or without gdb each thread's state and kernel wait channel."""
    if shutil.which("gdb"):
        try:
            r = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt"],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
            return r.stdout + r.stderr
        except subprocess.TimeoutExpired:
            return "(gdb took longer than 120 s)"
    lines = ["(no gdb: each thread's state and kernel wait channel)"]
    try:
        tids = sorted(os.listdir("/proc/%d/task" % pid), key=int)
    except OSError:
        return "(gone)"
    for tid in tids:
        s = stat(int(tid), "/proc/%d/task/%s/stat" % (pid, tid))
        try:
            with open("/proc/%d/task/%s/wchan" % (pid, tid)) as f:
                wchan = f.read()
        except OSError:
            wchan = "?"
        if s is not None:
            lines.append("thread %s (%s) %s %s" % (tid, s.name, s.state, wchan))
    return "\n".join(lines)


class Failure(Exception):
    """A check of a test failed: the message says which."""


def find_window(program, title, seconds):
    """The id of the program's visible window named title, once it shows. Fails when the program
    ends first, when no window comes within seconds, and when the window is another program's; the
    program (an xserver.Program) explains itself when it may be stuck."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise Failure("%s ended at start-up with code %d" % (program.name, program.poll()))
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               capture_output=True, text=True, timeout=20).stdout.split()
        if found:
            owner = subprocess.run(["xdotool", "getwindowpid", found[0]], capture_output=True, text=True,
                                   timeout=20).stdout.strip()
            if owner != str(program.pid):
                program.explain("a window named %s belongs to pid %s" % (title, owner))
                raise Failure("the %s window on this display is pid %s's, not the game's (%d)"
                              % (title, owner, program.pid))
            return found[0]
        time.sleep(0.2)
    program.explain("no window after %d s" % seconds)
    raise Failure("no window named %s after %d s" % (title, seconds))
