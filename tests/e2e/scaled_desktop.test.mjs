// The program at scale 2 on a desktop with panels: the window opens at its size in logical pixels,
// every size and position the page reads, and the resize and move events it hears, are the physical
// pixels X reports, and the monitor's work area leaves the panels out. In a tray host, the icons
// are drawn from the image made for twice their size.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { DEADLINE, Desktop, startPageServer, waitFor } from './harness.mjs';

const icons = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../icons');

const SCALE = 2;
const SCREEN = { width: 3200, height: 2000 };
const PANEL = { left: 120, top: 80 };  // even, so that they fall on whole logical pixels

const page = `<!doctype html><body style="margin:0;font:24px sans-serif"><h1>Bài 6: Dativ</h1><p>Ich gebe dem Kind das Buch.</p><script>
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
  const { reads, dpr } = await server.nextReport(DEADLINE);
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
  // The window is made 1280 x 860 logical pixels.
  assert.deepEqual({ width: i.width, height: i.height }, { width: 1280 * SCALE, height: 860 * SCALE });
  await desktop.screenshot('issue35-scale2.png');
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

// Pixels as three bytes each, row by row: `png` scaled to `size` x `size` over a `background`.
async function scaledImage(png, size, background) {
  const { stdout } = await promisify(execFile)('convert', [png, '-background', background, '-flatten',
    '-resize', `${size}x${size}!`, '-depth', '8', 'rgb:-'], { encoding: 'buffer' });
  return stdout;
}

// How far the `size` x `size` image lies from the window's pixels where it fits them best (within a
// few pixels of the middle): the root mean square of the channels' differences.
function distance(shot, image, size) {
  let best = Infinity;
  const [x0, y0] = [Math.floor((shot.width - size) / 2), Math.floor((shot.height - size) / 2)];
  for (let dy = -3; dy <= 3; dy++) {
    for (let dx = -3; dx <= 3; dx++) {
      let sum = 0;
      let n = 0;
      for (let y = 0; y < size; y++) {
        const Y = y0 + dy + y;
        if (Y < 0 || Y >= shot.height) continue;
        for (let x = 0; x < size; x++) {
          const X = x0 + dx + x;
          if (X < 0 || X >= shot.width) continue;
          for (let c = 0; c < 3; c++) {
            const d = shot.rgb[(Y * shot.width + X) * 3 + c] - image[(y * size + x) * 3 + c];
            sum += d * d;
            n++;
          }
        }
      }
      if (n > size * size * 3 * 0.8) best = Math.min(best, Math.sqrt(sum / n));
    }
  }
  return best;
}

test('at scale 2 the tray icon is drawn from the image made for twice its size, not stretched', async (t) => {
  // A 48-pixel tray: GTK draws the icon at 24 logical pixels, 48 physical ones, more than the
  // 32 pixels of the icon's usual image.
  const size = 48;
  const tray = await Desktop.start({ tray: { height: size } });
  t.after(() => tray.stop());
  const program = tray.startProgram({ env: { GDK_SCALE: String(SCALE) } });
  t.after(() => program.kill());
  const icon = await tray.waitForWindow(['--onlyvisible', '--classname', '^kelvaro-tray-main$']);
  const shot = await waitFor('the icon drawn in its place', async () => {
    const p = await tray.pixels(icon);
    return p.width === size && p.rgb.some((v, at) => v !== p.rgb[at % 3]) && p;
  });
  // The corner shows the tray's background: the artwork's corners are round.
  const background = `#${[...shot.rgb.subarray(0, 3)].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
  const sharp = distance(shot, await scaledImage(path.join(icons, '32x32@2x.png'), size, background), size);
  const stretched = distance(shot, await scaledImage(path.join(icons, '32x32.png'), size, background), size);
  assert.ok(sharp < stretched / 2, `the icon is ${sharp} from the 2x image scaled, ${stretched} from the 1x one`);
});
