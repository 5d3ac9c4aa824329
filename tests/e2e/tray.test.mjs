// The two notification-area icons under a real tray host (trayer): the plain one the build makes
// and the program's own one with its Vietnamese menu, driven with xdotool like a user would.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { Desktop, startPageServer, waitFor, sleep } from './harness.mjs';

let desktop;
let server;
// Long enough for an event to have had its effect, if it had one: only for what must not happen
// and has no later event to wait for.
const SETTLE = 600;

before(async () => {
  desktop = await Desktop.start({ tray: true });
  server = await startPageServer({ pages: { '/chat': '<!doctype html><title>chat</title><p>chat</p>' } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

const windowType = async (id) => (await desktop.try('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']));
const focused = async () => (await desktop.run('xdotool', ['getwindowfocus'])).trim();
// Client windows from bottom to top, as decimal ids.
const stacking = async () => ((await desktop.run('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'])).match(/0x[0-9a-f]+/g) ?? [])
  .map((hex) => String(parseInt(hex, 16)));
// Whether window a is stacked above window b (the tray host, a dock, is above both).
const above = async (a, b) => { const s = await stacking(); return s.indexOf(a) > s.indexOf(b) && s.indexOf(b) >= 0; };
const openMenus = async () => {
  const menus = [];
  for (const id of await desktop.programWindows()) if (/POPUP_MENU/.test(await windowType(id))) menus.push(id);
  return menus;
};
const iconic = async (id) => /window state: Iconic/.test(await desktop.try('xprop', ['-id', id, 'WM_STATE']));
const chatLoads = () => server.requests.filter((r) => r.path === '/chat').length;

// Starts the program and waits for its main window and both docked icons.
async function start(t, env = {}) {
  const loadsBefore = chatLoads();
  const program = desktop.startProgram({ env });
  t.after(() => program.kill());
  const main = await waitFor('the main window', async () => {
    for (const id of await desktop.programWindows()) if (/_NET_WM_WINDOW_TYPE_NORMAL/.test(await windowType(id))) return id;
  });
  const docked = async (args) => {
    const [id] = await desktop.search(['--onlyvisible', ...args]);
    return id;
  };
  const plain = await waitFor('the plain icon docked', () => docked(['--classname', '^kelvaro-tray-main$']));
  const own = await waitFor('the program\'s icon docked', async () => {
    for (const id of await desktop.search(['--onlyvisible', '--classname', '^kelvaro-tray-'])) if (id !== plain) return id;
  });
  await waitFor('the main window focused', async () => (await focused()) === main);
  await waitFor('the page requested', () => chatLoads() > loadsBefore);
  return { program, main, plain, own };
}

// A window of another program that covers the main window and has the focus.
async function cover(t, main) {
  const p = spawn('xmessage', ['-name', 'cover', '-geometry', '1560x960+0+0', 'cover'], { env: { ...process.env, ...desktop.env }, stdio: 'ignore' });
  t.after(() => { if (p.exitCode === null) p.kill(); });
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^cover$']);
  const raise = async () => {
    await desktop.run('xdotool', ['windowactivate', '--sync', id]);
    await waitFor('the cover above with the focus', async () => (await focused()) === id && (await above(id, main)));
  };
  await raise();
  return { id, raise };
}

const click = (icon, ...actions) => desktop.run('xdotool', ['mousemove', '--window', icon, '16', '15', ...actions]);
// Leaves the pointer away from the icons, so the next click starts clean.
const away = () => desktop.run('xdotool', ['mousemove', '800', '20']);

async function openMenu(own) {
  await click(own, 'click', '3');
  return waitFor('the tray menu', async () => (await openMenus())[0]);
}
// Chooses the n-th entry (1-based) of the open menu with the keyboard.
async function choose(n) {
  await desktop.run('xdotool', ['key', ...Array(n).fill('Down'), 'Return']);
  await waitFor('the menu closed', async () => (await openMenus()).length === 0);
}

test('both icons dock: the plain one while the program is built, the program\'s own after the main window', async (t) => {
  const { main, plain, own } = await start(t);
  // One client's X resource ids grow with creation, so they give the creation order.
  assert.ok(Number(plain) < Number(main), `plain icon ${plain} before the main window ${main}`);
  assert.ok(Number(main) < Number(own), `program's icon ${own} after the main window ${main}`);
  const tray = (await desktop.search(['--onlyvisible', '--class', '^trayer$']))[0];
  const host = await desktop.geometry(tray);
  for (const icon of [plain, own]) {
    const g = await desktop.geometry(icon);
    assert.ok(g.mapped, `icon ${icon} is shown`);
    assert.ok(g.x >= host.x && g.x + g.width <= host.x + host.width && g.y >= host.y && g.y + g.height <= host.y + host.height,
      `icon ${icon} sits in the tray host`);
  }
});

test('a right press opens the menu; "Mở Kelvaro" and "Tiếp tục học" bring a covered window forward alike, without reloading the page', async (t) => {
  const { main, own } = await start(t);
  const c = await cover(t, main);
  const loads = chatLoads();
  for (const entry of [1, 2]) {
    await c.raise();
    const menu = await openMenu(own);
    assert.equal(await focused() === main, false);
    const g = await desktop.geometry(menu);
    assert.ok(g.height > 0 && g.mapped);
    await choose(entry);
    await waitFor(`entry ${entry}: the main window focused`, async () => (await focused()) === main);
    assert.ok(await above(main, c.id), `entry ${entry}: the main window above the cover`);
  }
  await sleep(SETTLE);
  assert.equal(chatLoads(), loads, 'no navigation');
});

test('a left press alone does nothing; its release brings the covered window forward and opens no menu', async (t) => {
  const { main, own } = await start(t);
  const c = await cover(t, main);
  await click(own, 'mousedown', '1');
  await sleep(SETTLE);
  assert.equal(await focused(), c.id);
  assert.ok(await above(c.id, main));
  await desktop.run('xdotool', ['mouseup', '1']);
  await waitFor('the main window focused', async () => (await focused()) === main);
  assert.ok(await above(main, c.id));
  assert.deepEqual(await openMenus(), []);
});

test('middle clicks, pointer moves and clicks of any button on the plain icon do nothing; a double click acts as its two clicks', async (t) => {
  const { program, main, plain, own } = await start(t);
  const c = await cover(t, main);
  await click(own, 'click', '2');
  await desktop.run('xdotool', ['mousemove', '--window', own, '4', '4', 'mousemove', '--window', own, '28', '26']);
  await away();
  for (const button of ['1', '2', '3']) {
    await click(plain, 'click', button);
    await away();
  }
  await sleep(SETTLE);
  assert.equal(await focused(), c.id);
  assert.ok(await above(c.id, main));
  assert.deepEqual(await openMenus(), []);

  await click(own, 'click', '--repeat', '2', '--delay', '80', '1');
  await waitFor('the main window focused', async () => (await focused()) === main);
  await sleep(SETTLE);
  assert.deepEqual(await openMenus(), []);
  assert.equal(program.stderr, '');
});

const urgent = async (id) => /urgency hint bit is set/.test(await desktop.try('xprop', ['-id', id, 'WM_HINTS']));

test('a minimised main window stays minimised and asks for attention instead', async (t) => {
  const { main, own } = await start(t);
  await desktop.run('xdotool', ['windowminimize', '--sync', main]);
  await waitFor('the main window minimised', () => iconic(main));
  assert.equal(await urgent(main), false);
  await click(own, 'click', '1');
  await away();
  // The click reached the handler: it marks the window urgent rather than restoring it.
  await waitFor('the main window marked urgent', () => urgent(main));
  assert.ok(await iconic(main));
  await openMenu(own);
  await choose(1);
  await sleep(SETTLE);
  assert.ok(await iconic(main));
});

test('"Thoát" ends the program with status 0', async (t) => {
  const { program, own } = await start(t);
  await openMenu(own);
  await choose(3);
  const exit = await program.waitExit();
  assert.equal(exit.code, 0, exit.stderr);
  assert.equal(exit.stderr, '');
});

test('"Thoát" ends the program with status 0 while a page listener holds close requests back', async (t) => {
  // The page listens for close requests on its window, which keeps the window open on a close.
  server.setPage('/chat', `<!doctype html><title>chat</title><script>
    const B = window.__SASH_BRIDGE__;
    B.invoke('plugin:event|listen', { event: 'sash://close-requested', target: { kind: 'Window', label: 'main' },
      handler: B.transformCallback((e) => fetch('/report', { method: 'POST', body: JSON.stringify({ closeRequested: e.event }) })) })
      .then(() => fetch('/report', { method: 'POST', body: JSON.stringify({ listening: true }) }));
  </script>`);
  t.after(() => server.setPage('/chat', '<!doctype html><title>chat</title><p>chat</p>'));
  server.clearReports();
  const { program, main, own } = await start(t);
  assert.deepEqual(await server.nextReport(), { listening: true });
  await desktop.close(main);
  assert.deepEqual(await program.unlessExited(server.nextReport(), 'the close was not held back by the page\'s listener'),
    { closeRequested: 'sash://close-requested' });
  await sleep(SETTLE);
  assert.ok((await desktop.geometry(main)).mapped, 'the close request was held back');
  await openMenu(own);
  await choose(3);
  const exit = await program.waitExit();
  assert.equal(exit.code, 0, exit.stderr);
});

const failures = [
  ['a plain icon that cannot be made fails the build before any window', 'tray-image',
    /^failed to run the application: failed to create the tray icon `main`: the image has no pixels$/m],
  ['an icon image that is missing fails the setup hook', 'window-icon',
    /^Failed to setup app: error encountered during setup hook: no default window icon: the image has no pixels$/m],
];
for (const [what, fault, message] of failures) {
  test(`${what}: status 101`, async (t) => {
    const program = desktop.startProgram({ env: { KELVARO_TEST_FAULT: fault } });
    t.after(() => program.kill());
    const exit = await program.waitExit();
    assert.equal(exit.code, 101, exit.stderr);
    assert.match(exit.stderr, message);
  });
}
