#!/usr/bin/env python3
"""The window tests' X servers and the test command's last check: servers started together each
get a display of their own, a program on one launches no session bus, a stopped test ends all it
started, and a process left running from a test's folder is found and named."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # nothing written into the source tree
from xserver import XServer, group_members  # noqa: E402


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

    def test_a_process_left_running_from_a_tests_folder_is_named_and_fails_the_check(self):
        with tempfile.TemporaryDirectory(prefix="leftovers_test_") as root:
            program = os.path.join(root, "copy", "sleep")
            os.makedirs(os.path.dirname(program))
            shutil.copy(shutil.which("sleep"), program)
            left = subprocess.Popen([program, "300"], start_new_session=True)
            try:
                check = [sys.executable, os.path.join(HERE, "leftovers.py"), root]
                r = subprocess.run(check, capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn("pid %d" % left.pid, r.stdout)
                self.assertIn(program, r.stdout)
                self.assertEqual(left.wait(timeout=10), -signal.SIGKILL)  # and ended it
                self.assertEqual(subprocess.run(check, capture_output=True, timeout=60).returncode, 0)
            finally:
                if left.poll() is None:
                    left.kill()
                    left.wait()


def processes():
    """pid: (parent, start time, exe) of every process but zombies."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            fields = stat[stat.rindex(")") + 2:].split()
            if fields[0] != "Z":
                found[int(entry)] = (int(fields[1]), fields[19], os.readlink("/proc/%s/exe" % entry))
        except (OSError, ValueError):
            continue
    return found


def descendants(pid):
    """(pid, start time, exe) of every process below pid."""
    table, found, parents = processes(), [], {pid}
    while True:
        more = [p for p, (parent, _, _) in table.items() if parent in parents and p not in parents]
        if not more:
            return found
        parents.update(more)
        found += [(p, table[p][1], table[p][2]) for p in more]


def alive(process):
    pid, start, _ = process
    now = processes().get(pid)
    return now is not None and now[1] == start


if __name__ == "__main__":
    unittest.main()
