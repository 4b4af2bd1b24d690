#!/usr/bin/python3
"""One window of a real toolkit with one focused multi-line text widget.

The text tests type into it and read back what the toolkit made of the key events:
after every change the widget's whole text is written to OUT (UTF-8, through OUT.tmp
and a rename, so a reader never sees half a write), and OUT.ready is written once the
widget has keyboard focus, so a test knows when typing can start.

    text_window.py --toolkit gtk|gtk4|qt|tk --out FILE [--fullscreen]

With --fullscreen the window covers its monitor, so that a test knows where its text
begins (its first character at the top left corner); OUT.ready waits for that too.

The toolkit's own environment picks the display: DISPLAY, WAYLAND_DISPLAY,
GDK_BACKEND=wayland|x11, QT_QPA_PLATFORM=wayland|xcb. The toolkits' bindings are the
system's packages (python3-gi, python3-pyqt5, python3-tk), so the script runs under
the system's interpreter, not whichever python3 comes first on PATH. Give it an
XDG_RUNTIME_DIR of the test's own: Qt otherwise makes one under /tmp.
"""

import argparse
import os
import sys

# How soon a widget's text is written after it changes: on a timeout, which runs beside
# the toolkit's events, at their priority.
FLUSH_MS = 20


class Recorder:
    """Writes the text and the ready mark the way the tests read them."""

    def __init__(self, out):
        self.out = out
        self.ready_written = False

    def text(self, text):
        tmp = self.out + ".tmp"
        with open(tmp, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        os.replace(tmp, self.out)

    def focused(self):
        if self.ready_written:
            return
        self.ready_written = True
        self.text("")
        with open(self.out + ".ready", "w", encoding="utf-8") as f:
            f.write("ready\n")


def run_gtk(rec, fullscreen):
    import gi

    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, GLib, Gtk

    window = Gtk.Window(title="text_window gtk")
    window.set_default_size(900, 700)
    window.move(0, 0)
    window.connect("destroy", Gtk.main_quit)
    scroller = Gtk.ScrolledWindow()
    view = Gtk.TextView()
    view.set_wrap_mode(Gtk.WrapMode.CHAR)
    buffer = view.get_buffer()
    pending = []

    def flush():
        pending.clear()
        rec.text(buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True))
        return False

    def changed(_buffer):
        # One write per burst of changes. Not on idle: a toolkit busy with a backlog of
        # keys never idles, and its text would stay unwritten until the last key.
        if not pending:
            pending.append(GLib.timeout_add(FLUSH_MS, flush))

    buffer.connect("changed", changed)
    state = {"focus": False, "full": not fullscreen}

    def maybe_ready():
        if state["focus"] and state["full"]:
            rec.focused()

    def focus_in(*_):
        state["focus"] = True
        maybe_ready()
        return False

    def window_state(_window, event):
        if event.new_window_state & Gdk.WindowState.FULLSCREEN:
            state["full"] = True
            maybe_ready()
        return False

    view.connect("focus-in-event", focus_in)
    window.connect("window-state-event", window_state)
    scroller.add(view)
    window.add(scroller)
    window.show_all()
    if fullscreen:
        window.fullscreen()
    view.grab_focus()
    # Without a window manager GDK gives the window the X focus itself.
    window.present()
    Gtk.main()


def run_gtk4(rec, fullscreen):
    import gi

    gi.require_version("Gtk", "4.0")
    from gi.repository import GLib, Gtk

    loop = GLib.MainLoop()
    window = Gtk.Window(title="text_window gtk4")
    window.set_default_size(900, 700)
    window.connect("close-request", lambda *_: loop.quit() or False)
    scroller = Gtk.ScrolledWindow()
    view = Gtk.TextView()
    view.set_wrap_mode(Gtk.WrapMode.CHAR)
    buffer = view.get_buffer()
    pending = []

    def flush():
        pending.clear()
        rec.text(buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True))
        return False

    def changed(_buffer):
        if not pending:
            pending.append(GLib.timeout_add(FLUSH_MS, flush))

    buffer.connect("changed", changed)
    # The view takes the focus inside its window before the window has the keyboard:
    # ready once both are so.
    def maybe_ready(*_):
        if window.is_active() and view.has_focus() and (window.is_fullscreen() or not fullscreen):
            rec.focused()

    focus = Gtk.EventControllerFocus()
    focus.connect("enter", maybe_ready)
    view.add_controller(focus)
    window.connect("notify::is-active", maybe_ready)
    window.connect("notify::fullscreened", maybe_ready)
    scroller.set_child(view)
    window.set_child(scroller)
    if fullscreen:
        window.fullscreen()
    window.present()
    view.grab_focus()
    loop.run()


def run_qt(rec, fullscreen):
    from PyQt5.QtCore import QTimer
    from PyQt5.QtWidgets import QApplication, QPlainTextEdit

    class Edit(QPlainTextEdit):
        def focusInEvent(self, event):
            super().focusInEvent(event)
            covers()

    def covers():
        # The compositor makes the window full-screen some time after it is asked to.
        if not fullscreen or edit.geometry() == edit.screen().geometry():
            rec.focused()
        else:
            QTimer.singleShot(50, covers)

    app = QApplication(sys.argv[:1])
    edit = Edit()
    edit.setWindowTitle("text_window qt")
    edit.setLineWrapMode(QPlainTextEdit.WidgetWidth)
    edit.resize(900, 700)
    edit.move(0, 0)
    timer = QTimer()
    timer.setSingleShot(True)
    timer.setInterval(FLUSH_MS)
    timer.timeout.connect(lambda: rec.text(edit.toPlainText()))

    def changed():
        # Started by the first change, not again by each: a stream of keys that
        # restarted it would hold the write back until the stream paused.
        if not timer.isActive():
            timer.start()

    edit.textChanged.connect(changed)
    if fullscreen:
        edit.showFullScreen()
    else:
        edit.show()
    edit.activateWindow()
    edit.setFocus()
    sys.exit(app.exec_())


def run_tk(rec, _fullscreen):
    import tkinter

    root = tkinter.Tk()
    root.title("text_window tk")
    root.geometry("900x700+0+0")
    text = tkinter.Text(root, wrap="char", undo=False)
    text.pack(fill="both", expand=True)
    pending = []

    def flush():
        pending.clear()
        rec.text(text.get("1.0", "end-1c"))

    def modified(_event):
        text.edit_modified(False)
        if not pending:
            pending.append(root.after(FLUSH_MS, flush))

    text.bind("<<Modified>>", modified)
    text.bind("<FocusIn>", lambda _event: rec.focused())

    def take_focus():
        # Without a window manager nothing else gives the window the X focus.
        text.focus_force()

    root.after(50, take_focus)
    root.mainloop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--toolkit", choices=("gtk", "gtk4", "qt", "tk"), required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--fullscreen", action="store_true")
    args = parser.parse_args()
    rec = Recorder(args.out)
    runs = {"gtk": run_gtk, "gtk4": run_gtk4, "qt": run_qt, "tk": run_tk}
    runs[args.toolkit](rec, args.fullscreen)


if __name__ == "__main__":
    main()
