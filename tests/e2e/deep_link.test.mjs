// Deep links in the real program: the link a process is started with, as the page reads it; the
// scheme registered the freedesktop way (desktop entry and default handler) so that xdg-open
// starts a second instance with the link; the registration's test after the executable moved.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFile, mkdir, readFile, readlink, stat } from 'node:fs/promises';
import path from 'node:path';
import { DEADLINE, Desktop, PROGRAM, startPageServer, waitFor } from './harness.mjs';

let desktop;
let server;
before(async () => {
  desktop = await Desktop.start({ wm: false });
  server = await startPageServer();
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

const helpers = `
  const B = window.__SASH_BRIDGE__;
  const outcome = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
  const report = (value) => fetch('/report', { method: 'POST', body: JSON.stringify(value) });
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const deepLink = (command, protocol) => outcome(B.invoke('plugin:kelvaro-test|deep_link', { command, protocol }));
  window.onerror = (m) => report({ pageError: String(m) });
`;

// Reads the current link, listens for the link event after load and shows that the listener
// works with an emit of its own afterwards, and tries "register" as a page.
const currentPage = `(async () => {
  const heard = [];
  await B.invoke('plugin:event|listen', { event: 'deep-link://new-url', target: { kind: 'Any' },
    handler: B.transformCallback((e) => heard.push(e.payload)) });
  const current = await outcome(B.invoke('plugin:deep-link|get_current'));
  await sleep(700);  // what the host must not send has no later event of its own to wait for
  const heardFromHost = heard.slice();
  await B.invoke('plugin:event|emit', { event: 'deep-link://new-url', payload: 'from the page' });
  while (heard.length === heardFromHost.length) await sleep(20);
  const register = await outcome(B.invoke('plugin:deep-link|register', { protocol: 'kelvaro' }));
  report({ current, heardFromHost, heardAfterOwnEmit: heard, register });
})();`;

function setPage(body) {
  server.clearReports();
  server.setPage('/chat', `<!doctype html><body><script>${helpers}${body}</script></body>`);
}

async function nextReport() {
  const r = await server.nextReport(DEADLINE);
  assert.equal(r.pageError, undefined, r.pageError);
  return r;
}

test('the link the program is started with is what get_current answers; no page hears the event', async (t) => {
  setPage(currentPage);
  for (const [args, current] of [
    [['kelvaro://lesson/5'], ['kelvaro://lesson/5']],
    [['KELVARO://lesson/5'], ['kelvaro://lesson/5']],
    [['kelvaro://lesson/5', '--second'], null],
    [['https://example.com/lesson/5'], null],
    [['lesson 5'], null],
    [[], null],
  ]) {
    const program = desktop.startProgram({ args });
    t.after(() => program.kill());
    const r = await nextReport();
    await program.kill();
    assert.deepEqual(r.current, { ok: current }, args.join(' '));
    assert.deepEqual(r.heardFromHost, [], args.join(' '));
    assert.deepEqual(r.heardAfterOwnEmit, ['from the page'], 'the listener was live');
    assert.deepEqual(r.register, { err: 'Command plugin:deep-link|register not allowed by ACL' });
  }
});

// Desktop-entry keys of a file, as a map.
async function desktopEntry(file) {
  const text = await readFile(file, 'utf8');
  return Object.fromEntries(text.split('\n').filter((l) => l.includes('=')).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
}
const exists = (file) => stat(file).then(() => true, () => false);

test('registered the freedesktop way, xdg-open starts another instance with the link', async (t) => {
  const entry = path.join(desktop.env.XDG_DATA_HOME, 'applications', 'kelvaro-kelvaro.desktop');
  const mimeapps = path.join(desktop.env.XDG_CONFIG_HOME, 'mimeapps.list');
  const env = { KELVARO_TEST_INSTRUMENTS: '1' };
  const rule = 'expected a URL scheme name: a letter followed by letters, digits, `+`, `-` or `.`';
  const run = async (program, body) => {
    setPage(body);
    const p = desktop.startProgram({ env, program });
    t.after(() => p.kill());
    const r = await nextReport();
    await p.kill();
    return r;
  };

  assert.deepEqual(await run(PROGRAM, `(async () => report({
    register: await deepLink('register', 'kelvaro'),
    registered: await deepLink('is_registered', 'kelvaro'),
    absent: await deepLink('unregister', 'kelvaro-absent'),
    empty: await deepLink('register', ''),
    backslash: await deepLink('is_registered', 'kelvaro\\\\shell'),
  }))();`), {
    register: { ok: null },
    registered: { ok: true },
    absent: { ok: null },
    empty: { err: `invalid args \`protocol\` for command \`register\`: ${rule}` },
    backslash: { err: `invalid args \`protocol\` for command \`is_registered\`: ${rule}` },
  });
  const keys = await desktopEntry(entry);
  assert.equal(keys.Exec, `"${PROGRAM}" %u`);
  assert.equal(keys.MimeType, 'x-scheme-handler/kelvaro;');
  assert.equal(keys.Type, 'Application');
  assert.equal(keys.Comment, 'URL:app.kelvaro.desktop protocol');
  assert.match(await readFile(mimeapps, 'utf8'), /^\[Default Applications\]\nx-scheme-handler\/kelvaro=kelvaro-kelvaro\.desktop;$/m);
  assert.equal((await desktop.run('xdg-mime', ['query', 'default', 'x-scheme-handler/kelvaro'])).trim(), 'kelvaro-kelvaro.desktop');
  assert.equal(await exists(path.join(desktop.env.XDG_DATA_HOME, 'applications', 'kelvaro-kelvaro-absent.desktop')), false);

  // The same program at another path is not the registered handler until it registers itself;
  // quotes, a dollar sign and spaces in its path survive the Exec line. (A percent sign is written
  // doubled, as desktop entries want, but GIO 2.74 then finds no such program and drops the entry.)
  const movedDir = path.join(desktop.dir, 'moved "dir" $HOME `x`');
  const moved = path.join(movedDir, 'kelvaro');
  await mkdir(movedDir, { recursive: true });
  await copyFile(PROGRAM, moved);
  assert.deepEqual(await run(moved, `(async () => report({
    before: await deepLink('is_registered', 'kelvaro'),
    register: await deepLink('register', 'kelvaro'),
    after: await deepLink('is_registered', 'kelvaro'),
  }))();`), { before: { ok: false }, register: { ok: null }, after: { ok: true } });
  assert.equal((await desktopEntry(entry)).Exec,
    '"' + moved.replace(/[\\"`$]/g, (c) => '\\\\' + c) + '" %u');

  // xdg-open as a desktop session runs it, through GIO, starts the moved program with the link.
  setPage(currentPage);
  const opener = spawn('xdg-open', ['kelvaro://lesson/7'], {
    env: { ...process.env, ...desktop.env, ...env, XDG_CURRENT_DESKTOP: 'GNOME' }, stdio: 'ignore' });
  assert.equal(await new Promise((resolve) => opener.on('exit', resolve)), 0, 'xdg-open succeeded');
  const opened = await nextReport();
  // The instance xdg-open started is ours to end: its window names its process.
  const window = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  const pid = Number((await desktop.run('xprop', ['-id', window, '_NET_WM_PID'])).match(/= (\d+)/)[1]);
  const exe = await readlink(`/proc/${pid}/exe`).catch(() => '');
  try { process.kill(pid, 'SIGKILL'); } catch {}
  assert.deepEqual(opened.current, { ok: ['kelvaro://lesson/7'] });
  assert.deepEqual(opened.heardFromHost, []);
  assert.equal(exe, moved);
  await waitFor('the opened instance to end', async () => (await desktop.programWindows()).length === 0);

  // Back at the first path: not registered there; unregister removes the entry and the default.
  assert.deepEqual(await run(PROGRAM, `(async () => report({
    registered: await deepLink('is_registered', 'kelvaro'),
    unregister: await deepLink('unregister', 'kelvaro'),
    movedToo: await deepLink('is_registered', 'kelvaro'),
    again: await deepLink('unregister', 'kelvaro'),
  }))();`), { registered: { ok: false }, unregister: { ok: null }, movedToo: { ok: false }, again: { ok: null } });
  assert.equal(await exists(entry), false);
  assert.doesNotMatch(await readFile(mimeapps, 'utf8'), /kelvaro/);
});
