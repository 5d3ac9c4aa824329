#!/usr/bin/python3
# The desktop portal's GlobalShortcuts for the end-to-end tests: owns org.freedesktop.portal.Desktop
# on the session bus (DBUS_SESSION_BUS_ADDRESS), prints "ready" once it does, then one JSON line per
# call: {"created": session} for CreateSession, {"bound": [[id, description, trigger], ...]} for
# BindShortcuts (every shortcut it is asked for is bound, as a user who agrees would have it).
# On its standard input it takes a person's acts: "activate <id>" emits Activated, "deactivate <id>"
# Deactivated, for the last session made; each is answered with "done".
# With --silent it never answers BindShortcuts' request, as a portal whose dialog nobody answers.
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = '''<node><interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts">
    <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <method name="ListShortcuts"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <property name="version" type="u" access="read"/>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
</interface></node>'''
PATH = '/org/freedesktop/portal/desktop'
IFACE = 'org.freedesktop.portal.GlobalShortcuts'

silent = '--silent' in sys.argv[1:]
bus = None
session = None  # (owner, handle)
stamp = 0


def request_path(sender, token):
    return '/org/freedesktop/portal/desktop/request/%s/%s' % (sender[1:].replace('.', '_'), token)


def respond(sender, path, results):
    # After the call's answer, as a portal does once the user has agreed.
    def later():
        bus.emit_signal(sender, path, 'org.freedesktop.portal.Request', 'Response', GLib.Variant('(ua{sv})', (0, results)))
        return False
    GLib.idle_add(later)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    global session
    if method == 'CreateSession':
        options = parameters.unpack()[0]
        handle = '/org/freedesktop/portal/desktop/session/%s/%s' % (sender[1:].replace('.', '_'), options['session_handle_token'])
        request = request_path(sender, options['handle_token'])
        session = (sender, handle)
        invocation.return_value(GLib.Variant('(o)', (request,)))
        print(json.dumps({'created': handle}), flush=True)
        respond(sender, request, {'session_handle': GLib.Variant('s', handle)})
    elif method == 'BindShortcuts':
        handle, shortcuts, parent, options = parameters.unpack()
        request = request_path(sender, options['handle_token'])
        invocation.return_value(GLib.Variant('(o)', (request,)))
        print(json.dumps({'bound': [[i, d.get('description'), d.get('preferred_trigger')] for i, d in shortcuts]},
                         ensure_ascii=False), flush=True)
        bound = [(i, {'description': GLib.Variant('s', d.get('description', '')),
                      'trigger_description': GLib.Variant('s', d.get('preferred_trigger', ''))}) for i, d in shortcuts]
        if not silent:
            respond(sender, request, {'shortcuts': GLib.Variant('a(sa{sv})', bound)})
    else:
        invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', method)


def on_get(connection, sender, path, interface, name):
    return GLib.Variant('u', 1)


def on_line(channel, condition):
    global stamp
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    verb, shortcut = line.split()
    stamp += 1
    signal = {'activate': 'Activated', 'deactivate': 'Deactivated'}[verb]
    owner, handle = session
    bus.emit_signal(owner, PATH, IFACE, signal, GLib.Variant('(osta{sv})', (handle, shortcut, stamp, {})))
    bus.flush_sync(None)
    print('done', flush=True)
    return True


def on_bus(connection, name):
    global bus
    bus = connection
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object(PATH, node.interfaces[0], on_call, on_get, None)


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_line)
loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.portal.Desktop', Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda connection, name: print('ready', flush=True), lambda *a: loop.quit())
loop.run()
