// What a document makes goes with it: tray icons of a page that reloads, a close-requested
// listener after a navigation, answers parked for a page that never fetches them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, startPageServer, waitFor } from './harness.mjs';

let desktop;
let server;

before(async () => {
  desktop = await Desktop.start({ tray: true });
  server = await startPageServer();
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

const helpers = `
  const B = window.__SASH_BRIDGE__;
  const report = (value) => fetch('/report', { method: 'POST', body: JSON.stringify(value) });
  window.onerror = (m) => report({ pageError: String(m) });
  const failed = (e) => report({ err: String(e) });
`;

function start(t, page, pages = {}) {
  server.clearReports();
  server.setPage('/chat', `<!doctype html><body><script>${helpers}${page}</script></body>`);
  for (const [at, body] of Object.entries(pages)) server.setPage(at, body);
  const program = desktop.startProgram({ env: { KELVARO_TEST_INSTRUMENTS: '1' } });
  t.after(() => program.kill());
  return program;
}

async function nextReport(program) {
  const r = await program.unlessExited(server.nextReport(), 'no report from the page');
  assert.equal(r.pageError, undefined, r.pageError);
  assert.equal(r.err, undefined, r.err);
  return r;
}

const trayIcons = () => desktop.search(['--onlyvisible', '--classname', '^kelvaro-tray-']);

test('a page that makes a tray icon and reloads 20 times ends with one icon of its own beside the program\'s two', async (t) => {
  const program = start(t, `(async () => {
    const n = Number(sessionStorage.getItem('loads') ?? 0) + 1;
    sessionStorage.setItem('loads', String(n));
    const icon = await B.invoke('plugin:image|new', { rgba: new Array(16 * 16 * 4).fill(200), width: 16, height: 16 });
    const tray = await B.invoke('plugin:tray|new', { icon, tooltip: 'Bài ' + n });
    await report({ n, tray: tray.id });
    if (n <= 20) location.reload();
  })().catch(failed)`);
  let last;
  do last = await nextReport(program); while (last.n < 21);
  // The program's plain icon and its own, and the icon of the 21st document only.
  const icons = await waitFor('the earlier documents\' icons gone', async () => {
    const found = await trayIcons();
    return found.length === 3 && found;
  });
  const classes = await Promise.all(icons.map((id) => desktop.try('xprop', ['-id', id, 'WM_CLASS'])));
  assert.equal(classes.filter((c) => c.includes(`kelvaro-tray-${last.tray}`)).length, 1, classes.join('\n'));
});

test('after a navigation away from a page with a close-requested listener, the close button closes the window', async (t) => {
  const program = start(t, `(async () => {
    if (location.pathname === '/chat') {
      // Holds every close back and never lets the window go.
      await B.invoke('plugin:event|listen', { event: 'sash://close-requested', target: { kind: 'Window', label: 'main' },
        handler: B.transformCallback(() => report({ heldBack: true })) });
      location.href = '/away';
    }
  })().catch(failed)`, { '/away': `<!doctype html><body><script>${helpers}report({ away: true });</script></body>` });
  assert.deepEqual(await nextReport(program), { away: true });
  const id = await desktop.mainWindow();
  await desktop.close(id);
  assert.equal((await program.waitExit()).code, 0);
});

test('an answer parked for a page that never fetches it expires; a reload drops what the last document left', async (t) => {
  const program = start(t, `(async () => {
    const test = (cmd, args) => B.invoke('plugin:kelvaro-test|' + cmd, args);
    const cached = () => test('cached');
    if (sessionStorage.getItem('reloaded')) return report({ afterReload: await cached() });
    const before = await cached();
    await test('park', { size: 100000, expires_ms: 1 });
    await test('park', { size: 50000 });
    await report({ before });
    // The short one expires; the other waits for its fetch.
    while ((await cached()).entries !== before.entries + 1) await new Promise((r) => setTimeout(r, 20));
    await report({ expired: await cached() });
    sessionStorage.setItem('reloaded', '1');
    location.reload();
  })().catch(failed)`);
  const { before } = await nextReport(program);
  assert.deepEqual(before, { entries: 0, bytes: 0 });
  assert.deepEqual(await nextReport(program), { expired: { entries: 1, bytes: 50002 } });
  assert.deepEqual(await nextReport(program), { afterReload: { entries: 0, bytes: 0 } });
});
