// What each module's functions send to the host and how they read the answers.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installBridge, settle } from './bridge-stub.mjs';
import { app, window as win, webview, image, path, resources } from '../dist/index.js';

let stub;
let answers;
beforeEach(() => {
  answers = new Map();
  stub = installBridge((cmd) => {
    const a = answers.get(cmd);
    if (a instanceof Error) throw a.message;
    return a;
  });
});
afterEach(() => stub.uninstall());

const size = { width: 1280, height: 860 };
const position = { x: 160, y: 70 };
const monitor = { name: 'screen', size: { width: 1600, height: 1000 }, position: { x: 0, y: 0 },
  workArea: { position: { x: 0, y: 0 }, size: { width: 1600, height: 968 } }, scaleFactor: 1 };
const other = new win.Window('other');
const side = new webview.Webview('side', 'other');

// [what the page calls, the command, the payload on the wire, the host's answer, what the page gets]
const calls = [
  [() => app.getName(), 'plugin:app|name', {}, 'Kelvaro'],
  [() => app.getVersion(), 'plugin:app|version', {}, '0.1.0'],
  [() => app.getIdentifier(), 'plugin:app|identifier', {}, 'app.kelvaro.desktop'],
  [() => app.getShellVersion(), 'plugin:app|sash_version', {}, '1.0.0'],
  [() => app.getBundleType(), 'plugin:app|bundle_type', {}, 'nsis'],
  [() => app.getBundleType(), 'plugin:app|bundle_type', {}, null],

  [() => win.getCurrentWindow().title(), 'plugin:window|title', { label: 'main' }, 'Kelvaro - Học tiếng Đức'],
  [() => other.innerSize(), 'plugin:window|inner_size', { label: 'other' }, size],
  [() => other.outerSize(), 'plugin:window|outer_size', { label: 'other' }, size],
  [() => other.innerPosition(), 'plugin:window|inner_position', { label: 'other' }, position],
  [() => other.outerPosition(), 'plugin:window|outer_position', { label: 'other' }, position],
  [() => other.scaleFactor(), 'plugin:window|scale_factor', { label: 'other' }, 1.5],
  [() => other.theme(), 'plugin:window|theme', { label: 'other' }, 'dark'],
  ...['Focused', 'Maximized', 'Minimized', 'Fullscreen', 'Visible', 'Decorated', 'Resizable', 'Maximizable',
    'Minimizable', 'Closable', 'Enabled', 'AlwaysOnTop'].map((flag) => [
    () => other[`is${flag}`](), `plugin:window|is_${flag.replace(/[A-Z]/g, (c, i) => (i ? '_' : '') + c.toLowerCase())}`,
    { label: 'other' }, true]),
  [() => other.toggleMaximize(), 'plugin:window|internal_toggle_maximize', { label: 'other' }, null, undefined],
  [() => win.currentMonitor(), 'plugin:window|current_monitor', { label: 'main' }, monitor],
  [() => win.primaryMonitor(), 'plugin:window|primary_monitor', { label: 'main' }, null],
  [() => win.availableMonitors(), 'plugin:window|available_monitors', { label: 'main' }, [monitor]],
  [() => win.monitorFromPoint(10, -5.5), 'plugin:window|monitor_from_point', { label: 'main', x: 10, y: -5.5 }, monitor],
  [() => win.cursorPosition(), 'plugin:window|cursor_position', { label: 'main' }, position],

  [() => webview.getCurrentWebview().position(), 'plugin:webview|webview_position', { label: 'main' }, { x: 0, y: 0 }],
  [() => side.size(), 'plugin:webview|webview_size', { label: 'side' }, size],

  [() => image.Image.new(new Uint8Array([1, 2, 3, 255]), 1, 1).then((i) => i.rid), 'plugin:image|new',
    { rgba: [1, 2, 3, 255], width: 1, height: 1 }, 4, 4],
  [() => new image.Image(4).size(), 'plugin:image|size', { rid: 4 }, { width: 1, height: 1 }],
  [() => new image.Image(4).rgba(), 'plugin:image|rgba', { rid: 4 }, [1, 2, 3, 255], new Uint8Array([1, 2, 3, 255])],
  [() => new image.Image(4).rgba(), 'plugin:image|rgba', { rid: 4 }, new Uint8Array([9, 8]).buffer, new Uint8Array([9, 8])],
  [() => new image.Image(4).close(), 'plugin:resources|close', { rid: 4 }, null, undefined],
  [() => resources.close(9), 'plugin:resources|close', { rid: 9 }, null, undefined],

  [() => path.resolveDirectory(path.BaseDirectory.AppData, 'lessons'), 'plugin:path|resolve_directory', { directory: 14, path: 'lessons' }, '/h/.local/share/app.kelvaro.desktop/lessons'],
  [() => path.homeDir(), 'plugin:path|resolve_directory', { directory: 21 }, '/h'],
  [() => path.templateDir(), 'plugin:path|resolve_directory', { directory: 23 }, '/h/Templates'],
  [() => path.audioDir(), 'plugin:path|resolve_directory', { directory: 1 }, '/h/Music'],
  [() => path.resolve('a', '../b'), 'plugin:path|resolve', { paths: ['a', '../b'] }, '/cwd/b'],
  [() => path.join('a', 'b'), 'plugin:path|join', { paths: ['a', 'b'] }, 'a/b'],
  [() => path.normalize('a/./b'), 'plugin:path|normalize', { path: 'a/./b' }, 'a/b'],
  [() => path.dirname('/a/b'), 'plugin:path|dirname', { path: '/a/b' }, '/a'],
  [() => path.extname('a.txt'), 'plugin:path|extname', { path: 'a.txt' }, 'txt'],
  [() => path.basename('/a/b.txt'), 'plugin:path|basename', { path: '/a/b.txt' }, 'b.txt'],
  [() => path.basename('/a/b.txt', '.txt'), 'plugin:path|basename', { path: '/a/b.txt', ext: '.txt' }, 'b'],
  [() => path.isAbsolute('/a'), 'plugin:path|is_absolute', { path: '/a' }, true],
];

test('each function sends its command with lower camel case arguments and reads the answer', async (t) => {
  for (const [call, cmd, payload, answer, ...expected] of calls) {
    await t.test(`${cmd} ${JSON.stringify(payload)}`, async () => {
      answers.set(cmd, answer);
      const got = await call();
      assert.deepEqual(stub.calls.at(-1), { cmd, payload, options: undefined });
      assert.deepEqual(got, expected.length ? expected[0] : answer);
    });
  }
});

test('the host error text reaches the caller unchanged', async (t) => {
  const failures = [
    [() => other.innerSize(), 'plugin:window|inner_size', 'window not found'],
    [() => side.position(), 'plugin:webview|webview_position', 'webview not found'],
    [() => image.Image.new([1, 2, 3], 2, 2), 'plugin:image|new', 'the RGBA data has 3 bytes, but a 2x2 image needs 16'],
    [() => new image.Image(3).rgba(), 'plugin:image|rgba', 'The resource id 3 is invalid.'],
    [() => path.dirname('/'), 'plugin:path|dirname', 'the path / has no parent'],
    [() => app.onAppEvent('x', () => {}), 'plugin:app|register_listener', 'Command plugin:app|register_listener not allowed by ACL'],
  ];
  for (const [call, cmd, text] of failures) {
    await t.test(cmd, async () => {
      answers.set(cmd, new Error(text));
      const callbacks = stub.callbacks.size;
      await assert.rejects(call(), (e) => e === text);
      assert.equal(stub.callbacks.size, callbacks, 'no callback left behind');
    });
  }
});

test('Window.getAll and Webview.getAll name the windows and web views the host lists', async () => {
  answers.set('plugin:window|get_all_windows', ['main', 'other']);
  assert.deepEqual((await win.Window.getAll()).map((w) => [w instanceof win.Window, w.label]), [[true, 'main'], [true, 'other']]);
  assert.deepEqual(stub.calls.at(-1).payload, {});
  answers.set('plugin:webview|get_all_webviews', [{ windowLabel: 'main', label: 'main' }, { windowLabel: 'other', label: 'side' }]);
  assert.deepEqual((await webview.Webview.getAll()).map((w) => [w.label, w.windowLabel]), [['main', 'main'], ['side', 'other']]);
});

test('current window and web view come from the bridge metadata; outside the program they throw', async () => {
  stub.bridge.metadata = { currentWindow: { label: 'w2' }, currentWebview: { label: 'v2' } };
  assert.equal(win.getCurrentWindow().label, 'w2');
  assert.deepEqual({ ...webview.getCurrentWebview() }, { label: 'v2', windowLabel: 'w2' });
  await win.cursorPosition();
  assert.deepEqual(stub.calls.at(-1).payload, { label: 'w2' });
  stub.uninstall();
  assert.throws(() => win.getCurrentWindow(), /not running inside the desktop program/);
  assert.throws(() => webview.getCurrentWebview(), /not running inside the desktop program/);
  assert.throws(() => path.sep(), /not running inside the desktop program/);
  await assert.rejects(win.currentMonitor(), /not running inside the desktop program/);
});

test('sep and delimiter read the constants the host injects', () => {
  assert.deepEqual([path.sep(), path.delimiter()], ['/', ':']);
  stub.bridge.plugins.path = { sep: '\\', delimiter: ';' };
  assert.deepEqual([path.sep(), path.delimiter()], ['\\', ';']);
});

test('window events: listen targets the window, the helpers hand on the payloads', async () => {
  const seen = [];
  await other.onResized((s) => seen.push(['resize', s]));
  await other.onMoved((p) => seen.push(['move', p]));
  await other.onThemeChanged((t) => seen.push(['theme', t]));
  const stopFocus = await other.onFocusChanged((f) => seen.push(['focus', f]));
  await side.listen('sash://drag-drop', (e) => seen.push(['drop', e.payload]));
  assert.deepEqual(stub.calls.map((c) => [c.payload.event, c.payload.target]), [
    ['sash://resize', { kind: 'Window', label: 'other' }],
    ['sash://move', { kind: 'Window', label: 'other' }],
    ['sash://theme-changed', { kind: 'Window', label: 'other' }],
    ['sash://focus', { kind: 'Window', label: 'other' }],
    ['sash://blur', { kind: 'Window', label: 'other' }],
    ['sash://drag-drop', { kind: 'Webview', label: 'side' }],
  ]);
  stub.dispatch('sash://resize', size, [0]);
  stub.dispatch('sash://move', position, [1]);
  stub.dispatch('sash://theme-changed', 'dark', [2]);
  stub.dispatch('sash://blur', null, [4]);
  stub.dispatch('sash://focus', null, [3]);
  stub.dispatch('sash://drag-drop', { paths: ['/a'], position }, [5]);
  assert.deepEqual(seen, [['resize', size], ['move', position], ['theme', 'dark'], ['focus', false], ['focus', true],
    ['drop', { paths: ['/a'], position }]]);

  await stopFocus();
  assert.deepEqual(stub.calls.slice(-2).map((c) => c.payload).sort((a, b) => a.eventId - b.eventId),
    [{ event: 'sash://focus', eventId: 3 }, { event: 'sash://blur', eventId: 4 }]);
});

test('onFocusChanged leaves nothing behind when its second listener is refused', async () => {
  let n = 0;
  stub.uninstall();
  stub = installBridge((cmd) => { if (cmd === 'plugin:event|listen' && n++ === 1) throw 'refused'; });
  await assert.rejects(other.onFocusChanged(() => {}), (e) => e === 'refused');
  await settle();
  assert.deepEqual(stub.calls.map((c) => c.cmd), ['plugin:event|listen', 'plugin:event|listen', 'plugin:event|unlisten']);
  assert.deepEqual(stub.calls.at(-1).payload, { event: 'sash://focus', eventId: 0 });
});

test('onAppEvent passes a channel, hands on its messages, and stops by its channel id', async () => {
  const seen = [];
  const stop = await app.onAppEvent('ready', (p) => seen.push(p));
  const { cmd, payload } = stub.calls.at(-1);
  assert.equal(cmd, 'plugin:app|register_listener');
  const id = Number(payload.handler.replace('__CHANNEL__:', ''));
  assert.equal(payload.event, 'ready');
  stub.bridge.runCallback(id, { message: 'b', index: 1 });
  stub.bridge.runCallback(id, { message: 'a', index: 0 });
  assert.deepEqual(seen, ['a', 'b']);
  await stop();
  assert.deepEqual(stub.calls.at(-1), { cmd: 'plugin:app|remove_listener', payload: { event: 'ready', channelId: id }, options: undefined });
  stub.bridge.runCallback(id, { message: 'c', index: 2 });
  assert.deepEqual(seen, ['a', 'b'], 'nothing after stop');
});
