"""What the Python tests of the Windows build share: running a program of
the build under Wine (BUILD/wine-run.sh: the build's own prefix, code page
932), Windows paths of Linux files, the files of a folder, and checks that
report one line each and fail the test at the end."""

import os
import subprocess
import tempfile
import time


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, ok, what, detail=""):
        if ok:
            print("ok: " + what)
        else:
            self.failures += 1
            print("FAILED: " + what)
            if detail:
                print("  " + str(detail).replace("\n", "\n  "))
        return ok

    def status(self):
        return 1 if self.failures else 0


def win(path):
    """The Windows path of a Linux path: Wine's drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def files(folder):
    """The files under `folder` by name, as Wine names them on Linux
    (UTF-8), with their bytes."""
    found = {}
    if os.path.isdir(folder):
        for top, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(top, name)
                found[os.path.relpath(path, folder)] = read(path)
    return found


def desktop(build):
    """The Linux path of the prefix's Desktop folder, where the program's
    extraction folder lies when no archiver names another."""
    done = subprocess.run([os.path.join(build, "wine-run.sh"), "cmd", "/c", "echo %USERPROFILE%\\Desktop"],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    path = done.stdout.decode("cp932").strip()
    unix = subprocess.run(["sh", "-c", '. "$1/wine-env.sh" 2>/dev/null; winepath -u "$2"', "sh", build, path],
                          capture_output=True, timeout=120)
    return unix.stdout.decode().strip()


def summary(found):
    return "{" + ", ".join("%s: %d bytes" % (n, len(b)) for n, b in sorted(found.items())) + "}"


def environment(env):
    """This process's environment for a program under test: no extraction
    folder or temporary file inherited from the caller, the shipped decoder
    unattended (it reports on standard error the folder it would open and
    the box it would show), then `env`."""
    full = dict(os.environ)
    full.pop("PARVONEL_TEMP_FILE", None)
    full.pop("PARVONEL_EXTRACT_DIR", None)
    full["PARVONEL_EXTRACT_UNATTENDED"] = "1"
    full.update(env or {})
    return full


class Run:
    """A program of the build run under Wine to its end. Its output is in
    the code page (Shift_JIS) and read as such, line ends as LF."""

    def __init__(self, build, args, env=None, started=None, timeout=300):
        if started is None:
            started = Start(build, args, env)
        out, err = started.process.communicate(timeout=timeout)
        self.status = started.process.returncode
        self.out = out.decode("cp932", "replace").replace("\r\n", "\n")
        self.err = err.decode("cp932", "replace").replace("\r\n", "\n")
        lines = self.err.split("\n")
        self.boxes = [l[len("message box: "):] for l in lines if l.startswith("message box: ")]
        self.opened = [l[len("open folder: "):] for l in lines if l.startswith("open folder: ")]

    def __str__(self):
        return "status %d; out: %r; err: %r" % (self.status, self.out, self.err)


class Start:
    """A program of the build started under Wine and not waited for:
    Run(build, None, started=this) waits for it."""

    def __init__(self, build, args, env=None):
        self.process = subprocess.Popen([os.path.join(build, "wine-run.sh")] + args, env=environment(env),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)


class UserRun:
    """parvonel.exe run as a user runs it, starting its decoder on its own.

    Its output goes to files, not pipes: a folder the program opens in
    Explorer may hold an inherited pipe for as long as the window stays,
    so the end of a pipe says nothing. The run is over once the program
    has exited and the decoder it started, if any, has said its last line
    ("open folder: " or "message box: ", as it does unattended). Status
    None: the program did not end within `timeout` seconds; `decoder_done`
    False: its decoder did not."""

    def __init__(self, build, args, env=None, timeout=120):
        with tempfile.TemporaryDirectory(prefix="run.", dir=os.path.join(build, "wine")) as folder:
            out_path, err_path = os.path.join(folder, "out"), os.path.join(folder, "err")
            with open(out_path, "wb") as out, open(err_path, "wb") as err:
                process = subprocess.Popen([os.path.join(build, "wine-run.sh")] + args, env=environment(env),
                                           stdin=subprocess.DEVNULL, stdout=out, stderr=err)
                try:
                    self.status = process.wait(timeout=timeout)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                    self.status = None
            deadline = time.time() + timeout
            while True:
                self.out = read(out_path).decode("cp932", "replace").replace("\r\n", "\n")
                self.err = read(err_path).decode("cp932", "replace").replace("\r\n", "\n")
                lines = self.err.split("\n")
                started = any(l.startswith("launch: ") for l in lines)
                self.decoder_done = not started or any(
                    l.startswith("open folder: ") or l.startswith("message box: ") for l in lines)
                if self.decoder_done or time.time() > deadline:
                    break
                time.sleep(0.1)

    def __str__(self):
        return "status %s; out: %r; err: %r" % (self.status, self.out, self.err)
