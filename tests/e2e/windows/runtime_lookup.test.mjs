// kelvaro.exe under Wine finding the stand-in web view runtime (windows/standin_runtime) the ways
// the runtime's documentation lists: a preview channel's own folder, a folder named by the
// WEBVIEW2_* variables or by an administrator's policy, a second try of a failed creation; and the
// missing-runtime notice when only unusable runtimes are there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, mkdir, readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import { DEADLINE, Desktop, waitFor } from '../harness.mjs';

const EXE = process.env.KELVARO_EXE;
const STANDIN = process.env.KELVARO_STANDIN_RUNTIME;
const SCRIPTS = process.env.KELVARO_WINE_SCRIPTS;
const WINE = path.join(SCRIPTS, 'wine-run.sh');
const LIBRARY = path.join('EBWebView', 'x64', 'EmbeddedBrowserWebView.dll');
const CANARY = '145.0.0.1';
const CLIENTS = 'HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients';
const CANARY_KEY = `${CLIENTS}\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}`;
const STABLE_KEY = `${CLIENTS}\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}`;
const POLICIES = 'HKCU\\Software\\Policies\\Microsoft\\Edge\\WebView2';

const winPath = (p) => 'Z:' + p.replaceAll('/', '\\');
const lines = (text) => text.replaceAll('\r', '');

let desktop;
let localAppData;  // the prefix's %LOCALAPPDATA%, as a Unix path
const reg = (...args) => desktop.run(WINE, ['reg', ...args]);
const unreg = (key) => reg('delete', key, '/f').catch(() => {});

// The stand-in placed as a runtime's client library below `folder`.
async function place(folder) {
  await mkdir(path.join(folder, path.dirname(LIBRARY)), { recursive: true });
  await copyFile(STANDIN, path.join(folder, LIBRARY));
}

before(async () => {
  desktop = await Desktop.start({ wm: false });
  await desktop.run(path.join(SCRIPTS, 'wine-desktop.sh'), []);
  const windowsPath = lines(await desktop.run(WINE, ['cmd', '/c', 'echo %LOCALAPPDATA%'])).trim();
  localAppData = lines(await desktop.run(WINE, ['winepath', '-u', windowsPath])).trim();
  // Canary, per user, in its own folder; nothing in the stable runtime's.
  await place(path.join(localAppData, 'Microsoft', 'Edge SxS', 'Application', CANARY));
  await reg('add', CANARY_KEY, '/v', 'pv', '/d', CANARY, '/f');
});
after(async () => {
  // The prefix is shared with the tests of a machine without the runtime.
  if (desktop) {
    await unreg(CANARY_KEY);
    await unreg(STABLE_KEY);
    await unreg(POLICIES);
    if (localAppData) {
      await rm(path.join(localAppData, 'Microsoft', 'Edge SxS'), { recursive: true, force: true });
      await rm(path.join(localAppData, 'Microsoft', 'EdgeWebView'), { recursive: true, force: true });
    }
  }
  await desktop?.stop();
});

const unescape = (f) => f.replace(/\\(.)/g, (_, c) => ({ t: '\t', n: '\n', r: '\r', '\\': '\\' })[c] ?? c);
const parse = (text) => text.split('\n').filter(Boolean).map((line) => line.split('\t').map(unescape));

let runs = 0;
// Starts the program with `env`; resolves once it runs on the stand-in (its page navigated) or has
// ended, with the stand-in's record and the program.
async function start(t, env = {}, { ended = false } = {}) {
  const log = path.join(desktop.dir, `standin-${++runs}.log`);
  const program = desktop.startProgram({ program: WINE, args: [EXE],
    env: { KELVARO_TEST_INSTRUMENTS: '1', KELVARO_STANDIN_LOG: winPath(log), ...env } });
  t.after(() => program.kill());
  const records = async () => parse(await readFile(log, 'utf8').catch(() => ''));
  let exit = null;
  program.exited.then((e) => { exit = e; });
  await waitFor(ended ? 'the program to end' : 'the program on the runtime', async () =>
    exit || (!ended && (await records()).some((r) => r[0] === 'played')), DEADLINE, 250).catch((e) => {
    throw new Error(`${e.message}\nprogram:\n${program.stdout.slice(-2000)}\n${program.stderr.slice(-2000)}`);
  });
  const all = await records();
  return { program, exit, entries: all.filter((r) => r[0] === 'entry'), options: all.filter((r) => r[0] === 'option') };
}

const OWN_ARGUMENTS = '--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required';

test('a preview channel in its own folder: Canary, per user, is found and started as an installed runtime', async (t) => {
  const { entries, exit } = await start(t);
  assert.equal(exit, null, exit?.stderr);
  assert.equal(entries.length, 1);
  const [, , runtimeType, dataFolder, library] = entries[0];
  assert.equal(runtimeType, '0');
  assert.match(dataFolder, /\\app\.kelvaro\.desktop$/i);
  assert.match(library, new RegExp(`\\\\AppData\\\\Local\\\\Microsoft\\\\Edge SxS\\\\Application\\\\${CANARY.replaceAll('.', '\\.')}\\\\EBWebView\\\\x64\\\\EmbeddedBrowserWebView\\.dll$`, 'i'));
});

test('the variables before the registry: their runtime folder as it is, their data folder, their arguments appended', async (t) => {
  const fixed = path.join(desktop.dir, 'fixed runtime');
  await place(fixed);
  const data = path.join(desktop.dir, 'data of the school');
  const { entries, options, exit } = await start(t, {
    WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: winPath(fixed),
    WEBVIEW2_USER_DATA_FOLDER: winPath(data),
    WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS: '--proxy-server=http://proxy.school:8080',
  });
  assert.equal(exit, null, exit?.stderr);
  const [, , runtimeType, dataFolder, library] = entries[0];
  assert.equal(runtimeType, '1', 'a fixed-version runtime');
  assert.equal(dataFolder, winPath(data));
  assert.equal(library.toLowerCase(), winPath(path.join(fixed, LIBRARY)).toLowerCase());
  const argumentsGiven = options.find(([, name]) => name === 'AdditionalBrowserArguments')?.[2];
  assert.equal(argumentsGiven, `${OWN_ARGUMENTS} --proxy-server=http://proxy.school:8080`);
});

test('an administrator\'s policy for the program by its executable\'s name: its runtime folder and data folder', async (t) => {
  const fixed = path.join(desktop.dir, 'policy runtime');
  await place(fixed);
  const data = path.join(desktop.dir, 'policy data');
  t.after(() => unreg(POLICIES));
  await reg('add', `${POLICIES}\\BrowserExecutableFolder`, '/v', path.basename(EXE), '/d', winPath(fixed), '/f');
  await reg('add', `${POLICIES}\\UserDataFolder`, '/v', path.basename(EXE), '/d', winPath(data), '/f');
  // `*` (every program) never names the data folder.
  await reg('add', `${POLICIES}\\UserDataFolder`, '/v', '*', '/d', 'C:\\elsewhere', '/f');
  const { entries, exit } = await start(t);
  assert.equal(exit, null, exit?.stderr);
  const [, , runtimeType, dataFolder, library] = entries[0];
  assert.equal(runtimeType, '1');
  assert.equal(dataFolder, winPath(data));
  assert.equal(library.toLowerCase(), winPath(path.join(fixed, LIBRARY)).toLowerCase());
});

test('a failed creation is tried once more: a second failure ends the program with the runtime\'s error and no notice', async (t) => {
  for (const failures of ['sync', '1']) {
    const { entries, exit } = await start(t, { KELVARO_STANDIN_FAILURES: failures });
    assert.equal(exit, null, `${failures}: ${exit?.stderr}`);
    assert.equal(entries.length, 2, failures);
  }
  const { entries, exit } = await start(t, { KELVARO_STANDIN_FAILURES: '2' }, { ended: true });
  assert.equal(entries.length, 2);
  assert.equal(exit.code, 101);
  assert.match(lines(exit.stderr), /^Failed to setup app: cannot create the web view environment: /m);
  assert.doesNotMatch(lines(exit.stdout), /^notice-/m);
});

// Waits for the notice, answers it, and returns the program's end.
async function noticeThenExit(program) {
  await waitFor('the notice', () => /^notice-ok-at: /m.test(lines(program.stdout)), DEADLINE, 100).catch((e) => {
    throw new Error(`${e.message}\n${program.stdout.slice(-2000)}\n${program.stderr.slice(-2000)}`);
  });
  const [x, y] = lines(program.stdout).match(/^notice-ok-at: (-?\d+) (-?\d+)$/m).slice(1);
  await desktop.run('xdotool', ['mousemove', '--sync', x, y]);
  await desktop.run('xdotool', ['click', '1']);
  return program.waitExit(DEADLINE);
}

test('unusable runtimes are passed over, and with none left the missing-runtime notice is shown', async (t) => {
  // Only a runtime older than the program's minimum, with its files in place.
  await unreg(CANARY_KEY);
  t.after(() => reg('add', CANARY_KEY, '/v', 'pv', '/d', CANARY, '/f'));
  const old = '85.0.564.44';
  await place(path.join(localAppData, 'Microsoft', 'EdgeWebView', 'Application', old));
  await reg('add', STABLE_KEY, '/v', 'pv', '/d', old, '/f');
  t.after(() => unreg(STABLE_KEY));
  const log = path.join(desktop.dir, 'standin-old.log');
  let program = desktop.startProgram({ program: WINE, args: [EXE],
    env: { KELVARO_TEST_INSTRUMENTS: '1', KELVARO_STANDIN_LOG: winPath(log) } });
  t.after(() => program.kill());
  let exit = await noticeThenExit(program);
  assert.equal(exit.code, 101);
  assert.match(lines(exit.stderr), /^no web view runtime of version 86\.0\.616\.0 or later is installed$/m);
  assert.equal(await readFile(log, 'utf8').catch(() => ''), '', 'the old runtime was not started');

  // The browser's own folder, named by the variable, is refused.
  const edge = path.join(desktop.dir, 'Microsoft', 'Edge', 'Application', '143.0.3650.58');
  await place(edge);
  program = desktop.startProgram({ program: WINE, args: [EXE], env: { KELVARO_TEST_INSTRUMENTS: '1',
    KELVARO_STANDIN_LOG: winPath(log), WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: winPath(edge) } });
  t.after(() => program.kill());
  exit = await noticeThenExit(program);
  assert.equal(exit.code, 101);
  assert.match(lines(exit.stderr), /^the browser's own folder .* cannot serve as a web view runtime$/m);
  assert.equal(await readFile(log, 'utf8').catch(() => ''), '');
});
