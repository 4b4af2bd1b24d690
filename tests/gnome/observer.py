#!/usr/bin/python3
"""A GTK client of the tests that watches what reaches the GNOME compositor's clients.

One fullscreen window on every monitor; each writes what it is given, one JSON object
a line on standard output, in order of arrival:

    {"k": "ready"}                                 every window is up
    {"k": "focus"}                                 a window has the keyboard
    {"k": "motion", "x": X, "y": Y, ...}           the pointer in the layout
    {"k": "button", "b": 1|2|3, "press": bool, ...}
    {"k": "key", "code": EVDEV, "keyval": K, "text": "a", "press": bool, ...}
    {"k": "scroll", "dx": DX, "dy": DY, "dir": "up"|"down"|"left"|"right"|"smooth", ...}

Each but the first two carries the modifiers in effect: "shift", "control", "alt",
"logo", and "other" for any beyond them (Caps Lock, Num Lock, the third level); and
the event's time stamp in milliseconds, "time". Run under the system's interpreter,
which has the GTK bindings.
"""

import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

# X keycodes are the Linux input codes plus 8.
XKB_OFFSET = 8


def say(**fields):
    sys.stdout.write(json.dumps(fields, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def modifiers(state):
    return {
        "shift": bool(state & Gdk.ModifierType.SHIFT_MASK),
        "control": bool(state & Gdk.ModifierType.CONTROL_MASK),
        "alt": bool(state & Gdk.ModifierType.MOD1_MASK),
        "logo": bool(state & (Gdk.ModifierType.SUPER_MASK | Gdk.ModifierType.MOD4_MASK)),
        "other": bool(state & (Gdk.ModifierType.LOCK_MASK | Gdk.ModifierType.MOD2_MASK
                               | Gdk.ModifierType.MOD3_MASK | Gdk.ModifierType.MOD5_MASK)),
    }


def stamped(event):
    return dict(time=event.time, **modifiers(event.state))


def watch(window, origin, mapped):
    ox, oy = origin

    def motion(_w, event):
        say(k="motion", x=event.x + ox, y=event.y + oy, **stamped(event))
        return False

    def button(_w, event):
        if event.type in (Gdk.EventType.BUTTON_PRESS, Gdk.EventType.BUTTON_RELEASE):
            say(k="button", b=event.button, press=event.type == Gdk.EventType.BUTTON_PRESS,
                x=event.x + ox, y=event.y + oy, **stamped(event))
        return True

    def key(_w, event):
        text = chr(Gdk.keyval_to_unicode(event.keyval) or 0)
        say(k="key", code=event.hardware_keycode - XKB_OFFSET, keyval=event.keyval,
            text=text if text != "\0" else "", press=event.type == Gdk.EventType.KEY_PRESS,
            **stamped(event))
        return True

    def scroll(_w, event):
        names = {Gdk.ScrollDirection.UP: "up", Gdk.ScrollDirection.DOWN: "down",
                 Gdk.ScrollDirection.LEFT: "left", Gdk.ScrollDirection.RIGHT: "right",
                 Gdk.ScrollDirection.SMOOTH: "smooth"}
        ok, dx, dy = event.get_scroll_deltas()
        say(k="scroll", dir=names.get(event.direction, "?"), dx=dx if ok else 0,
            dy=dy if ok else 0, **stamped(event))
        return True

    window.add_events(Gdk.EventMask.POINTER_MOTION_MASK | Gdk.EventMask.BUTTON_PRESS_MASK
                      | Gdk.EventMask.BUTTON_RELEASE_MASK | Gdk.EventMask.KEY_PRESS_MASK
                      | Gdk.EventMask.KEY_RELEASE_MASK | Gdk.EventMask.SCROLL_MASK
                      | Gdk.EventMask.ENTER_NOTIFY_MASK)
    window.connect("motion-notify-event", motion)
    window.connect("enter-notify-event", motion)
    window.connect("button-press-event", button)
    window.connect("button-release-event", button)
    window.connect("key-press-event", key)
    window.connect("key-release-event", key)
    window.connect("scroll-event", scroll)
    window.connect("focus-in-event", lambda *_: say(k="focus") or False)
    window.connect("window-state-event", mapped)

    def realized(_w):
        # GDK holds the last motion of a burst until the frame clock flushes events,
        # and merges motions that wait: every motion is wanted, and as it comes.
        window.get_window().set_event_compression(False)
        window.add_tick_callback(lambda *_: True)

    window.connect("realize", realized)


def main():
    display = Gdk.Display.get_default()
    screen = Gdk.Screen.get_default()
    count = display.get_n_monitors()
    up = set()

    def mapped_on(index):
        def mapped(_w, event):
            if event.new_window_state & Gdk.WindowState.FULLSCREEN and index not in up:
                up.add(index)
                if len(up) == count:
                    say(k="ready")
            return False
        return mapped

    windows = []
    for index in range(count):
        geometry = display.get_monitor(index).get_geometry()
        window = Gtk.Window(title="observer %d" % index)
        window.connect("destroy", Gtk.main_quit)
        watch(window, (geometry.x, geometry.y), mapped_on(index))
        window.show_all()
        window.fullscreen_on_monitor(screen, index)
        windows.append(window)
    Gtk.main()


if __name__ == "__main__":
    main()
