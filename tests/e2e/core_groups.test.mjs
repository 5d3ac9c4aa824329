// The core command groups through the built page client library, answered from the real desktop:
// each answer against what xwininfo, xprop, xdotool and xrandr say, the argument errors' texts,
// invalid resource ids, and a frame of another origin refused every command.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, mkdir, writeFile, access, realpath } from 'node:fs/promises';
import path from 'node:path';
import { DEADLINE, Desktop, PROGRAM, startPageServer } from './harness.mjs';

const page = await readFile(new URL('./pages/core_groups.html', import.meta.url), 'utf8');
const clientDist = new URL('../../client/dist/index.js', import.meta.url);

// Every command of the six groups that the service page may call.
const COMMANDS = {
  app: ['name', 'version', 'identifier', 'sash_version', 'bundle_type', 'register_listener', 'remove_listener'],
  window: ['get_all_windows', 'title', 'inner_size', 'outer_size', 'inner_position', 'outer_position', 'scale_factor',
    'theme', 'is_focused', 'is_maximized', 'is_minimized', 'is_fullscreen', 'is_visible', 'is_decorated', 'is_resizable',
    'is_maximizable', 'is_minimizable', 'is_closable', 'is_enabled', 'is_always_on_top', 'current_monitor',
    'primary_monitor', 'available_monitors', 'monitor_from_point', 'cursor_position', 'internal_toggle_maximize'],
  webview: ['get_all_webviews', 'webview_position', 'webview_size'],
  image: ['new', 'rgba', 'size', 'from_bytes', 'from_path'],
  path: ['resolve_directory', 'resolve', 'join', 'normalize', 'dirname', 'extname', 'basename', 'is_absolute'],
  resources: ['close'],
};
const ALL = Object.entries(COMMANDS).flatMap(([g, cs]) => cs.map((c) => `plugin:${g}|${c}`));
const frame = `<!doctype html><script>
  const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
  (async () => {
    const out = {};
    for (const cmd of ${JSON.stringify(ALL)})
      out[cmd] = await settle(window.__SASH_BRIDGE__.invoke(cmd, { label: 'main', rid: 1, path: '/a', paths: ['/a'], directory: 21, x: 0, y: 0 }));
    parent.postMessage(out, '*');
  })();
</script>`;

let desktop;
let server;
let other;
let gate;
let startGate;
const gateOf = () => {
  let open;
  const g = new Promise((resolve) => { open = resolve; });
  g.open = open;
  return g;
};
before(async () => {
  await access(clientDist).catch(() => { throw new Error('the page client library is not built: run scripts/build-client.sh'); });
  desktop = await Desktop.start();
  gate = gateOf();
  startGate = gateOf();
  server = await startPageServer({ pages: { '/chat': page, '/start': () => startGate.then(() => 'go'), '/gate': () => gate.then(() => 'go') } });
  other = await startPageServer({ port: 9004, pages: { '/frame': frame } });
});
after(async () => {
  startGate?.open();
  gate?.open();
  await server?.close();
  await other?.close();
  await desktop?.stop();
});

const xprop = async (args) => desktop.try('xprop', args);
const atoms = async (id, name) => (await xprop(['-id', id, name])).split(/[=,]/).slice(1).map((s) => s.trim());
const HOME_DIRS = { DESKTOP: 'Màn hình', DOWNLOAD: 'Tải về', TEMPLATES: 'Mẫu', PUBLICSHARE: 'Công khai',
  DOCUMENTS: 'Tài liệu', MUSIC: 'Nhạc', PICTURES: 'Ảnh', VIDEOS: 'Phim' };

test('every core command answers what the desktop says, with exact errors, and none for another origin', async (t) => {
  const env = desktop.env;
  await mkdir(env.XDG_CONFIG_HOME, { recursive: true });
  await writeFile(path.join(env.XDG_CONFIG_HOME, 'user-dirs.dirs'),
    Object.entries(HOME_DIRS).filter(([k]) => k !== 'TEMPLATES').map(([k, v]) => `XDG_${k}_DIR="$HOME/${v}"\n`).join(''));
  await desktop.run('xdotool', ['mousemove', '321', '123']);
  const program = desktop.startProgram();
  t.after(() => program.kill());
  // The page reads once the window manager has placed and focused the window.
  const mapped = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  await desktop.waitFocus(mapped, 'the main window focused');
  startGate.open();
  const { reads, errors, frame: refused } = await server.nextReport(DEADLINE);
  const ok = (name) => {
    assert.ok(reads[name] && 'ok' in reads[name], `${name}: ${JSON.stringify(reads[name])}`);
    return reads[name].ok;
  };

  // What the desktop says, read while the window stands still.
  const [id] = await desktop.programWindows();
  const g = await desktop.geometry(id);
  const state = await atoms(id, '_NET_WM_STATE');
  const actions = await atoms(id, '_NET_WM_ALLOWED_ACTIONS');
  const active = (await desktop.run('xdotool', ['getactivewindow'])).trim();
  const xrandr = [...(await desktop.run('xrandr', ['--query'])).matchAll(/^(\S+) connected (primary )?(\d+)x(\d+)\+(\d+)\+(\d+)/gm)];
  const workarea = (await xprop(['-root', '_NET_WORKAREA'])).split('=')[1].split(',').slice(0, 4).map(Number);
  // Without an output marked primary (Xvfb marks none), the first one counts as primary; the
  // desktop's work area is the primary monitor's.
  const primaryAt = Math.max(0, xrandr.findIndex((m) => m[2]));
  const monitors = xrandr.map(([, name, , w, h, x, y], i) => ({
    name, size: { width: +w, height: +h }, position: { x: +x, y: +y },
    workArea: i === primaryAt ? { position: { x: workarea[0], y: workarea[1] }, size: { width: workarea[2], height: workarea[3] } }
      : { position: { x: +x, y: +y }, size: { width: +w, height: +h } },
    scaleFactor: 1,
  }));
  const primary = monitors[primaryAt];
  const inner = { x: g.x, y: g.y, width: g.width, height: g.height };
  const outer = { x: g.x - g.frame.left, y: g.y - g.frame.top,
    width: g.width + g.frame.left + g.frame.right, height: g.height + g.frame.top + g.frame.bottom };
  const home = env.HOME;
  const dataDir = env.XDG_DATA_HOME;
  const id_ = 'app.kelvaro.desktop';
  const programDir = path.dirname(await realpath(PROGRAM));
  const unknown = (name) => ({ err: `unknown path: this desktop has no ${name} folder` });

  const expected = {
    'app.name': 'Kelvaro',
    'app.identifier': id_,
    'app.bundle_type': 'nsis',
    'app.register_listener and remove_listener': 'stopped',
    'window.get_all_windows': ['main'],
    'window.title': await desktop.prop(id, '_NET_WM_NAME').then((p) => p.match(/"(.*)"/)[1]),
    'window.inner_size': { width: inner.width, height: inner.height },
    'window.outer_size': { width: outer.width, height: outer.height },
    'window.inner_position': { x: inner.x, y: inner.y },
    'window.outer_position': { x: outer.x, y: outer.y },
    'window.scale_factor': 1,
    'window.theme': 'light',
    'window.is_focused': active === id,
    'window.is_maximized': state.includes('_NET_WM_STATE_MAXIMIZED_VERT'),
    'window.is_minimized': state.includes('_NET_WM_STATE_HIDDEN'),
    'window.is_fullscreen': state.includes('_NET_WM_STATE_FULLSCREEN'),
    'window.is_visible': g.mapped,
    'window.is_decorated': g.frame.top > 0,
    'window.is_resizable': actions.includes('_NET_WM_ACTION_RESIZE'),
    'window.is_maximizable': actions.includes('_NET_WM_ACTION_MAXIMIZE_HORZ'),
    'window.is_minimizable': actions.includes('_NET_WM_ACTION_MINIMIZE'),
    'window.is_closable': actions.includes('_NET_WM_ACTION_CLOSE'),
    'window.is_enabled': true,
    'window.is_always_on_top': state.includes('_NET_WM_STATE_ABOVE'),
    'window.current_monitor': primary,
    'window.primary_monitor': primary,
    'window.available_monitors': monitors,
    'window.monitor_from_point inside': primary,
    'window.monitor_from_point outside': null,
    'window.cursor_position': { x: 321, y: 123 },
    'webview.get_all_webviews': [{ label: 'main', windowLabel: 'main' }],
    'webview.webview_position': { x: 0, y: 0 },
    'webview.webview_size': { width: inner.width, height: inner.height },
    'image.rgba': [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4],
    'image.size': { width: 2, height: 2 },
    'resources.close': 1,
    'path.sep and delimiter': ['/', ':'],
    'path.resolve_directory Audio': path.join(home, HOME_DIRS.MUSIC),
    'path.resolve_directory Cache': env.XDG_CACHE_HOME,
    'path.resolve_directory Config': env.XDG_CONFIG_HOME,
    'path.resolve_directory Data': dataDir,
    'path.resolve_directory LocalData': dataDir,
    'path.resolve_directory Document': path.join(home, HOME_DIRS.DOCUMENTS),
    'path.resolve_directory Download': path.join(home, HOME_DIRS.DOWNLOAD),
    'path.resolve_directory Picture': path.join(home, HOME_DIRS.PICTURES),
    'path.resolve_directory Public': path.join(home, HOME_DIRS.PUBLICSHARE),
    'path.resolve_directory Video': path.join(home, HOME_DIRS.VIDEOS),
    'path.resolve_directory Resource': programDir,
    'path.resolve_directory Temp': process.env.TMPDIR || '/tmp',
    'path.resolve_directory AppConfig': path.join(env.XDG_CONFIG_HOME, id_),
    'path.resolve_directory AppData': path.join(dataDir, id_),
    'path.resolve_directory AppLocalData': path.join(dataDir, id_),
    'path.resolve_directory AppCache': path.join(env.XDG_CACHE_HOME, id_),
    'path.resolve_directory AppLog': path.join(dataDir, id_, 'logs'),
    'path.resolve_directory Desktop': path.join(home, HOME_DIRS.DESKTOP),
    'path.resolve_directory Executable': path.join(home, '.local/bin'),
    'path.resolve_directory Font': path.join(dataDir, 'fonts'),
    'path.resolve_directory Home': home,
    'path.resolve_directory Runtime': env.XDG_RUNTIME_DIR,
    'path.resolve_directory with a path': path.join(dataDir, id_, 'tệp.json'),
    'path.resolve': path.resolve('a', 'b/', '../c'),
    'path.resolve from the root': '/y/z',
    'path.join': '/a/c.txt',
    'path.normalize': '/a/c/',
    'path.dirname': '/a/b',
    'path.extname': 'gz',
    'path.basename': 'c.txt',
    'path.basename without the extension': 'c',
    'path.is_absolute': [true, false],
  };
  for (const [name, value] of Object.entries(expected)) assert.deepEqual(ok(name), value, name);
  // No user folder for templates is set; GLib has no fallback for it.
  assert.deepEqual(reads['path.resolve_directory Template'], unknown('Template'));
  assert.match(ok('app.version'), /^\d+\.\d+\.\d+/);
  assert.match(ok('app.sash_version'), /^\d+\.\d+\.\d+/);
  assert.ok(Number.isInteger(ok('image.new')) && ok('image.new') > 0);
  for (const name of ['image.from_bytes', 'image.from_path']) assert.match(reads[name].err, /built without/, name);
  const covered = new Set(Object.keys(reads).map((k) => k.split(' ')[0]));
  for (const cmd of ALL.filter((c) => c !== 'plugin:window|internal_toggle_maximize')) {
    const [group, command] = cmd.slice('plugin:'.length).split('|');
    assert.ok(covered.has(`${group}.${command}`) || /listener/.test(command), `${cmd} is called`);
  }

  const invalid = (rid) => ({ err: `The resource id ${rid} is invalid.` });
  const closedRid = ok('image.new') + 1;
  assert.deepEqual(errors, {
    'window of another label': { err: 'window not found' },
    'webview of another label': { err: 'webview not found' },
    'image sizes that do not fit the bytes': { err: 'the RGBA data has 12 bytes, but a 2x2 image needs 16' },
    'image width zero': { err: 'an image needs a positive width and height, not 0x5' },
    'image byte out of range': { err: 'the RGBA data holds integer `300` at index 2, but each byte is an integer from 0 to 255' },
    'image width not a number': { err: 'invalid args `width` for command `new`: invalid type: string "1", expected u32' },
    'monitor from a point without y': { err: 'command monitor_from_point missing required key y' },
    'path without its argument': { err: 'command normalize missing required key path' },
    'path of the root has no parent': { err: 'the path "/" has no parent folder' },
    'path without an extension': { err: 'the path "/a/b" has no extension' },
    'path without a base name': { err: 'the path "/" has no base name' },
    'base directory 99': { err: 'unknown base directory 99: the folders are numbered 1 to 23' },
    'listener with a bad event name': errors['listener with a bad event name'],
    'closed image': invalid(closedRid),
    'closed image closed again': invalid(closedRid),
    'resource id never made': invalid(987654),
    'resource id zero': invalid(0),
  });
  assert.match(errors['listener with a bad event name'].err, /^invalid args `event` for command `register_listener`/);

  assert.deepEqual(refused, Object.fromEntries(ALL.map((cmd) => [cmd, { err: `Command ${cmd} not allowed by ACL` }])));

  // Maximised by the page: the desktop agrees, and the sizes follow.
  gate.open();
  const toggled = await server.nextReport();
  assert.deepEqual(toggled['window.internal_toggle_maximize'], { ok: 'toggled' });
  assert.deepEqual(toggled['maximized'], { ok: true });
  assert.ok((await atoms(id, '_NET_WM_STATE')).includes('_NET_WM_STATE_MAXIMIZED_VERT'));
  const big = await desktop.geometry(id);
  assert.deepEqual(toggled['window.inner_size'], { ok: { width: big.width, height: big.height } });
  assert.deepEqual(toggled['webview.webview_size'], { ok: { width: big.width, height: big.height } });
  assert.ok(big.width > g.width);
});
