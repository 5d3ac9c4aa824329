// kelvaro.exe under Wine with a stand-in for the web view runtime's client library
// (windows/standin_runtime): the program finds it where an installed runtime registers itself,
// creates the environment and the web view with its options and settings, adds its scripts one at
// a time, serves the bridge's schemes and message channel, and answers what the stand-in delivers.
// The stand-in runs no page: this checks the program's side of the contract, not the engine's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { DEADLINE, Desktop, waitFor } from '../harness.mjs';

const EXE = process.env.KELVARO_EXE;
const STANDIN = process.env.KELVARO_STANDIN_RUNTIME;
const SCRIPTS = process.env.KELVARO_WINE_SCRIPTS;
const WINE = path.join(SCRIPTS, 'wine-run.sh');
const TITLE = 'Kelvaro - Học tiếng Đức';
const VERSION = '143.0.3650.58';
const STABLE = '{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
const CLIENTS = `HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\${STABLE}`;
const CLIENT_STATE = `HKCU\\Software\\Microsoft\\EdgeUpdate\\ClientState\\${STABLE}`;

// A Unix path as Wine's drive Z: names it.
const winPath = (p) => 'Z:' + p.replaceAll('/', '\\');

let desktop;
const reg = (...args) => desktop.run(WINE, ['reg', ...args]);
async function unregister() {
  await reg('delete', CLIENTS, '/f').catch(() => {});
  await reg('delete', CLIENT_STATE, '/f').catch(() => {});
}

before(async () => {
  desktop = await Desktop.start({ wm: false });
  await desktop.run(path.join(SCRIPTS, 'wine-desktop.sh'), []);
  // Installed per user: the version folder holds EBWebView\x64\<client library>.
  const folder = path.join(desktop.dir, 'runtime', VERSION);
  await mkdir(path.join(folder, 'EBWebView', 'x64'), { recursive: true });
  await copyFile(STANDIN, path.join(folder, 'EBWebView', 'x64', 'EmbeddedBrowserWebView.dll'));
  await reg('add', CLIENTS, '/v', 'pv', '/d', VERSION, '/f');
  await reg('add', CLIENT_STATE, '/v', 'EBWebView', '/d', winPath(folder), '/f');
});
after(async () => {
  // The prefix is shared with the tests of a machine without the runtime.
  if (desktop) await unregister();
  await desktop?.stop();
});

const unescape = (f) => f.replace(/\\(.)/g, (_, c) => ({ t: '\t', n: '\n', r: '\r', '\\': '\\' })[c] ?? c);
const parse = (text) => text.split('\n').filter(Boolean).map((line) => line.split('\t').map(unescape));

test('the program starts on the runtime: options, settings, scripts in order, both transports of the bridge, close', async (t) => {
  const log = path.join(desktop.dir, 'standin.log');
  const scenario = path.join(desktop.dir, 'scenario.txt');
  const title = (callback) => JSON.stringify({ cmd: 'plugin:window|title', callback, error: callback + 1, payload: {},
    __sashInvokeKey: '{{KEY}}' });
  // What the program's first document script posts in a new top document, as the runtime runs it.
  const says = (origin) => ['message', 'http://localhost:9003/chat', `document-origin ${origin}`];
  await writeFile(scenario, [
    says('http://localhost:9003'),
    ['request', 'POST', 'http://ipc.localhost/plugin%3Awindow%7Ctitle', '{}', 'Origin: http://localhost:9003',
      'Content-Type: application/json', 'Sash-Callback: 21', 'Sash-Error: 22', 'Sash-Invoke-Key: {{KEY}}'],
    ['request', 'POST', 'http://ipc.localhost/plugin%3Awindow%7Ctitle', '{}', 'Origin: http://localhost:9003',
      'Content-Type: application/json', 'Sash-Callback: 31', 'Sash-Error: 32', 'Sash-Invoke-Key: wrongwrongwrongwrong'],
    ['request', 'GET', 'http://asset.localhost/index.html', '', 'Origin: http://localhost:9003'],
    // An image of the page's document, then a new document: the image went with the old one.
    ...[['image%7Cnew', '{"rgba":[1,2,3,4],"width":1,"height":1}'], null, ['resources%7Cclose', '{"rid":1}']].map((call) =>
      call ? ['request', 'POST', `http://ipc.localhost/plugin%3A${call[0]}`, call[1], 'Origin: http://localhost:9003',
        'Content-Type: application/json', 'Sash-Callback: 41', 'Sash-Error: 42', 'Sash-Invoke-Key: {{KEY}}']
        : ['content-loading']),
    // A document sent from the page's address with a sandboxing policy: its origin is "null", and
    // its call is the Remote caller's, refused.
    says('null'),
    ['message', 'http://localhost:9003/chat', title(5101)],
    // A new document whose first message is no announcement: that message is dropped, and so is
    // the announcement that comes too late; the document is Remote.
    ['content-loading'],
    ['message', 'http://localhost:9003/chat', title(6101)],
    says('http://localhost:9003'),
    ['message', 'http://localhost:9003/chat', title(6201)],
    // The page's own document again.
    ['content-loading'],
    says('http://localhost:9003'),
    ['message', 'http://localhost:9003/chat', title(11)],
    ['close'],
  ].map((fields) => fields.join('\t')).join('\n') + '\n');

  const program = desktop.startProgram({ program: WINE, args: [EXE], env: {
    KELVARO_STANDIN_LOG: winPath(log), KELVARO_STANDIN_SCENARIO: winPath(scenario) } });
  t.after(() => program.kill());
  const read = async () => parse(await readFile(log, 'utf8').catch(() => ''));
  let records = [];
  await waitFor('the scenario played and answered', async () => {
    records = await read();
    return records.some((r) => r[0] === 'played') && records.some((r) => r[0] === 'response')
      && records.some((r) => r[0] === 'execute' && r[1].includes(TITLE)) && records.some((r) => r[0] === 'closed');
  }, DEADLINE, 250).catch((e) => {
    throw new Error(`${e.message}\nrecord:\n${records.map((r) => r.join(' | ').slice(0, 300)).join('\n')}\n`
      + `program:\n${program.stdout.slice(-3000)}\n${program.stderr.slice(-3000)}`);
  });
  const all = (kind) => records.filter((r) => r[0] === kind);

  // The entry point: an installed runtime, the data folder under the local application data.
  const [, check, runtimeType, dataFolder] = all('entry')[0];
  assert.equal(check, '1');
  assert.equal(runtimeType, '0');
  assert.match(dataFolder, /\\app\.kelvaro\.desktop$/i);
  const options = Object.fromEntries(all('option').map(([, name, value]) => [name, value]));
  assert.deepEqual({ ...options, Language: undefined }, {
    AdditionalBrowserArguments: '--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required',
    TargetCompatibleBrowserVersion: VERSION, AreBrowserExtensionsEnabled: '0', ScrollBarStyle: '0', Language: undefined });
  assert.match(options.Language, /^[a-z]{2,3}(-[A-Za-z0-9]+)*$/);

  // The controller lives in a child window of the main window; every setting of the web view.
  assert.deepEqual(all('controller')[0].slice(1), ['KelvaroWebViewHost', 'child']);
  assert.ok(all('bounds').some(([, r]) => /^0 0 [1-9]\d* [1-9]\d*$/.test(r)), 'bounds fill the window');
  assert.deepEqual(Object.fromEntries(all('setting').map(([, name, value]) => [name, value])), {
    IsStatusBarEnabled: '0', AreDefaultContextMenusEnabled: '1', IsZoomControlEnabled: '0', AreDevToolsEnabled: '0',
    IsScriptEnabled: '1', IsGeneralAutofillEnabled: '1', IsPinchZoomEnabled: '0', IsSwipeNavigationEnabled: '0',
    IsNonClientRegionSupportEnabled: '1' });

  // Scripts: the frozen `ipc` global first, then the bridge's; each added once the one before it
  // was in place (none pending at any add).
  const scripts = all('script');
  assert.ok(scripts.length >= 3, `${scripts.length} scripts`);
  assert.deepEqual(scripts.map(([, index]) => Number(index)), scripts.map((_, i) => i));
  assert.deepEqual(scripts.map(([, , pending]) => pending), scripts.map(() => '0'));
  assert.match(scripts[0][4], /window\.chrome\.webview/);
  assert.match(scripts[0][4], /Object\.defineProperty|postMessage/);

  // The program's schemes: the asset origin is served by the program itself, so nothing asks the
  // network for it; every resource context and every request source; the page address.
  assert.deepEqual(all('filter').map((r) => r.slice(1)),
    [['http://asset.localhost/*', '0', '0xFFFFFFFF'], ['http://ipc.localhost/*', '0', '0xFFFFFFFF']]);
  assert.deepEqual(all('navigate')[0], ['navigate', 'http://localhost:9003/chat']);

  // The ipc scheme answered the call with the window's title; the call with a wrong key was
  // dropped unanswered, as the bridge drops it.
  assert.equal(all('response').length, 4);
  const [good, image, closed] = all('response').filter((r) => r[1] === '200');
  assert.equal(image?.[4], '1', image?.join(' | '));
  assert.equal(JSON.parse(closed?.[4]), 'The resource id 1 is invalid.', closed?.join(' | '));
  const asset = all('response').find((r) => r[1] === '404');
  assert.equal(asset?.[4], 'not found: this program serves no assets', asset?.join(' | '));
  assert.equal(good[1], '200', good.join(' | '));
  assert.match(good[3], /^Sash-Response: ok$/m);
  assert.match(good[3], /^Access-Control-Allow-Origin: \*$/m);
  assert.equal(JSON.parse(good[4]), TITLE);
  assert.match(program.stderr, /dropped a page call to "plugin:window\|title": its invoke key does not match/);
  // The message channel's call was answered through a script for its callback; the sandboxed
  // document's was refused, and so was the unannounced document's, whose first message was dropped.
  assert.ok(all('execute').some(([, s]) => s.includes('11') && s.includes(TITLE)));
  assert.ok(all('execute').some(([, s]) => s.includes('5102') && s.includes('Command plugin:window|title not allowed by ACL')),
    all('execute').map(([, s]) => s.slice(0, 200)).join('\n'));
  assert.ok(!all('execute').some(([, s]) => /\b5101\b/.test(s) && s.includes(TITLE)));
  assert.ok(!all('execute').some(([, s]) => /\b(6101|6102)\b/.test(s)));
  assert.ok(all('execute').some(([, s]) => s.includes('6202') && s.includes('Command plugin:window|title not allowed by ACL')));
  // The first script posts the top document's origin before anything else.
  assert.match(scripts[0][4], /window === window\.top\) post\.call\(channel, 'document-origin ' \+ self\.origin\)/);

  // window.close(): the view is closed, the program keeps running with its main window.
  assert.equal(all('closed').length, 1);
  const windows = await desktop.run('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`]).catch(() => '');
  assert.ok(windows.trim().length > 0, 'the main window stays');
});

test('files dragged onto the web view: enter with their paths, moves, a leave, the drop with paths and position', async (t) => {
  const program = desktop.startProgram({ program: WINE, args: [EXE], env: { KELVARO_TEST_INSTRUMENTS: '1',
    KELVARO_STANDIN_LOG: winPath(path.join(desktop.dir, 'standin-drag.log')) } });
  t.after(() => program.kill());
  await waitFor('the window with its web view', () => program.stdout.includes('"window-created"'), DEADLINE, 100);
  const files = ['Z:\\tmp\\bài học 1.txt', 'C:\\Người dùng\\từ vựng.pdf'];
  const probe = (mode) => desktop.run(WINE, [process.env.KELVARO_WINDOW_PROBE, mode, TITLE, ...files]).catch((e) => e.message);
  const events = () => program.stdout.split('\n').filter((l) => l.startsWith('{"event":"drag'))
    .map((l) => JSON.parse(l.trim()));
  const until = (what, done) => waitFor(what, done, DEADLINE, 100).catch((e) => {
    throw new Error(`${e.message}\n${program.stdout.slice(-2000)}\n${program.stderr.slice(-2000)}`);
  });

  // Carried in and back out: entered with the paths, moved, left; nothing dropped.
  await probe('--drag-out');
  await until('the leave reported', () => events().some((e) => e.event === 'drag-leave'));
  let seen = events();
  assert.deepEqual([seen[0].event, seen[0].paths], ['drag-enter', files]);
  assert.ok(seen.some((e) => e.event === 'drag-over'), 'moves are reported');
  assert.equal(seen.at(-1).event, 'drag-leave');
  assert.ok(!seen.some((e) => e.event === 'drag-drop'));

  // Dropped: the paths again, at the drop's position in the view; a drop is not a leave.
  const before = seen.length;
  const drag = JSON.parse(await probe('--drag'));
  assert.equal(drag.found, true);
  await until('the drop reported', () => events().some((e) => e.event === 'drag-drop'));
  seen = events().slice(before);
  assert.deepEqual([seen[0].event, seen[0].paths], ['drag-enter', files]);
  const dropped = seen.find((e) => e.event === 'drag-drop');
  assert.deepEqual(dropped.paths, files);
  assert.deepEqual([dropped.x, dropped.y], drag.dropped_at);
  assert.ok(!seen.some((e) => e.event === 'drag-leave'), 'a drop is not a leave');
  assert.equal(drag.effect, 1, 'the drop is accepted as a copy');
});

test('a page that cannot be reached: the program\'s own page in its place, then the page by itself', async (t) => {
  const log = path.join(desktop.dir, 'standin-offline.log');
  const scenario = path.join(desktop.dir, 'scenario-offline.txt');
  await writeFile(scenario, 'close\n');
  const program = desktop.startProgram({ program: WINE, args: [EXE], env: {
    KELVARO_STANDIN_LOG: winPath(log), KELVARO_STANDIN_SCENARIO: winPath(scenario), KELVARO_STANDIN_UNREACHABLE: '2' } });
  t.after(() => program.kill());
  let records = [];
  await waitFor('the page reached after two refused connections', async () => {
    records = parse(await readFile(log, 'utf8').catch(() => ''));
    return records.some((r) => r[0] === 'played');
  }, DEADLINE, 250).catch((e) => {
    throw new Error(`${e.message}\nrecord:\n${records.map((r) => r.join(' | ').slice(0, 300)).join('\n')}\n`
      + `program:\n${program.stdout.slice(-3000)}\n${program.stderr.slice(-3000)}`);
  });
  const steps = records.filter((r) => ['navigate', 'failed', 'navigate-string', 'played'].includes(r[0]));
  // Each failure shows the program's page; the retries go to the page's own address.
  assert.deepEqual(steps.map(([kind]) => kind),
    ['navigate', 'failed', 'navigate-string', 'navigate', 'failed', 'navigate-string', 'navigate', 'played']);
  for (const [, address] of steps.filter(([kind]) => kind === 'navigate')) assert.equal(address, 'http://localhost:9003/chat');
  for (const [, html] of steps.filter(([kind]) => kind === 'navigate-string')) {
    assert.match(html, /Không thể kết nối tới Kelvaro/);
    assert.match(html, /Thử lại/);
  }
});
