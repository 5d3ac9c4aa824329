// Elements marked as drag regions: a double press toggles maximisation through the bridge, a press
// never reaches the page's own listeners; a region marked "false" is ordinary content.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, startPageServer, waitFor } from './harness.mjs';

const page = `<!doctype html><body style="margin:0">
<div data-sash-drag-region style="height:200px;background:#0f766e">drag me</div>
<div data-sash-drag-region="false" style="height:200px">not a region</div>
<script>
  // Every press that reaches the page is reported with the number so far and where it was.
  let seen = 0;
  document.addEventListener('mousedown', (e) => {
    seen++;
    fetch('/report', {method: 'POST', body: JSON.stringify({seen, y: e.clientY})});
  });
  fetch('/report', {method: 'POST', body: '{"ready":true}'});
</script></body>`;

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

const maximized = async (id) => /_NET_WM_STATE_MAXIMIZED_VERT/.test(await desktop.prop(id, '_NET_WM_STATE'));

test('double press on a drag region toggles maximisation; presses never reach the page', async (t) => {
  const program = desktop.startProgram();
  t.after(() => program.kill());
  await server.nextReport();
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  assert.equal(await maximized(id), false);

  // Each series of presses starts at another spot, farther apart than the double-click distance, so
  // it starts a new count (a third press in one place would have detail 3).
  await desktop.run('xdotool', ['mousemove', '--window', id, '300', '100', 'click', '--repeat', '2', '--delay', '80', '1']);
  await waitFor('the window to be maximised', () => maximized(id));
  await desktop.run('xdotool', ['mousemove', '--window', id, '600', '60', 'click', '--repeat', '2', '--delay', '80', '1']);
  await waitFor('the window to be restored', async () => !(await maximized(id)));

  // A single press is refused by the permission table: the window stays where it is (checked once
  // the page has had the press after it: its refused move was asked for before that).
  const before = await desktop.geometry(id);
  await desktop.run('xdotool', ['mousemove', '--window', id, '150', '150', 'mousedown', '1', 'mousemove_relative', '40', '40', 'mouseup', '1']);

  // The page gets presses in order: the first one it reports is the one outside the regions.
  await desktop.run('xdotool', ['mousemove', '--window', id, '300', '300', 'click', '1']);
  assert.deepEqual(await server.nextReport(), { seen: 1, y: 300 }, 'only the press outside the regions reached the page');
  const afterMove = await desktop.geometry(id);
  assert.deepEqual([afterMove.x, afterMove.y], [before.x, before.y]);
});
