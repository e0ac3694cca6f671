#!/usr/bin/env python3
"""End-to-end checks of the built desktop program, through its outside only.

Each case copies the program folder (quarvex, libtridlib.so, defs.qpk) into a
fresh temporary folder, runs the real program on an X server of its own
(Xvfb), and judges it only by what anyone could see from outside: log.txt,
exit codes, the window found by its caption, and how long the process lives.
The window is closed the way a window manager's close box does it: with a
WM_DELETE_WINDOW message.

    quarvex_e2e.py --program-folder build/bin CASE

QUARVEX_E2E_WRAPPER, when set, is a command line every start of the program
runs under (for instance valgrind with its options); the waits then allow
for the slower program, and times are printed but not judged.
"""
import argparse
import ctypes
import shlex
import ctypes.util
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

CAPTION = "Quarvex v2.1"
DONE = "分析完成！"
WRAPPER = shlex.split(os.environ.get("QUARVEX_E2E_WRAPPER", ""))
# How long a start may take to answer, for a wait that only keeps a broken
# build from hanging the run.
PATIENCE = 240.0 if WRAPPER else 60.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(pred, limit=PATIENCE, step=0.05):
    deadline = time.monotonic() + limit
    while True:
        if pred():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(step)


def png_bytes():
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"\x00\x00\x00\x00")) + chunk(b"IEND", b""))


GIF = b"GIF89a\x01\x00\x01\x00\x00\x00\x00;"


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_x11 = None


def libx11():
    global _x11
    if _x11 is None:
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XEvent)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _x11 = x11
    return _x11


def send_close(display, window):
    """What a window manager sends when the close box is clicked."""
    x11 = libx11()
    dpy = x11.XOpenDisplay(display.encode())
    check(dpy, "cannot open display " + display)
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        check(x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)) != 0, "XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class XServer:
    """An Xvfb of our own; it picks a free display number itself."""

    def __init__(self):
        if shutil.which("Xvfb") is None:
            raise Failure("Xvfb is not installed (scripts/setup.sh installs it)")
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                byte = pipe.read(1)
                if not byte:
                    raise Failure("Xvfb ended before naming its display")
                number += byte
        self.display = ":" + number.decode().strip()
        # When the last connected client leaves, Xvfb also drops connections
        # still in their handshake (even with -noreset): a program start that
        # is slow to connect, under valgrind say, would lose its connection to
        # the xdotool call that happened to end at that moment. A client of
        # our own stays connected throughout so that never happens.
        self.keeper = libx11().XOpenDisplay(self.display.encode())
        check(self.keeper, "cannot open display " + self.display)

    def close(self):
        libx11().XCloseDisplay(self.keeper)
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Program:
    """A copy of the program folder and the processes started from it."""

    def __init__(self, built, root, x, md5=False):
        self.x = x
        self.root = root
        self.folder = os.path.join(root, "prog")
        os.makedirs(self.folder)
        for name in ("quarvex", "libtridlib.so", "defs.qpk"):
            shutil.copy2(os.path.join(built, name), self.folder)
        # Defaults, except the daily version check (no network here) and the
        # digest, which only the case that needs it turns on.
        with open(os.path.join(self.folder, "config.ini"), "w", newline="") as f:
            f.write("[General]\r\nAnalyzeMD5=%d\r\n[Ver]\r\nVerCHK=0\r\n" % (1 if md5 else 0))
        self.log_path = os.path.join(self.folder, "log.txt")
        self.procs = []

    def start(self, *args, cwd=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.x.display
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("WAYLAND_DISPLAY", None)
        # A session of its own has no session bus either; without this, the
        # bus library would fork to launch one for the display.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.root, "no-bus")
        err = tempfile.TemporaryFile(dir=self.root)
        proc = subprocess.Popen([*WRAPPER, os.path.join(self.folder, "quarvex"), *args],
                                cwd=cwd or self.root, env=env, stdin=subprocess.DEVNULL,
                                stdout=err, stderr=err)
        proc.err = err
        proc.started = time.monotonic()
        self.procs.append(proc)
        return proc

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def windows(self):
        found = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Quarvex v2\\.1$"],
            env=dict(os.environ, DISPLAY=self.x.display), capture_output=True, text=True)
        return [int(w) for w in found.stdout.split()]

    def wait_window(self):
        check(wait_for(lambda: len(self.windows()) == 1),
              "no window captioned %r appeared" % CAPTION)
        return self.windows()[0]

    def wait_logged(self, path, count=1):
        ok = wait_for(lambda: self.log().count(DONE) >= count and path in self.log())
        check(ok, "log.txt lacks the analysis of %s:\n%s" % (path, self.log()))

    def close_window(self, proc, limit):
        """Closes the window and returns the seconds the process took to end."""
        window = self.wait_window()
        sent = time.monotonic()
        send_close(self.x.display, window)
        try:
            proc.wait(limit)
        except subprocess.TimeoutExpired:
            raise Failure("still running %.1f s after its window was closed" % limit)
        took = time.monotonic() - sent
        check(proc.returncode == 0, "exit code %s after closing the window" % proc.returncode)
        return took

    def stop_all(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def report(self):
        for proc in self.procs:
            proc.err.seek(0)
            text = proc.err.read().decode("utf-8", "replace").strip()
            if text:
                print("--- stderr of %s (exit %s):\n%s" % (proc.args, proc.returncode, text))


def case_first_start(prog, work):
    """A start with a file leaves the file's analysis in log.txt."""
    path = os.path.join(work, "picture.png")
    with open(path, "wb") as f:
        f.write(png_bytes())
    first = prog.start(path)
    prog.wait_logged(path)
    log = prog.log()
    check("正在加载目标文件“%s”" % path in log, "log.txt names no loaded file:\n" + log)
    check("(.PNG) Portable Network Graphics" in log, "log.txt lacks the PNG result:\n" + log)
    took = prog.close_window(first, PATIENCE)
    print("closed after analysis, ended in %.2f s" % took)


def case_hand_off(prog, work):
    """A second start hands its file over, ends at once with 0; log.txt gains it."""
    one = os.path.join(work, "one.png")
    with open(one, "wb") as f:
        f.write(png_bytes())
    os.makedirs(os.path.join(work, "elsewhere", "sub"))
    two = os.path.join(work, "elsewhere", "sub", "two.gif")
    with open(two, "wb") as f:
        f.write(GIF)

    first = prog.start(one)
    prog.wait_logged(one)
    prog.wait_window()
    # A relative path means the second start's own working folder.
    second = prog.start("sub/two.gif", cwd=os.path.join(work, "elsewhere"))
    try:
        second.wait(PATIENCE)
    except subprocess.TimeoutExpired:
        raise Failure("the second start did not end")
    took = time.monotonic() - second.started
    print("second start ended in %.2f s with exit code %d" % (took, second.returncode))
    check(second.returncode == 0, "second start exit code %d" % second.returncode)
    # "At once": a generous bound, since it only connects, sends and ends.
    check(WRAPPER or took < 10, "the second start took %.1f s" % took)
    check(first.poll() is None, "the first instance ended")

    prog.wait_logged(two, count=2)
    log = prog.log()
    check("正在加载目标文件“%s”" % two in log, "log.txt lacks the handed-over path:\n" + log)
    check("(.GIF) Graphics Interchange Format" in log, "log.txt lacks the GIF result:\n" + log)
    check(log.index(one) < log.index(two), "records out of order:\n" + log)
    check(len(prog.windows()) == 1, "the second start showed a window of its own")
    prog.close_window(first, PATIENCE)


def case_killed_first(prog, work):
    """A killed first instance does not keep the next start from working."""
    first = prog.start()
    prog.wait_window()
    first.send_signal(signal.SIGKILL)
    first.wait(PATIENCE)
    check(wait_for(lambda: not prog.windows()), "the killed instance's window stayed")

    path = os.path.join(work, "after.png")
    with open(path, "wb") as f:
        f.write(png_bytes())
    nxt = prog.start(path)
    prog.wait_logged(path)
    check(nxt.poll() is None, "the next start ended instead of running the program")
    prog.wait_window()

    # And it serves later starts in turn.
    again = os.path.join(work, "again.gif")
    with open(again, "wb") as f:
        f.write(GIF)
    later = prog.start(again)
    later.wait(PATIENCE)
    check(later.returncode == 0, "a later start ended with %s" % later.returncode)
    prog.wait_logged(again, count=2)
    prog.close_window(nxt, PATIENCE)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def case_close_while_digesting(prog, work):
    """Closing the window while a large file is digested ends the program quickly."""
    path = os.path.join(work, "large.bin")
    with open(path, "wb") as f:
        f.write(png_bytes())
        f.truncate(64 << 30)  # sparse: 64 GiB that take minutes to hash
    first = prog.start(path)
    prog.wait_logged(path)
    # The digest is under way: the process keeps using CPU after the analysis.
    before = cpu_seconds(first.pid)
    check(wait_for(lambda: cpu_seconds(first.pid) > before + 0.5, limit=PATIENCE),
          "no digest seems to run")
    check(first.poll() is None, "the program ended by itself")
    took = prog.close_window(first, PATIENCE)
    print("window closed while digesting: the program ended in %.3f s" % took)
    # Meant to be well under a second; the bound leaves room for a loaded
    # machine and sanitizer builds.
    check(WRAPPER or took < 5.0, "the program took %.2f s to end" % took)


CASES = {
    "first_start": case_first_start,
    "hand_off": case_hand_off,
    "killed_first": case_killed_first,
    "close_while_digesting": case_close_while_digesting,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-folder", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    if shutil.which("xdotool") is None:
        print("xdotool is not installed (scripts/setup.sh installs it)")
        return 1

    x = XServer()
    root = tempfile.mkdtemp(prefix="quarvex-e2e-")
    work = os.path.join(root, "work")
    os.makedirs(work)
    prog = Program(os.path.abspath(args.program_folder), root, x,
                   md5=args.case == "close_while_digesting")
    try:
        CASES[args.case](prog, work)
        print("PASS", args.case)
        return 0
    except Failure as failure:
        print("FAIL %s: %s" % (args.case, failure))
        prog.report()
        return 1
    finally:
        prog.stop_all()
        x.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
