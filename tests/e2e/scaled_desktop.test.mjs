// The program at scale 2 on a desktop with panels: every size and position the page reads, and the
// resize and move events it hears, are the physical pixels X reports, and the monitor's work area
// leaves the panels out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, startPageServer, waitFor } from './harness.mjs';

const SCALE = 2;
const SCREEN = { width: 3200, height: 2000 };
const PANEL = { left: 120, top: 80 };  // even, so that they fall on whole logical pixels

const page = `<!doctype html><body style="margin:0"><script>
  const B = window.__SASH_BRIDGE__;
  const report = (value) => fetch('/report', { method: 'POST', body: JSON.stringify(value) });
  const read = (cmd) => B.invoke(cmd, { label: 'main' }).then((ok) => ({ ok }), (err) => ({ err }));
  // Once the reads are reported, every resize and move the window's listeners hear is reported too.
  let live = false;
  const listen = (event) => B.invoke('plugin:event|listen', {
    event, target: { kind: 'Window', label: 'main' },
    handler: B.transformCallback((e) => live && report({ event: e.event, payload: e.payload })),
  });
  (async () => {
    await listen('sash://resize');
    await listen('sash://move');
    const reads = {};
    for (const cmd of ['plugin:window|scale_factor', 'plugin:window|inner_size', 'plugin:window|outer_size',
      'plugin:window|inner_position', 'plugin:window|outer_position', 'plugin:window|current_monitor',
      'plugin:window|available_monitors', 'plugin:window|cursor_position', 'plugin:webview|webview_size'])
      reads[cmd.split('|')[1]] = await read(cmd);
    live = true;
    report({ reads, dpr: window.devicePixelRatio });
  })();
</script></body>`;

let desktop;
let server;
before(async () => {
  desktop = await Desktop.start({ screen: `${SCREEN.width}x${SCREEN.height}`, panel: PANEL });
  server = await startPageServer({ pages: { '/chat': page } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

// GDK speaks whole logical pixels, so a physical value read back is within SCALE - 1 of X's.
function near(actual, expected, what) {
  const close = (a, e) => (typeof e === 'object' && e !== null
    ? Object.keys(e).every((k) => close(a?.[k], e[k]))
    : typeof e === 'number' ? typeof a === 'number' && Math.abs(a - e) < SCALE : a === e);
  assert.ok(close(actual, expected), `${what}: ${JSON.stringify(actual)}, X says ${JSON.stringify(expected)}`);
}

const inner = (g) => ({ x: g.x, y: g.y, width: g.width, height: g.height });
const outer = (g) => ({ x: g.x - g.frame.left, y: g.y - g.frame.top,
  width: g.width + g.frame.left + g.frame.right, height: g.height + g.frame.top + g.frame.bottom });

test('at scale 2 the page reads physical pixels as X has them, and the work area without the panels', async (t) => {
  await desktop.run('xdotool', ['mousemove', '642', '246']);
  const program = desktop.startProgram({ env: { GDK_SCALE: String(SCALE) } });
  t.after(() => program.kill());
  const { reads, dpr } = await server.nextReport(120000);
  const ok = (name) => {
    assert.ok(reads[name] && 'ok' in reads[name], `${name}: ${JSON.stringify(reads[name])}`);
    return reads[name].ok;
  };
  const [id] = await desktop.programWindows();
  const g = await desktop.geometry(id);
  const workarea = (await desktop.run('xprop', ['-root', '_NET_WORKAREA'])).split('=')[1].split(',').slice(0, 4).map(Number);
  assert.deepEqual(workarea, [PANEL.left, PANEL.top, SCREEN.width - PANEL.left, SCREEN.height - PANEL.top]);

  assert.equal(dpr, SCALE);
  assert.equal(ok('scale_factor'), SCALE);
  const i = inner(g);
  const o = outer(g);
  near(ok('inner_size'), { width: i.width, height: i.height }, 'inner size');
  near(ok('inner_position'), { x: i.x, y: i.y }, 'inner position');
  near(ok('outer_size'), { width: o.width, height: o.height }, 'outer size');
  near(ok('outer_position'), { x: o.x, y: o.y }, 'outer position');
  near(ok('webview_size'), { width: i.width, height: i.height }, 'web view size');
  assert.deepEqual(ok('cursor_position'), { x: 642, y: 246 });
  const monitor = {
    name: 'screen', size: SCREEN, position: { x: 0, y: 0 },
    workArea: { position: { x: workarea[0], y: workarea[1] }, size: { width: workarea[2], height: workarea[3] } },
    scaleFactor: SCALE,
  };
  assert.deepEqual(ok('current_monitor'), monitor);
  assert.deepEqual(ok('available_monitors'), [monitor]);

  await desktop.run('xdotool', ['windowsize', id, '2000', '1400']);
  await desktop.run('xdotool', ['windowmove', id, '300', '200']);
  const moved = await waitFor('X to show the window resized and moved', async () => {
    const now = await desktop.geometry(id);
    return now.width === 2000 && now.height === 1400 && outer(now).x === 300 && now;
  });
  // The events the page heard, up to the ones that say where X has the window now (or a while).
  const heard = [];
  const last = (name) => heard.filter((e) => e.event === name).at(-1)?.payload;
  const resized = () => last('sash://resize')?.width === moved.width && last('sash://resize')?.height === moved.height;
  const placed = () => Math.abs((last('sash://move')?.y ?? 0) - outer(moved).y) < SCALE;
  await waitFor('the resize and move events of the new place', async () => {
    heard.push(await server.nextReport(200).catch(() => ({})));
    return resized() && placed();
  }, 15000, 0).catch(() => {});
  assert.deepEqual(last('sash://resize'), { width: moved.width, height: moved.height });
  near(last('sash://move'), { x: outer(moved).x, y: outer(moved).y }, 'move event');
});
