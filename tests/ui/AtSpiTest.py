#!/usr/bin/python3
"""The built program as a screen reader meets it over AT-SPI, on a display of its own.

Run as: python3 AtSpiTest.py <quorlane binary> (the CTest entry does this). The test starts its
own X server and session bus and ends them: the server picks a free display itself (-displayfd)
and says which once it takes connections, so no other display of the machine or of a test run
beside this one can be met. Checks that the window is a frame, that the read-only boxes refuse
a screen reader's text while the count box takes it, and that during a long add the disabled
column refuses values, toggles and text, with nothing of it carried out after the add.
Exits 0 when all hold, 1 when one fails, 77 when AT-SPI's Python bindings are missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import gi  # noqa: F401  (pyatspi's own dependency, found without touching any bus)
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        raise ImportError("pyatspi")
except ImportError:
    sys.exit(77)
if shutil.which("Xvfb") is None or shutil.which("dbus-daemon") is None:
    sys.exit(77)
pyatspi = None  # imported once the test's own bus is up, since the bindings find it at import

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def wait_for(condition, seconds=20):
    """Polls condition until it holds or the time is up; returns its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "quorlane" and app.childCount > 0:
            return app
    return None


def descendants(accessible):
    found = [accessible]
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            found.extend(descendants(child))
    return found


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def read_line(fd, what, seconds=60):
    """The first line a starting server writes to fd; raises when none comes in time."""
    text = b""
    deadline = time.monotonic() + seconds
    while not text.endswith(b"\n"):
        if time.monotonic() > deadline:
            raise RuntimeError(what + " did not start")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise RuntimeError(what + " did not start")
        text += chunk
    os.close(fd)
    return text.decode().strip()


class World:
    """A display and a session bus of this test's own; every process started here ends here."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="quorlane-at-spi-")
        self.processes = []
        self.environment = {k: v for k, v in os.environ.items()
                            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                         "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM")}
        self.environment["XDG_RUNTIME_DIR"] = self.folder

    def start(self, arguments, **options):
        process = subprocess.Popen(arguments, env=self.environment, stdin=subprocess.DEVNULL,
                                   **options)
        self.processes.append(process)
        return process

    def open(self):
        read, write = os.pipe()
        # -noreset: by default the server resets when its last client leaves, and a client
        # that connects in that moment is turned away; the accessibility bus's launcher is
        # such a client, and the program starts while it comes and goes.
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                   stderr=subprocess.DEVNULL)
        os.close(write)
        self.environment["DISPLAY"] = ":" + read_line(read, "Xvfb")
        read, write = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write,
                    "--address=unix:path=" + os.path.join(self.folder, "bus")],
                   pass_fds=(write,))
        os.close(write)
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = read_line(read, "The session bus")
        # The bindings read the bus and the display from this process's environment.
        os.environ.update(DISPLAY=self.environment["DISPLAY"],
                          DBUS_SESSION_BUS_ADDRESS=self.environment["DBUS_SESSION_BUS_ADDRESS"])

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def main():
    world = World()
    try:
        world.open()
        return check_program(world)
    finally:
        world.close()


def check_program(world):
    global pyatspi
    import pyatspi as bindings
    pyatspi = bindings
    environment = dict(world.environment, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([sys.argv[1]], env=environment)
    try:
        app = wait_for(application)
        if app is None:
            print("FAIL: the program never showed on the accessibility bus")
            return 1
        window = app.getChildAtIndex(0)
        check(window.getRoleName() == "frame", "the window is a %s" % window.getRoleName())
        controls = {c.name: c for c in descendants(window) if c.name}

        read_only = ["Points", "Min. Height", "Height", "Avg. Root Dist", "Angle in degrees",
                     "X Shift in pixels", "Y Shift in pixels"]
        for name in read_only:
            box = controls[name]
            before = text_of(box)
            try:
                answered = box.queryEditableText().setTextContents("999")
            except NotImplementedError:  # no editable text offered: the answer is a failure
                answered = False
            check(not answered, "%s answered a screen reader's text with success" % name)
            check(text_of(box) == before, "%s took a screen reader's text" % name)
        count = controls["Points to add"]
        count.queryEditableText().setTextContents("20000000")
        check(text_of(count) == "20000000", "the count box refused a screen reader's text")

        # A long add, and the column worked by the screen reader while it runs.
        controls["Add Random"].queryAction().doAction(0)
        cancel = wait_for(lambda: next((c for i in range(app.childCount)
                                        for c in descendants(app.getChildAtIndex(i))
                                        if c.name == "Cancel"), None))
        check(cancel is not None, "the add showed no progress")
        sliders = ["Angle", "X Shift", "Y Shift"]
        for name in sliders:
            controls[name].queryValue().currentValue = 40
        for name in ["Show Original Layer", "Show Transformed Layer"]:
            try:
                controls[name].queryAction().doAction(0)
            except Exception:  # refused: AT-SPI reports it as an error
                pass
        count.queryEditableText().setTextContents("5")
        if cancel is not None:
            cancel.queryAction().doAction(0)
        wait_for(lambda: text_of(controls["Points"]) != "3")
        check(text_of(controls["Points"]) != "3", "the add never ended")
        # A follower would have run by the time the statistics are shown; give it a moment more.
        wait_for(lambda: any(controls[n].queryValue().currentValue != 0 for n in sliders), 1)
        for name in sliders:
            check(controls[name].queryValue().currentValue == 0, "%s moved during the add" % name)
        for name in ["Angle in degrees", "X Shift in pixels", "Y Shift in pixels"]:
            check(text_of(controls[name]) == "0", "%s changed during the add" % name)
        for name in ["Show Original Layer", "Show Transformed Layer"]:
            check(controls[name].getState().contains(pyatspi.STATE_CHECKED),
                  "%s was toggled during the add" % name)
        check(text_of(count) == "20000000", "the count box took text during the add")
    finally:
        program.kill()
        program.wait()
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
