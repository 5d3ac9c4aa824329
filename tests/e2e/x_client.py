#!/usr/bin/python3
"""Another X client for the end-to-end tests: maps a window named "other-program" and grabs the key
combinations given as arguments ("mod1+F6": X modifier names joined with a key symbol name), in
every state of the lock keys, as a program with shortcuts of its own does. Prints "ready <window>"
and holds everything until its standard input closes. With "--mask" alone it prints the pointer's
modifier mask (16: NumLock is on) and ends."""
import ctypes
import sys

x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                       ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

MASKS = {'shift': 1, 'lock': 2, 'control': 4, 'mod1': 8, 'mod2': 16, 'mod4': 64}
LOCKS = [0, MASKS['lock'], MASKS['mod2'], MASKS['lock'] | MASKS['mod2']]

display = x.XOpenDisplay(None)
if not display:
    sys.exit('cannot open the display')
root = x.XDefaultRootWindow(display)
if sys.argv[1:] == ['--mask']:
    u = ctypes.c_ulong()
    i = ctypes.c_int()
    mask = ctypes.c_uint()
    x.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    x.XQueryPointer(display, root, ctypes.byref(u), ctypes.byref(u), ctypes.byref(i), ctypes.byref(i),
                    ctypes.byref(i), ctypes.byref(i), ctypes.byref(mask))
    print(mask.value)
    sys.exit(0)
window = x.XCreateSimpleWindow(display, root, 40, 40, 500, 300, 1, 0, 0xFFFFFF)
x.XStoreName(display, window, b'other-program')
x.XMapWindow(display, window)
for spec in sys.argv[1:]:
    *mods, key = spec.split('+')
    mask = sum(MASKS[m] for m in mods)
    code = x.XKeysymToKeycode(display, x.XStringToKeysym(key.encode()))
    for lock in LOCKS:
        x.XGrabKey(display, code, mask | lock, root, 0, 1, 1)  # GrabModeAsync = 1
x.XSync(display, 0)
print('ready', window, flush=True)
sys.stdin.read()
