#!/usr/bin/env python3
"""Zumbrell end to end: the real program, copied with its Data/ into a temporary folder, run in
its own X server and driven by real input events; checked on screenshots and on the files it
leaves.

    end_to_end.py <zumbrell output folder>
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
sys.dont_write_bytecode = True  # nothing written into the source tree
from harness import Failure, find_window  # noqa: E402
from xserver import Interrupted, Program, XServer, end_on_signals  # noqa: E402

W, H = 1024, 512
WINDOW_SECONDS = 120  # a sanitizer build on a loaded machine may take long to open its window
TEST_SECONDS = 370  # short of the test runner's limit, so that the test still ends its game itself


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(*args, timeout=20):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, timeout=timeout).stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class Shot:
    """A screenshot of the game window as raw RGB."""

    def __init__(self, window):
        self.pixels = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], check=True,
                                     capture_output=True, timeout=20).stdout
        if len(self.pixels) != W * H * 3:
            fail("the screenshot holds %d bytes, not a %dx%d window" % (len(self.pixels), W, H))

    def at(self, x, y):
        i = (y * W + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, x0, y0, x1, y1):
        return [self.at(x, y) for y in range(y0, y1) for x in range(x0, x1)]

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (W, H))
            for y in range(H):
                f.write(bytes(c for x in range(W) for c in self.at(x, y)))


def differing(a, b):
    return sum(1 for p, q in zip(a, b) if max(abs(p[i] - q[i]) for i in range(3)) > 24)


def record(name, value):
    return name + b"\r\n" + struct.pack("<i", value)


def check_saved(folder, when):
    """No round was stored: the default table, and the name from the environment with sound on."""
    defaults = b"".join(record(b"Pavok", p) for p in (1315, 1050, 815, 610, 435, 290, 175, 90, 35, 10))
    for name, want in (("High.Score", defaults), ("Options", record(b"E2E", 1))):
        path = os.path.join(folder, "Data", name)
        if not os.path.isfile(path):
            fail("%s: no Data/%s" % (when, name))
        with open(path, "rb") as f:
            if f.read() != want:
                fail("%s: Data/%s does not hold the default table or the name and sound switch" % (when, name))


def expect_clean_exit(game, after):
    try:
        code = game.wait(timeout=20)
    except subprocess.TimeoutExpired:
        game.explain("still running 20 s after %s" % after)
        fail("%s did not end the program" % after)
    if code != 0:
        fail("exit code %d after %s" % (code, after))


def start_game(folder, env, server, name):
    return Program("zumbrell", [os.path.join(folder, "zumbrell")], env,
                   log_path=os.path.join(folder, "..", name + ".log"), server=server, cwd="/")


def hang_up(folder, env, server):
    """A hang-up (terminal or session gone) closes the game as SIGTERM does: its scores and options
    are written on the way out."""
    with start_game(folder, env, server, "hang_up") as game:
        find_window(game, "Zumbrell", WINDOW_SECONDS)
        time.sleep(0.5)
        game.send_signal(signal.SIGHUP)
        expect_clean_exit(game, "SIGHUP")
    check_saved(folder, "after SIGHUP")
    for name in ("High.Score", "Options"):
        os.remove(os.path.join(folder, "Data", name))


def play(folder, server):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", USERNAME="E2E")
    hang_up(folder, env, server)
    with start_game(folder, env, server, "play") as game:
        window = find_window(game, "Zumbrell", WINDOW_SECONDS)
        geometry = dict(line.split("=", 1) for line in run("xdotool", "getwindowgeometry", "--shell", window).split())
        if (int(geometry["WIDTH"]), int(geometry["HEIGHT"])) != (W, H):
            fail("window is %sx%s" % (geometry["WIDTH"], geometry["HEIGHT"]))
        origin = (int(geometry["X"]), int(geometry["Y"]))
        subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=10)

        def move(x, y):
            run("xdotool", "mousemove", str(origin[0] + x), str(origin[1] + y))

        def click(button=1):
            run("xdotool", "click", str(button))

        def wait_for(name, check, failure, timeout=15):
            """Screenshots until check(shot) holds: a slow machine may take some frames to show it."""
            deadline = time.time() + timeout
            while True:
                time.sleep(0.3)
                s = Shot(window)
                if check(s):
                    break
                if time.time() > deadline or game.poll() is not None:
                    fail(failure)
            if os.environ.get("ZUMBRELL_E2E_SHOTS"):
                s.save(os.path.join(os.environ["ZUMBRELL_E2E_SHOTS"], name + ".ppm"))
            return s

        # The menu: a picture, and the start button lights up under the pointer.
        start_button = (400, 110, 624, 146)
        move(700, 40)
        menu = wait_for("menu", lambda s: len(set(s.region(0, 0, W, H)[::97])) >= 8, "the menu shows almost nothing")
        time.sleep(0.5)
        menu = Shot(window)
        move(512, 128)
        hovered = wait_for("menu_hover",
                           lambda s: differing(menu.region(*start_button), s.region(*start_button)) >= 200,
                           "the start button does not react to the pointer")

        # The round: the clock and score appear at the top left over the same landscape, and the
        # menu's buttons are gone.
        clock_area = (10, 8, 120, 64)
        click()
        play = wait_for("play",
                        lambda s: differing(menu.region(*clock_area), s.region(*clock_area)) >= 40
                        and differing(hovered.region(*start_button), s.region(*start_button)) >= 200,
                        "no round with its clock after the start button")

        # One shot: the leftmost of the eight cherries of the magazine goes dim, the rightmost stays.
        cw, ch = png_size(os.path.join(folder, "Data", "gfx", "Cherry.png"))

        def slot(i):
            cx, cy = W - cw * (i + 1), H - ch
            return (cx - cw // 4, cy - ch // 4, cx + cw // 4, cy + ch // 4)

        move(512, 60)
        time.sleep(0.5)
        play = Shot(window)
        click()
        fired = wait_for("fired", lambda s: differing(play.region(*slot(7)), s.region(*slot(7))) >= 10,
                         "the magazine shows no cherry fewer after a click")
        if differing(play.region(*slot(0)), fired.region(*slot(0))) > 0:
            fail("the magazine's rightmost cherry changed after one shot")
        dim, full = fired.region(*slot(7)), fired.region(*slot(0))
        if sum(map(sum, dim)) >= sum(map(sum, full)):
            fail("the spent cherry is not darker than a full one")

        # Escape ends the program normally, after its jingle and its saves.
        run("xdotool", "key", "Escape")
        expect_clean_exit(game, "Escape")

    check_saved(folder, "after Escape")
    print("zumbrell end to end: ok")


def main():
    if len(sys.argv) != 2:
        fail("usage: end_to_end.py <zumbrell output folder>")
    source = sys.argv[1]
    if not os.path.isfile(os.path.join(source, "zumbrell")):
        fail("no zumbrell program in " + source)
    end_on_signals(TEST_SECONDS)
    try:
        with tempfile.TemporaryDirectory(prefix="zumbrell_e2e_") as tmp, XServer() as server:
            os.environ.update(server.variables())  # for the game and every X tool
            folder = os.path.join(tmp, "zumbrell")
            shutil.copytree(source, folder)
            for name in ("High.Score", "Options"):
                path = os.path.join(folder, "Data", name)
                if os.path.exists(path):
                    os.remove(path)
            play(folder, server)
    except (Failure, Interrupted) as why:
        print("FAIL: %s" % why, file=sys.stderr)
        sys.exit(getattr(why, "code", 1))


if __name__ == "__main__":
    main()
