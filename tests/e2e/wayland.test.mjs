// The program in a Wayland session without any X display (weston's headless compositor): it starts,
// its window maps and shows the page, the bridge answers, its icons register with the session's tray
// host, notifications and deep links work; shortcuts, with neither X11 nor the portal's
// GlobalShortcuts, are refused saying why; without a tray host it runs iconless and says so once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { Desktop, startPageServer, waitFor } from './harness.mjs';
import { SessionPage, startTrayWatcher } from './desktop_services.mjs';

const html = await readFile(new URL('./pages/desktop_session.html', import.meta.url), 'utf8');

let desktop;
let server;
let page;
before(async () => {
  desktop = await Desktop.start({ wayland: true });
  server = await startPageServer({ pages: { '/chat': html, '/step': () => page.nextStep() } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

// weston's headless compositor has no input devices, so no seat: GTK and the web engine, which ask
// the display's seat for the pointer (to centre a window on its monitor) and the keyboard, complain
// on the standard error stream. Every desktop session has a seat; only these lines are left out.
const SEATLESS = /^\((kelvaro|WebKitWebProcess):\d+\): Gdk-CRITICAL \*\*: [\d:.]+: (gdk_seat_get_(keyboard|pointer): assertion 'GDK_IS_SEAT \(seat\)'|gdk_device_get_position_double: assertion 'GDK_IS_DEVICE \(device\)') failed$/;
const errorLines = (stderr) => stderr.split('\n').filter((l) => l && !SEATLESS.test(l));

function start(t, args = []) {
  server.clearReports();
  page = new SessionPage(server);
  const program = desktop.startProgram({ args });
  t.after(() => program.kill());
  return program;
}

test('under Wayland alone: the window maps, the bridge answers, the icons register, notifications and deep links work', async (t) => {
  assert.equal(desktop.env.DISPLAY, undefined);
  const watcher = await startTrayWatcher(desktop, t);
  const recorder = await desktop.notificationRecorder(t);
  const program = start(t, ['kelvaro://lesson/3']);
  await program.unlessExited(page.ready(), 'the page');

  // A frame drawn is a surface the compositor shows.
  assert.equal(await page.ok(`new Promise((r) => requestAnimationFrame(() => r(document.visibilityState)))`), 'visible');
  assert.equal(await page.ok('k.window.getCurrentWindow().isVisible()'), true);
  assert.equal(await page.ok('k.window.getCurrentWindow().title()'), 'Kelvaro - Học tiếng Đức');
  assert.deepEqual(await page.ok('k.deepLink.getCurrent()'), ['kelvaro://lesson/3']);

  const own = await watcher.waitRegistered(/^kelvaro-tray-(?!main$)/);
  await watcher.waitRegistered('kelvaro-tray-main');
  const layout = await watcher.act(`layout ${own.registered}`);
  assert.deepEqual(layout.children.map((c) => c.label), ['Mở Kelvaro', 'Tiếp tục học', 'Thoát']);
  await watcher.act(`activate ${own.registered} 4 4`);

  await page.ok(`k.notification.sendNotification({ title: 'Bài mới', body: 'Bài 4 đã sẵn sàng' })`);
  const [shown] = await waitFor('the notification shown', () => (recorder.shown.length ? recorder.shown : null));
  assert.deepEqual([shown.summary, shown.body], ['Bài mới', 'Bài 4 đã sẵn sàng']);

  assert.deepEqual(await page.run(`k.globalShortcut.register('CmdOrCtrl+Shift+a', () => {})`), {
    err: 'this session offers no system-wide shortcuts: it has neither an X11 display nor the desktop portal\'s '
      + 'GlobalShortcuts (os error 0)',
  });

  await watcher.act(`click ${own.registered} ${layout.children[2].n}`);
  const exit = await program.waitExit();
  assert.equal(exit.code, 0, exit.stderr);
  assert.deepEqual(errorLines(exit.stderr), []);
});

test('without a tray host: the program runs without icons and says so once', async (t) => {
  const program = start(t);
  await program.unlessExited(page.ready(), 'the page');
  assert.equal(await page.ok(`k.tray.TrayIcon.new({ id: 'bai-hoc', tooltip: 'Bài học' }).then((i) => i.id)`), 'bai-hoc');
  assert.equal(await page.ok('k.window.getCurrentWindow().isVisible()'), true);
  await program.kill();
  assert.deepEqual(errorLines(program.stderr), ['kelvaro: no tray icon is shown: this session has no tray host on the session bus '
    + '(org.kde.StatusNotifierWatcher) and no X11 display']);
});
