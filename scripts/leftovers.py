#!/usr/bin/env python3
"""The processes of one test run, found by the run's mark (harness.RUN_MARK in their environment),
whatever they were started from and wherever they went: a daemonised grandchild, an X server, a game.
Processes without the mark are never touched: a game the user started from the build folder, a shell
sitting there, another run's programs.

    leftovers.py MARK        fails when a process of the run is still alive: names each with its
                             stacks (gdb, when installed), then ends it. ./test.sh runs it last.
    leftovers.py --end MARK  ends every process of the run, asking first (SIGTERM), then killing
                             what is still there after a few seconds. ./test.sh stopped runs it.
"""
import os
import signal
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import harness  # noqa: E402

GRACE_SECONDS = 3


def signal_all(found, signum):
    for s in found:
        try:
            os.kill(s.pid, signum)
        except ProcessLookupError:
            pass


def still(found):
    """Those of found that are the same processes and not yet gone."""
    return [s for s in found if (now := harness.stat(s.pid)) is not None and now.start == s.start
            and now.state not in "ZX"]


def wait_gone(found, seconds):
    deadline = time.monotonic() + seconds
    while (found := still(found)) and time.monotonic() < deadline:
        time.sleep(0.1)
    return found


def end(mark):
    """Ends every process of the run, also those that a process being ended starts meanwhile."""
    ended, quiet_rounds, deadline = 0, 0, time.monotonic() + 4 * GRACE_SECONDS
    while quiet_rounds < 2 and time.monotonic() < deadline:
        found = harness.marked(mark)
        if not found:
            quiet_rounds += 1
            time.sleep(0.2)
            continue
        quiet_rounds = 0
        # Those asked first may end their own; what they start on the way out is killed at once.
        left = found
        if not ended:
            signal_all(found, signal.SIGTERM)
            left = wait_gone(found, GRACE_SECONDS)
        ended += len(found)
        signal_all(left, signal.SIGKILL)
        wait_gone(left, GRACE_SECONDS)
    left = harness.marked(mark)
    print("leftovers: ended %d process(es) of the run%s" % (
        ended, "; still running: %s" % [s.pid for s in left] if left else ""), flush=True)
    return 1 if left else 0


def check(mark):
    # A program told to stop a moment ago may still be on its way out.
    deadline = time.monotonic() + GRACE_SECONDS
    found = harness.marked(mark)
    while found and time.monotonic() < deadline:
        time.sleep(0.2)
        found = harness.marked(mark)
    if not found:
        print("leftovers: no process of run %s is left running" % mark, flush=True)
        return 0
    for s in found:
        print("LEFT RUNNING: pid %d (state %s, parent %d) exe %s\n    %s" % (
            s.pid, s.state, s.ppid, harness.exe(s.pid), harness.cmdline(s.pid)), flush=True)
        print(harness.stacks(s.pid), flush=True)
    signal_all(found, signal.SIGKILL)
    wait_gone(found, GRACE_SECONDS)
    print("leftovers: %d process(es) left running by the tests (killed now)" % len(found), flush=True)
    # While their stacks were taken, those still at work (a test runner) may have started more.
    end(mark)
    return 1


def main(argv):
    stop = argv[:1] == ["--end"]
    if stop:
        argv = argv[1:]
    if len(argv) != 1 or not argv[0] or "/" in argv[0]:
        print(__doc__.strip())
        return 2
    return end(argv[0]) if stop else check(argv[0])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
