// kelvaro.exe under Wine on a private X display: the notice of a missing web view runtime (there
// is none here) and the main window of a test build that skips the web view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { DEADLINE, Desktop, sleep, waitFor } from '../harness.mjs';

const EXE = process.env.KELVARO_EXE;
const PROBE = process.env.KELVARO_WINDOW_PROBE;
// The project's prepared Wine prefix: wine-run.sh runs a program there, wine-desktop.sh binds
// Wine's desktop to this test's display.
const SCRIPTS = process.env.KELVARO_WINE_SCRIPTS;
const WINE = path.join(SCRIPTS, 'wine-run.sh');
const TITLE = 'Kelvaro - Học tiếng Đức';

let desktop;
before(async () => {
  desktop = await Desktop.start({ wm: false });
  await desktop.run(path.join(SCRIPTS, 'wine-desktop.sh'), []);
});
after(async () => { await desktop?.stop(); });

// Wine's console output has CRLF line endings.
const lines = (text) => text.replaceAll('\r', '');

function start(t, env = {}) {
  const program = desktop.startProgram({ program: WINE, args: [EXE], env: { KELVARO_TEST_INSTRUMENTS: '1', ...env } });
  t.after(() => program.kill());
  return program;
}

test('without the runtime: the notice titled "Error" with its texts, a link that opens the browser, then exit 101', async (t) => {
  // A stand-in default browser that records what it is asked to open (Wine hands web links to
  // the desktop's default handler).
  const opened = await desktop.standInBrowser();

  const program = start(t);
  const dialog = await desktop.waitForWindow(['--onlyvisible', '--name', '^Error$'], DEADLINE);
  await waitFor('the notice report', () => /^notice-ok-at: /m.test(lines(program.stdout)), DEADLINE);
  const out = lines(program.stdout);
  assert.match(out, /^notice-title: Error$/m);
  assert.equal(out.match(/^notice-content: (.*)$/m)[1],
    'Could not find the WebView2 Runtime.\\n\\nMake sure it is installed or download it from '
    + '<a href="https://developer.microsoft.com/microsoft-edge/webview2/">https://developer.microsoft.com/microsoft-edge/webview2/</a>'
    + '\\n\\nYou may have it installed on another user account, but it is not available for this one.\\n');
  // The manifest's common controls 6, loaded from the side-by-side store rather than the system
  // folder's version 5. (Wine's copy reports 5.81 from DllGetVersion whichever it is; Windows 6.x.)
  assert.match(out, /^notice-comctl32: \d+\.\d+ .*\\winsxs\\[^\\]*common-controls_6595b64144ccf1df_6\.0\.[^\\]*\\comctl32\.dll$/im);

  const [x, y] = out.match(/^notice-link-at: (-?\d+) (-?\d+)$/m).slice(1);
  await desktop.run('xdotool', ['mousemove', '--sync', x, y]);
  await desktop.run('xdotool', ['click', '1']);
  await waitFor('the browser to be started', async () => (await opened()).includes('webview2'), DEADLINE);
  assert.equal((await opened()).trim(), 'https://developer.microsoft.com/microsoft-edge/webview2/');
  await sleep(300);
  assert.ok((await desktop.search(['--onlyvisible', '--name', '^Error$'])).includes(dialog), 'the notice stays open');

  // OK (Wine's task dialog does not take Escape).
  const [okX, okY] = out.match(/^notice-ok-at: (-?\d+) (-?\d+)$/m).slice(1);
  await desktop.run('xdotool', ['mousemove', '--sync', okX, okY]);
  await desktop.run('xdotool', ['click', '1']);
  const exit = await program.waitExit(DEADLINE);
  assert.equal(exit.code, 101);
  assert.match(lines(exit.stderr), /^Failed to setup app: Could not find the webview runtime, make sure it is installed$/m);
});

test('the main window: its title, 1280x860 client (also as it reports itself), 900x600 minimum, centred; closing it ends with 0', async (t) => {
  const program = start(t, { KELVARO_TEST_SKIP_WEBVIEW: '1' });
  const id = await desktop.waitForWindow(['--onlyvisible', '--name', '^Kelvaro - '], DEADLINE);
  assert.equal(JSON.parse((await desktop.prop(id, '_NET_WM_NAME')).match(/= (".*")/)[1]), TITLE);

  const probe = JSON.parse(await desktop.run(WINE, [PROBE, TITLE]));
  assert.ok(probe.found, 'found by its exact title');
  assert.equal(probe.title, TITLE);
  const scale = probe.dpi / 96;
  assert.deepEqual(probe.client, [Math.round(1280 * scale), Math.round(860 * scale)]);
  assert.deepEqual(probe.smallest_client, [Math.round(900 * scale), Math.round(600 * scale)]);
  const [left, top, right, bottom] = probe.outer;
  const [wl, wt, wr, wb] = probe.work;
  assert.ok(Math.abs((left - wl) - (wr - right)) <= 1 && Math.abs((top - wt) - (wb - bottom)) <= 1,
    `centred: ${probe.outer} in ${probe.work}`);

  // What the window says of itself, as the window group reads it: the same client size, shown,
  // neither maximised nor minimised.
  const infos = () => lines(program.stdout).split('\n').filter((l) => l.startsWith('{') && l.endsWith('}'))
    .map((l) => JSON.parse(l)).filter((m) => m['window-info']);
  await waitFor('the window\'s own report', () => infos().length > 0, DEADLINE);
  assert.deepEqual(infos(), [{ 'window-info': 'main', inner: probe.client, scale, maximized: false, minimized: false, visible: true }]);

  await desktop.run('xdotool', ['windowfocus', '--sync', id]);
  await desktop.run('xdotool', ['key', 'alt+F4']);
  const exit = await program.waitExit(DEADLINE);
  assert.equal(exit.code, 0, lines(exit.stderr));
});
