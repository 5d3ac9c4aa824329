// Web notifications of the page reach the desktop's notification server (a recorder owning
// org.freedesktop.Notifications on the private session bus), and the page sees its Notification
// replacement behave as it does on every desktop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { DEADLINE, Desktop, startPageServer, waitFor, within } from './harness.mjs';

const page = await readFile(new URL('./pages/notification.html', import.meta.url), 'utf8');
const TITLE = 'Kelvaro - Học tiếng Đức';
const twice = 'invalid args `options` for command `notify`: duplicate field `title`';

let desktop;
let server;
before(async () => {
  desktop = await Desktop.start();
  server = await startPageServer({ pages: { '/chat': page } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

const startRecorder = (t, args) => desktop.notificationRecorder(t, args);

test('the page\'s notifications reach the notification server', async (t) => {
  const recorder = await startRecorder(t);
  server.clearReports();
  const program = desktop.startProgram({ env: { KELVARO_TEST_INSTRUMENTS: '1' } });
  t.after(() => program.kill());
  const results = await server.nextReport(DEADLINE);
  assert.equal(results.failed, undefined);
  assert.equal(results['permission in a new document'], 'default');
  assert.equal(results['permission after a microtask'], 'denied');
  // The engine runs the microtasks of the injected scripts before the page's first script.
  assert.equal(results['permission when the page starts'], 'denied');
  assert.equal(results['writing permission'], 'Readonly property');
  assert.equal(results['requestPermission'], 'granted');
  assert.equal(results['permission after requestPermission'], 'granted');
  assert.deepEqual(results['is_permission_granted'], { ok: true });
  // The caller's options carry the title and are frozen; the notification itself has no members.
  assert.deepEqual(results['constructed'], { keys: [], optionsTitle: 'Xin chào', frozen: true });
  assert.deepEqual(results['notify answer'], { ok: null });
  assert.deepEqual(results['batch'], { err: 'Command batch not found' });
  assert.deepEqual(results['twice on the scheme'], { ok: { response: 'error', body: twice } });
  assert.deepEqual(results['twice posted'], { err: twice });

  const shown = await waitFor('six notifications', () => recorder.shown.length >= 6 && recorder.shown);
  const by = (summary) => shown.find((n) => n.summary === summary);
  const { id: _, ...hello } = by('Xin chào');
  assert.deepEqual(hello, {
    app_name: 'Kelvaro', replaces_id: 0, app_icon: '', summary: 'Xin chào', body: 'Bài 5', actions: [],
    hints: { 'desktop-entry': 'app.kelvaro.desktop', 'suppress-sound': true }, expire_timeout: 7000,
  });
  assert.equal(shown.filter((n) => n.summary === 'Kelvaro').length, 1, 'the title-less one is titled "Kelvaro"');
  assert.equal(by('Kelvaro').body, 'không có tiêu đề');
  assert.deepEqual(by('Chuông').hints, { 'desktop-entry': 'app.kelvaro.desktop' });
  assert.deepEqual(by('Báo thức').hints, { 'desktop-entry': 'app.kelvaro.desktop', 'sound-name': 'alarm-clock-elapsed' });
  assert.equal(by('Đánh dấu').body, '&lt;b&gt;đậm&lt;/b&gt; &amp; &lt;a href="https://example.org/"&gt;liên kết&lt;/a&gt;');
  assert.ok(by('Trả lời'));
  // Nothing more arrives: the refused calls showed nothing.
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(recorder.shown.length, 6);
});

// The page's notifications: one that lets its click bring the window forward, one that prevents it,
// and one without listeners; each reports what it hears.
const clickPage = `<!doctype html><meta charset="utf-8"><title>clicks</title><script>
  const report = (what) => fetch('/report', { method: 'POST', body: JSON.stringify(what) });
  const open = new Notification('Mở', { body: 'bài mới' });
  open.onclick = function (e) { report({ click: 'open', self: this === open, cancelable: e.cancelable }); };
  open.addEventListener('close', () => report({ close: 'open' }));
  const kept = new Notification('Giữ');
  kept.addEventListener('click', (e) => { e.preventDefault(); report({ click: 'kept' }); });
  new Notification('Im lặng');
  report({ ready: Object.keys(open), isTarget: open instanceof EventTarget, onclick: typeof open.onclick });
</script>`;

test('a click on a notification brings the window forward and reaches the page that made it', async (t) => {
  const recorder = await startRecorder(t, ['--actions']);
  server.clearReports();
  server.setPage('/chat', clickPage);
  t.after(() => server.setPage('/chat', page));
  const program = desktop.startProgram();
  t.after(() => program.kill());
  assert.deepEqual(await server.nextReport(DEADLINE), { ready: [], isTarget: true, onclick: 'function' });
  const shown = await waitFor('three notifications', () => recorder.shown.length >= 3 && recorder.shown);
  const id = (summary) => shown.find((n) => n.summary === summary).id;
  // The server has actions: the body's default action is asked for.
  assert.deepEqual(shown.find((n) => n.summary === 'Mở').actions, ['default', 'Mở']);
  const win = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  const minimised = async () => (await desktop.prop(win, '_NET_WM_STATE')).includes('_NET_WM_STATE_HIDDEN');
  const minimise = async () => {
    await desktop.run('xdotool', ['windowminimize', win]);
    await waitFor('the main window minimised', minimised);
  };

  // Heard and let through: the window comes forward, restored and focused.
  await minimise();
  await recorder.act(`invoke ${id('Mở')} default`);
  assert.deepEqual(await server.nextReport(DEADLINE), { click: 'open', self: true, cancelable: true });
  await desktop.waitFocus(win, 'the main window focused after the click');
  assert.equal(await minimised(), false);

  // Prevented: the page hears it, the window stays where it is.
  await minimise();
  await recorder.act(`invoke ${id('Giữ')} default`);
  assert.deepEqual(await server.nextReport(DEADLINE), { click: 'kept' });
  // Another action than the default one is no click; the dismissal reaches the page as close.
  await recorder.act(`invoke ${id('Mở')} other`);
  await recorder.act(`close ${id('Mở')} 2`);
  assert.deepEqual(await server.nextReport(DEADLINE), { close: 'open' });
  assert.equal(await minimised(), true);

  // Nobody listens: the window comes forward at once.
  await recorder.act(`invoke ${id('Im lặng')} default`);
  await desktop.waitFocus(win, 'the main window focused after a click on a notification nobody listens to');
  assert.equal(await minimised(), false);

  await desktop.close(win);
  assert.equal((await program.waitExit()).code, 0);
});

test('notify answers null with no notification server on the bus', async (t) => {
  server.clearReports();
  server.setPage('/chat', `<!doctype html><meta charset="utf-8"><script>
    const B = window.__SASH_BRIDGE__;
    const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
    (async () => {
      const notify = await settle(B.invoke('plugin:notification|notify', { options: { title: 'Xin chào', body: 'Bài 5' } }));
      await new Promise((r) => setTimeout(r, 200));
      const after = await settle(B.invoke('plugin:window|title'));
      await fetch('/report', { method: 'POST', body: JSON.stringify({ notify, after }) });
    })();
  </script>`);
  t.after(() => server.setPage('/chat', page));
  const program = desktop.startProgram();
  t.after(() => program.kill());
  assert.deepEqual(await server.nextReport(DEADLINE), { notify: { ok: null }, after: { ok: TITLE } });
  assert.equal(program.stderr.includes('Notifications'), false, program.stderr);
});

test('a notification server that never answers holds up neither the other commands nor the exit', async (t) => {
  const recorder = await startRecorder(t, ['--hung']);
  server.clearReports();
  server.setPage('/chat', `<!doctype html><meta charset="utf-8"><script>
    const B = window.__SASH_BRIDGE__;
    const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
    (async () => {
      const notified = [];
      for (let i = 0; i < 200; i++)
        notified.push(settle(B.invoke('plugin:notification|notify', { options: { title: 'Tin ' + i, body: 'Bài ' + i } })));
      const notify = [...new Set((await Promise.all(notified)).map((a) => JSON.stringify(a)))];
      const current = await settle(B.invoke('plugin:deep-link|get_current'));
      const permission = await settle(B.invoke('plugin:notification|request_permission'));
      await fetch('/report', { method: 'POST', body: JSON.stringify({ notify, current, permission }) });
    })();
  </script>`);
  t.after(() => server.setPage('/chat', page));
  const program = desktop.startProgram();
  t.after(() => program.kill());
  // A bound for failures only: behind 200 hung notifications the answers used to take minutes.
  const report = await program.unlessExited(server.nextReport(DEADLINE), 'no report');
  assert.deepEqual(report, { notify: ['{"ok":null}'], current: { ok: null }, permission: { ok: 'granted' } });
  // The server had a notification it never answered meanwhile.
  await waitFor('a notification at the hung server', () => recorder.shown.length >= 1);
  assert.match(recorder.shown[0].summary, /^Tin \d+$/);

  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  await desktop.close(id);
  // Again a bound for failures only: what waited for the server used to be shown first, 5 s each.
  const exit = await within(program.exited, DEADLINE, () => { throw new Error(`still running:\n${program.stderr}`); });
  assert.equal(exit.code, 0, exit.stderr);
});

