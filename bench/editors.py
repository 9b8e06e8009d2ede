# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

"""Times Lyrandel's raw view beside the plain-text editors people open an SRT file in (kate, gedit, featherpad),
each as a process of its own on an X server of its own, all the same way, from the outside.

Each run starts Xvfb, a session bus and the program in a private home whose configuration turns auto-save, session
restore and crash recovery off, and the program opens the document: the editors take it as their argument,
Lyrandel, which takes none, through its File menu and its open dialog. Input goes in through XTest, and the screen is
watched through the DAMAGE extension: an action is timed from the moment its X input event is sent (the open: the
process's start) to the last drawing on the screen before a quiet period of 40 ms ("settled"). The open's first
screen is the first settled screen that shows what the program shows once it has finished loading and gone idle (its
pixels compared, a caret's worth of difference allowed), so a window drawn empty before the text does not count.
Every wait has a bound; a bound hit is reported as such. Prints one JSON line per figure:
{"at": [program, entries, row], "value": {...}}, and with --shots writes a PNG of the screen at each check.

Run with Debian's /usr/bin/python3 (python3-xlib, python3-numpy).
"""

import argparse
import json
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import numpy
from Xlib import X, XK, Xatom
from Xlib import display as xdisplay
from Xlib.ext import damage, xtest

WIDTH, HEIGHT = 1920, 1080
# The window of every program: Lyrandel's own geometry, given to the others through their configuration.
WINDOW = (100, 100, 1200, 800)
QUIET = 0.040
ACTION_BOUND = 30.0
OPEN_BOUND = 150.0
# A caret, blinking or moved, is at most this many pixels; a screen differing from another by no more shows the same.
CARET_PIXELS = 400


def now():
    return time.perf_counter()


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", file=sys.stderr, flush=True)


def write_png(path, image):
    """image: rows of B, G, R bytes, as the X server gives them."""
    height, width, _ = image.shape
    rgb = numpy.ascontiguousarray(image[:, :, ::-1]).reshape(height, width * 3)
    raw = numpy.concatenate([numpy.zeros((height, 1), numpy.uint8), rgb], axis=1).tobytes()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 3)) + chunk(b"IEND", b""))


def differing_pixels(a, b):
    return int(numpy.count_nonzero(numpy.any(a != b, axis=2)))


def cpu_seconds(pid):
    """User and system time of the process so far."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


def peak_memory_mib(pid):
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


class Screen:
    """A private Xvfb, watched through DAMAGE and driven through XTest."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", f"{WIDTH}x{HEIGHT}x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        number = b""
        if select.select([read_end], [], [], 20)[0]:
            number = os.read(read_end, 32).strip()
        os.close(read_end)
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode()
        self.display = xdisplay.Display(self.name)
        self.root = self.display.screen().root
        if not self.display.has_extension("DAMAGE") or not self.display.has_extension("XTEST"):
            raise RuntimeError("Xvfb lacks DAMAGE or XTEST")
        self.display.damage_query_version()
        self.root.damage_create(damage.DamageReportRawRectangles)
        self.damage_event = self.display.extension_event.DamageNotify
        self.display.sync()
        self.last_damage = None
        self.first_damage = None  # of the last settle: seconds from its start to the first drawing

    def close(self):
        try:
            self.display.close()
        except Exception:  # noqa: BLE001 - the server may be gone already
            pass
        stop_group(self.server)

    def _drain(self, timeout):
        """Reads what the server sent within timeout seconds; the time of the last damage, or None."""
        if not self.display.pending_events():
            select.select([self.display.fileno()], [], [], max(0.0, timeout))
        count = self.display.pending_events()
        arrived, seen = now(), None
        for _ in range(count):
            event = self.display.next_event()
            if event.type == self.damage_event:
                seen = arrived
        if seen is not None:
            self.last_damage = seen
        return seen

    def settle(self, started, bound=ACTION_BOUND, quiet=QUIET):
        """Seconds from started to the last drawing before a quiet period, or None when the bound passed first
        (or nothing was drawn at all)."""
        last = self.first_damage = None
        while True:
            t = now()
            if last is not None and t - last >= quiet:
                return last - started
            if t - started > bound:
                return None
            wait = last + quiet - t if last is not None else started + bound - t
            seen = self._drain(min(wait, 0.25))
            if seen is not None:
                last = seen
                if self.first_damage is None:
                    self.first_damage = seen - started

    def quiet(self, pid=None, quiet=0.1, bound=10.0):
        """Waits until nothing has been drawn for quiet seconds and the process used less than a tenth of that in
        CPU meanwhile."""
        started = now()
        while now() - started < bound:
            cpu = cpu_seconds(pid) if pid else 0.0
            t = now()
            drawn = False
            while now() - t < quiet:
                if self._drain(t + quiet - now()) is not None:
                    drawn = True
            if not drawn and (not pid or cpu_seconds(pid) - cpu <= quiet / 10):
                return True
        return False

    def grab(self):
        image = self.root.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        return numpy.frombuffer(image.data, dtype=numpy.uint8).reshape(HEIGHT, WIDTH, 4)[:, :, :3]

    def keycode(self, name):
        return self.display.keysym_to_keycode(XK.string_to_keysym(name))

    def key(self, name, modifiers=()):
        """Sends one key, with modifiers held; the time its press was sent."""
        held = [self.keycode(m) for m in modifiers]
        for code in held:
            xtest.fake_input(self.display, X.KeyPress, code)
        self.display.sync()
        if held:
            # The modifier's state has reached the program, and whatever it drew for it is done, before the key.
            self.settle(now(), bound=0.1)
        code = self.keycode(name)
        started = now()
        xtest.fake_input(self.display, X.KeyPress, code)
        xtest.fake_input(self.display, X.KeyRelease, code)
        for code in reversed(held):
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.flush()
        return started

    def type_text(self, text):
        """Types a path or a number (a US keyboard's keys: Shift for capitals and the underscore)."""
        for c in text:
            name = {"/": "slash", ".": "period", "-": "minus", "_": "underscore"}.get(c, c)
            self.key(name, ["Shift_L"] if c == "_" or c.isupper() else [])
            self.settle(now(), bound=2.0)

    def move(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def click(self, x, y, button=1):
        """Moves there, waits for the hover's drawing, then presses and releases; the time the press was sent."""
        self.move(x, y)
        self.settle(now(), bound=1.0)
        started = now()
        xtest.fake_input(self.display, X.ButtonPress, button)
        xtest.fake_input(self.display, X.ButtonRelease, button)
        self.display.flush()
        return started

    def windows_of(self, pid, popups=False):
        """The mapped top-level windows of the process but its menus, tooltips and completion lists (or only those),
        as (x, y, width, height) on the screen, largest first."""
        atom = self.display.intern_atom("_NET_WM_PID")
        found = []
        for child in self.root.query_tree().children:
            try:
                attributes = child.get_attributes()
                if attributes.map_state != X.IsViewable or bool(attributes.override_redirect) != popups:
                    continue
                prop = child.get_full_property(atom, Xatom.CARDINAL)
                if prop and prop.value[0] == pid:
                    g = child.get_geometry()
                    found.append((g.x, g.y, g.width, g.height))
            except Exception:  # noqa: BLE001 - a window may go away while we look
                continue
        return sorted(found, key=lambda g: -g[2] * g[3])

    def titles_of(self, pid):
        """The titles of the process's top-level windows."""
        atom, utf8 = self.display.intern_atom("_NET_WM_PID"), self.display.intern_atom("UTF8_STRING")
        name = self.display.intern_atom("_NET_WM_NAME")
        titles = []
        for child in self.root.query_tree().children:
            try:
                prop = child.get_full_property(atom, Xatom.CARDINAL)
                if prop and prop.value[0] == pid:
                    title = child.get_full_property(name, utf8)
                    if title:
                        titles.append(title.value.decode("utf-8", "replace"))
            except Exception:  # noqa: BLE001 - a window may go away while we look
                continue
        return titles

    def window_of(self, pid):
        found = self.windows_of(pid)
        return found[0] if found else None


def stop_group(process):
    """Ends a process this harness started, and whatever it started in its group."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class Program:
    name = ""
    # Its Go to line: the key pressed with Ctrl, and whether its bar stays open after the Return (closed with
    # Escape, which gives the text back the keyboard).
    go_to_line_key = ""
    go_to_line_bar_stays = False

    def __init__(self, home, env):
        self.home, self.env = home, env

    def configure(self):
        """Writes the private configuration; returns what it turned off, for the record."""
        return {}

    def verify(self):
        """After a run: whether the configuration written is still there (the caller looks beside the document)."""
        return {}

    def command(self, path):
        raise NotImplementedError

    def go_to_line(self, screen, window, line):
        screen.key(self.go_to_line_key, ["Control_L"])
        screen.quiet()
        screen.type_text(str(line))
        screen.key("Return")
        if self.go_to_line_bar_stays:
            screen.quiet()
            screen.key("Escape")


class Kate(Program):
    name = "kate"
    go_to_line_key = "g"
    go_to_line_bar_stays = True

    def configure(self):
        write(os.path.join(self.home, ".config/katerc"),
              "[General]\nStartup Session=new\nSave Meta Infos=false\n"
              "Stash new unsaved files=false\nStash unsaved file changes=false\n\n"
              "[KTextEditor Document]\nAuto Save=false\nAuto Save On Focus Out=false\nBackup Local=false\n"
              "Backup Remote=false\nSwap File Mode=0\n")
        return {"Auto Save": "false", "Swap File Mode": "0 (no swap file, kate's crash recovery)",
                "Startup Session": "new", "Stash unsaved file changes": "false"}

    def verify(self):
        with open(os.path.join(self.home, ".config/katerc"), encoding="utf-8") as f:
            text = f.read()
        return {"config kept": all(k in text for k in ("Auto Save=false", "Swap File Mode=0",
                                                        "Startup Session=new"))}

    def command(self, path):
        # --block: kate 25 would otherwise go on in a process of its own, out of the group that the run ends.
        return ["kate", "--block", "-geometry", "{2}x{3}+{0}+{1}".format(*WINDOW), path]



class Gedit(Program):
    name = "gedit"
    go_to_line_key = "i"

    def configure(self):
        self.env["GSETTINGS_BACKEND"] = "keyfile"
        write(os.path.join(self.home, ".config/glib-2.0/settings/keyfile"),
              "[org/gnome/gedit/preferences/editor]\nauto-save=false\ncreate-backup-copy=false\n"
              "restore-cursor-position=false\n\n[org/gnome/gedit/state/window]\n"
              f"size=({WINDOW[2]}, {WINDOW[3]})\nstate=0\n")
        return {"auto-save": "false", "create-backup-copy": "false", "restore-cursor-position": "false"}

    def verify(self):
        got = {}
        for key in ("auto-save", "create-backup-copy", "restore-cursor-position"):
            out = subprocess.run(["gsettings", "get", "org.gnome.gedit.preferences.editor", key], env=self.env,
                                 capture_output=True, text=True, timeout=30)
            got[key] = out.stdout.strip()
        return {"gsettings": got, "config kept": all(v == "false" for v in got.values())}

    def command(self, path):
        return ["gedit", "--standalone", path]



class Featherpad(Program):
    name = "featherpad"
    go_to_line_key = "j"
    go_to_line_bar_stays = True

    def configure(self):
        size = f"@Size({WINDOW[2]} {WINDOW[3]})"
        write(os.path.join(self.home, ".config/featherpad/fp.conf"),
              "[text]\nautoSave=false\nsaveLastFilesList=false\nrecentOpened=false\n\n"
              f"[window]\nsize={size}\nstartSize={size}\nposition=none\n")
        return {"autoSave": "false", "saveLastFilesList": "false (no session restore)"}

    def verify(self):
        with open(os.path.join(self.home, ".config/featherpad/fp.conf"), encoding="utf-8") as f:
            text = f.read()
        return {"config kept": "autoSave=false" in text and "saveLastFilesList=false" in text}

    def command(self, path):
        return ["featherpad", path]



class Lyrandel(Program):
    """No command line of its own: opened from its File menu, on its Raw SRT tab. Writes no file but the one saved
    and its backup at a save, and keeps no session, so there is nothing to turn off."""
    name = "lyrandel"
    binary = None
    # Places in the window (from its top-left corner), read off screenshots of this window at 1200 x 800.
    FILE_MENU = (20, 12)
    OPEN_SRT = (70, 51)
    RAW_TAB = (95, 36)
    TEXT_START = (20, 95)
    SCROLL_BAR_X = -22

    def command(self, path):
        return [self.binary]

    def go_to_line(self, screen, window, line):
        x, y, w, h = window
        screen.click(x + w + self.SCROLL_BAR_X, y + h // 2 + 40, button=2)
        screen.quiet()
        screen.click(x + w // 2, y + h // 2)


PROGRAMS = {"lyrandel": Lyrandel, "kate": Kate, "gedit": Gedit, "featherpad": Featherpad}


def open_first_screen(screen, process, started, bound, loaded):
    """Seconds from started to the first settled screen that is already the program's screen once loaded and idle,
    with that screen: every settled screen is grabbed, and the wait ends once one has stood, unchanged but for a
    caret, for a second and a half with the process using under a tenth of a CPU, and loaded() says the file is in
    (a window of the program names it: an editor may show an empty window first and read the file after a pause,
    with its screen unchanged meanwhile). (None, None) when the bound passed."""
    candidate = None  # (seconds, image): the first of the settled screens like the latest one
    grabbed = None  # the time of the last damage that a grab has seen
    stable_since = cpu_since = cpu_at = None
    while now() - started < bound:
        fresh = screen.last_damage is not None and screen.last_damage > started and screen.last_damage != grabbed
        if fresh and now() - screen.last_damage >= QUIET:
            grabbed = screen.last_damage
            image = screen.grab()
            if candidate is None or differing_pixels(candidate[1], image) > CARET_PIXELS:
                candidate = (grabbed - started, image)
                stable_since = cpu_since = now()
                cpu_at = cpu_seconds(process.pid)
        if candidate is not None:
            t, cpu = now(), cpu_seconds(process.pid)
            if t - cpu_since >= 1.5:
                if cpu - cpu_at < 0.1 * (t - cpu_since) and loaded():
                    return candidate
                cpu_since, cpu_at = t, cpu
        if process.poll() is not None:
            return None, None
        wait = max(0.001, screen.last_damage + QUIET - now()) if fresh else 0.1
        screen._drain(min(wait, 0.1))
    return None, None


def open_dialog(screen, pid, x, y):
    """Lyrandel's File menu, then Open SRT File, until the dialog is there (a second window of the process)."""
    for _ in range(3):
        screen.click(x + Lyrandel.FILE_MENU[0], y + Lyrandel.FILE_MENU[1])
        screen.quiet(pid)
        screen.click(x + Lyrandel.OPEN_SRT[0], y + Lyrandel.OPEN_SRT[1])
        started = now()
        while now() - started < 10:
            screen.quiet(pid)
            if len(screen.windows_of(pid)) > 1:
                return True
        log("the open dialog did not come; again")
        screen.key("Escape")
        screen.quiet(pid)
    return False


def run_once(program_class, path, entries, rounds, shots, first_run):
    """One process of one program on one document: every row once, the repeated ones rounds times."""
    scratch = tempfile.mkdtemp(prefix=f"editors-{program_class.name}-")
    home = os.path.join(scratch, "home")
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL", "TZ")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_STATE_HOME=os.path.join(home, ".local/state"),
               XDG_RUNTIME_DIR=runtime, LANG=os.environ.get("LANG", "C.UTF-8"))
    program = program_class(home, env)
    settings = program.configure()
    # A copy of its own in a folder of its own, so that what a program writes beside it shows; Lyrandel's backup
    # already there, as after its first open of the file (which copies the file there once).
    folder = os.path.join(scratch, "documents")
    os.makedirs(folder)
    path = shutil.copy(path, folder)
    if program.name == "lyrandel":
        os.link(path, path[:-len(".srt")] + ".bak.srt")
    documents_before = set(os.listdir(folder))
    for attempt in range(3):
        try:
            screen = Screen()
            break
        except Exception:  # noqa: BLE001 - a display that another server took meanwhile: take the next
            if attempt == 2:
                raise
    env["DISPLAY"] = screen.name
    env["QT_QPA_PLATFORM"] = "xcb"
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    process = window = None
    figures = {}
    label = f"{program.name} {entries:,}"

    def crop(image):
        x, y, w, h = window or WINDOW
        return image[max(0, y):y + h, max(0, x):x + w]

    def shot(what):
        if shots:
            write_png(os.path.join(shots, f"{program.name}-{entries}-{what}.png"), crop(screen.grab()))

    def timed(row, started, bound=ACTION_BOUND):
        seconds = screen.settle(started, bound=bound)
        figures.setdefault(row, []).append(seconds)
        figures.setdefault(row + ", first drawing", []).append(screen.first_damage if seconds is not None else None)
        return seconds

    try:
        screen.move(WIDTH // 2, HEIGHT // 2)
        started = now()
        process = subprocess.Popen(program.command(path), env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True, cwd=scratch)
        open_bound = OPEN_BOUND if entries >= 1000000 else 60.0
        file_name = os.path.basename(path)
        if program.name == "lyrandel":
            def in_title():
                return True  # the empty window, before the file is opened from it
        else:
            def in_title():
                return any(file_name in t for t in screen.titles_of(process.pid))
        opened, image = open_first_screen(screen, process, started, open_bound, in_title)
        if opened is None:
            figures["open"] = [None]
            log(f"{label}: open hit its bound; process status {process.poll()}, "
                f"windows {screen.windows_of(process.pid)}, titles {screen.titles_of(process.pid)}")
            return figures, settings
        window = screen.window_of(process.pid)
        x, y, w, h = window or WINDOW
        if program.name == "lyrandel":
            # The empty window is the start; then the file through the menu and the dialog, its path typed.
            if not open_dialog(screen, process.pid, x, y):
                figures["open"] = [None]
                log(f"{label}: the open dialog did not come")
                return figures, settings
            screen.type_text(path)
            screen.quiet(process.pid)
            # The file name box's completion list takes a Return for itself: closed first, with the key that closes
            # it alone.
            if screen.windows_of(process.pid, popups=True):
                screen.key("Escape")
                screen.quiet(process.pid)
            shot("dialog")
            started_load = screen.key("Return")
            loaded, image = open_first_screen(screen, process, started_load, open_bound,
                                              lambda: len(screen.windows_of(process.pid)) == 1)
            if loaded is None:
                figures["open"] = [None]
                log(f"{label}: open from the dialog hit its bound; process status {process.poll()}")
                shot("open-failed")
                return figures, settings
            figures["start"] = [opened]
            figures["load"] = [loaded]
            opened += loaded
        figures["open"] = [opened]
        if first_run and shots:
            write_png(os.path.join(shots, f"{program.name}-{entries}-first-screen.png"), crop(image))
        if program.name == "lyrandel":
            timed("Raw SRT tab", screen.click(x + Lyrandel.RAW_TAB[0], y + Lyrandel.RAW_TAB[1]))
            screen.quiet(process.pid, bound=60)
            screen.click(x + Lyrandel.TEXT_START[0], y + Lyrandel.TEXT_START[1])
        screen.quiet(process.pid, bound=60)
        timed("first key", screen.key("x"))
        if first_run:
            shot("first-key")
        screen.quiet(process.pid, bound=60)
        timed("Ctrl+End", screen.key("End", ["Control_L"]), bound=120)
        if first_run:
            shot("ctrl-end")
        screen.quiet(process.pid, bound=120)
        lines = sum(1 for _ in open(path, "rb"))
        program.go_to_line(screen, (x, y, w, h), lines // 2)
        screen.quiet(process.pid, bound=60)
        if first_run:
            shot("middle")
        for r in range(rounds):
            for row, key, modifiers in (("key mid-document", "x", ()), ("Return", "Return", ()),
                                        ("Ctrl+Z", "z", ["Control_L"])):
                screen.quiet(process.pid)
                timed(row, screen.key(key, modifiers))
                if first_run and r == 0:
                    shot(row.split()[0].replace("+", "-"))
        for r in range(rounds):
            screen.quiet(process.pid)
            # Away from where the caret is (the middle, where the move there left it), and never twice in the same
            # place, which could make a double click.
            offset = 0 if r % 2 else 1
            timed("click", screen.click(x + w // 2 + 40 * offset, y + h // 2 + 36 * offset))
        if first_run:
            shot("click")
        for r in range(rounds):
            screen.quiet(process.pid)
            xtest.fake_input(screen.display, X.MotionNotify, x=x + w // 2, y=y + h // 2)
            screen.display.sync()
            screen.quiet(process.pid)
            started = now()
            button = 4 if r % 2 else 5
            xtest.fake_input(screen.display, X.ButtonPress, button)
            xtest.fake_input(screen.display, X.ButtonRelease, button)
            screen.display.flush()
            timed("wheel step", started)
        if first_run:
            shot("wheel")
        figures["peak memory"] = [peak_memory_mib(process.pid)]
        checks = program.verify()
        checks["files written beside the document"] = sorted(set(os.listdir(os.path.dirname(path)))
                                                             - documents_before)
        figures["checks"] = checks
        return figures, settings
    finally:
        if process:
            stop_group(process)
        stop_group(bus)
        screen.close()
        shutil.rmtree(scratch, ignore_errors=True)


def summary(values, unit):
    """Median and fastest of the runs that ended in time; the runs that hit their bound, counted."""
    done = [v for v in values if v is not None]
    result = {"runs": len(values), "bound_hit": len(values) - len(done)}
    if done:
        scale = 1000 if unit == "ms" else 1
        result["median_" + unit] = statistics.median(done) * scale
        result["min_" + unit] = min(done) * scale
    return result


def main():
    # bench/run's bound ends this with SIGTERM: the finally clauses then end what each run started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("documents", help="folder of entries-N.srt")
    parser.add_argument("--lyrandel", required=True, help="the program's binary")
    parser.add_argument("--programs", nargs="+", default=list(PROGRAMS))
    parser.add_argument("--sizes", nargs="+", type=int, default=[1500, 10000, 100000, 1000000])
    parser.add_argument("--runs", type=int, default=3, help="processes per program and size (1 at 1,000,000)")
    parser.add_argument("--rounds", type=int, default=5, help="repetitions of each action in a process")
    parser.add_argument("--shots", help="folder for the screenshots of the first run")
    args = parser.parse_args()
    Lyrandel.binary = os.path.abspath(args.lyrandel)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    for entries in args.sizes:
        path = os.path.abspath(os.path.join(args.documents, f"entries-{entries}.srt"))
        runs = 1 if entries >= 1000000 else args.runs
        rounds = 3 if entries >= 1000000 else args.rounds
        for name in args.programs:
            collected, settings, checks = {}, {}, []
            for run in range(runs):
                log(f"{name} {entries:,}: run {run + 1} of {runs}")
                try:
                    figures, settings = run_once(PROGRAMS[name], path, entries, rounds, args.shots, run == 0)
                except Exception as error:  # noqa: BLE001 - one program's failure leaves the others' figures
                    log(f"{name} {entries:,}: {error!r}")
                    continue
                checks.append(figures.pop("checks", None))
                for row, values in figures.items():
                    collected.setdefault(row, []).extend(values)
            for row, values in collected.items():
                value = ({"median_mib": statistics.median([v for v in values if v is not None] or [0]),
                          "min_mib": min([v for v in values if v is not None] or [0]), "runs": len(values)}
                         if row == "peak memory" else summary(values, "ms"))
                print(json.dumps({"at": [name, str(entries), row], "value": value}), flush=True)
            print(json.dumps({"at": [name, str(entries), "settings"], "value": settings}), flush=True)
            print(json.dumps({"at": [name, str(entries), "checks"], "value": checks}), flush=True)


if __name__ == "__main__":
    main()
