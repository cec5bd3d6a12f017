#!/usr/bin/env python3
"""An X server of a test's own, and a program under test that can always be ended.

    xserver.py COMMAND [ARG...]

runs COMMAND with DISPLAY set to a new Xvfb and stops the server afterwards; the exit code is
COMMAND's. Xvfb picks a free display itself (-displayfd): choosing one by looking for lock files,
two tests started in the same moment can both take the same number. The end-to-end tests import
XServer and Program from here.

A program on such a display finds no D-Bus session bus, and is told where none is: given no
address, D-Bus (which SDL starts with its video) forks a child to launch a bus from inside the
program. In the sanitizer build a fork while another thread holds the allocator's lock leaves
that child stuck for ever, and the program with it, waiting for its answer: no window, and a
child the test never started left behind.
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
from harness import exe, processes, stacks, with_mark  # noqa: E402

SCREEN = "1280x1024x24"
NO_SESSION_BUS = "unix:path=/nonexistent/no-session-bus"
STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM)


class SignalsHeld:
    """Holds the stop signals back while something is being ended: a second one then interrupts
    nothing half done, and is taken when the ending is over."""

    def __enter__(self):
        self.old = signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)

    def __exit__(self, *_):
        signal.pthread_sigmask(signal.SIG_SETMASK, self.old)


class XServer:
    """Xvfb on a display it chose, without resets (a test may start its program more than once,
    and a server that resets when its last client leaves refuses the next one for a moment)."""

    def __init__(self, screen=SCREEN, timeout=60):
        self.screen, self.timeout = screen, timeout
        self.proc, self.display = None, None
        self._log = tempfile.TemporaryFile()

    def start(self):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", "-screen", "0", self.screen],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT)
        finally:
            os.close(write_end)
        number, deadline = b"", time.monotonic() + self.timeout
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    break
                number += chunk
        finally:
            os.close(read_end)
        if not number.strip().isdigit():
            self.stop()
            raise RuntimeError("Xvfb named no display within %d s:\n%s" % (self.timeout, self.log()))
        self.display = ":" + number.strip().decode()
        return self

    def variables(self):
        """What a program needs in its environment to use this server, and only it."""
        return {"DISPLAY": self.display, "DBUS_SESSION_BUS_ADDRESS": NO_SESSION_BUS}

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def describe(self):
        if self.proc is None:
            return "no X server was started"
        if self.alive():
            return "X server %s (pid %d) is running" % (self.display, self.proc.pid)
        return "X server %s (pid %d) has ended with code %d:\n%s" % (
            self.display, self.proc.pid, self.proc.returncode, self.log())

    def log(self):
        if self._log.closed:
            return self._last_log
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def stop(self):
        """Ends the server; raises RuntimeError when it outlives SIGKILL."""
        with SignalsHeld():
            try:
                if self.proc is not None and self.proc.poll() is None:
                    self.proc.terminate()
                    try:
                        self.proc.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        self.proc.kill()
                        try:
                            self.proc.wait(timeout=20)
                        except subprocess.TimeoutExpired:
                            raise RuntimeError("X server %s (pid %d) outlived SIGKILL" % (self.display, self.proc.pid))
            finally:
                if not self._log.closed:
                    self._last_log = self.log()
                    self._log.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *_):
        self.stop()


def group_members(pgid):
    """(pid, state, exe) of every process still in the group, zombies included."""
    return [(p.pid, p.state, exe(p.pid)) for p in processes(zombies=True) if p.pgid == pgid]


class Program:
    """A program under test in a process group of its own, its output kept in a file (or passed
    through when log_path is None).

    end() kills the whole group, whatever the program started, and waits until it is gone;
    explain() tells why a program may be stuck: its output, its threads' stacks, and whether
    its X server still runs. As a context, it ends the group on the way out, and on a failure
    shows the program's output (everything explain() shows when the test was interrupted)."""

    def __init__(self, name, argv, env, log_path=None, server=None, cwd=None):
        self.name, self.server, self.log_path = name, server, log_path
        self.explained = False
        self._out = open(log_path, "wb") if log_path else None
        self.proc = subprocess.Popen(argv, env=with_mark(env), cwd=cwd, stdin=subprocess.DEVNULL, stdout=self._out,
                                     stderr=subprocess.STDOUT if self._out else None, start_new_session=True)
        self.pid = self.proc.pid

    def poll(self):
        return self.proc.poll()

    def wait(self, timeout=None):
        return self.proc.wait(timeout=timeout)

    def send_signal(self, signum):
        self.proc.send_signal(signum)

    def output(self):
        if self._out is None:
            return "(above)"
        self._out.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stacks(self):
        if self.proc.poll() is not None:
            return "(%s has ended with code %d)" % (self.name, self.proc.returncode)
        return stacks(self.pid)

    def explain(self, why):
        """Everything that tells why the program did not do what was waited for."""
        self.explained = True
        print("---- %s (pid %d): %s" % (self.name, self.pid, why), flush=True)
        print("---- its output:\n%s" % self.output(), flush=True)
        members = group_members(self.pid)
        print("---- its process group: %s" % members, flush=True)
        print("---- its threads:\n%s" % self.stacks(), flush=True)
        for pid, state, exe in members[:5]:  # what it started itself, which may be what it waits for
            if pid != self.pid and state != "Z":
                print("---- threads of pid %d (%s), in its group:\n%s" % (pid, exe, stacks(pid)), flush=True)
        if self.server is not None:
            print("---- %s" % self.server.describe(), flush=True)

    def end(self):
        """Kills the program's whole group and waits until every member is gone. Returns the
        (pid, state, exe) of the members it found running besides the program itself; raises
        RuntimeError when the group outlives SIGKILL."""
        with SignalsHeld():
            try:
                extra = [m for m in group_members(self.pid) if m[0] != self.pid and m[1] != "Z"]
                try:
                    os.killpg(self.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                deadline = time.monotonic() + 20
                try:
                    self.proc.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    raise RuntimeError("%s (pid %d) outlived SIGKILL" % (self.name, self.pid))
                while True:
                    left = [m for m in group_members(self.pid) if m[1] != "Z"]
                    if not left:
                        break
                    if time.monotonic() > deadline:
                        raise RuntimeError("%s's process group outlived SIGKILL: %s" % (self.name, left))
                    time.sleep(0.1)
                return extra
            finally:
                if self._out is not None:
                    self._out.close()

    def __enter__(self):
        return self

    def __exit__(self, kind, error, _trace):
        if kind is not None and not self.explained:
            if isinstance(error, Interrupted) and self.poll() is None:
                self.explain(str(error))
            elif self._out is not None:
                print("---- %s's output:\n%s" % (self.name, self.output()), flush=True)
        self.end()


class Interrupted(Exception):
    def __init__(self, why, code):
        super().__init__(why)
        self.code = code


def end_on_signals(seconds=0):
    """SIGTERM, SIGINT and SIGHUP (a test runner or a user stopping the test), and a deadline of
    its own short of the runner's (none when 0), each raise Interrupted: the test's finally blocks
    then end its program and its server."""
    stopping = []
    def stop(signum, _frame):
        if stopping:  # already on the way out
            return
        stopping.append(signum)
        if signum == signal.SIGALRM:
            raise Interrupted("the test ran out of its %d s" % seconds, 1)
        raise Interrupted("stopped by signal %d" % signum, 128 + signum)
    for signum in STOP_SIGNALS:
        signal.signal(signum, stop)
    signal.alarm(seconds)


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if argv else 2
    server, program, code = XServer(), None, 1
    try:
        end_on_signals()
        server.start()
        program = Program(argv[0], argv, dict(os.environ, **server.variables()), server=server)
        code = program.wait()
        code = code if code >= 0 else 128 - code
    except Interrupted as why:
        print("xserver.py: %s; ending %s" % (why, argv[0]), file=sys.stderr, flush=True)
        code = why.code
    except RuntimeError as e:
        print("xserver.py: %s" % e, file=sys.stderr, flush=True)
    finally:
        # The server is stopped on every way out, also when ending the program fails.
        try:
            if program is not None:
                left = program.end()
                if left and code == 0:
                    print("xserver.py: %s left running: %s" % (argv[0], left), file=sys.stderr, flush=True)
                    code = 1
        except RuntimeError as e:
            print("xserver.py: %s" % e, file=sys.stderr, flush=True)
            code = code or 1
        finally:
            try:
                server.stop()
            except RuntimeError as e:
                print("xserver.py: %s" % e, file=sys.stderr, flush=True)
                code = code or 1
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
