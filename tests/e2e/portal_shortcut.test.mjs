// System-wide shortcuts through the desktop portal's GlobalShortcuts (a stand-in on the session bus,
// shortcut_portal.py), which the program prefers to X11 key grabs where the session offers it: the
// page registers, the portal binds each shortcut with its description and trigger, and its
// Activated and Deactivated reach the page as Pressed and Released; a portal that never answers
// stalls the program once, not at every call.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { Desktop, startPageServer, waitFor } from './harness.mjs';
import { SessionPage, startShortcutPortal } from './desktop_services.mjs';

const html = await readFile(new URL('./pages/desktop_session.html', import.meta.url), 'utf8');

let desktop;
let server;
let page;
before(async () => {
  desktop = await Desktop.start({ wm: false });
  server = await startPageServer({ pages: { '/chat': html, '/step': () => page.nextStep() } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

const CTRL_SHIFT_A = 34078739;
const ALT_F5 = 65700;
const message = (shortcut, id, state) => ({ shortcut, id, state });

test('registered through the portal: bound with descriptions, Activated and Deactivated arrive as Pressed and Released', async (t) => {
  const portal = await startShortcutPortal(desktop, t);
  page = new SessionPage(server);
  const program = desktop.startProgram();
  t.after(() => program.kill());
  await program.unlessExited(page.ready(), 'the page');

  await page.ok(`k.globalShortcut.register('CmdOrCtrl+Shift+a', action('keys'))`);
  const calls = portal.calls();
  assert.equal(calls.length, 2, JSON.stringify(calls));
  assert.match(calls[0].created, /^\/org\/freedesktop\/portal\/desktop\/session\//);
  assert.deepEqual(calls[1].bound, [[String(CTRL_SHIFT_A), 'Kelvaro: Ctrl+Shift+A', 'CTRL+SHIFT+a']]);

  await portal.act(`activate ${CTRL_SHIFT_A}`);
  await portal.act(`activate ${CTRL_SHIFT_A}`);  // held: the portal's repeat is no new press
  await portal.act(`deactivate ${CTRL_SHIFT_A}`);
  assert.deepEqual(await page.message('keys'), message('shift+control+KeyA', CTRL_SHIFT_A, 'Pressed'));
  assert.deepEqual(await page.message('keys'), message('shift+control+KeyA', CTRL_SHIFT_A, 'Released'));

  assert.equal(await page.ok(`k.globalShortcut.isRegistered('Ctrl+Shift+A')`), true);
  assert.deepEqual(await page.run(`k.globalShortcut.register('Control+Shift+KeyA', () => {})`),
    { err: `HotKey already registered: HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: ${CTRL_SHIFT_A} }` });

  // The whole list is bound each time, the other shortcut with it; after unregistering, the portal's
  // signals for a shortcut no longer registered reach nobody.
  await page.ok(`k.globalShortcut.register('Alt+F5', action('f5'))`);
  assert.deepEqual(portal.calls().at(-1).bound.map(([id]) => id), [String(ALT_F5), String(CTRL_SHIFT_A)]);
  await page.ok(`k.globalShortcut.unregister('CmdOrCtrl+Shift+a')`);
  await waitFor('the rest bound again', () => portal.calls().at(-1).bound.length === 1);
  assert.deepEqual(portal.calls().at(-1).bound.map(([id]) => id), [String(ALT_F5)]);
  await portal.act(`activate ${CTRL_SHIFT_A}`);
  await portal.act(`deactivate ${CTRL_SHIFT_A}`);
  await portal.act('activate 12345');  // no shortcut of the program
  await portal.act(`activate ${ALT_F5}`);
  await portal.act(`deactivate ${ALT_F5}`);
  assert.deepEqual(await page.message('f5'), message('alt+F5', ALT_F5, 'Pressed'));
  assert.deepEqual(await page.message('f5'), message('alt+F5', ALT_F5, 'Released'));
  assert.deepEqual(page.inbox.filter((m) => m.channel === 'keys'), [], 'nothing for the unregistered shortcut');
  assert.equal(program.stderr, '');
});

test('a portal that never answers a binding keeps the program waiting once, within its limit; later registrations are refused at once', async (t) => {
  await startShortcutPortal(desktop, t, ['--silent']);
  page = new SessionPage(server);
  const program = desktop.startProgram();
  t.after(() => program.kill());
  await program.unlessExited(page.ready(), 'the page');
  assert.deepEqual(await page.run(`k.globalShortcut.register('CmdOrCtrl+Shift+a', () => {})`),
    { err: 'the desktop portal did not answer BindShortcuts in time (os error 0)' });
  assert.deepEqual(await page.run(`k.globalShortcut.register('Alt+F5', () => {})`),
    { err: 'the desktop portal has not answered an earlier request (os error 0)' });
  assert.equal(await page.ok(`k.globalShortcut.isRegistered('CmdOrCtrl+Shift+a')`), false);
  assert.equal(await page.ok('k.window.getCurrentWindow().isVisible()'), true, 'the program goes on');
});
