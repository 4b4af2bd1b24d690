#!/usr/bin/python3
"""The engine of the input context that has IBus's focus, as the session's user sees it.

    ibus_engine.py            prints its name, or nothing where it has none
    ibus_engine.py --set NAME makes NAME the engine, as gnome-shell does for a source

IBus is found as its clients find it (IBUS_ADDRESS, else the file that ibus-daemon
leaves for the session's display). Exits 1 where IBus cannot be reached.
"""

import sys

import gi

gi.require_version("IBus", "1.0")
from gi.repository import IBus  # noqa: E402


def main():
    bus = IBus.Bus()
    if not bus.is_connected():
        return 1
    if len(sys.argv) == 3 and sys.argv[1] == "--set":
        return 0 if bus.set_global_engine(sys.argv[2]) else 1
    engine = bus.get_global_engine()
    print(engine.get_name() if engine is not None else "")
    return 0


sys.exit(main())
