# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later
"""A blind user's desktop in a box: Xvfb, a window manager, a private session bus with the accessibility bus,
speech-dispatcher whose only voice writes each utterance to a transcript, the Orca screen reader, and a program
driven through XTest keystrokes (xdotool), as the user's keyboard would.
"""
import json
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time


class SessionError(Exception):
    pass


def _wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise SessionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


SPEECHD_CONF = """\
CommunicationMethod "unix_socket"
SocketPath "{socket}"
Timeout 0
LogLevel 3
LogDir "{logs}"
# No sound card: the capturing voice writes text and plays nothing.
AudioOutputMethod "{audio}"
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
LanguageDefaultModule "en" "capture"
"""

# sd_generic runs this command for every utterance, with $DATA the text; it waits until the command ends, as it
# would for a voice to finish speaking.
CAPTURE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' '$DATA' >> {transcript}"
GenericStripPunctChars ""
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "capture"
DefaultVoice "capture"
"""


# Orca's launcher names its process "orca", then refuses to start while any other process of the user by that name
# runs anywhere on the machine, other sessions' and other chroots' included (with --replace it kills them all). This
# session's Orca is alone on its display and buses, so the launcher runs with that check answering that there are none.
ORCA_ALONE_IN_SESSION = """\
import runpy, sys
sys.argv = sys.argv[1:]
main = runpy.run_path(sys.argv[0], run_name="orca_launcher")["main"]
main.__globals__["otherOrcas"] = lambda: []
sys.exit(main())
"""


class Session:
    def __init__(self, keep=False):
        self.dir = tempfile.mkdtemp(prefix="lyrandel-reader-")
        self.keep = keep
        self.processes = []
        self.transcript = os.path.join(self.dir, "transcript.txt")
        self.read_upto = 0
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(self.dir, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "run"),
            "XDG_CONFIG_HOME": os.path.join(self.dir, "home", ".config"),
            "XDG_DATA_HOME": os.path.join(self.dir, "home", ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.dir, "home", ".cache"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "NO_AT_BRIDGE": "0",
        }
        for key in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(self.env[key], exist_ok=True)
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        open(self.transcript, "w").close()

    def log(self, name):
        return open(os.path.join(self.dir, name + ".log"), "ab")

    def spawn(self, name, argv, env=None, **kwargs):
        out = self.log(name)
        process = subprocess.Popen(argv, env=env or self.env, stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self.processes.append((name, process))
        return process

    def run(self, argv, timeout=30, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise SessionError(f"{argv[0]} failed ({result.returncode}): {result.stderr.strip()}")
        return result

    # --- the desktop -------------------------------------------------------------------------------------------

    def start_x(self):
        # A display number of its own, tried until one is free: lock files in /tmp are not to be trusted on a machine
        # shared with other sessions, so an X server that cannot serve the number ends and the next one is tried.
        with open("/proc/net/unix") as table:
            taken = set(re.findall(r"/tmp/\.X11-unix/X(\d+)", table.read()))
        for attempt in range(40):
            number = random.randint(200, 9000)
            if str(number) in taken or os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            display = f":{number}"
            # -noreset: an X server resets when its last client goes, and the window manager, started the moment the
            # probe below has gone, would meet a server that refuses it for that while.
            xvfb = subprocess.Popen(["Xvfb", display, "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"],
                                    env=self.env, stdout=self.log("xvfb"), stderr=subprocess.STDOUT,
                                    start_new_session=True)
            deadline = time.monotonic() + 30
            while xvfb.poll() is None and time.monotonic() < deadline:
                probe = subprocess.run(["xprop", "-root", "-display", display, "_NET_NOTHING"],
                                       capture_output=True, timeout=30)
                if probe.returncode == 0 and xvfb.poll() is None:
                    self.processes.append(("xvfb", xvfb))
                    self.env["DISPLAY"] = display
                    return
                time.sleep(0.1)
            if xvfb.poll() is None:
                xvfb.kill()
            xvfb.wait()
        raise SessionError("no X server could be started")

    def start_bus(self):
        read_end, write_end = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                               env=self.env, pass_fds=(write_end,), stdout=self.log("dbus"),
                               stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write_end)
        self.processes.append(("dbus", bus))
        with os.fdopen(read_end) as stream:
            address = stream.readline().strip()
        if not address:
            raise SessionError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # Asking for the accessibility bus's address starts it; a reader and the toolkits find it there.
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                  "org.a11y.Bus.GetAddress"])
        # What a desktop's accessibility switch does: toolkits see it and turn their bridges on.
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                  "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                  "variant:boolean:true"])

    def start_window_manager(self):
        openbox = self.spawn("openbox", ["openbox", "--sm-disable"])

        def running():
            if openbox.poll() is not None:
                raise SessionError("the window manager ended at its start")
            return self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout.find("window id") >= 0

        _wait_for(running, 30, "the window manager")

    def start_speech(self, audio="libao"):
        conf = os.path.join(self.dir, "speechd")
        os.makedirs(os.path.join(conf, "modules"), exist_ok=True)
        socket = os.path.join(self.dir, "speechd.sock")
        logs = os.path.join(self.dir, "speechd-logs")
        os.makedirs(logs, exist_ok=True)
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF.format(socket=socket, logs=logs, audio=audio))
        with open(os.path.join(conf, "modules", "capture.conf"), "w") as f:
            f.write(CAPTURE_CONF.format(transcript=self.transcript))
        self.spawn("speechd", ["speech-dispatcher", "-s", "-t", "0", "-C", conf, "-c", "unix_socket",
                               "-S", socket, "-l", "3", "-L", logs])
        _wait_for(lambda: os.path.exists(socket), 30, "speech-dispatcher's socket")
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + socket

    def start_orca(self):
        prefs = os.path.join(self.dir, "orca")
        os.makedirs(prefs, exist_ok=True)
        # Orca's debug log slows it down a good deal; it is there to find out why a run failed.
        debug = ["--debug-file", os.path.join(self.dir, "orca-debug.txt")] if os.environ.get(
            "LYRANDEL_READER_DEBUG") else []
        launcher = shutil.which("orca") or "/usr/bin/orca"
        self.orca = self.spawn("orca", ["/usr/bin/python3", "-c", ORCA_ALONE_IN_SESSION, launcher, "-u", prefs] + debug)

        def ended():
            if self.orca.poll() is not None:
                with open(os.path.join(self.dir, "orca.log"), errors="replace") as f:
                    raise SessionError(f"Orca ended ({self.orca.returncode}) at its start: {f.read().strip()}")

        self.wait_spoken(r"Screen reader on", 60, also=ended)

    def start_all(self):
        # Another session that takes the same display number at the same moment makes the first try fail.
        for attempt in range(3):
            self.start_x()
            try:
                self.start_window_manager()
                break
            except SessionError:
                if attempt == 2:
                    raise
                for name, process in [p for p in self.processes if p[0] in ("xvfb", "openbox")]:
                    if process.poll() is None:
                        process.kill()
                    process.wait()
                self.processes = [p for p in self.processes if p[0] not in ("xvfb", "openbox")]
        self.start_bus()
        self.start_speech()
        self.start_orca()

    # --- the program --------------------------------------------------------------------------------------------

    def start_program(self, argv, extra_env=None, cwd=None):
        env = dict(self.env)
        # Mesa's own choice of driver (llvmpipe), not the softpipe of the sanitizer build's sessions: softpipe draws
        # each video frame on the window's thread so slowly that, while the video plays, the window answers the
        # reader seconds late, and keys and subtitles are spoken long after they came.
        env.update({"QT_QPA_PLATFORM": "xcb"})
        env.update(extra_env or {})
        self.program = self.spawn("program", argv, env=env, cwd=cwd)
        return self.program

    # --- speech -------------------------------------------------------------------------------------------------

    def spoken(self):
        with open(self.transcript, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def new_speech(self):
        lines = self.spoken()
        fresh = lines[self.read_upto:]
        self.read_upto = len(lines)
        return fresh

    def wait_spoken(self, pattern, timeout=20, also=None):
        """Waits until an utterance after the last one taken matches pattern; returns those up to it and takes them.
        also, if given, is called on each look and may raise SessionError to end the wait early."""
        regex = re.compile(pattern)

        def found():
            if also:
                also()
            lines = self.spoken()
            for i in range(self.read_upto, len(lines)):
                if regex.search(lines[i]):
                    taken = lines[self.read_upto:i + 1]
                    self.read_upto = i + 1
                    return taken or True
            return None

        try:
            return _wait_for(found, timeout, f"speech matching {pattern!r}")
        except SessionError as error:
            raise SessionError(f"{error}; heard since: {self.spoken()[self.read_upto:]}") from None

    def settle(self, quiet=1.0, timeout=20):
        """Waits until nothing new has been spoken for quiet seconds; returns what was spoken and takes it."""
        deadline = time.monotonic() + timeout
        count = len(self.spoken())
        last_change = time.monotonic()
        while time.monotonic() - last_change < quiet:
            if time.monotonic() > deadline:
                break
            time.sleep(0.05)
            now = len(self.spoken())
            if now != count:
                count = now
                last_change = time.monotonic()
        return self.new_speech()

    # --- the keyboard -------------------------------------------------------------------------------------------

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "60", *keys])

    def type(self, text):
        # At a quick typist's pace. Each character typed into a file dialog's name makes the reader a few events to
        # look at; typed faster than a person types, they pile up in Orca's queue, and with more than 50 waiting Orca
        # 43 drops whatever is shown apart from the focus (more than 100: on arrival), the subtitle's notification too.
        self.run(["xdotool", "type", "--delay", "150", text], timeout=30 + len(text) * 0.15)

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for name, process in reversed(self.processes):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        if not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)
