// The notification-area icons on a tray host of the session bus (a stand-in StatusNotifierWatcher,
// sni_watcher.py): the plain icon and the program's own register as items with their images, a
// host's Activate brings the main window forward, the menu is read and chosen over dbusmenu (and
// opened by the program where a host asks it to), "Thoát" ends the program; a page's icon reports
// the host's clicks and menu choices and goes with its document.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { Desktop, startPageServer, waitFor, sleep } from './harness.mjs';
import { SessionPage, startTrayWatcher } from './desktop_services.mjs';

const html = await readFile(new URL('./pages/desktop_session.html', import.meta.url), 'utf8');
// Long enough for an act to have had its effect, if it had one: only for what must not happen.
const SETTLE = 600;
const SIDES = [16, 22, 24, 32, 48, 64];

let desktop;
let server;
let page;
before(async () => {
  desktop = await Desktop.start({ wm: true });
  server = await startPageServer({ pages: { '/chat': html, '/step': () => page.nextStep() } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

const windowType = (id) => desktop.try('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']);

// Starts the program with a tray host and waits for the page and both icons.
async function start(t) {
  const watcher = await startTrayWatcher(desktop, t);
  server.clearReports();
  page = new SessionPage(server);
  const program = desktop.startProgram();
  t.after(() => program.kill());
  await program.unlessExited(page.ready(), 'the page');
  const plain = await watcher.waitRegistered('kelvaro-tray-main');
  const own = await watcher.waitRegistered(/^kelvaro-tray-(?!main$)/);
  const main = await waitFor('the main window', async () => {
    for (const id of await desktop.programWindows()) if (/_NET_WM_WINDOW_TYPE_NORMAL/.test(await windowType(id))) return id;
  });
  return { watcher, program, plain, own, main };
}

// A window of another program that covers the main window and takes the focus.
async function cover(t) {
  const p = spawn('xmessage', ['-name', 'cover', '-geometry', '1560x960+0+0', 'cover'], { env: { ...process.env, ...desktop.env }, stdio: 'ignore' });
  t.after(() => { if (p.exitCode === null) p.kill(); });
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^cover$']);
  await desktop.activate(id);
  return id;
}

test('the two icons register as items with pixmaps and no XEmbed icon; Activate brings the window forward; the menu reads and "Thoát" ends the program', async (t) => {
  const { watcher, program, plain, own, main } = await start(t);
  assert.deepEqual(plain.pixmaps, SIDES.map((s) => [s, s, true]), 'the 32-pixel tray image at every side');
  assert.deepEqual(own.pixmaps, [...SIDES, 256].map((s) => [s, s, true]), 'the 256-pixel window icon, and itself');
  assert.equal(plain.menu, '/NO_DBUSMENU');
  assert.equal(own.menu, '/MenuBar');
  assert.equal(own.itemIsMenu, false);
  assert.equal(own.status, 'Active');
  assert.deepEqual(await desktop.search(['--classname', '^kelvaro-tray-']), [], 'no XEmbed icon beside the items');

  const other = await cover(t);
  await watcher.act(`secondary ${own.registered} 10 10`);
  await watcher.act(`activate ${plain.registered} 10 10`);
  await sleep(SETTLE);
  assert.equal(await desktop.focused(), other, 'neither a middle click nor the plain icon brings the window forward');
  await watcher.act(`activate ${own.registered} 10 10`);
  await desktop.waitFocus(main, 'the main window focused after Activate');

  const layout = await watcher.act(`layout ${own.registered}`);
  assert.equal(layout['children-display'], 'submenu');
  assert.deepEqual(layout.children.map(({ label, enabled }) => [label, enabled]),
    [['Mở Kelvaro', true], ['Tiếp tục học', true], ['Thoát', true]]);
  await desktop.activate(other);
  await watcher.act(`click ${own.registered} ${layout.children[1].n}`);
  await desktop.waitFocus(main, 'the main window focused after "Tiếp tục học"');

  // A host that leaves the menu to the item asks for it at a point: on X11 the program opens it there.
  await desktop.activate(other);
  await watcher.act(`context ${own.registered} 300 300`);
  const menu = await waitFor('the menu at the host\'s point', async () => {
    for (const id of await desktop.programWindows()) if (/POPUP_MENU/.test(await windowType(id))) return id;
  });
  const at = await desktop.geometry(menu);
  assert.deepEqual([at.x, at.y], [300, 300]);
  await desktop.run('xdotool', ['key', 'Down', 'Down', 'Return']);
  await desktop.waitFocus(main, 'the main window focused after "Tiếp tục học" in the menu the program opened');

  await watcher.act(`click ${own.registered} ${layout.children[2].n}`);
  const exit = await program.waitExit();
  assert.equal(exit.code, 0, exit.stderr);
  await watcher.waitUnregistered(own.registered);
  await watcher.waitUnregistered(plain.registered);
  assert.equal(exit.stderr, '');
});

test('a page\'s icon registers with its image and tooltip, reports the host\'s clicks and menu choices, hides, and goes with its document', async (t) => {
  const { watcher, program, own } = await start(t);
  await page.ok(`(async () => {
    s.red = await k.image.Image.new(Array.from({ length: 16 * 16 * 4 }, (_, i) => (i % 4 === 1 || i % 4 === 2 ? 0 : 255)), 16, 16);
    s.slow = await k.menu.CheckMenuItem.new({ id: 'slow', text: 'Phát_âm chậm' });
    s.menu = await k.menu.Menu.new({ items: [s.slow], action: action('menu') });
    s.tray = await k.tray.TrayIcon.new({ id: 'bai-hoc', icon: s.red, menu: s.menu, tooltip: 'Bài học', action: action('tray') });
    return null;
  })()`);
  let item = await watcher.waitRegistered('kelvaro-tray-bai-hoc');
  assert.equal(item.tooltip, 'Bài học');
  assert.deepEqual(item.pixmaps, SIDES.map((s) => [s, s, true]));
  assert.deepEqual(item.centre, [255, 255, 0, 0], 'red, as ARGB bytes');

  const clicks = async (act, button) => {
    await watcher.act(`${act} ${item.registered} 5 7`);
    for (const buttonState of ['Down', 'Up']) {
      const e = await page.message('tray');
      assert.deepEqual([e.type, e.id, e.button, e.buttonState, e.position], ['Click', 'bai-hoc', button, buttonState, { x: 5, y: 7 }]);
    }
  };
  await clicks('activate', 'Left');
  await clicks('secondary', 'Middle');

  const entry = async () => (await watcher.act(`layout ${item.registered}`)).children[0];
  const slow = await entry();
  assert.deepEqual([slow.label, slow['toggle-type'], slow['toggle-state']], ['Phát__âm chậm', 'checkmark', 0],
    'the underscore shown as it stands');
  await watcher.act(`click ${item.registered} ${slow.n}`);
  assert.equal(await page.message('menu'), 'slow');
  assert.equal((await entry())['toggle-state'], 1);
  assert.equal(await page.ok('s.slow.isChecked()'), true);

  await page.ok(`s.tray.setTooltip('Ôn tập')`);
  assert.equal((await watcher.act(`props ${item.registered}`)).tooltip, 'Ôn tập');
  await page.ok('s.tray.setVisible(false)');
  await watcher.waitUnregistered(item.registered);
  await page.ok('s.tray.setVisible(true)');
  item = await waitFor('the icon back', () => watcher.registered('kelvaro-tray-bai-hoc').find((i) => i.registered !== item.registered));

  // The document goes with a reload; its icon with it.
  await page.ok('(setTimeout(() => location.reload(), 50), null)');
  page = new SessionPage(server);
  await page.ready();
  await watcher.waitUnregistered(item.registered);
  assert.ok(watcher.registered(/^kelvaro-tray-/).some((i) => i.registered === own.registered), 'the program\'s icon stays');
  assert.equal(program.stderr, '');
});
