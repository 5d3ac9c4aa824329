#!/usr/bin/python3
"""Another X client for the end-to-end tests: maps a window named "other-program" and grabs the key
combinations given as arguments ("mod1+F6": X modifier names joined with a key symbol name), in
every state of the lock keys, as a program with shortcuts of its own does. Prints "ready <window>",
then "typed <text>" for each key typed into its window, and holds everything until its standard
input closes.
With "--grab-pointer" alone it grabs the pointer, prints X's answer (0: it could) and ends.
With "--mask" alone it prints the pointer's modifier mask (16: NumLock is on) and ends.
With "--panel LEFT TOP" it maps instead two dock windows, a bar LEFT pixels wide along the screen's
left edge and one TOP pixels high along its top, each reserving its edge with a strut as a desktop
panel does, prints "ready <top bar> <left bar>" and holds them."""
import ctypes
import os
import select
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
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]

MASKS = {'shift': 1, 'lock': 2, 'control': 4, 'mod1': 8, 'mod2': 16, 'mod4': 64}
LOCKS = [0, MASKS['lock'], MASKS['mod2'], MASKS['lock'] | MASKS['mod2']]

display = x.XOpenDisplay(None)
if not display:
    sys.exit('cannot open the display')
root = x.XDefaultRootWindow(display)
if sys.argv[1:] == ['--grab-pointer']:
    # Grabs the pointer as a program's own menu would, prints X's answer (0: GrabSuccess, 1:
    # AlreadyGrabbed) and lets go.
    x.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    print(x.XGrabPointer(display, root, 0, 4, 1, 1, 0, 0, 0))  # ButtonPressMask, GrabModeAsync, CurrentTime
    x.XUngrabPointer(display, 0)
    x.XSync(display, 0)
    sys.exit(0)
if sys.argv[1:] == ['--mask']:
    u = ctypes.c_ulong()
    i = ctypes.c_int()
    mask = ctypes.c_uint()
    x.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    x.XQueryPointer(display, root, ctypes.byref(u), ctypes.byref(u), ctypes.byref(i), ctypes.byref(i),
                    ctypes.byref(i), ctypes.byref(i), ctypes.byref(mask))
    print(mask.value)
    sys.exit(0)


def panel(x_, y, width, height, strut):
    """A dock window with `strut` (_NET_WM_STRUT_PARTIAL's twelve values, the first four also as
    _NET_WM_STRUT)."""
    def atom(name):
        return x.XInternAtom(display, name.encode(), 0)
    bar = x.XCreateSimpleWindow(display, root, x_, y, width, height, 0, 0, 0x336699)
    dock = (ctypes.c_long * 1)(atom('_NET_WM_WINDOW_TYPE_DOCK'))
    x.XChangeProperty(display, bar, atom('_NET_WM_WINDOW_TYPE'), atom('ATOM'), 32, 0, dock, 1)
    values = (ctypes.c_long * 12)(*strut)
    x.XChangeProperty(display, bar, atom('_NET_WM_STRUT_PARTIAL'), atom('CARDINAL'), 32, 0, values, 12)
    x.XChangeProperty(display, bar, atom('_NET_WM_STRUT'), atom('CARDINAL'), 32, 0, values, 4)
    # WM_NORMAL_HINTS (eighteen values, the flags first): the position and size are the program's
    # own (USPosition, USSize, PPosition, PSize), so the window manager leaves the bar on its edge.
    hints = (ctypes.c_long * 18)(1 | 2 | 4 | 8, x_, y, width, height)
    x.XChangeProperty(display, bar, atom('WM_NORMAL_HINTS'), atom('WM_SIZE_HINTS'), 32, 0, hints, 18)
    x.XMapWindow(display, bar)
    return bar


if sys.argv[1:2] == ['--panel']:
    left, top = int(sys.argv[2]), int(sys.argv[3])
    width, height = x.XDisplayWidth(display, 0), x.XDisplayHeight(display, 0)
    # left, right, top, bottom, then the start and end of each along its edge
    top_bar = panel(0, 0, width, top, [0, 0, top, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])
    left_bar = panel(0, top, left, height - top, [left, 0, 0, 0, top, height - 1, 0, 0, 0, 0, 0, 0])
    x.XSync(display, 0)
    print('ready', top_bar, left_bar, flush=True)
    sys.stdin.read()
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
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XSelectInput(display, window, 1)  # KeyPressMask
x.XSync(display, 0)
print('ready', window, flush=True)

x.XConnectionNumber.argtypes = x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XLookupString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
event = (ctypes.c_long * 24)()  # an XEvent
text = ctypes.create_string_buffer(16)
while True:
    while x.XPending(display):
        x.XNextEvent(display, event)
        if ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0] == 2:  # KeyPress
            n = x.XLookupString(event, text, len(text), None, None)
            if n > 0:
                print('typed', text.raw[:n].decode(errors='replace'), flush=True)
    ready, _, _ = select.select([x.XConnectionNumber(display), 0], [], [])
    if 0 in ready and not os.read(0, 4096):
        break
