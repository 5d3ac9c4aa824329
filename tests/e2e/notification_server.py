#!/usr/bin/python3
# A notification server for the end-to-end tests: owns org.freedesktop.Notifications on the session
# bus (DBUS_SESSION_BUS_ADDRESS), prints "ready" once it does, then one JSON line per Notify call.
# With --hung it answers no call at all, as a server that hangs does (the calls stay open).
# With --actions it has the actions capability, and takes lines on its standard input, as a person's
# acts: "invoke <id> <action>" emits ActionInvoked, "close <id> <reason>" emits NotificationClosed.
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
with_actions = '--actions' in sys.argv[1:]
bus = None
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
        print(json.dumps({'id': shown, 'app_name': app_name, 'replaces_id': replaces_id, 'app_icon': app_icon, 'summary': summary,
                          'body': body, 'actions': actions, 'hints': hints, 'expire_timeout': expire_timeout},
                         ensure_ascii=False), flush=True)
        if not hung:
            invocation.return_value(GLib.Variant('(u)', (shown,)))
    elif method == 'GetCapabilities':
        invocation.return_value(GLib.Variant('(as)', (['body', 'body-markup', 'sound'] + (['actions'] if with_actions else []),)))
    elif method == 'GetServerInformation':
        invocation.return_value(GLib.Variant('(ssss)', ('recorder', 'kelvaro-tests', '1', '1.2')))
    else:
        invocation.return_value(None)


def on_line(channel, condition):
    line = sys.stdin.readline()
    if not line:
        return False
    words = line.split()
    if words[0] == 'invoke':
        bus.emit_signal(None, '/org/freedesktop/Notifications', 'org.freedesktop.Notifications', 'ActionInvoked',
                        GLib.Variant('(us)', (int(words[1]), words[2])))
    elif words[0] == 'close':
        bus.emit_signal(None, '/org/freedesktop/Notifications', 'org.freedesktop.Notifications', 'NotificationClosed',
                        GLib.Variant('(uu)', (int(words[1]), int(words[2]))))
    bus.flush_sync(None)
    print('done', flush=True)
    return True


def on_bus(connection, name):
    global bus
    bus = connection
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object('/org/freedesktop/Notifications', node.interfaces[0], on_call, None, None)


if with_actions:
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_line)
loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.Notifications', Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda connection, name: print('ready', flush=True),
                 lambda connection, name: (print('name lost', file=sys.stderr), loop.quit()))
loop.run()
