// The demo page (dev/demo) in the program: it loads the built client library from /client/ and
// shows the window's state as the desktop changes it.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { access, readFile } from 'node:fs/promises';
import { Desktop, DEADLINE, startPageServer, waitFor } from './harness.mjs';

const DEMO = new URL('../../dev/demo/index.html', import.meta.url);
// Appended to the demo: sends the panel's values to the test whenever one of them changes.
const REPORTER = `<script>
  const values = () => Object.fromEntries([...document.querySelectorAll('aside dd')].map((d) => [d.id, d.textContent]));
  const report = () => fetch('/report', { method: 'POST', body: JSON.stringify({
    status: document.getElementById('status').textContent, values: values(),
    events: [...document.querySelectorAll('#window-events li')].map((li) => li.textContent) }) });
  let timer;
  new MutationObserver(() => { clearTimeout(timer); timer = setTimeout(report, 100); })
    .observe(document.querySelector('aside'), { subtree: true, childList: true, characterData: true });
  window.addEventListener('load', () => setTimeout(report, 500));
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
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);

  const first = await reportWhere('the app line', (r) => r.values['w-app'] !== '—');
  assert.equal(first.status, 'ứng dụng máy tính');
  assert.match(first.values['w-app'], /^Kelvaro \d+\.\d+\.\d+/);

  await desktop.run('xdotool', ['windowsize', '--sync', id, '1000', '700']);
  const g = await desktop.geometry(id);
  const shown = `${g.width} × ${g.height}`;
  const resized = await reportWhere(`the size ${shown}`, (r) => r.values['w-size'] === shown && r.events.length > 0);
  assert.match(resized.events[0], new RegExp(`đổi cỡ ${shown}$`));

  await desktop.close(id);
  assert.equal((await program.waitExit()).code, 0);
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
