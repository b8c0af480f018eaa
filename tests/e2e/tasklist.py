"""What a desktop's tasklist sees of the program and does to it, through libwnck as the
panels of GNOME, Xfce and MATE use it.

    tasklist.py entries PID       the ids of the program's windows that have a task button
    tasklist.py minimize XID      the task button's "Minimise"
    tasklist.py activate XID      a click on the task button
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("Wnck", "3.0")
from gi.repository import Gdk, GdkX11, Wnck  # noqa: E402


def main():
    Gdk.init([])
    Wnck.set_client_type(Wnck.ClientType.PAGER)
    screen = Wnck.Screen.get_default()
    screen.force_update()
    command, arg = sys.argv[1], int(sys.argv[2], 0)
    if command == "entries":
        for w in screen.get_windows():
            if w.get_pid() == arg and not w.is_skip_tasklist():
                print(hex(w.get_xid()))
        return 0
    window = next((w for w in screen.get_windows() if w.get_xid() == arg), None)
    if window is None:
        print(f"no window {arg:#x} in the tasklist", file=sys.stderr)
        return 1
    # A panel passes the time of the click; the server's time stands in for it.
    now = GdkX11.x11_get_server_time(Gdk.get_default_root_window())
    if command == "minimize":
        window.minimize()
    elif command == "activate":
        window.activate(now)
    else:
        print(f"unknown command {command}", file=sys.stderr)
        return 2
    Gdk.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
