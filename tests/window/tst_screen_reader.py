# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a blind user hears: the built program run under the Orca screen reader, driven by keystrokes alone (and
one click on the File menu, which has no key), with every utterance captured from speech-dispatcher.

Usage: python3 tst_screen_reader.py LYRANDEL_EXECUTABLE

Prints the transcript, action by action, and fails on the first action whose speech is not what it should be.
"""
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_reader_session import Session, SessionError  # noqa: E402

SRT = """\
1
00:00:00,000 --> 00:00:01,000
Opening words

2
00:00:02,000 --> 00:00:03,500
Second cue here

3
00:00:05,000 --> 00:00:06,500
Third cue now

4
00:00:08,000 --> 00:00:09,500
Fourth and last
"""
# Large documents: the raw view's line reading at two sizes, and the progress of an open long enough to be shown.
READING_SIZES = (1_500, 100_000)
PROGRESS_SIZE = 1_000_000


def srt_of(count):
    """count entries of two seconds each, whose texts say their numbers."""
    blocks = []
    for i in range(count):
        start = i * 2
        clock = f"{start // 3600:02d}:{start // 60 % 60:02d}:{start % 60:02d}"
        blocks.append(f"{i + 1}\n{clock},000 --> {clock},900\nLine {i + 1} here\n")
    return "\n".join(blocks)


# Beyond the last subtitle: the second playback must still be running when the test pauses it, after the slider's
# quiet seconds, on a slow machine too.
CLIP_SECONDS = 20

# Orca 43 speaks a notification as its role name and its text; Orca 48 speaks an announcement's text alone. Orca 48
# (at-spi2-core 2.56) calls a push button "button".
NOTIFIED = r"^(notification )?"


# Orca's echo of a key that the test presses, and any other utterance.
KEY_ECHO = r"(tab|left shift|shift|space|return|end) ?"
NOT_KEY_ECHO = rf"^(?!{KEY_ECHO}$)."


class Failure(Exception):
    pass


class ReaderTest:
    def __init__(self, program):
        self.program = program
        self.session = Session(keep=bool(os.environ.get("LYRANDEL_KEEP_READER_SESSION")))
        self.work = tempfile.mkdtemp(prefix="lyrandel-reader-files-")
        self.srt = os.path.join(self.work, "cues.srt")
        self.clip = os.path.join(self.work, "clip.mp4")
        self.transcript = []
        self.line_times = {}
        self.started = time.monotonic()

    # --- what was said --------------------------------------------------------------------------------------------

    def record(self, action, spoken):
        self.transcript.append((action, spoken))
        # When it was heard, in seconds from the start: a failure under load shows where the time went.
        print(f"[{time.monotonic() - self.started:6.1f}] {action} -> {spoken}", flush=True)

    def expect(self, action, pattern, timeout=30):
        """Waits for an utterance matching pattern and records what was said up to it."""
        try:
            spoken = self.session.wait_spoken(pattern, timeout)
        except SessionError as error:
            self.record(action, self.session.new_speech())
            raise Failure(f"{action}: {error}") from None
        if spoken is True:
            spoken = []
        self.record(action, spoken)
        return spoken

    def quiet_after(self, action, seconds, allowed=()):
        """Records what is said within seconds and fails on any utterance that no allowed pattern matches."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            time.sleep(0.1)
        spoken = self.session.new_speech()
        self.record(action, spoken)
        stray = [line for line in spoken if not any(re.search(p, line) for p in allowed)]
        if stray:
            raise Failure(f"{action}: heard {stray}")
        return spoken

    # --- what the user does ---------------------------------------------------------------------------------------

    def window_id(self):
        found = self.session.run(["xdotool", "search", "--onlyvisible", "--name", "^Lyrandel"], check=False)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def open_file(self, item_downs, path, action):
        """File menu (a click: it has no key), Down to the item, Return, the file name typed, Return."""
        window = self.window_id()
        self.session.run(["xdotool", "mousemove", "--window", window, "20", "10", "click", "1"])
        self.expect(f"{action}: click on File", r"^File")
        for _ in range(item_downs):
            self.session.key("Down")
        item = "Open Video" if item_downs == 1 else "Open SRT File"
        self.expect(f"{action}: Down to {item}", "^" + item)
        self.session.key("Return")
        self.expect(f"{action}: Return", r"File name")
        self.session.type(path)
        self.session.key("Return")

    # --- the run --------------------------------------------------------------------------------------------------

    def make_files(self):
        with open(self.srt, "w", encoding="utf-8") as f:
            f.write(SRT)
        # Not UTF-8: the load fails with an error box.
        with open(os.path.join(self.work, "broken.srt"), "wb") as f:
            f.write(b"1\n00:00:00,000 --> 00:00:01,000\n\xff\xfe bad\n")
        # No video whatever its name says: the player reports an error.
        with open(os.path.join(self.work, "letter.mp4"), "w", encoding="utf-8") as f:
            f.write("Dear Sir,\nthis is a letter, not a video.\n")
        for count in READING_SIZES + (PROGRESS_SIZE,):
            with open(os.path.join(self.work, f"e{count}.srt"), "w", encoding="utf-8") as f:
                f.write(srt_of(count))
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc=duration={CLIP_SECONDS}:size=320x240:rate=25", "-f", "lavfi", "-i",
                        f"sine=duration={CLIP_SECONDS}", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                        "-shortest", self.clip], check=True, timeout=120)

    def run(self):
        self.make_files()
        s = self.session
        s.start_all()
        s.new_speech()
        # The file dialogs open in the program's working folder, where the name alone is typed, as a user types a
        # name into the folder shown. A whole path would pass through /tmp, whose listing here is long: the dialog's
        # completer and folder box report each step of it, and with a hundred events waiting Orca 43 drops whatever
        # is not the focus (the subtitle's notification among them).
        s.start_program([self.program], cwd=self.work)
        self.expect("the window opens", r"Play (push )?button")

        # An SRT file opened: the first subtitle and the counter.
        self.open_file(2, "cues.srt", "opens an SRT file")
        self.expect("opens an SRT file: name typed, Return", NOTIFIED + r"Opening words, 1 / 4")

        # Previous and Next: the subtitle stepped to and the counter.
        for _ in range(4):
            s.key("Tab")
        self.expect("Tab to Next", r"^Next (push )?button")
        s.key("space")
        self.expect("Space on Next", NOTIFIED + r"Second cue here, 2 / 4")
        s.key("shift+Tab")
        self.expect("Shift+Tab to Previous", r"^Previous (push )?button")
        s.key("space")
        self.expect("Space on Previous", NOTIFIED + r"Opening words, 1 / 4")

        # The entry editor and the raw view: one echo per key and nothing read again.
        s.key("Tab", "Tab")
        self.expect("Tab to the entry editor", r"Edit Current Subtitle")
        s.settle(1.0)
        s.key("End")
        s.type("xy")
        # The entry's text as it was may still come, late, from the focus's reading; the text typed, read back, may not.
        typed = self.quiet_after("types xy in the entry editor", 3,
                                 allowed=(r"^x ?$", r"^y ?$", r"^end ?$", r"^blank$", r"^Opening words\.?$"))
        for key in ("x", "y"):
            echoes = sum(1 for line in typed if re.fullmatch(key + " ?", line))
            if echoes != 1:
                raise Failure(f"typing: {key!r} echoed {echoes} times: {typed}")

        self.deletions_named("the entry editor", "xy")

        # Flat review reads what the window shows.
        self.flat_review()

        # A video opened; then Space on Play.
        self.open_file(1, "clip.mp4", "opens a video")
        # The window back, by its name, or, as Orca 48 does when the focus event comes before the window's, by the
        # control that had the focus before the dialog.
        self.expect("opens a video: name typed, Return",
                    r"^Lyrandel - cues\.srt( frame)?\.?$|^Edit Current Subtitle:? text")
        focus = self.focus_play()
        s.key("space")
        self.expect(f"{focus}: Space on Play", r"^(notification )?Pause\b")

        # Playback across the entries: each subtitle once, as it comes, without the counter.
        heard = []
        for text in ("Second cue here", "Third cue now", "Fourth and last"):
            heard += self.expect(f"plays: {text}", NOTIFIED + re.escape(text) + r"\.?$", timeout=CLIP_SECONDS + 20)
        # The player stops at the end, and the button that has the focus says so.
        self.expect("the video ends", r"^(notification )?Play\b", timeout=30)
        heard += self.session.new_speech()
        spoken_subtitles = [line for line in heard if "cue" in line or "last" in line]
        for text in ("Second cue here", "Third cue now", "Fourth and last"):
            times = sum(1 for line in spoken_subtitles if text in line)
            if times != 1:
                raise Failure(f"playback: {text!r} heard {times} times: {spoken_subtitles}")

        # The slider while playing: read once on arrival, as clock text, and then quiet.
        # From the start again: the first subtitles come at once, each cutting the one before short, as it would for
        # the user.
        s.key("space")
        self.expect("Space on Play again", NOTIFIED + r"Pause\b")
        s.key("Tab", "Tab")
        arrival = self.expect("Tab onto the slider while playing", r"slider")
        # Only the subtitles as they come, and the slider's clock text if it comes after the value.
        after = self.quiet_after("on the slider while playing, 5 s", 5,
                                 allowed=(NOTIFIED + r"(Opening words|Second cue|Third cue|Fourth and last)",
                                          r"^\d\d:\d\d:\d\d\.?$"))
        if not any(re.search(r"\d\d:\d\d:\d\d", line) for line in arrival + after[:1]):
            raise Failure(f"the slider's value was not read as clock text: {arrival}")
        clock = [line for line in after if re.fullmatch(r"\d\d:\d\d:\d\d\.?", line)]
        if len(clock) > 1:
            raise Failure(f"the slider's value was read again while playing: {after}")
        s.key("shift+Tab", "shift+Tab")
        self.expect("back to Pause", r"^Pause (push )?button")
        s.key("space")
        self.expect("Space on Pause", r"^(notification )?Play\b")
        # Stopped, the video is back at its start: paused within an entry, a file opened would show that entry,
        # which the display follows, instead of the first.
        s.key("Tab")
        self.expect("Tab to Stop", r"^Stop (push )?button")
        s.key("space")
        self.expect("Space on Stop", NOTIFIED + r"Opening words")

        # Ten file dialogs in a row, each closed with Return on a typed name; the keyboard still works after each.
        for i in range(1, 11):
            self.open_file(2, "cues.srt", f"opening {i}")
            if i == 1:
                # The entry edited above is unsaved: the question is read, and the user discards the edit.
                self.box_spoken_whole(f"opening {i}: asked", "Unsaved Changes",
                                      'Save changes to "cues.srt" before opening another file?', "Save")
                self.discard(f"opening {i}")
            self.expect(f"opening {i}: name typed, Return", NOTIFIED + r"Opening words, 1 / 4")
            s.key("Tab")
            self.expect(f"opening {i}: Tab", r"button|slider|text|page tab")

        self.message_boxes()
        self.large_documents()

        # The tab widget's stack of pages is no layered pane, which a reader would name on every entry into a page.
        noise = [line for _, spoken in self.transcript for line in spoken if "layered pane" in line]
        if noise:
            raise Failure(f"heard the page stack: {noise}")

    # --- round two: deletions, message boxes, large documents -----------------------------------------------------

    def deletions_named(self, where, typed):
        """BackSpace names the character it deleted, and a selection of two deleted by BackSpace is named too; the
        editor holds what it held before the last character of typed was typed. The cursor stands after typed."""
        s = self.session
        last = typed[-1]
        s.settle(0.5)
        s.key("BackSpace")
        spoken = self.expect(f"BackSpace in {where}", rf"^{re.escape(last)} ?$")
        s.type(last + "z")
        s.settle(0.5)
        s.key("shift+Left", "shift+Left")
        s.settle(0.5)
        s.key("BackSpace")
        # Orca 43 says that a selection went; Orca 48 says the characters.
        spoken += self.expect(f"BackSpace on {last}z selected in {where}",
                              rf"^({re.escape(last)}z|Selection deleted\.?)$")
        blank = [line for line in spoken if line and not line.strip()]
        if blank:
            raise Failure(f"{where}: a deletion was read as blanks: {spoken}")

    def choose_save(self, action):
        """File menu (a click), Down to Save SRT, Return: a save by keyboard from wherever the focus is."""
        window = self.window_id()
        self.session.run(["xdotool", "mousemove", "--window", window, "20", "10", "click", "1"])
        self.expect(f"{action}: click on File", r"^File")
        self.session.key("Down", "Down", "Down")
        self.expect(f"{action}: Down to Save SRT", r"^Save SRT")
        self.session.key("Return")

    def box_spoken_whole(self, action, title, text, button):
        """A message box: its title, its text and its focused button, in that order."""
        spoken = self.expect(action, rf"^{button} (push )?button")
        said = "\n".join(spoken)
        at = [said.find(part) for part in (title, text, button + " ")]
        if min(at) < 0 or at != sorted(at):
            raise Failure(f"{action}: the box was not spoken whole (title {title!r}, text {text!r}, {button!r}): {spoken}")

    def changed_behind(self):
        """Another program changes the file."""
        with open(self.srt, "a", encoding="utf-8") as f:
            f.write("\n")

    def save_over_changed_file(self, action, answer="Escape"):
        self.changed_behind()
        self.choose_save(action)
        self.box_spoken_whole(f"{action}: Return", "File Changed", "has changed since Lyrandel last read", "No")
        if answer == "Escape":
            self.session.key("Escape")
            self.expect(f"{action}: Escape", r"Raw SRT Content|Edit Current Subtitle|(push )?button")

    def to_raw_view(self):
        """From the Play button: Tab to the tabs, Right to Raw SRT, Tab into the raw view."""
        s = self.session
        for _ in range(6):
            s.key("Tab")
        self.expect("Tab to the tabs", r"^Main page tab")
        s.key("Right")
        self.expect("Right to Raw SRT", r"^Raw SRT page tab")
        s.key("Tab")
        self.expect("Tab into the raw view", r"^Raw SRT Content:? text")
        s.settle(1.0)

    def message_boxes(self):
        s = self.session
        # A load that fails: the error box.
        self.open_file(2, "broken.srt", "opens a file that is not UTF-8")
        self.box_spoken_whole("opens a file that is not UTF-8: name typed, Return", "Error",
                              "Failed to load SRT file", "OK")
        s.key("Return")
        self.expect("Return on OK", r"^Lyrandel - cues\.srt|(push )?button|text")

        # A video that cannot be played: the player's error box.
        self.open_file(1, "letter.mp4", "opens a file that is no video")
        self.box_spoken_whole("opens a file that is no video: name typed, Return", "Error", "Failed to play video",
                              "OK")
        s.key("Return")
        self.expect("Return on OK", r"^Lyrandel - cues\.srt|(push )?button|text")

        # Ten saves by keyboard from the raw view, over a file another program changed.
        self.focus_play()
        self.to_raw_view()
        s.key("Down", "Down")
        self.expect("Down to the first subtitle", r"^Opening words")
        s.key("End")
        s.type("q")
        s.settle(1.0)
        self.deletions_named("the raw view", "q")
        for i in range(1, 11):
            self.save_over_changed_file(f"save {i} from the raw view")
        # Replaced this time: the success box.
        self.save_over_changed_file("save from the raw view, replacing", answer=None)
        s.key("Left")
        self.expect("Left to Yes", r"^Yes (push )?button")
        s.key("Return")
        self.box_spoken_whole("Return on Yes", "Success", "SRT file saved successfully!", "OK")
        s.key("Return")
        self.expect("Return on OK", r"Raw SRT Content|^\d|text")

        # From the entry editor and from a button.
        self.back_to_main()
        s.key("shift+Tab")
        self.expect("Shift+Tab to the entry editor", r"Edit Current Subtitle")
        self.save_over_changed_file("save from the entry editor")
        self.focus_play()
        self.save_over_changed_file("save from the Play button")

    def read_lines(self, count):
        """Down through the first lines of the raw view and Up again, each line read as it stands; records the times
        from key to speech."""
        s = self.session
        # At the start already after a load, where Ctrl+Home says nothing.
        s.key("ctrl+Home")
        self.record(f"{count} entries: Ctrl+Home", s.settle(1.0))
        lines = ["1", "00:00:00,000 --> 00:00:00,900", "Line 1 here", "blank", "2", "00:00:02,000 --> 00:00:02,900",
                 "Line 2 here", "blank", "3", "00:00:04,000 --> 00:00:04,900", "Line 3 here"]
        steps = [("Down", line) for line in lines[1:]] + [("Up", line) for line in reversed(lines[:-1])]
        times = []
        for key, line in steps:
            sent = time.time()
            s.key(key)
            self.expect(f"{count} entries: {key}", rf"^{re.escape(line)}\.?$")
            times.append(os.stat(s.transcript).st_mtime - sent)
            s.settle(0.3)
        self.line_times[count] = times

    def back_to_main(self):
        """From the raw view back to the Main tab, whose controls Tab reaches again."""
        self.session.key("shift+Tab")
        self.expect("Shift+Tab to the tabs", r"^Raw SRT page tab")
        self.session.key("Left")
        self.expect("Left to Main", r"^Main page tab")

    def large_documents(self):
        s = self.session
        self.line_times = {}
        for count in READING_SIZES:
            self.open_file(2, f"e{count}.srt", f"opens {count} entries")
            self.expect(f"opens {count} entries: name typed, Return", NOTIFIED + rf"Line 1 here, 1 / {count}\b",
                        timeout=90)
            s.settle(1.0)
            self.focus_play()
            self.to_raw_view()
            self.read_lines(count)
            self.back_to_main()

        # An open long enough to show its progress: the window names the file, the quarters are said, and the end
        # comes once, with the first subtitle.
        self.open_file(2, f"e{PROGRESS_SIZE}.srt", "opens a large file")
        spoken = self.expect("opens a large file: name typed, Return",
                             NOTIFIED + rf"Line 1 here, 1 / {PROGRESS_SIZE}\b", timeout=240)
        spoken += s.settle(2.0)
        named = [i for i, line in enumerate(spoken) if re.search(rf"^Opening e{PROGRESS_SIZE}\.srt dialog", line)]
        if not named:
            raise Failure(f"the progress window was not named after the file: {spoken}")
        percents = [line for line in spoken if "percent" in line]
        quarters = [re.fullmatch(NOTIFIED + r"(25|50|75) percent\.?", line) for line in percents]
        if not all(quarters) or [q.group(2) for q in quarters] != sorted({q.group(2) for q in quarters}, key=int):
            raise Failure(f"the progress was not said by quarters, each once: {percents}")
        ends = [line for line in spoken if re.search(rf"Line 1 here, 1 / {PROGRESS_SIZE}", line)]
        if len(ends) != 1:
            raise Failure(f"the end of the load was said {len(ends)} times: {spoken}")

    def reaction(self):
        """What the reader says on a key, past the key's own echo: waits for it, then for a pause in the speech."""
        spoken = self.session.wait_spoken(NOT_KEY_ECHO, 20)
        return spoken + self.session.settle(0.5)

    def focus_play(self):
        """Tabs until the Play button has the focus."""
        # What is still said of the window coming back would otherwise be taken for the first Tab's.
        self.record("before Tab", self.session.settle(1.0))
        for _ in range(12):
            self.session.key("Tab")
            spoken = self.reaction()
            self.record("Tab", spoken)
            # The last control named: a slow reader may still be naming the one before.
            said = [line for line in spoken if not re.fullmatch(KEY_ECHO, line)]
            if said and re.search(r"^Play (push )?button", said[-1]):
                return "on Play"
        raise Failure("Tab never reached the Play button")

    def discard(self, action):
        """Tabs through the question's buttons to Discard and presses it."""
        for _ in range(4):
            self.session.key("Tab")
            spoken = self.reaction()
            self.record(f"{action}: Tab", spoken)
            said = [line for line in spoken if not re.fullmatch(KEY_ECHO, line)]
            if said and re.search(r"^Discard (push )?button", said[-1]):
                self.session.key("space")
                return
        raise Failure(f"{action}: Tab never reached the Discard button")

    def num_lock_on(self):
        """The keyboard's Num Lock indicator, as the X server holds it."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XInternAtom.restype = ctypes.c_ulong
        display = x11.XOpenDisplay(self.session.env["DISPLAY"].encode())
        if not display:
            raise Failure("the X server refused a connection")
        try:
            name = x11.XInternAtom(ctypes.c_void_p(display), b"Num Lock", 0)
            state = ctypes.c_int(0)
            if not x11.XkbGetNamedIndicator(ctypes.c_void_p(display), ctypes.c_ulong(name), None, ctypes.byref(state),
                                            None, None):
                raise Failure("the keyboard has no Num Lock indicator")
            return bool(state.value)
        finally:
            x11.XCloseDisplay(ctypes.c_void_p(display))

    def flat_review(self):
        # Orca's flat review (desktop layout, keypad without Num Lock): KP_Up reads the line with the focus, KP_Home
        # the line above it; up to the menu bar at the top, where a further KP_Home says nothing. With Num Lock on the
        # keypad types digits, and Orca 48, which takes its keys through key grabs, answers none of them: a user turns
        # it off first, and so does the test.
        s = self.session
        if self.num_lock_on():
            s.key("Num_Lock")
            self.record("Num Lock off", s.settle(1.0))
        s.key("KP_Up")
        lines = self.reaction()
        for _ in range(12):
            if lines and re.fullmatch(r"File\.?", lines[-1]):
                break
            s.key("KP_Home")
            lines += self.reaction()
        self.record("flat review, line by line upwards", lines)
        said = " ".join(lines)
        for shown in ("00:00", "Opening words", "1 / 4"):
            if shown not in said:
                raise Failure(f"flat review did not read {shown!r}: {lines}")

    def close(self):
        self.session.stop()
        if not self.session.keep:
            shutil.rmtree(self.work, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    test = ReaderTest(os.path.abspath(sys.argv[1]))

    # A run stopped from outside (kill, a CTest timeout) still stops its X server, Orca and the rest of the session.
    def stopped(signum, _frame):
        raise SessionError(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, stopped)
    try:
        test.run()
    except (Failure, SessionError) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        print(f"session files: {test.session.dir}", file=sys.stderr)
        test.session.keep = True
        return 1
    finally:
        test.close()
    for count, times in sorted(test.line_times.items()):
        ordered = sorted(times)
        print(f"key to speech, raw view of {count} entries, Down and Up: median {ordered[len(ordered) // 2]:.3f} s, "
              f"min {ordered[0]:.3f} s, max {ordered[-1]:.3f} s")
    print("PASS: every action was heard as it should be")
    return 0


if __name__ == "__main__":
    sys.exit(main())
