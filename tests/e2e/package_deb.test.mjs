// The Debian package, installed for real: the test build is packaged with the very rules of the
// release package (cpack in its build folder), its files are checked in a scratch root, and once
// installed on this machine, `xdg-open 'kelvaro://lesson/3'` starts the packaged program with the
// link; its page reads the link and the bundle type "deb". The package is removed afterwards.
// This changes the machine (root, a package named kelvaro): it runs only as root and only where no
// such package is installed already (CI runs as root on a throwaway machine).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, readdir, readFile, readlink, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEADLINE, Desktop, PROGRAM, startPageServer, waitFor } from './harness.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = path.dirname(PROGRAM);

const run = (cmd, args, env = process.env) => new Promise((resolve, reject) => {
  execFile(cmd, args, { env, maxBuffer: 64 << 20, timeout: 240000 }, (err, stdout, stderr) => {
    if (err) reject(new Error(`${cmd} ${args.join(' ')}: ${err.message}\n${stdout}\n${stderr}`));
    else resolve(stdout);
  });
});
const installed = () => run('dpkg-query', ['-W', '-f=${Status}', 'kelvaro']).then((s) => s.includes('installed'), () => false);
const exists = (file) => stat(file).then(() => true, () => false);
const apt = (...args) => run('apt-get', ['-y', '-q', '-o', 'DPkg::Lock::Timeout=300', ...args],
  { ...process.env, DEBIAN_FRONTEND: 'noninteractive' });

const skip = process.getuid() !== 0 ? 'installs a package: runs as root only'
  : (await installed()) ? 'a package named kelvaro is installed already; it is left alone' : false;

let scratch;
let deb;
let weInstalled = false;
let desktop;
let server;
before(async () => {
  if (skip) return;
  scratch = await mkdtemp(path.join(tmpdir(), 'kelvaro-deb-'));
  // gzip rather than the release's xz: the same package, made in a fraction of the time.
  await run('cpack', ['--config', path.join(BUILD, 'CPackConfig.cmake'), '-B', scratch, '-D', 'CPACK_DEBIAN_COMPRESSION_TYPE=gzip']);
  const name = (await readdir(scratch)).find((f) => f.endsWith('.deb'));
  assert.ok(name, 'cpack made a .deb');
  deb = path.join(scratch, name);
});
after(async () => {
  await server?.close();
  await desktop?.stop();
  if (weInstalled) await apt('purge', 'kelvaro');
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('the package\'s files, checked in a scratch root; the build\'s own program keeps its mark', { skip }, async () => {
  await run(path.join(ROOT, 'scripts/check-deb.sh'), [deb]);
  await run('python3', [path.join(ROOT, 'packaging/bundle_kind.py'), 'check', PROGRAM, 'nsis']);
});

test('installed, xdg-open starts the packaged program with the link; removed, nothing of it stays', { skip }, async (t) => {
  weInstalled = true;
  await apt('install', '--no-install-recommends', deb);
  assert.ok(await installed());
  // The desktop's database of scheme handlers learnt the entry (dpkg's trigger).
  assert.match(await readFile('/usr/share/applications/mimeinfo.cache', 'utf8'),
    /^x-scheme-handler\/kelvaro=.*app\.kelvaro\.desktop\.desktop;/m);

  desktop = await Desktop.start({ wm: false });
  server = await startPageServer();
  server.setPage('/chat', `<!doctype html><body><script>(async () => {
    const B = window.__SASH_BRIDGE__;
    const outcome = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
    fetch('/report', { method: 'POST', body: JSON.stringify({
      current: await outcome(B.invoke('plugin:deep-link|get_current')),
      bundleType: await outcome(B.invoke('plugin:app|bundle_type')),
    }) });
  })();</script></body>`);

  const opener = spawn('xdg-open', ['kelvaro://lesson/3'], {
    env: { ...process.env, ...desktop.env, XDG_CURRENT_DESKTOP: 'GNOME' }, stdio: 'ignore' });
  assert.equal(await new Promise((resolve) => opener.on('exit', resolve)), 0, 'xdg-open succeeded');
  const report = await server.nextReport(DEADLINE);
  // The instance xdg-open started is ours to end: its window names its process.
  const window = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$'], DEADLINE);
  const pid = Number((await desktop.run('xprop', ['-id', window, '_NET_WM_PID'])).match(/= (\d+)/)[1]);
  const exe = await readlink(`/proc/${pid}/exe`).catch(() => '');
  t.after(() => { try { process.kill(pid, 'SIGKILL'); } catch {} });
  assert.equal(exe, '/usr/bin/kelvaro');
  assert.deepEqual(report, { current: { ok: ['kelvaro://lesson/3'] }, bundleType: { ok: 'deb' } });
  process.kill(pid, 'SIGKILL');
  await waitFor('the packaged program to end', async () => (await desktop.programWindows()).length === 0);

  await apt('purge', 'kelvaro');
  weInstalled = false;
  assert.equal(await installed(), false);
  for (const file of ['/usr/bin/kelvaro', '/usr/share/applications/app.kelvaro.desktop.desktop',
    '/usr/share/metainfo/app.kelvaro.desktop.metainfo.xml', '/usr/share/doc/kelvaro'])
    assert.equal(await exists(file), false, file);
  assert.doesNotMatch(await readFile('/usr/share/applications/mimeinfo.cache', 'utf8').catch(() => ''), /kelvaro/);
});
