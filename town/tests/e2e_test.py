#!/usr/bin/env python3
"""End-to-end: the real tembrook in Xvfb, driven by real X input, checked on screenshots.

Usage: e2e_test.py OUT_DIR   (the build folder with tembrook, gfx/ and font/)
The script copies the folder to a temporary one and starts an X server of its own to play:
menu, new game, scroll, Escape to the menu, load the automatic save, Escape to the menu again,
Escape to quit.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
sys.dont_write_bytecode = True  # nothing written into the source tree
from harness import Failure, find_window  # noqa: E402
from xserver import Interrupted, Program, XServer, end_on_signals  # noqa: E402

CLEAR = (32, 32, 32)
W, H = 800, 600
WINDOW_SECONDS = 120  # a sanitizer build on a loaded machine may take long to open its window
TEST_SECONDS = 270  # short of the test runner's limit, so that the test still ends its game itself


def fail(msg):
    raise Failure(msg)


def settle(check, seconds=20.0):
    """Runs check until it passes: a loaded machine may show a frame late, never a wrong one."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return check()
        except Failure:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.5)


def read_ppm(data):
    """(width, height, rows of (r, g, b) tuples) from binary PPM bytes."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        fail("unexpected image format %r" % fields)
    w, h = int(fields[1]), int(fields[2])
    px = data[pos:pos + w * h * 3]
    rows = [[tuple(px[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]
    return w, h, rows


class Game:
    def __init__(self, folder, proc):
        self.folder, self.proc = folder, proc
        self.win = find_window(proc, "Tembrook", WINDOW_SECONDS)
        geo = dict(line.split("=", 1) for line in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", self.win], capture_output=True, text=True,
            timeout=20).stdout.split())
        self.ox, self.oy = int(geo["X"]), int(geo["Y"])
        if (int(geo["WIDTH"]), int(geo["HEIGHT"])) != (W, H):
            fail("window is %sx%s" % (geo["WIDTH"], geo["HEIGHT"]))
        time.sleep(1.0)

    def xdo(self, *args):
        subprocess.run(["xdotool"] + list(args), check=True, timeout=20)

    def move(self, x, y):
        self.xdo("mousemove", "--window", self.win, str(x), str(y))
        time.sleep(0.2)

    def click(self, x, y):
        self.move(x, y)
        self.xdo("click", "1")
        time.sleep(0.8)

    def key(self, name):
        self.xdo("key", name)
        time.sleep(0.8)

    def hold(self, name, seconds):
        self.xdo("keydown", name)
        time.sleep(seconds)
        self.xdo("keyup", name)
        time.sleep(0.5)

    def shot(self, name):
        """The window's 800 x 600 pixels, from a screenshot of the root window."""
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, check=True,
                              timeout=20).stdout
        with open(os.path.join(self.folder, "..", name + ".ppm"), "wb") as f:
            f.write(data)
        _, _, rows = read_ppm(data)
        return [row[self.ox:self.ox + W] for row in rows[self.oy:self.oy + H]]


def picture(path):
    data = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    return read_ppm(data)


def check_button(img, button, left, top, label):
    """The button picture at (left, top), untouched but for a dark label across its middle."""
    bw, bh, brows = button
    same = dark = 0
    for y in range(bh):
        for x in range(bw):
            want, got = brows[y][x], img[top + y][left + x]
            if want == (255, 0, 255):
                continue
            if got == want:
                same += 1
            elif sum(got) < sum(want) - 150 and bh // 4 <= y < bh - bh // 4:
                dark += 1
    total = bw * bh
    if same < total * 0.7:
        fail("%s: only %d of %d pixels are the button picture" % (label, same, total))
    if dark < 40:
        fail("%s: no label on the button (%d dark pixels)" % (label, dark))


def is_clear(img, x0, y0, x1, y1):
    return all(img[y][x] == CLEAR for y in range(y0, y1) for x in range(x0, x1))


def check_menu(g, button, autosave_expected):
    g.move(700, 500)  # off every button: no hover tint
    settle(lambda: check_menu_shot(g.shot("menu"), button, autosave_expected))


def check_menu_shot(img, button, autosave_expected):
    check_button(img, button, 300, 100, "New Game")
    check_button(img, button, 300, 250, "End Game")
    if not is_clear(img, 300, 150, 500, 190):
        fail("something where the hidden quick-save button lies")
    if autosave_expected:
        check_button(img, button, 300, 200, "Load Autosave")
    elif not is_clear(img, 300, 200, 500, 240):
        fail("something where the hidden auto-save button lies")
    white = sum(1 for y in range(560, 576) for x in range(4, 100) if min(img[y][x]) > 200)
    if white < 30:
        fail("no version line at (4, 560)")


def ground_share(img):
    """Share of the map area (below the frame counter) that is not the clear colour."""
    painted = sum(1 for y in range(30, H) for x in range(W) if img[y][x] != CLEAR)
    return painted / float((H - 30) * W)


def horizontal_shift(before, after):
    """The dx that best lays the clear-colour area of `before` onto `after`."""
    rows = range(30, H, 4)
    mb = [[p == CLEAR for p in before[y]] for y in rows]
    ma = [[p == CLEAR for p in after[y]] for y in rows]
    best, best_dx = -1.0, 0
    for dx in range(-400, 401, 2):
        agree = compared = 0
        for rb, ra in zip(mb, ma):
            for x in range(max(0, -dx), min(W, W - dx), 2):
                agree += rb[x] == ra[x + dx]
                compared += 1
        if agree / float(compared) > best:
            best, best_dx = agree / float(compared), dx
    return best_dx


def differs(a, b, x0, y0, x1, y1):
    return any(a[y][x] != b[y][x] for y in range(y0, y1) for x in range(x0, x1))


def build_from_panel(g, game):
    """Chooses the fruit picker in the side panel and places one near the start: the view is
    centred on the start tile, which holds the player's first warehouse. Tiles there may be water
    or the town's, so a few are tried until the gold line shows the price was paid."""
    panel = sum(1 for y in range(30, H) for x in range(690, W) if game[y][x] != CLEAR)
    if panel < (H - 30) * (W - 690) * 0.9:
        fail("no side panel")
    g.click(740, 90)  # the fruit picker's button
    for dx, dy in [(2, -2), (-2, 2), (3, 0), (0, 3), (-3, 0), (0, -3), (4, -1), (-1, 4), (1, -4)]:
        sx, sy = 400 + 16 * (dx - dy), 300 + 8 * (dx + dy) + 8
        g.move(sx, sy)
        before = g.shot("try")
        g.click(sx, sy)

        def paid():  # "Gold: 1000 G" became "Gold: 900 G"
            if not differs(before, g.shot("tried"), 196, 2, 330, 22):
                fail("nothing paid")
        try:
            settle(paid, 3.0)
            break
        except Failure:
            pass
    else:
        fail("no building could be placed near the start")
    g.xdo("click", "3")  # leaves build mode
    time.sleep(0.5)
    g.move(700, 500)

    def shows():
        if not differs(game, g.shot("built"), sx - 16, sy - 32, sx + 16, sy + 8):
            fail("the building placed at (%d, %d) does not show" % (sx, sy))
    settle(shows)
    print("built at (%d, %d)" % (sx, sy), flush=True)


def enter_game(g, y, label):
    """Clicks the menu button at row y and returns the game screen that it leads to."""
    g.click(400, y)
    g.move(700, 500)

    def ground():
        img = g.shot(label.replace(" ", "_").lower())
        if ground_share(img) < 0.3:
            fail("no ground after %s (%.2f painted)" % (label, ground_share(img)))
        return img
    return settle(ground)


def play(folder, server):
    button = picture(os.path.join(folder, "gfx", "buttons3.png"))
    if button[0:2] != (200, 40):
        fail("buttons3.png is %dx%d" % button[0:2])
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    with Program("tembrook", [os.path.join(folder, "tembrook")], env, server=server, cwd="/",
                 log_path=os.path.join(folder, "..", "tembrook.log")) as proc:
        play_game(Game(folder, proc), button)
    print("PASS", flush=True)


def play_game(g, button):
    folder = g.folder
    check_menu(g, button, autosave_expected=False)

    game = enter_game(g, 120, "New Game")
    if game[105][310] == button[2][5][10]:
        fail("the menu is still showing")
    build_from_panel(g, game)
    game = g.shot("game")

    g.hold("Left", 0.5)
    scrolled = g.shot("scrolled")
    dx = horizontal_shift(game, scrolled)
    print("scrolled by %d px" % dx, flush=True)
    if dx < 40:
        fail("holding Left did not move the ground right (dx %d)" % dx)

    g.key("Escape")

    def saved():  # a game left with Escape is saved beside the program, and the menu offers to load it
        if not os.path.isfile(os.path.join(folder, "autosave.sav")):
            fail("Escape wrote no autosave.sav")
    settle(saved)
    check_menu(g, button, autosave_expected=True)

    loaded = enter_game(g, 220, "Load Autosave")
    # The same map in the same view as when it was left: only figures have moved.
    changed = sum(1 for y in range(30, H) for x in range(688) if loaded[y][x] != scrolled[y][x])
    share = changed / float((H - 30) * 688)
    print("loaded view differs in %.3f of the map" % share, flush=True)
    if share > 0.1:
        fail("the loaded game is not the one left (%.2f of the map differs)" % share)
    g.key("Escape")
    check_menu(g, button, autosave_expected=True)

    g.key("Escape")
    try:
        code = g.proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        g.proc.explain("still running 10 s after Escape in the menu")
        fail("Escape in the menu did not end the program")
    if code != 0:
        fail("exit code %d" % code)  # its output follows


def main():
    if len(sys.argv) != 2:
        print("usage: e2e_test.py OUT_DIR", flush=True)
        sys.exit(2)
    end_on_signals(TEST_SECONDS)
    try:
        with tempfile.TemporaryDirectory(prefix="tembrook_e2e_") as tmp, XServer() as server:
            os.environ.update(server.variables())  # for the game and every X tool
            folder = os.path.join(tmp, "tembrook")
            shutil.copytree(sys.argv[1], folder)
            play(folder, server)
    except (Failure, Interrupted) as f:
        print("FAIL: %s" % f, flush=True)
        sys.exit(getattr(f, "code", 1))


if __name__ == "__main__":
    main()
