"""Types keys through the X server's test extension, as a keyboard would, into the window that
has the focus. Needs only the X libraries (libX11, libXtst) that xdotool already brings.

As a module: XTestKeyboard().press(keycode) and friends (bench/tone_latency.sh times its presses
with it). As a program: xtest_keys.py KEYSYM COUNT SECONDS spreads COUNT presses of KEYSYM (an X
key name: x, space, Escape) evenly over SECONDS (test/e2e/e2e_lib.bash's press_keys).
"""

import ctypes
import ctypes.util
import sys
import time


class XTestKeyboard:
    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("xtest_keys: cannot open the display")

    def keycode(self, keysym):
        """The key that types the X key name keysym; exits when the keyboard has none."""
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(keysym.encode()))
        if code == 0:
            sys.exit("xtest_keys: no key for " + keysym)
        return code

    def down(self, code):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)

    def up(self, code):
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)

    def sync(self):
        """Returns once the X server has taken every event sent so far."""
        self.x11.XSync(self.display, 0)


def spread(keysym, count, seconds):
    keyboard = XTestKeyboard()
    code = keyboard.keycode(keysym)
    chunk = 100
    start = time.monotonic()
    for i in range(count):
        keyboard.down(code)
        keyboard.up(code)
        if (i + 1) % chunk == 0 or i + 1 == count:
            keyboard.sync()
            ahead = start + seconds * (i + 1) / count - time.monotonic()
            if ahead > 0:
                time.sleep(ahead)
    print("%d presses of %s in %.2f s" % (count, keysym, time.monotonic() - start))


if __name__ == "__main__":
    spread(sys.argv[1], int(sys.argv[2]), float(sys.argv[3]))
