// The demo page (dev/demo) in the program: it loads the built client library from /client/ and
// shows the window's state as the desktop changes it; its link, menus, reminder and shortcut work
// through the library as a person uses them.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { access, readFile } from 'node:fs/promises';
import { Desktop, DEADLINE, startPageServer, waitFor } from './harness.mjs';

const DEMO = new URL('../../dev/demo/index.html', import.meta.url);
// Appended to the demo: sends the panel's values, the chat, the shortcut line and where things are
// on the window (its client area, physical pixels) to the test whenever one of them changes.
const REPORTER = `<script type="module">
  import { webview } from '/client/index.js';
  const view = webview.getCurrentWebview();
  const values = () => Object.fromEntries([...document.querySelectorAll('aside dd')].map((d) => [d.id, d.textContent]));
  const report = async () => {
    const at = await view.position();
    const where = (el) => { const r = el.getBoundingClientRect(); return { x: Math.round(at.x + r.x + 8), y: Math.round(at.y + r.y + 8) }; };
    await fetch('/report', { method: 'POST', body: JSON.stringify({
      status: document.getElementById('status').textContent, values: values(),
      events: [...document.querySelectorAll('#window-events li')].map((li) => li.textContent),
      chat: [...document.querySelectorAll('#log .msg')].map((m) => m.textContent),
      shortcut: document.getElementById('shortcut-log').textContent,
      at: { webview: at, message: where(document.querySelector('#log .msg')), remind: where(document.getElementById('remind')),
        register: where(document.getElementById('shortcut-register')) } }) });
  };
  let timer;
  new MutationObserver(() => { clearTimeout(timer); timer = setTimeout(report, 100); })
    .observe(document.body, { subtree: true, childList: true, characterData: true });
  report();
</script>`;

let desktop;
let server;
before(async () => {
  await access(new URL('../../client/dist/index.js', import.meta.url))
    .catch(() => { throw new Error('client/dist is missing: run scripts/build-client.sh first'); });
  desktop = await Desktop.start({ tray: true });
  const demo = await readFile(DEMO, 'utf8');
  server = await startPageServer({ pages: { '/chat': demo.replace('</body>', `${REPORTER}</body>`) } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

// The next report that `match` accepts; earlier ones are passed over.
async function reportWhere(what, match, ms = DEADLINE) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await server.nextReport(end - Date.now()).catch(() => last);
    if (last && match(last)) return last;
  }
  throw new Error(`no report with ${what}; the last: ${JSON.stringify(last)}`);
}

test('the demo page runs on the client library and follows the window live', async (t) => {
  const program = desktop.startProgram();
  t.after(() => program.kill());
  const id = await desktop.mainWindow();

  const first = await reportWhere('the app line', (r) => r.values['w-app'] !== '—');
  assert.equal(first.status, 'ứng dụng máy tính');
  assert.match(first.values['w-app'], /^Kelvaro \d+\.\d+\.\d+/);

  await desktop.run('xdotool', ['windowsize', '--sync', id, '1000', '700']);
  const g = await desktop.geometry(id);
  const shown = `${g.width} × ${g.height}`;
  const resized = await reportWhere(`the size ${shown}`, (r) => r.values['w-size'] === shown && r.events.length > 0);
  assert.match(resized.events[0], new RegExp(`đổi cỡ ${shown}$`));

  await desktop.close(id);
  const exit = await program.waitExit();
  assert.equal(exit.code, 0, exit.stderr);
});

test('the demo page\'s own tray icon docks; its Vietnamese menu\'s choice and a click show in the panel', async (t) => {
  const program = desktop.startProgram();
  t.after(() => program.kill());
  const icon = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro-tray-demo$']);
  // The program's own icon docks too, and the tray host lays its icons out again when it does: a
  // click before that may land where the demo's icon no longer is.
  await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro-tray-main$']);
  await desktop.run('xdotool', ['mousemove', '--window', icon, '8', '8', 'click', '1']);
  await reportWhere('the left click', (r) => r.values['tray-click'] === 'nhấp trái');
  await desktop.run('xdotool', ['mousemove', '--window', icon, '8', '8', 'click', '3']);
  await waitFor('the tray menu', async () => {
    for (const id of await desktop.programWindows()) if (/POPUP_MENU/.test(await desktop.try('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']))) return id;
  });
  await desktop.run('xdotool', ['key', 'Down', 'Return']);
  await reportWhere('the chosen item', (r) => r.values['tray-choice'] === 'Bài học hôm nay');
});

test('the demo page\'s start link, menus, reminder and shortcut go through the client library', async (t) => {
  const recorder = await desktop.notificationRecorder(t);
  const link = 'kelvaro://bai-hoc?bai=5';
  const program = desktop.startProgram({ args: [link] });
  t.after(() => program.kill());
  const id = await desktop.mainWindow();
  // The page's menu bar sits above the web view.
  const ready = await reportWhere('the link, and the web view below the menu bar', (r) =>
    r.chat.includes(`Mở từ liên kết: ${link}`) && r.values['menu-bar'] === 'có' && r.at.webview.y > 0);
  const click = async (p, button) => {
    await desktop.activate(id);
    await desktop.run('xdotool', ['mousemove', '--window', id, String(p.x), String(p.y), 'click', String(button)]);
  };

  // A message's own menu: the second entry.
  await click(ready.at.message, 3);
  await waitFor('the message\'s menu', async () => {
    for (const w of await desktop.programWindows()) if (/POPUP_MENU/.test(await desktop.try('xprop', ['-id', w, '_NET_WM_WINDOW_TYPE']))) return w;
  });
  await desktop.run('xdotool', ['key', 'Down', 'Down', 'Return']);
  await reportWhere('the chosen entry', (r) => r.values['menu-choice'] === 'Dịch sang tiếng Việt');

  await click(ready.at.remind, 1);
  await reportWhere('the reminder sent', (r) => r.values.notice.startsWith('đã gửi'));
  const [shown] = await waitFor('the reminder shown', () => recorder.shown.length > 0 && recorder.shown);
  assert.equal(shown.summary, 'Đến giờ học tiếng Đức rồi!');
  assert.equal(shown.body, 'Bài 5: Chào hỏi đang chờ bạn. Cố lên nhé!');

  await click(ready.at.register, 1);
  await reportWhere('the shortcut registered', (r) => r.shortcut === 'Đã đăng ký CmdOrCtrl+Shift+K');
  await desktop.run('xdotool', ['key', 'ctrl+shift+k']);
  await reportWhere('the shortcut released', (r) => r.shortcut === 'shift+control+KeyK: thả');
});
