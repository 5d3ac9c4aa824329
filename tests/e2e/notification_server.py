#!/usr/bin/python3
# A notification server for the end-to-end tests: owns org.freedesktop.Notifications on the session
# bus (DBUS_SESSION_BUS_ADDRESS), prints "ready" once it does, then one JSON line per Notify call.
# With --hung it answers no call at all, as a server that hangs does (the calls stay open).
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = '''<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>'''

shown = 0
hung = '--hung' in sys.argv[1:]
unanswered = []  # kept, so that nothing ever answers them


def on_call(connection, sender, path, interface, method, parameters, invocation):
    global shown
    if hung:
        unanswered.append(invocation)
        if method != 'Notify':
            return
    if method == 'Notify':
        app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout = parameters.unpack()
        shown += 1
        print(json.dumps({'app_name': app_name, 'replaces_id': replaces_id, 'app_icon': app_icon, 'summary': summary,
                          'body': body, 'actions': actions, 'hints': hints, 'expire_timeout': expire_timeout},
                         ensure_ascii=False), flush=True)
        if not hung:
            invocation.return_value(GLib.Variant('(u)', (shown,)))
    elif method == 'GetCapabilities':
        invocation.return_value(GLib.Variant('(as)', (['body', 'body-markup', 'sound'],)))
    elif method == 'GetServerInformation':
        invocation.return_value(GLib.Variant('(ssss)', ('recorder', 'kelvaro-tests', '1', '1.2')))
    else:
        invocation.return_value(None)


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object('/org/freedesktop/Notifications', node.interfaces[0], on_call, None, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.Notifications', Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda connection, name: print('ready', flush=True),
                 lambda connection, name: (print('name lost', file=sys.stderr), loop.quit()))
loop.run()
