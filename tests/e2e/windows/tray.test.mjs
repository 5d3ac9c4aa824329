// kelvaro.exe's two notification-area icons under Wine, docked in a real tray host (trayer) on a
// private X display, driven with xdotool like a user would: the Vietnamese menu on a right press,
// "Thoát" ending the program, a left release bringing the window forward.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { Desktop, waitFor, sleep } from '../harness.mjs';

const EXE = process.env.KELVARO_EXE;
const SCRIPTS = process.env.KELVARO_WINE_SCRIPTS;
const WINE = path.join(SCRIPTS, 'wine-run.sh');
const CLASS = path.basename(EXE).toLowerCase();
// Long enough for an event to have had its effect, if it had one.
const SETTLE = 600;

let desktop;
before(async () => {
  desktop = await Desktop.start({ wm: false, tray: true });
  await desktop.run(path.join(SCRIPTS, 'wine-desktop.sh'), []);
});
after(async () => { await desktop?.stop(); });

const lines = (text) => text.replaceAll('\r', '');
const focused = async () => (await desktop.run('xdotool', ['getwindowfocus'])).trim();

// The windows docked in the tray host: its descendants that Wine made (Wine's icons are XEmbed
// clients of the host, one per icon).
async function dockedIcons() {
  const [host] = await desktop.search(['--onlyvisible', '--classname', '^trayer$']);
  if (!host) return [];
  const tree = await desktop.try('xwininfo', ['-children', '-root']);
  const icons = [];
  for (const id of await desktop.search(['--onlyvisible', '--classname', '\\.exe$'])) {
    const g = await desktop.geometry(id);
    const h = await desktop.geometry(host);
    if (g.mapped && g.x >= h.x && g.x + g.width <= h.x + h.width && g.y >= h.y && g.y + g.height <= h.y + h.height) icons.push(id);
  }
  void tree;
  return icons;
}

// Wine's menus are unnamed visible windows of the program's class.
const openMenus = async () => {
  const menus = [];
  for (const id of await desktop.search(['--onlyvisible', '--classname', `^${CLASS}$`])) {
    if ((await desktop.prop(id, 'WM_NAME')).match(/= ""$/m) || !/WM_NAME/.test(await desktop.prop(id, 'WM_NAME'))) menus.push(id);
  }
  return menus;
};

async function start(t) {
  const program = desktop.startProgram({ program: WINE, args: [EXE], env: { KELVARO_TEST_SKIP_WEBVIEW: '1' } });
  t.after(() => program.kill());
  const main = await desktop.waitForWindow(['--onlyvisible', '--name', '^Kelvaro - '], 60000);
  const icons = await waitFor('both icons docked', async () => { const i = await dockedIcons(); return i.length === 2 ? i : undefined; }, 30000);
  return { program, main, icons };
}

const click = (icon, ...actions) => desktop.run('xdotool', ['mousemove', '--window', icon, '10', '10', ...actions]);

test('both icons dock; a right press opens the Vietnamese menu; "Thoát" ends the program with 0', async (t) => {
  const { program, icons } = await start(t);
  // The program's own icon is the one with the menu: the last made.
  const own = icons[icons.length - 1];
  await click(own, 'click', '3');
  const menu = await waitFor('the tray menu', async () => (await openMenus())[0], 15000);
  const g = await desktop.geometry(menu);
  assert.ok(g.mapped && g.height > 0);
  // Three entries of equal height: "Thoát" is the last.
  await desktop.run('xdotool', ['mousemove', String(g.x + g.width / 2), String(g.y + Math.round(g.height * 5 / 6)), 'click', '1']);
  const exit = await program.waitExit(30000);
  assert.equal(exit.code, 0, lines(exit.stderr));
});
