#!/usr/bin/env python3
"""The test command's ownership of what it starts: the check at the end finds and fails on what a
run left behind, and only that; a stopped ./test.sh ends its run at once; a stopped fresh_runs.sh
kills a run that does not end when asked."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # nothing written into the source tree
import harness  # noqa: E402


def new_run(name):
    """The name of a new run nested in this one, and an environment that carries its mark."""
    leaf = "%s-%d-%d" % (name, os.getpid(), time.monotonic_ns())
    outer = os.environ.get(harness.RUN_MARK)
    return leaf, dict(os.environ, **{harness.RUN_MARK: outer + "/" + leaf if outer else leaf})


def unmarked():
    return {k: v for k, v in os.environ.items() if k != harness.RUN_MARK}


def gone(pid, start):
    s = harness.stat(pid)
    return s is None or s.start != start or s.state in "ZX"


def wait_for(what, seconds=60):
    deadline = time.monotonic() + seconds
    while not (found := what()):
        if time.monotonic() > deadline:
            raise AssertionError("not there after %d s" % seconds)
        time.sleep(0.1)
    return found


def descendants(pid):
    table, found, parents = harness.processes(), [], {pid}
    while more := [s for s in table if s.ppid in parents and s.pid not in parents]:
        parents.update(s.pid for s in more)
        found += more
    return found


def cwd(pid):
    try:
        return os.readlink("/proc/%d/cwd" % pid)
    except OSError:
        return ""


def end_all(leaf, procs=()):
    for s in harness.marked(leaf):
        os.kill(s.pid, signal.SIGKILL)
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()


class LeftoversTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="leftovers_test_")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def start_users_processes(self):
        """What the user and another run have going in the checkout's build folder: a game copied
        there, a shell sitting there, and a program of another run."""
        game = os.path.join(self.tmp, "build", "default", "game", "sleep")
        os.makedirs(os.path.dirname(game))
        shutil.copy(shutil.which("sleep"), game)
        build = os.path.dirname(os.path.dirname(game))
        others = [subprocess.Popen(argv, cwd=build, env=env, stdout=subprocess.DEVNULL, start_new_session=True)
                  for argv, env in (([game, "300"], unmarked()), (["sh", "-c", "sleep 300; true"], unmarked()),
                                    ([game, "300"], new_run("another_run")[1]))]
        for p in others:
            self.addCleanup(lambda p=p: (os.killpg(p.pid, signal.SIGKILL), p.wait()))
        return others

    def test_what_a_run_left_is_named_and_fails_the_check_and_nothing_else_is_touched(self):
        leaf, env = new_run("left")
        others = self.start_users_processes()
        try:
            # A daemonised grandchild (its parent gone, a session of its own) and an X server
            # whose test ended without stopping it.
            daemon = int(subprocess.run(["sh", "-c", "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $!"],
                                        env=env, capture_output=True, text=True, timeout=30).stdout)
            xvfb = int(subprocess.run(
                [sys.executable, "-c", "import sys; sys.path.insert(0, %r); import xserver\n"
                 "print(xserver.XServer(screen='320x240x24').start().proc.pid)" % HERE],
                env=env, capture_output=True, text=True, timeout=60).stdout)
            left = {pid: wait_for(lambda: harness.stat(pid)).start for pid in (daemon, xvfb)}
            # Something still at work, which starts more while the check looks at what it found.
            spawner = subprocess.Popen(["sh", "-c", "while :; do setsid sleep 300 </dev/null >/dev/null 2>&1 &"
                                        " sleep 1; done"], env=env)
            self.addCleanup(spawner.wait)

            check = [sys.executable, os.path.join(HERE, "leftovers.py"), leaf]
            r = subprocess.run(check, capture_output=True, text=True, timeout=300)
            self.assertEqual(r.returncode, 1, r.stdout)
            for pid in left:
                self.assertIn("LEFT RUNNING: pid %d " % pid, r.stdout)
            self.assertIn("Xvfb", r.stdout)
            self.assertRegex(r.stdout, "(?i)thread")  # with its stacks
            self.assertEqual([pid for pid, start in left.items() if not gone(pid, start)], [])  # ended
            self.assertEqual([(s.pid, s.name) for s in harness.marked(leaf)], [])  # and all it started
            self.assertEqual([p.args for p in others if p.poll() is not None], [])
            self.assertEqual(subprocess.run(check, capture_output=True, timeout=60).returncode, 0)
        finally:
            end_all(leaf)

    def test_ending_a_run_kills_what_will_not_stop_and_leaves_the_rest(self):
        leaf, env = new_run("end")
        others = self.start_users_processes()
        stubborn = subprocess.Popen([sys.executable, "-c", "import signal, time\n"
                                     "signal.signal(signal.SIGTERM, signal.SIG_IGN)\nprint(1, flush=True)\n"
                                     "time.sleep(300)"], env=env, stdout=subprocess.PIPE)
        try:
            stubborn.stdout.readline()
            r = subprocess.run([sys.executable, os.path.join(HERE, "leftovers.py"), "--end", leaf],
                               capture_output=True, text=True, timeout=60)
            self.assertEqual(r.returncode, 0, r.stdout)
            self.assertEqual(stubborn.wait(timeout=10), -signal.SIGKILL)
            stubborn.stdout.close()
            self.assertEqual([p.args for p in others if p.poll() is not None], [])
        finally:
            end_all(leaf, [stubborn])


def fake_checkout(root, files, scripts):
    """A folder with some of the checkout's files and some stand-ins (name: text)."""
    os.makedirs(os.path.join(root, "scripts"))
    for name in files:
        shutil.copy(os.path.join(ROOT, name), os.path.join(root, name))
    for name, text in scripts.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + text)
        os.chmod(path, 0o755)


class StopTest(unittest.TestCase):
    def test_a_stopped_test_command_ends_its_run_at_once(self):
        with tempfile.TemporaryDirectory(prefix="test_sh_test_") as root:
            # Stand-ins for the build and a test that never ends and left a daemon behind.
            fake_checkout(root, ["test.sh", "scripts/leftovers.py", "scripts/harness.py"], {
                "scripts/setup.sh": "",
                "bin/cmake": "",
                "bin/ctest": "setsid sleep 301 </dev/null >/dev/null 2>&1 &\nsleep 300\n"})
            env = dict(os.environ, PATH=os.path.join(root, "bin") + ":" + os.environ["PATH"], TMPDIR=root)
            run = subprocess.Popen(["bash", os.path.join(root, "test.sh")], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
            sleeps = []
            try:
                def both_sleeps():
                    sleeps = [s for s in descendants(run.pid) if s.name == "sleep"]
                    return sleeps if len(sleeps) == 2 else None
                sleeps = wait_for(both_sleeps)
                mark = (harness.environ(sleeps[0].pid) or {}).get(harness.RUN_MARK, "").split("/")[-1]
                run.send_signal(signal.SIGTERM)
                out = run.communicate(timeout=60)[0]
                self.assertEqual(run.returncode, 128 + signal.SIGTERM, out)
                self.assertEqual([s for s in sleeps if not gone(s.pid, s.start)], [], out)
                self.assertTrue(mark, "the run's processes carry no mark")
                self.assertEqual(harness.marked(mark), [], out)
            finally:
                for s in descendants(run.pid) + [s for s in sleeps if not gone(s.pid, s.start)]:
                    os.kill(s.pid, signal.SIGKILL)
                if run.poll() is None:
                    run.kill()
                    run.communicate()

    def test_a_stopped_fresh_run_is_killed_when_it_does_not_end(self):
        with tempfile.TemporaryDirectory(prefix="fresh_runs_test_") as root:
            repo = os.path.join(root, "repo")
            fake_checkout(repo, ["scripts/fresh_runs.sh", "scripts/leftovers.py", "scripts/harness.py"],
                          {"test.sh": "trap '' TERM\nsleep 300\n"})
            git = ["git", "-C", repo, "-c", "user.name=t", "-c", "user.email=t@t"]
            subprocess.run(["git", "init", "-q", repo], check=True)
            subprocess.run(git + ["add", "."], check=True)
            subprocess.run(git + ["commit", "-qm", "a run that ignores TERM"], check=True)
            runs = subprocess.Popen(["bash", os.path.join(repo, "scripts", "fresh_runs.sh"), "--rev", "HEAD",
                                     "--base", os.path.join(root, "base"), "--logs", os.path.join(root, "logs")],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            sleep = None
            try:
                sleep = wait_for(lambda: [s for s in harness.processes() if s.name == "sleep"
                                          and cwd(s.pid).startswith(root + "/")])[0]
                runs.send_signal(signal.SIGTERM)
                out = runs.communicate(timeout=120)[0]
                self.assertIn("fresh_runs: stopped", out)
                self.assertTrue(gone(sleep.pid, sleep.start), out)
                self.assertFalse(os.path.exists(os.path.join(root, "base", "place1")), out)
            finally:
                if runs.poll() is None:
                    runs.kill()
                    runs.communicate()
                if sleep is not None and not gone(sleep.pid, sleep.start):
                    os.kill(sleep.pid, signal.SIGKILL)


if __name__ == "__main__":
    unittest.main()
