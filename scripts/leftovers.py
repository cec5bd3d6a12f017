#!/usr/bin/env python3
"""Fails when a process started from one of the given folders is still alive: its program, its
working folder or one of its arguments lies in one. The test command runs it last, over the build
folder and the folder that held the tests' temporary copies, so that no test leaves a program or an
X server running unseen. Each one found is named with its stacks (gdb, when installed), then killed.

    leftovers.py FOLDER...
"""
import os
import signal
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
from xserver import stacks  # noqa: E402


def ancestors():
    pids, pid = set(), os.getpid()
    while pid > 1:
        pids.add(pid)
        try:
            with open("/proc/%d/stat" % pid) as f:
                stat = f.read()
            pid = int(stat[stat.rindex(")") + 2:].split()[1])
        except (OSError, ValueError):
            break
    return pids


def under(path, roots):
    path = path.removesuffix(" (deleted)")
    return any(path == root or path.startswith(root + "/") for root in roots)


def find(roots):
    """(pid, state, ppid, exe, cmdline) of each live process that comes from one of the roots."""
    mine, found = ancestors(), []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in mine:
            continue
        base = "/proc/" + entry
        try:
            with open(base + "/stat") as f:
                stat = f.read()
            fields = stat[stat.rindex(")") + 2:].split()
            if fields[0] in "ZX":
                continue
            with open(base + "/cmdline", "rb") as f:
                args = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
            places = args[:]
            for link in ("exe", "cwd"):
                try:
                    places.append(os.readlink(base + "/" + link))
                except OSError:
                    pass
        except (OSError, ValueError):
            continue
        if any(under(p, roots) for p in places):
            try:
                exe = os.readlink(base + "/exe")
            except OSError:
                exe = "?"
            found.append((int(entry), fields[0], int(fields[1]), exe, " ".join(args)))
    return found


def main(argv):
    if not argv:
        print(__doc__.strip())
        return 2
    roots = [os.path.realpath(a) for a in argv]
    # A program told to stop a moment ago may still be on its way out.
    deadline = time.monotonic() + 5
    found = find(roots)
    while found and time.monotonic() < deadline:
        time.sleep(0.2)
        found = find(roots)
    if not found:
        print("leftovers: no process from %s is left running" % " or ".join(roots))
        return 0
    for pid, state, ppid, exe, cmdline in found:
        print("LEFT RUNNING: pid %d (state %s, parent %d) exe %s\n    %s" % (pid, state, ppid, exe, cmdline))
        print(stacks(pid))
    for pid, *_ in found:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    print("leftovers: %d process(es) left running by the tests (killed now)" % len(found))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
