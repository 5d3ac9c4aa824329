// The page in the main window's web view: injected scripts, custom schemes, the message channel,
// script evaluation, the profile, language, zoom keys, window.close(), new windows, and the notice
// for a missing engine.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile, readFile, readdir, stat } from 'node:fs/promises';
import path from 'node:path';
import { DEADLINE, Desktop, sleep, startPageServer, waitFor } from './harness.mjs';

let desktop;
let server;  // the service's origin, localhost:9003
let other;   // another origin, 127.0.0.1:9004
const report = (body) => `fetch('/report', {method: 'POST', body: JSON.stringify(${body})})`;
const env = { KELVARO_TEST_INSTRUMENTS: '1' };

before(async () => {
  desktop = await Desktop.start();
  server = await startPageServer();
  other = await startPageServer({ port: 9004 });
});
after(async () => {
  await server?.close();
  await other?.close();
  await desktop?.stop();
});

function start(t, extra = {}) {
  server.clearReports();
  other.clearReports();
  const program = desktop.startProgram({ env: { ...env, ...extra } });
  t.after(() => program.kill());
  return program;
}

test('injected scripts run before the page in the top document and in same- and cross-origin frames', async (t) => {
  const probe = (where) => `<script>fetch('http://localhost:9003/report', {method: 'POST', body: JSON.stringify({where: '${where}', injected: window.__kelvaroTestInjected, scripts: document.scripts.length})});</script>`;
  server.setPage('/chat', `<!doctype html>${probe('top')}<iframe src="/frame"></iframe><iframe src="http://127.0.0.1:9004/frame"></iframe>`);
  server.setPage('/frame', `<!doctype html>${probe('same-origin frame')}`);
  other.setPage('/frame', `<!doctype html>${probe('cross-origin frame')}`);
  start(t);
  const seen = {};
  for (let i = 0; i < 3; i++) {
    const r = await server.nextReport();
    seen[r.where] = r;
  }
  for (const where of ['top', 'same-origin frame', 'cross-origin frame']) {
    assert.equal(seen[where]?.injected, 1, where);
    assert.equal(seen[where].scripts, 1, `${where}: the page's own first script sees the global`);
  }
});

test('a custom-scheme POST reaches the handler intact and the page reads the answer', async (t) => {
  server.setPage('/chat', `<!doctype html><script>
    fetch('echo://localhost/some/path?q=1', {method: 'POST', headers: {'Content-Type': 'application/json', 'X-Custom': 'v1'}, body: JSON.stringify({a: [1, 'ä']})})
      .then(async (r) => ${report("{status: r.status, exposed: r.headers.get('X-Echo'), body: JSON.parse(await r.text())}")})
      .catch((e) => ${report('{error: String(e)}')});
  </script>`);
  start(t);
  const r = await server.nextReport();
  assert.equal(r.error, undefined);
  assert.equal(r.status, 201);
  assert.equal(r.exposed, 'echoed');
  assert.equal(r.body.method, 'POST');
  assert.equal(r.body.url, 'echo://localhost/some/path?q=1');
  assert.equal(r.body.headers.Origin, 'http://localhost:9003');
  assert.equal(r.body.headers['X-Custom'], 'v1');
  assert.equal(r.body.headers['Content-Type'], 'application/json');
  assert.deepEqual(JSON.parse(r.body.body), { a: [1, 'ä'] });
  assert.equal(r.body.webview, 'main');
});

test('ipc.postMessage of the top document reaches the host with its address, none from a frame; and evaluated scripts run in order', async (t) => {
  server.setPage('/chat', `<!doctype html><script>
    const frozen = Object.isFrozen(window.ipc);
    window.ipc.postMessage('from top');
    window.ipc.postMessage({not: 'a string'});
    window.ipc.postMessage('eval-order');
    // Reports once the five evaluated scripts have all run (or after 10 s with what ran).
    const started = Date.now();
    const poll = setInterval(() => {
      if ((window.__evalOrder || []).length < 5 && Date.now() - started < 10000) return;
      clearInterval(poll);
      ${report('{order: window.__evalOrder, frozen}')};
    }, 20);
  </script><iframe src="http://127.0.0.1:9004/frame"></iframe>`);
  other.setPage('/frame', `<!doctype html><script>window.ipc.postMessage('from frame');</script>`);
  const program = start(t);
  const top = await program.waitMessage((m) => m.message === 'from top');
  assert.equal(top.url, 'http://localhost:9003/chat');
  const r = await server.nextReport();
  assert.deepEqual(r.order, [1, 2, 3, 4, 5]);
  assert.equal(r.frozen, true);
  // Exactly the top document's strings, each with its document; the object posted in between and
  // the frame's message (posted before the page's last) never arrived.
  const received = program.messages().filter((m) => m.message !== undefined).map((m) => `${m.message} @ ${m.url}`);
  assert.deepEqual(received.sort(), ['eval-order @ http://localhost:9003/chat', 'from top @ http://localhost:9003/chat']);
});

// Every file under `dir`.
async function filesUnder(dir) {
  const out = [];
  for (const entry of await readdir(dir, { withFileTypes: true }).catch(() => [])) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...await filesUnder(p));
    else out.push(p);
  }
  return out;
}

test('the profile lives in the data folder and survives a restart; the language follows the user\'s', async (t) => {
  server.setPage('/chat', `<!doctype html><script>
    const before = {stored: localStorage.getItem('k'), cookie: document.cookie, language: navigator.language};
    const now = Date.now();
    localStorage.setItem('k', 'L' + now);
    document.cookie = 'c=C' + now + '; max-age=3600';
    ${report('{...before, now}')}
  </script>`);
  let program = start(t);
  const first = await server.nextReport();
  assert.equal(first.stored, null);
  assert.equal(first.language, 'vi-VN');
  // The engine writes storage and cookies on its own schedule: wait until both are in the folder.
  const folder = path.join(desktop.env.XDG_DATA_HOME, 'app.kelvaro.desktop');
  const written = async (text) => {
    for (const file of await filesUnder(folder)) {
      const bytes = await readFile(file).catch(() => Buffer.alloc(0));
      if (bytes.includes(Buffer.from(text)) || bytes.includes(Buffer.from(text, 'utf16le'))) return true;
    }
    return false;
  };
  await waitFor('the stored value written', () => written('L' + first.now), DEADLINE, 200);
  await waitFor('the cookie written', () => written('C' + first.now), DEADLINE, 200);
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  await desktop.close(id);
  assert.equal((await program.waitExit()).code, 0);
  assert.ok((await stat(folder)).isDirectory());

  program = start(t);
  const second = await server.nextReport();
  assert.equal(second.stored, 'L' + first.now);
  assert.match(second.cookie, new RegExp('c=C' + first.now));
});

test('a data folder that cannot be created ends the start with the file system\'s error', async (t) => {
  const blocker = path.join(desktop.dir, 'not-a-folder');
  await writeFile(blocker, '');
  const program = start(t, { XDG_DATA_HOME: blocker, LANGUAGE: 'en' });
  const exit = await program.waitExit();
  assert.equal(exit.code, 101);
  assert.match(exit.stderr, /^Failed to setup app: .*(Not a directory|File exists)/m);
});

// What the user sees: the engine itself does not zoom on these (the backend swallows nothing).
test('Ctrl + wheel and Ctrl + plus do not zoom the page', async (t) => {
  server.setPage('/chat', `<!doctype html><body style="height:3000px"><script>
    const size = () => ({w: window.innerWidth, dpr: window.devicePixelRatio});
    window.__start = size();
    // One report, after the last key is up: a later one would reach the next test's server.
    let sent = false;
    window.addEventListener('keyup', (e) => e.key === 'Control' && !sent && (sent = true) &&
      setTimeout(() => ${report('{start: window.__start, now: size()}')}, 300));
    ${report('{ready: true}')}
  </script></body>`);
  start(t);
  await server.nextReport();
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  await desktop.run('xdotool', ['mousemove', '--window', id, '400', '400']);
  // The keys go to the window with the keyboard focus.
  await desktop.waitFocus(id, 'the main window focused');
  await desktop.run('xdotool', ['keydown', 'ctrl', 'click', '--repeat', '5', '4', 'key', 'plus', 'key', 'plus', 'keyup', 'ctrl']);
  const r = await server.nextReport();
  assert.deepEqual(r.now, r.start);
});

test('a link with a target opens a window of its own and leaves the main window on its page', async (t) => {
  server.setPage('/chat', `<!doctype html><a target="_blank" href="/popup" style="position:fixed;inset:0">open</a>
    <script>${report('{ready: true}')}</script>`);
  server.setPage('/popup', `<!doctype html><title>popup</title><script>${report('{popup: location.href}')}</script>`);
  const program = start(t);
  await server.nextReport();
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  await desktop.run('xdotool', ['mousemove', '--window', id, '300', '300', 'click', '1']);
  let popup;
  do popup = await server.nextReport(); while (!('popup' in popup));
  assert.equal(popup.popup, 'http://localhost:9003/popup');
  await waitFor('a second window', async () => (await desktop.programWindows()).length === 2);
  const loads = program.messages().filter((m) => m.event === 'load-started').map((m) => m.url);
  assert.deepEqual(loads, ['http://localhost:9003/chat'], 'the main window did not navigate');
});

test('window.close() removes the page and leaves the main window open', async (t) => {
  server.setPage('/chat', `<!doctype html><script>setTimeout(() => window.close(), 300)</script>`);
  const program = start(t);
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  await program.waitMessage((m) => m.event === 'close-by-script');
  await sleep(500);
  assert.ok((await desktop.geometry(id)).mapped, 'the main window stays');
  assert.equal(program.stderr.includes('CRITICAL'), false, program.stderr);
  await desktop.close(id);
  assert.equal((await program.waitExit()).code, 0);
});

test('a missing engine shows the notice; its link opens in the default browser; dismissing it exits 101', async (t) => {
  // A stand-in default browser that records what it is asked to open.
  const opened = await desktop.standInBrowser();

  const program = start(t, { KELVARO_TEST_FAULT: 'missing-runtime' });
  const dialog = await desktop.waitForWindow(['--onlyvisible', '--name', '^Error$']);
  await waitFor('the notice texts', () => /notice-text/.test(program.stdout));
  assert.match(program.stdout, /^notice-title: Error$/m);
  const text = program.stdout.match(/^notice-text: (.*)$/m)[1];
  assert.equal(text, 'Could not find the WebView2 Runtime.\\n\\nMake sure it is installed or download it from '
    + 'https://developer.microsoft.com/microsoft-edge/webview2/\\n\\nYou may have it installed on another user account, '
    + 'but it is not available for this one.\\n');
  for (const w of await desktop.programWindows()) {
    assert.match(await desktop.prop(w, '_NET_WM_NAME'), /"Error"/, 'the notice is the only window');
  }

  await desktop.run('xdotool', ['windowfocus', '--sync', dialog]);
  await desktop.run('xdotool', ['key', 'Tab']);
  await desktop.run('xdotool', ['key', 'Return']);
  await waitFor('the browser to be started', async () => (await opened()).includes('webview2'));
  assert.equal((await opened()).trim(), 'https://developer.microsoft.com/microsoft-edge/webview2/');
  assert.ok((await desktop.search(['--onlyvisible', '--name', '^Error$'])).includes(dialog), 'the notice stays open');

  await desktop.run('xdotool', ['windowfocus', '--sync', dialog]);
  await desktop.run('xdotool', ['key', 'Escape']);
  const exit = await program.waitExit();
  assert.equal(exit.code, 101);
  assert.match(exit.stderr, /^Failed to setup app: Could not find the webview runtime, make sure it is installed$/m);
});
