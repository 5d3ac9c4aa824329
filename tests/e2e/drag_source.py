# A window titled "drag source" whose whole area starts a drag of the file named on the command
# line, as a file manager offers one (text/uri-list). Run with Debian's /usr/bin/python3 (gi).
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, Gio, Gtk  # noqa: E402

uri = Gio.File.new_for_path(sys.argv[1]).get_uri()
window = Gtk.Window(title='drag source')
window.set_default_size(120, 120)
window.move(1460, 20)
box = Gtk.EventBox()
box.add(Gtk.Label(label='drag me'))
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new('text/uri-list', 0, 0)], Gdk.DragAction.COPY)
box.connect('drag-data-get', lambda _w, _c, data, _i, _t: data.set_uris([uri]))
window.add(box)
window.connect('destroy', Gtk.main_quit)
window.show_all()
Gtk.main()
