// The bridge's trust boundary in the real web view: a page on asset.localhost at another port and a
// frame of another origin are Remote and cannot reach the page's cached answers (what frames can post
// is frames.test.mjs's);
// bodies and messages over the limits are refused; a command that throws is an error, and the
// program goes on serving.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { DEADLINE, Desktop, startPageServer } from './harness.mjs';

const page = await readFile(new URL('./pages/trust.html', import.meta.url), 'utf8');
// Calls the bridge as a frame of another origin would, with what the top page hands it.
const frame = `<!doctype html><script>
  const B = window.__SASH_BRIDGE__;
  const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
  window.addEventListener('message', async (e) => {
    const { id } = e.data;
    const scheme = await settle(B.invoke('plugin:window|title'));
    const fetched = await settle(B.invoke('plugin:__sash_channel__|fetch', null, { headers: { 'Sash-Channel-Id': String(id) } }));
    parent.postMessage({ scheme, 'fetch of the page\\'s cached id': fetched }, '*');
  });
  parent.postMessage('ready', '*');
</script>`;
const TITLE = 'Kelvaro - Học tiếng Đức';
const acl = { err: 'Command plugin:window|title not allowed by ACL' };

let desktop;
let server;
let other;
before(async () => {
  desktop = await Desktop.start({ wm: false });
  server = await startPageServer({ pages: { '/chat': page } });
  other = await startPageServer({ port: 9004, pages: { '/frame': frame } });
});
after(async () => {
  await server?.close();
  await other?.close();
  await desktop?.stop();
});

test('what pages and frames of other origins, oversized input and failing commands cannot do', async (t) => {
  const program = desktop.startProgram({ env: { KELVARO_TEST_INSTRUMENTS: '1' } });
  t.after(() => program.kill());
  const results = await server.nextReport(DEADLINE);

  for (const name of ['frame on asset.localhost with a port', 'cross-origin frame']) {
    assert.deepEqual(results[name], {
      scheme: acl,
      "fetch of the page's cached id": { err: 'data not found' },
      'owner fetch after the frame': { ok: 100 },
    }, name);
  }

  assert.deepEqual(results['body over the limit'], {
    ok: { status: 413, type: 'text/plain', body: 'the request body is over the limit of 67108864 bytes' },
  });
  assert.deepEqual(results['call after the body over the limit'], { ok: TITLE });

  assert.deepEqual(results['call after the message over the limit'], { ok: TITLE });
  const posted = (await program.waitMessage((l) => l.message === 'after the message over the limit') &&
    program.messages().filter((l) => l.message !== undefined).map((l) => l.message.length));
  assert.ok(Math.max(...posted) < 1024 * 1024, 'the message over the limit never reached the host');

  assert.deepEqual(results['throwing command'], { err: 'the test command failed on purpose' });
  assert.deepEqual(results['throwing command on a worker'], { err: 'the test command failed on purpose' });
  assert.deepEqual(results['call after the throwing commands'], { ok: TITLE });
});
