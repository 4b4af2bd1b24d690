#!/usr/bin/python3
"""One fullscreen window of a real toolkit that counts the wheel steps it is given.

    wheel_window.py --toolkit gtk|qt --out FILE

FILE holds the steps so far, "DOWN RIGHT" (a step up or left counts -1), rewritten
whole after each wheel event (through a rename); FILE.ready is written once the window
covers its monitor and a motion came over it at that size. Steps are the toolkit's
own: GTK's smooth deltas, 1 a step, which its scrolled views read (it gives every step
as a scroll direction as well, which is not counted again); Qt's angle delta in
eighths of a degree, 120 a step.
"""

import argparse
import os
import sys


class Steps:
    def __init__(self, out):
        self.out = out
        self.down = 0.0
        self.right = 0.0
        self.ready_written = False

    def add(self, down, right):
        self.down += down
        self.right += right
        tmp = self.out + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write("%g %g\n" % (self.down, self.right))
        os.replace(tmp, self.out)

    def ready(self):
        if self.ready_written:
            return
        self.ready_written = True
        with open(self.out + ".ready", "w", encoding="utf-8") as f:
            f.write("ready\n")


def run_gtk(steps):
    import gi

    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, Gtk

    window = Gtk.Window()
    window.add_events(Gdk.EventMask.SCROLL_MASK | Gdk.EventMask.SMOOTH_SCROLL_MASK
                      | Gdk.EventMask.ENTER_NOTIFY_MASK | Gdk.EventMask.POINTER_MOTION_MASK)
    state = {"full": False, "in": False}

    def maybe_ready():
        if state["full"] and state["in"]:
            steps.ready()

    def scroll(_w, event):
        direction = event.direction
        if direction == Gdk.ScrollDirection.SMOOTH:
            ok, dx, dy = event.get_scroll_deltas()
            # A wheel step is a smooth delta of 1; a stop event carries none.
            steps.add(dy, dx)
        return True

    def entered(*_):
        state["in"] = True
        maybe_ready()
        return False

    def changed(_w, event):
        full = bool(event.new_window_state & Gdk.WindowState.FULLSCREEN)
        print("full screen" if full else "not full screen", file=sys.stderr, flush=True)
        # Only a motion over the window at its full size counts: the first wheel steps
        # right after it took that size were lost under load.
        if full and not state["full"]:
            state["in"] = False
        state["full"] = full
        maybe_ready()
        return False

    window.connect("scroll-event", scroll)
    window.connect("motion-notify-event", entered)
    window.connect("window-state-event", changed)
    window.connect("destroy", Gtk.main_quit)
    window.fullscreen()
    window.show_all()
    Gtk.main()


def run_qt(steps):
    from PyQt5.QtCore import Qt
    from PyQt5.QtWidgets import QApplication, QWidget

    class Window(QWidget):
        def __init__(self):
            super().__init__()
            self.setMouseTracking(True)
            self.inside = False
            self.full = bool(self.windowState() & Qt.WindowFullScreen)

        def wheelEvent(self, event):
            delta = event.angleDelta()
            # Qt's angle is positive away from the user (up): a step down is -120.
            steps.add(-delta.y() / 120.0, -delta.x() / 120.0)
            event.accept()

        def maybe_ready(self):
            if self.full and self.inside:
                steps.ready()

        def mouseMoveEvent(self, event):
            self.inside = True
            self.maybe_ready()

        def changeEvent(self, event):
            # It comes already while the widget is made. Only a motion over the window
            # at its full size counts, as for GTK.
            full = bool(self.windowState() & Qt.WindowFullScreen)
            if full and not getattr(self, "full", False):
                self.inside = False
            self.full = full
            if hasattr(self, "inside"):
                self.maybe_ready()
            super().changeEvent(event)

    app = QApplication(sys.argv[:1])
    window = Window()
    window.showFullScreen()
    app.exec_()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--toolkit", choices=["gtk", "qt"], required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    steps = Steps(args.out)
    {"gtk": run_gtk, "qt": run_qt}[args.toolkit](steps)


if __name__ == "__main__":
    main()
