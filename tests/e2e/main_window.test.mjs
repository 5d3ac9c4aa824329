// The program starts, shows its main window as the manifest says, and ends as it should.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, startPageServer } from './harness.mjs';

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
  const program = desktop.startProgram();
  t.after(() => program.kill());
  const id = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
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
  const focused = (await desktop.run('xdotool', ['getwindowfocus'])).trim();
  assert.equal(focused, id);

  await desktop.close(id);
  const exit = await program.waitExit();
  assert.equal(exit.code, 0, exit.stderr);
});

const faults = [
  ['an integration whose settings cannot be read', 'deep-link-settings',
    /failed to initialize plugin `deep-link`: data did not match any variant of untagged enum DesktopProtocol/, false],
  ['a failing context creation', 'context', /generated application context failed during creation/, false],
  ['a failing setup hook', 'setup-hook', /^Failed to setup app: error encountered during setup hook: injected test fault$/m, true],
];
for (const [what, fault, message, windowFirst] of faults) {
  test(`${what} ends the start with status 101 and its message`, async (t) => {
    const program = desktop.startProgram({ env: { KELVARO_TEST_FAULT: fault } });
    t.after(() => program.kill());
    const exit = await program.waitExit();
    assert.equal(exit.code, 101, exit.stderr);
    assert.match(exit.stderr, message);
    // The program names its windows by WM_CLASS "kelvaro"; none is left, and before the loop none was made.
    assert.deepEqual(await desktop.programWindows(), []);
    if (!windowFirst) assert.doesNotMatch(exit.stderr, /Failed to setup app/);
  });
}

test('without a display the start fails with status 101', async (t) => {
  const program = desktop.startProgram({ env: { DISPLAY: ':9999' } });
  t.after(() => program.kill());
  const exit = await program.waitExit();
  assert.equal(exit.code, 101, exit.stderr);
  assert.match(exit.stderr, /failed to create the event loop: cannot open the display/);
});
