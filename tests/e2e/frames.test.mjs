// Who a call really comes from: frames of every kind inside the service's page call the bridge
// (its scheme first, the message channel when that fails) and post a message straight to the host's
// forwarder, as a hostile frame would. Only documents of the page's own origin are Local; no frame's
// message reaches the host, so no answer meant for a frame ever runs in the top document.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DEADLINE, Desktop, startPageServer } from './harness.mjs';

const TITLE = 'Kelvaro - Học tiếng Đức';
const acl = { err: 'Command plugin:window|title not allowed by ACL' };

// The frame's script: the call's outcome, then the message straight to the forwarder.
const frameScript = (name) => `<script>
(async () => {
  const B = window.__SASH_BRIDGE__;
  const out = { name: ${JSON.stringify(name)} };
  if (!B) out.bridge = 'none';
  else out.called = await B.invoke('plugin:window|title').then((ok) => ({ ok }), (err) => ({ err: String(err) }));
  document.dispatchEvent(new CustomEvent('kelvaro-ipc-message', { detail: 'from a frame: ' + out.name }));
  parent.postMessage(out, '*');
})();
</scr` + `ipt>`;
const framePage = (name, headers = {}) => ({ body: `<!doctype html>${frameScript(name)}`, headers });
const FRAMES = ['sandbox attribute', 'CSP sandbox header', 'srcdoc', 'data:', 'blob:', 'cross-origin', 'same-origin',
  'same-origin, its scheme blocked'];

const page = `<!doctype html><meta charset="utf-8"><title>frames</title>
<script>
const reported = new Set();
window.addEventListener('message', async (e) => {
  if (!e.data || !e.data.name || reported.has(e.data.name)) return;
  reported.add(e.data.name);
  await fetch('/report', { method: 'POST', body: JSON.stringify(e.data) });
  if (reported.size < ${FRAMES.length}) return;
  window.ipc.postMessage('the frames are done');
  location.href = '/top/csp-sandbox';
});
const add = (attributes) => document.body.appendChild(Object.assign(document.createElement('iframe'), attributes));
const frameScript = ${frameScript.toString()};
window.addEventListener('DOMContentLoaded', () => {
  add({ sandbox: 'allow-scripts', src: '/frame/sandboxed' });
  add({ src: '/frame/csp-sandbox' });
  add({ srcdoc: frameScript('srcdoc') });
  add({ src: 'data:text/html,' + encodeURIComponent(frameScript('data:')) });
  add({ src: URL.createObjectURL(new Blob([frameScript('blob:')], { type: 'text/html' })) });
  add({ src: 'http://127.0.0.1:9004/frame/cross-origin' });
  add({ src: '/frame/same-origin' });
  add({ src: '/frame/blocked' });
});
</script><body></body>`;

let desktop;
let server;
let other;
before(async () => {
  desktop = await Desktop.start({ wm: false });
  server = await startPageServer({ pages: {
    '/chat': page,
    '/frame/sandboxed': framePage('sandbox attribute'),
    '/frame/csp-sandbox': framePage('CSP sandbox header', { 'Content-Security-Policy': 'sandbox allow-scripts' }),
    '/frame/same-origin': framePage('same-origin'),
    '/frame/blocked': framePage('same-origin, its scheme blocked', { 'Content-Security-Policy': "connect-src 'self'" }),
    // The top document itself sandboxed: its call posted straight to the message channel.
    '/top/csp-sandbox': { headers: { 'Content-Security-Policy': 'sandbox allow-scripts' }, body: `<!doctype html><script>
      const B = window.__SASH_BRIDGE__;
      new Promise((ok, err) => window.ipc.postMessage(JSON.stringify({ cmd: 'plugin:window|title',
        callback: B.transformCallback(ok, true), error: B.transformCallback(err, true), payload: {},
        __sashInvokeKey: window.__kelvaroTestInvokeKey })))
        .then((ok) => ({ ok }), (err) => ({ err }))
        .then((posted) => fetch('http://localhost:9003/report', { method: 'POST', body: JSON.stringify({ posted }) }));
    </script>` },
  } });
  other = await startPageServer({ port: 9004, pages: { '/frame/cross-origin': framePage('cross-origin') } });
});
after(async () => {
  await server?.close();
  await other?.close();
  await desktop?.stop();
});

test('only documents of the page\'s own origin are Local; no frame posts to the host; a sandboxed top document is Remote', async (t) => {
  const program = desktop.startProgram({ env: { KELVARO_TEST_INSTRUMENTS: '1' } });
  t.after(() => program.kill());
  const got = {};
  while (Object.keys(got).length < FRAMES.length) {
    const r = await server.nextReport(DEADLINE).catch((e) => { throw new Error(`${e.message}; so far: ${JSON.stringify(got)}`); });
    got[r.name] = r.called ?? { bridge: r.bridge };
  }
  await program.waitMessage((l) => l.message === 'the frames are done');
  const fromFrames = program.messages().filter((l) => String(l.message).startsWith('from a frame'));
  assert.deepEqual(fromFrames, [], 'no frame\'s message reached the host');
  // A document of the page's origin is Local, whatever kind of frame shows it (srcdoc and blob:
  // documents share their creator's origin, and could call the page's bridge through `parent`
  // anyway); an opaque origin never is.
  const opaque = { err: 'Origin header is not a valid URL' };
  assert.deepEqual(got, {
    'sandbox attribute': opaque,
    'CSP sandbox header': opaque,
    srcdoc: { ok: TITLE },
    'data:': opaque,
    'blob:': { ok: TITLE },
    'cross-origin': acl,
    'same-origin': { ok: TITLE },
    'same-origin, its scheme blocked': { err: 'the message channel serves the top document only; the call was not sent' },
  });

  // A sandboxed top document of the page's own address is known by its opaque origin.
  assert.deepEqual(await server.nextReport(), { posted: acl });
  const posted = await program.waitMessage((l) => String(l.message).includes('__sashInvokeKey'));
  assert.equal(posted.url, 'null');
});
