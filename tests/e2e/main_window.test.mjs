// The program starts, shows its main window as the manifest says, and ends as it should.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { Desktop, startPageServer, waitFor } from './harness.mjs';

const TITLE = 'Kelvaro - Học tiếng Đức';
let desktop;
let server;

before(async () => {
  desktop = await Desktop.start();
  server = await startPageServer({ pages: { '/chat': '<!doctype html><title>chat</title><p>chat</p>' } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

test('the main window has the manifest title, size, minimum size and is centred; closing it exits 0', async (t) => {
  let program;
  let id;
  // The root window's watcher sees the window mapped (what the failure cases below rely on).
  const mapped = await mappedWhile(async () => {
    program = desktop.startProgram();
    t.after(() => program.kill());
    id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
  });
  assert.ok(mapped.length > 0);
  const g = await desktop.geometry(id);
  assert.equal(g.width, 1280);
  assert.equal(g.height, 860);
  const hints = await desktop.prop(id, 'WM_NORMAL_HINTS');
  assert.match(hints, /minimum size: 900 by 600/);
  assert.match(await desktop.prop(id, '_NET_WM_NAME'), new RegExp(`"${TITLE}"`));
  // Centred on the 1600 x 1000 screen. The toolkit centres the window by its own size before the
  // window manager adds the title bar, so the frame's middle may sit up to a title bar's height low.
  const frameX = g.x - g.frame.left;
  const frameY = g.y - g.frame.top;
  const frameW = g.width + g.frame.left + g.frame.right;
  const frameH = g.height + g.frame.top + g.frame.bottom;
  assert.ok(Math.abs(frameX + frameW / 2 - 800) <= 2, `frame x ${frameX} w ${frameW}`);
  assert.ok(Math.abs(frameY + frameH / 2 - 500) <= 2 + g.frame.top, `frame y ${frameY} h ${frameH}`);
  assert.equal(g.mapped, true);
  // The window manager gives the focus once the window is mapped.
  await waitFor('the main window focused', async () => (await desktop.run('xdotool', ['getwindowfocus'])).trim() === id);

  await desktop.close(id);
  const exit = await program.waitExit();
  assert.equal(exit.code, 0, exit.stderr);
});

const faults = [
  ['a group whose settings cannot be read', 'deep-link-settings',
    /failed to initialize plugin `deep-link`: data did not match any variant of untagged enum DesktopProtocol/, false],
  ['a failing context creation', 'context', /generated application context failed during creation/, false],
  ['a failing setup hook', 'setup-hook', /^Failed to setup app: error encountered during setup hook: injected test fault$/m, true],
];
// Every window mapped on the screen while `during` runs, as the X server reports it to a watcher
// of the root window. The server reports events in order, so two marker windows of our own, one
// mapped before `during` and one after, bound what the watcher saw in between.
async function mappedWhile(during) {
  const env = { ...process.env, ...desktop.env };
  const watcher = spawn('xev', ['-root', '-event', 'substructure'], { env });
  let out = '';
  watcher.stdout.on('data', (d) => { out += d; });
  const markers = [];
  // Maps a marker window; answers where the watcher's output has its reparenting into the window
  // manager's frame and where it has the frame's mapping (unless `seen` is false).
  const mark = async (name, seen = true) => {
    const after = out.length;
    markers.push(spawn('xmessage', ['-name', name, name], { env, stdio: 'ignore' }));
    const id = Number(await desktop.waitForWindow(['--onlyvisible', '--classname', `^${name}$`]));
    if (!seen) return undefined;
    // xev prints an event as "ReparentNotify event, …,\n    event 0x…, window 0x…, parent 0x…,".
    const reparent = new RegExp(`^ReparentNotify event.*\\n\\s+event 0x[0-9a-f]+, window 0x${id.toString(16)}, parent (0x[0-9a-f]+),`, 'm');
    return waitFor(`the watcher to see ${name} mapped`, () => {
      const r = reparent.exec(out.slice(after));
      const at = r && after + r.index;
      const map = r && new RegExp(`^MapNotify event.*\\n\\s+event 0x[0-9a-f]+, window ${r[1]},.*\\n`, 'm').exec(out.slice(at));
      return map && { reparented: at, mapped: at + map.index + map[0].length };
    });
  };
  try {
    // A probe mapped before the watcher listens goes unseen (a loaded machine starts xev late), so
    // probes follow one another until the watcher reports one. All of them stay until the end, so
    // that no later window gets an id of theirs.
    let probes = 0;
    await waitFor('the root window watcher to see a probe', async () => {
      if (/^MapNotify/m.test(out)) return true;
      await mark(`probe-${++probes}`, false);
      return /^MapNotify/m.test(out);
    });
    const from = (await mark('start-marker')).mapped;
    await during();
    const to = (await mark('end-marker')).reparented;
    return out.slice(from, to).match(/^MapNotify event/gm) ?? [];
  } finally {
    for (const m of markers) m.kill();
    watcher.kill();
  }
}

for (const [what, fault, message, windowFirst] of faults) {
  test(`${what} ends the start with status 101 and its message`, async (t) => {
    let exit;
    let program;
    const mapped = await mappedWhile(async () => {
      program = desktop.startProgram({ env: { KELVARO_TEST_FAULT: fault, KELVARO_TEST_INSTRUMENTS: '1' } });
      t.after(() => program.kill());
      exit = await program.waitExit();
    });
    assert.equal(exit.code, 101, exit.stderr);
    assert.match(exit.stderr, message);
    if (windowFirst) {
      // The main window existed before the failure.
      assert.deepEqual(program.messages().filter((m) => m['window-created']), [{ 'window-created': 'main' }]);
    } else {
      // Nothing was ever shown: the failure came before the loop.
      assert.deepEqual(mapped, [], 'no window was mapped');
      assert.doesNotMatch(exit.stderr, /Failed to setup app/);
    }
  });
}

test('without a display the start fails with status 101', async (t) => {
  const program = desktop.startProgram({ env: { DISPLAY: ':9999' } });
  t.after(() => program.kill());
  const exit = await program.waitExit();
  assert.equal(exit.code, 101, exit.stderr);
  assert.match(exit.stderr, /failed to create the event loop: cannot open the display/);
});
