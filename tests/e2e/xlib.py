"""The few X11 requests the end-to-end tests need that xdotool lacks, on libX11 through ctypes.

- can_connect(display): whether an X server answers there, with the cookie in XAUTHORITY.
- close(window): what a title bar's close button does, a WM_DELETE_WINDOW client message.
- clipboard_text(): the CLIPBOARD selection as UTF-8 text (what Ctrl+C in a message box copied).
"""

import ctypes
import ctypes.util
import time

_lib = None


def _x11():
    global _lib
    if _lib is None:
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                          ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        _lib = lib
    return _lib


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage),
                ("selection", _SelectionEvent), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33
_SELECTION_NOTIFY = 31


class _Display:
    def __enter__(self):
        self.lib = _x11()
        self.dpy = self.lib.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the X display")
        return self

    def __exit__(self, *exc):
        self.lib.XCloseDisplay(self.dpy)

    def atom(self, name):
        return self.lib.XInternAtom(self.dpy, name.encode(), 0)


def can_connect(display):
    """Whether a client may open the display (its server answers and takes the cookie)."""
    lib = _x11()
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        return False
    lib.XCloseDisplay(dpy)
    return True


def close(window):
    """Asks the window to close, as its title bar's close button would (WM_DELETE_WINDOW)."""
    with _Display() as d:
        ev = _Event()
        ev.client.type = _CLIENT_MESSAGE
        ev.client.window = int(window)
        ev.client.message_type = d.atom("WM_PROTOCOLS")
        ev.client.format = 32
        ev.client.l[0] = d.atom("WM_DELETE_WINDOW")
        ev.client.l[1] = 0  # CurrentTime
        if not d.lib.XSendEvent(d.dpy, int(window), 0, 0, ctypes.byref(ev)):
            raise RuntimeError("XSendEvent failed")
        d.lib.XSync(d.dpy, 0)


def clipboard_text(timeout=5.0):
    """The text the CLIPBOARD's owner gives as UTF8_STRING, or None when nobody owns it."""
    with _Display() as d:
        lib, dpy = d.lib, d.dpy
        win = lib.XCreateSimpleWindow(dpy, lib.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
        prop = d.atom("ZQ_E2E_CLIP")
        lib.XConvertSelection(dpy, d.atom("CLIPBOARD"), d.atom("UTF8_STRING"), prop, win, 0)
        lib.XFlush(dpy)
        deadline = time.monotonic() + timeout
        ev = _Event()
        try:
            while time.monotonic() < deadline:
                if not lib.XPending(dpy):
                    time.sleep(0.02)
                    continue
                lib.XNextEvent(dpy, ctypes.byref(ev))
                if ev.type != _SELECTION_NOTIFY:
                    continue
                if ev.selection.property == 0:
                    return None
                kind = ctypes.c_ulong()
                fmt = ctypes.c_int()
                count = ctypes.c_ulong()
                after = ctypes.c_ulong()
                data = ctypes.c_void_p()
                lib.XGetWindowProperty(dpy, win, prop, 0, 1 << 20, 1, 0, ctypes.byref(kind),
                                       ctypes.byref(fmt), ctypes.byref(count),
                                       ctypes.byref(after), ctypes.byref(data))
                if not data.value:
                    return ""
                text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
                lib.XFree(data)
                return text
            return None
        finally:
            lib.XDestroyWindow(dpy, win)
