#!/usr/bin/python3
# A tray host for the end-to-end tests: owns org.kde.StatusNotifierWatcher on the session bus
# (DBUS_SESSION_BUS_ADDRESS) and shows nothing, but reads every item that registers. It prints
# "ready" once it owns the name, then one JSON line per event: {"registered": ...} with the item's
# properties when an item registers, {"unregistered": service} when its owner leaves the bus.
# On its standard input it takes a host's acts, one a line, and answers each with a JSON line
# {"done": <the line>, "result": ...}:
#   activate|secondary|context <service> <x> <y>   Activate, SecondaryActivate, ContextMenu
#   layout <service>                                the menu's whole layout
#   click <service> <entry number>                  a "clicked" event on a menu entry
#   props <service>                                 the item's properties again
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = '''<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>'''

ITEM = 'org.kde.StatusNotifierItem'
MENU = 'com.canonical.dbusmenu'
bus = None
items = {}  # service -> (bus name, object path)


def out(value):
    print(json.dumps(value, ensure_ascii=False), flush=True)


def properties(service):
    name, path = items[service]
    reply = bus.call_sync(name, path, 'org.freedesktop.DBus.Properties', 'GetAll', GLib.Variant('(s)', (ITEM,)),
                          GLib.VariantType('(a{sv})'), Gio.DBusCallFlags.NONE, 5000, None)
    props = reply.unpack()[0]
    pixmaps = [(w, h, bytes(data)) for (w, h, data) in props.get('IconPixmap', [])]
    # Each pixmap's size, and whether its bytes fit it as 32-bit pixels; the first pixel of the
    # largest as ARGB bytes.
    largest = max(pixmaps, key=lambda p: p[0] * p[1], default=None)
    return {
        'id': props.get('Id'), 'title': props.get('Title'), 'status': props.get('Status'),
        'category': props.get('Category'), 'tooltip': props.get('ToolTip', ['', [], '', ''])[2],
        'menu': props.get('Menu'), 'itemIsMenu': props.get('ItemIsMenu'),
        'pixmaps': [[w, h, len(data) == w * h * 4] for (w, h, data) in pixmaps],
        'centre': list(largest[2][((largest[1] // 2) * largest[0] + largest[0] // 2) * 4:][:4]) if largest else None,
    }


def layout_of(node):
    number, props, children = node
    entry = {'n': number}
    for key in ('label', 'type', 'enabled', 'toggle-type', 'toggle-state', 'children-display'):
        if key in props:
            entry[key] = props[key]
    if children:
        entry['children'] = [layout_of(c) for c in children]
    return entry


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == 'RegisterStatusNotifierItem':
        service = parameters.unpack()[0]
        name, item_path = (sender, service) if service.startswith('/') else (service, '/StatusNotifierItem')
        invocation.return_value(None)
        key = name if item_path == '/StatusNotifierItem' else name + item_path
        items[key] = (name, item_path)
        out({'registered': key, **properties(key)})

        def on_owner(connection, sender, path, interface, signal, parameters):
            gone, old, new = parameters.unpack()
            if gone == name and not new and key in items:
                del items[key]
                out({'unregistered': key})
        bus.signal_subscribe('org.freedesktop.DBus', 'org.freedesktop.DBus', 'NameOwnerChanged', '/org/freedesktop/DBus',
                             name, Gio.DBusSignalFlags.NONE, on_owner)
    elif method == 'RegisterStatusNotifierHost':
        invocation.return_value(None)
    else:
        invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', method)


def on_get(connection, sender, path, interface, name):
    if name == 'RegisteredStatusNotifierItems':
        return GLib.Variant('as', list(items))
    if name == 'IsStatusNotifierHostRegistered':
        return GLib.Variant('b', True)
    return GLib.Variant('i', 0)


def act(words):
    verb, service = words[0], words[1]
    name, path = items[service]
    if verb in ('activate', 'secondary', 'context'):
        method = {'activate': 'Activate', 'secondary': 'SecondaryActivate', 'context': 'ContextMenu'}[verb]
        bus.call_sync(name, path, ITEM, method, GLib.Variant('(ii)', (int(words[2]), int(words[3]))), None,
                      Gio.DBusCallFlags.NONE, 5000, None)
        return None
    if verb == 'props':
        return properties(service)
    menu = properties(service)['menu']
    if verb == 'layout':
        reply = bus.call_sync(name, menu, MENU, 'GetLayout', GLib.Variant('(iias)', (0, -1, [])), None,
                              Gio.DBusCallFlags.NONE, 5000, None)
        revision, root = reply.unpack()
        return layout_of(root)
    if verb == 'click':
        bus.call_sync(name, menu, MENU, 'Event', GLib.Variant('(isvu)', (int(words[2]), 'clicked', GLib.Variant('i', 0), 0)),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
        return None
    raise ValueError(verb)


def on_line(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        out({'done': line.strip(), 'result': act(line.split())})
    except Exception as e:  # the test reads the failure
        out({'done': line.strip(), 'error': str(e)})
    return True


def on_bus(connection, name):
    global bus
    bus = connection
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object('/StatusNotifierWatcher', node.interfaces[0], on_call, on_get, None)


def on_name(connection, name):
    print('ready', flush=True)


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_line)
loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, 'org.kde.StatusNotifierWatcher', Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 lambda *a: loop.quit())
loop.run()
