// kelvaro.exe's two notification-area icons under Wine, docked in a real tray host (trayer) on a
// private X display, driven with xdotool like a user would: the Vietnamese menu on a right press,
// "Thoát" ending the program, a left release bringing the window forward.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { DEADLINE, Desktop, sleep, waitFor } from '../harness.mjs';

const EXE = process.env.KELVARO_EXE;
const PROBE = process.env.KELVARO_WINDOW_PROBE;
const TITLE = 'Kelvaro - Học tiếng Đức';
const SCRIPTS = process.env.KELVARO_WINE_SCRIPTS;
const WINE = path.join(SCRIPTS, 'wine-run.sh');
// Long enough for an event to have had its effect, if it had one.
const SETTLE = 600;

let desktop;
before(async () => {
  desktop = await Desktop.start({ wm: false, tray: true });
  await desktop.run(path.join(SCRIPTS, 'wine-desktop.sh'), []);
});
after(async () => { await desktop?.stop(); });

const lines = (text) => text.replaceAll('\r', '');
// Whether the main window is Windows' foreground window (without a window manager, Wine does not
// move the X focus for it).
const inFront = async () => JSON.parse(await desktop.run(WINE, [PROBE, '--foreground', TITLE])).foreground;

// Wine docks each icon as a window of its explorer.exe (the shell) in the tray host, in the order
// the icons were made (one client's X ids grow with creation).
async function dockedIcons() {
  const [host] = await desktop.search(['--onlyvisible', '--class', '^trayer$']);
  if (!host) return [];
  const h = await desktop.geometry(host);
  const icons = [];
  for (const id of await desktop.search(['--onlyvisible', '--classname', '^explorer\\.exe$'])) {
    const g = await desktop.geometry(id);
    if (g.mapped && g.x >= h.x && g.x + g.width <= h.x + h.width && g.y >= h.y && g.y + g.height <= h.y + h.height) icons.push(id);
  }
  return icons.sort((a, b) => Number(a) - Number(b));
}

async function start(t) {
  const program = desktop.startProgram({ program: WINE, args: [EXE], env: { KELVARO_TEST_SKIP_WEBVIEW: '1' } });
  t.after(() => program.kill());
  const main = await desktop.waitForWindow(['--onlyvisible', '--name', '^Kelvaro - '], DEADLINE);
  const [plain, own] = await waitFor('both icons docked', async () => {
    const icons = await dockedIcons();
    return icons.length === 2 ? icons : undefined;
  }, DEADLINE);
  // Wine's menus are unnamed visible windows of the program.
  const openMenus = async () => (await desktop.search(['--onlyvisible', '--classname', '^kelvaro\\.exe$'])).filter((id) => id !== main);
  return { program, main, plain, own, openMenus };
}

const click = (icon, ...actions) => desktop.run('xdotool', ['mousemove', '--window', icon, '10', '15', ...actions]);

test('both icons dock; a right press opens the Vietnamese menu; "Thoát" ends the program with 0', async (t) => {
  const { program, own, openMenus } = await start(t);
  await click(own, 'mousedown', '3');
  const menu = await waitFor('the tray menu', async () => (await openMenus())[0], DEADLINE);
  await desktop.run('xdotool', ['mouseup', '3']);
  await sleep(SETTLE);
  assert.deepEqual(await openMenus(), [menu], 'the release leaves the menu open');
  const g = await desktop.geometry(menu);
  assert.ok(g.mapped && g.height > 0);
  // Three entries of one height, "Mở Kelvaro", "Tiếp tục học", "Thoát": the last is chosen.
  await desktop.run('xdotool', ['mousemove', '--sync', String(g.x + Math.round(g.width / 2)), String(g.y + Math.round(g.height * 5 / 6))]);
  await desktop.run('xdotool', ['click', '1']);
  const exit = await program.waitExit(DEADLINE);
  assert.equal(exit.code, 0, lines(exit.stderr));
});

test('a left release brings the window forward from behind another program\'s and opens no menu; the plain icon has no menu', async (t) => {
  const { plain, own, openMenus } = await start(t);
  // Another Windows program takes the foreground.
  const cover = desktop.startProgram({ program: WINE, args: ['notepad'] });
  t.after(() => cover.kill());
  await desktop.waitForWindow(['--onlyvisible', '--name', 'Notepad$'], DEADLINE);
  await waitFor('the other program in front', async () => !(await inFront()), DEADLINE);

  await click(plain, 'click', '3');
  await sleep(SETTLE);
  assert.deepEqual(await openMenus(), []);
  await click(own, 'mousedown', '1');
  await sleep(SETTLE);
  assert.equal(await inFront(), false, 'a press alone does nothing');
  await desktop.run('xdotool', ['mouseup', '1']);
  await waitFor('the main window in front', inFront, DEADLINE);
  await sleep(SETTLE);
  assert.deepEqual(await openMenus(), []);
});
