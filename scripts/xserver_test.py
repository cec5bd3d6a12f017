#!/usr/bin/env python3
"""The window tests' X servers: servers started together each get a display of their own, a program
on one launches no session bus, and a stopped test ends all it started, its server also when ending
its program fails."""
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # nothing written into the source tree
import harness  # noqa: E402
from xserver import XServer  # noqa: E402


class XServerTest(unittest.TestCase):
    def test_servers_started_together_each_get_their_own_display(self):
        servers = [XServer(screen="320x240x24") for _ in range(8)]
        go = threading.Barrier(len(servers))

        def start(server):
            go.wait()
            server.start()
        threads = [threading.Thread(target=start, args=(s,)) for s in servers]
        try:
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            displays = [s.display for s in servers]
            self.assertNotIn(None, displays)
            self.assertEqual(len(set(displays)), len(displays), displays)
            for server in servers:  # each display answers, from the server that named it
                self.assertTrue(server.alive(), server.describe())
                out = subprocess.run(["xdpyinfo"], env=dict(os.environ, **server.variables()),
                                     capture_output=True, text=True, timeout=30).stdout
                self.assertIn("name of display:    %s" % server.display, out)
        finally:
            for server in servers:
                server.stop()
        self.assertFalse(any(s.alive() for s in servers))

    def test_a_program_on_the_display_launches_no_session_bus(self):
        # Given no bus address, D-Bus forks a child to launch one (and the error names a spawn);
        # in a sanitizer build that child can hang for ever, and the program waiting on it.
        probe = ("import ctypes\n"
                 "class Error(ctypes.Structure):\n"
                 "    _fields_ = [('name', ctypes.c_char_p), ('message', ctypes.c_char_p),\n"
                 "                ('bits', ctypes.c_uint), ('padding', ctypes.c_void_p)]\n"
                 "dbus = ctypes.CDLL('libdbus-1.so.3')\n"
                 "error = Error()\n"
                 "dbus.dbus_error_init(ctypes.byref(error))\n"
                 "dbus.dbus_bus_get_private.restype = ctypes.c_void_p\n"
                 "print(dbus.dbus_bus_get_private(0, ctypes.byref(error)), error.name.decode())\n")
        env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        r = subprocess.run([sys.executable, os.path.join(HERE, "xserver.py"), sys.executable, "-c", probe],
                           env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        connection, error = r.stdout.split()
        self.assertEqual(connection, "None")
        self.assertNotIn("Spawn", error)

    def test_a_stopped_test_ends_its_program_everything_it_started_and_its_server(self):
        runner = subprocess.Popen([sys.executable, os.path.join(HERE, "xserver.py"), "sh", "-c",
                                   "sleep 300 & sleep 301"])
        try:
            deadline = time.monotonic() + 60
            while sorted(os.path.basename(p[2]) for p in descendants(runner.pid)).count("sleep") < 2:
                self.assertLess(time.monotonic(), deadline, "no program after 60 s")
                time.sleep(0.1)
            started = descendants(runner.pid)
            self.assertIn("Xvfb", [os.path.basename(p[2]) for p in started])
            runner.send_signal(signal.SIGTERM)
            self.assertEqual(runner.wait(timeout=30), 128 + signal.SIGTERM)
            self.assertEqual([p for p in started if alive(p)], [])
        finally:
            if runner.poll() is None:
                runner.kill()
                runner.wait()

    def test_the_server_is_stopped_when_ending_the_program_fails(self):
        # A group that outlives SIGKILL (a member stuck in the kernel) makes ending the program raise.
        leaf, env = new_run("xserver_test")
        stuck = ("import sys; sys.path.insert(0, %r); import xserver\n"
                 "def end(self): raise RuntimeError('the group outlived SIGKILL')\n"
                 "xserver.Program.end = end\n"
                 "sys.exit(xserver.main(['true']))\n" % HERE)
        try:
            r = subprocess.run([sys.executable, "-c", stuck], env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertIn("outlived SIGKILL", r.stderr)
            self.assertEqual([(s.pid, s.name) for s in harness.marked(leaf)], [])
        finally:
            for s in harness.marked(leaf):
                os.kill(s.pid, signal.SIGKILL)


def new_run(name):
    """The name of a new run nested in this one, and an environment that carries its mark."""
    leaf = "%s-%d-%d" % (name, os.getpid(), time.monotonic_ns())
    outer = os.environ.get(harness.RUN_MARK)
    return leaf, dict(os.environ, **{harness.RUN_MARK: outer + "/" + leaf if outer else leaf})


def descendants(pid):
    """(pid, start time, exe) of every process below pid."""
    table, found, parents = harness.processes(), [], {pid}
    while True:
        more = [s for s in table if s.ppid in parents and s.pid not in parents]
        if not more:
            return found
        parents.update(s.pid for s in more)
        found += [(s.pid, s.start, harness.exe(s.pid)) for s in more]


def alive(process):
    pid, start, _ = process
    now = harness.stat(pid)
    return now is not None and now.start == start and now.state not in "ZX"


if __name__ == "__main__":
    unittest.main()
