// The Windows installer under Wine: made from the program under test with the release's installer
// script, run silently, it leaves the scheme's four class values exactly, a Start-menu shortcut
// that carries the application identity and the program under the user's programs folder, marked
// as installed by it; the installed program answers is_registered for `kelvaro` and the bundle type
// (its page calls are played by the stand-in web view runtime); the uninstaller leaves nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { DEADLINE, Desktop, waitFor } from '../harness.mjs';

const EXE = process.env.KELVARO_EXE;
const STANDIN = process.env.KELVARO_STANDIN_RUNTIME;
const SCRIPTS = process.env.KELVARO_WINE_SCRIPTS;
const ROOT = path.dirname(SCRIPTS);
const WINE = path.join(SCRIPTS, 'wine-run.sh');
const IDENTITY = 'app.kelvaro.desktop';
const SCHEME = 'HKCU\\Software\\Classes\\kelvaro';
const UNINSTALL = `HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${IDENTITY}`;
// Wine's HKEY_CLASSES_ROOT shows the machine's classes only (Windows merges the user's over them).
const MACHINE_COMMAND = 'HKLM\\Software\\Classes\\kelvaro';
const VERSION = '143.0.3650.58';
const STABLE = '{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
const CLIENTS = `HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\${STABLE}`;
const CLIENT_STATE = `HKCU\\Software\\Microsoft\\EdgeUpdate\\ClientState\\${STABLE}`;

const winPath = (p) => 'Z:' + p.replaceAll('/', '\\');
const exists = (file) => stat(file).then(() => true, () => false);
const run = (cmd, args, env = process.env) => new Promise((resolve, reject) => {
  execFile(cmd, args, { timeout: DEADLINE, env }, (err, stdout, stderr) => {
    if (err) reject(new Error(`${cmd} ${args.join(' ')}: ${err.message}\n${stdout}\n${stderr}`)); else resolve(stdout);
  });
});

let desktop;
const wine = async (...args) => (await desktop.run(WINE, args)).replaceAll('\r', '');
const regDelete = (key) => wine('reg', 'delete', key, '/f').catch(() => {});
// Every value below a key, as { 'subkey\\name': [type, data] } ('' for the key itself).
async function regValues(key) {
  const out = await wine('reg', 'query', key, '/s').catch(() => null);
  if (out === null) return null;
  const values = {};
  let at = '';
  for (const line of out.split('\n')) {
    if (line.startsWith('HKEY_')) at = line.slice(key.replace(/^HKCU/, 'HKEY_CURRENT_USER').length);
    else if (line.startsWith('    ')) {
      const [, name, type, ...data] = line.split('    ');
      values[`${at.replace(/^\\/, '')}\\${name}`] = [type, data.join('    ')];
    }
  }
  return values;
}
const unixPath = async (windowsPath) => (await wine('winepath', '-u', windowsPath)).trim();

let folders;
before(async () => {
  desktop = await Desktop.start({ wm: false });
  await desktop.run(path.join(SCRIPTS, 'wine-desktop.sh'), []);
  const [local, appData] = (await wine('cmd', '/c', 'echo %LOCALAPPDATA%;%APPDATA%')).trim().split(';');
  folders = { local, appData };
  // A clean slate: nothing of an earlier run or of the backend's tests.
  for (const key of [SCHEME, MACHINE_COMMAND, UNINSTALL]) await regDelete(key);
});
after(async () => {
  if (desktop) {
    for (const key of [SCHEME, MACHINE_COMMAND, UNINSTALL, CLIENTS, CLIENT_STATE]) await regDelete(key);
  }
  await desktop?.stop();
});

// The application identity in a shell link's property-store data block ([MS-SHLLINK] 2.5.7,
// [MS-PROPSTORE] 2.2), and the strings the link names.
function readLink(data) {
  const u32 = (o) => data.readUInt32LE(o);
  assert.equal(u32(0), 0x4c, 'a shell link header');
  const flags = u32(20);
  let o = 0x4c;
  if (flags & 0x1) o += 2 + data.readUInt16LE(o);
  if (flags & 0x2) o += u32(o);
  const strings = [];
  for (const bit of [0x4, 0x8, 0x10, 0x20, 0x40]) {
    if (!(flags & bit)) continue;
    const n = data.readUInt16LE(o);
    strings.push(data.toString('utf16le', o + 2, o + 2 + 2 * n).replace(/\0$/, ''));
    o += 2 + 2 * n;
  }
  const properties = {};
  for (let size; (size = u32(o)) >= 4; o += size) {
    if (u32(o + 4) !== 0xa0000009) continue;
    for (let s = o + 8, storage; (storage = u32(s)) !== 0; s += storage) {
      assert.equal(data.toString('latin1', s + 4, s + 8), '1SPS');
      const fmtid = data.subarray(s + 8, s + 24).toString('hex');
      for (let v = s + 24, value; (value = u32(v)) !== 0; v += value) {
        const type = data.readUInt16LE(v + 9);
        const text = type === 31 ? data.toString('utf16le', v + 17, v + 17 + 2 * (u32(v + 13) - 1)) : `type ${type}`;
        properties[`${fmtid}/${u32(v + 4)}`] = text;
      }
    }
  }
  assert.equal(o + 4, data.length, 'the link ends with its closing block');
  return { strings, properties };
}
const APP_USER_MODEL_ID = '55284c9f799f394ba8d0e1d42de1d5f3/5';

test('installed silently per user, answered by the installed program, removed without a trace', async (t) => {
  const installer = (await run(path.join(SCRIPTS, 'package-nsis.sh'), [EXE, path.join(desktop.dir, 'out')],
    { ...process.env, KELVARO_NSIS_COMPRESSOR: 'zlib' })).trim();
  const installDir = `${folders.local}\\Programs\\Kelvaro`;
  const exe = `${installDir}\\kelvaro.exe`;
  const shortcut = `${folders.appData}\\Microsoft\\Windows\\Start Menu\\Programs\\Kelvaro.lnk`;

  await desktop.run(WINE, [installer, '/S']);
  const installedExe = await unixPath(exe);
  assert.ok(await exists(installedExe), 'the program is installed');
  await run('python3', [path.join(ROOT, 'packaging/bundle_kind.py'), 'check', installedExe, 'nsis']);

  // Exactly the scheme's four values.
  assert.deepEqual(await regValues(SCHEME), {
    '\\(Default)': ['REG_SZ', `URL:${IDENTITY} protocol`],
    '\\URL Protocol': ['REG_SZ', ''],
    'DefaultIcon\\(Default)': ['REG_SZ', `${exe},0`],
    'shell\\open\\command\\(Default)': ['REG_SZ', `"${exe}" "%1"`],
  });
  const link = readLink(await readFile(await unixPath(shortcut)));
  assert.equal(link.properties[APP_USER_MODEL_ID], IDENTITY);
  assert.ok(link.strings.includes(exe), `the shortcut names the program: ${link.strings}`);
  assert.equal((await regValues(UNINSTALL))['\\QuietUninstallString'][1], `"${installDir}\\uninstall.exe" /S`);

  // The installed program, on the stand-in runtime, as its page calls it.
  const runtime = path.join(desktop.dir, 'runtime', VERSION);
  await mkdir(path.join(runtime, 'EBWebView', 'x64'), { recursive: true });
  await copyFile(STANDIN, path.join(runtime, 'EBWebView', 'x64', 'EmbeddedBrowserWebView.dll'));
  await wine('reg', 'add', CLIENTS, '/v', 'pv', '/d', VERSION, '/f');
  await wine('reg', 'add', CLIENT_STATE, '/v', 'EBWebView', '/d', winPath(runtime), '/f');
  await wine('reg', 'add', `${MACHINE_COMMAND}\\shell\\open\\command`, '/ve', '/d', `"${exe}" "%1"`, '/f');
  const log = path.join(desktop.dir, 'standin.log');
  const scenario = path.join(desktop.dir, 'scenario.txt');
  const call = (command, body) => ['request', 'POST', `http://ipc.localhost/${encodeURIComponent(command)}`, body,
    'Origin: http://localhost:9003', 'Content-Type: application/json', 'Sash-Callback: 21', 'Sash-Error: 22',
    'Sash-Invoke-Key: {{KEY}}'].join('\t');
  await writeFile(scenario, [
    call('plugin:app|bundle_type', '{}'),
    call('plugin:kelvaro-test|deep_link', JSON.stringify({ command: 'is_registered', protocol: 'kelvaro' })),
  ].join('\n') + '\n');
  const program = desktop.startProgram({ program: WINE, args: [exe], env: {
    KELVARO_TEST_INSTRUMENTS: '1', KELVARO_STANDIN_LOG: winPath(log), KELVARO_STANDIN_SCENARIO: winPath(scenario) } });
  t.after(() => program.kill());
  let responses = [];
  await waitFor('the installed program\'s answers', async () => {
    const text = await readFile(log, 'utf8').catch(() => '');
    responses = text.split('\n').filter((l) => l.startsWith('response\t')).map((l) => l.split('\t'));
    return responses.length === 2;
  }, DEADLINE, 250).catch((e) => { throw new Error(`${e.message}\n${program.stderr.slice(-3000)}`); });
  await program.kill();
  for (const r of responses) assert.equal(r[1], '200', r.join(' | '));
  // The two calls may be answered in either order (the deep-link command runs on a worker).
  assert.deepEqual(responses.map((r) => JSON.parse(r[4])).sort(), [true, 'nsis'].sort());
  await regDelete(MACHINE_COMMAND);

  // The uninstaller runs from a copy of itself and returns at once: wait for it to finish.
  await desktop.run(WINE, [`${installDir}\\uninstall.exe`, '/S']);
  const installDirUnix = path.dirname(installedExe);
  await waitFor('the uninstaller to finish', async () => !(await exists(installDirUnix)), DEADLINE, 250);
  assert.equal(await exists(await unixPath(shortcut)), false, 'the shortcut is gone');
  assert.equal(await regValues(SCHEME), null, 'the scheme\'s keys are gone');
  assert.equal(await regValues(UNINSTALL), null, 'the uninstall entry is gone');
});
