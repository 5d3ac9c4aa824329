// The page bridge in the real web view: every case a page can observe, over the "ipc" scheme and,
// with that scheme down, over the message channel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { DEADLINE, Desktop, startPageServer } from './harness.mjs';

const page = await readFile(new URL('./pages/bridge.html', import.meta.url), 'utf8');
const frame = `<!doctype html><script>
  window.__SASH_BRIDGE__.invoke('plugin:window|title').then((ok) => ({ ok }), (err) => ({ err }))
    .then((r) => fetch('http://localhost:9003/report', { method: 'POST', body: JSON.stringify({ frame: r }) }));
</script>`;
const TITLE = 'Kelvaro - Học tiếng Đức';
const acl = (name) => ({ err: `Command ${name} not allowed by ACL` });

let desktop;
let server;
let other;
before(async () => {
  desktop = await Desktop.start({ wm: false });
  server = await startPageServer({ pages: { '/chat': page } });
  other = await startPageServer({ port: 9004, pages: { '/frame': frame }, headers: { 'Access-Control-Allow-Origin': '*' } });
});
after(async () => {
  await server?.close();
  await other?.close();
  await desktop?.stop();
});

// Runs the page (scheme up or down) and returns the frame's and the page's reports and the program.
async function run(t, schemeDown) {
  server.clearReports();
  const program = desktop.startProgram({
    env: { KELVARO_TEST_INSTRUMENTS: '1', ...(schemeDown ? { KELVARO_TEST_FAULT: 'ipc-scheme-down' } : {}) },
  });
  t.after(() => program.kill());
  const reports = [await server.nextReport(180000), await server.nextReport(180000)];
  return { frame: reports.find((r) => r.frame)?.frame, results: reports.find((r) => !r.frame), program };
}

function commonCases(results, schemeDown) {
  assert.deepEqual(results['empty payload is an empty object'], { ok: {} });
  assert.deepEqual(results['title without payload'], { ok: TITLE });
  assert.deepEqual(results['async command'], { ok: { n: 1 } });
  assert.deepEqual(results['argument error'], { err: 'invalid args `value` for command `need`: invalid type: string "x", expected u32' });
  assert.deepEqual(results['denied start_dragging'], acl('plugin:window|start_dragging'));
  assert.deepEqual(results['unknown group'], acl('plugin:nope|anything'));
  assert.deepEqual(results['devtools toggle not found'], { err: 'Command internal_toggle_devtools not found' });
  assert.match(results['image from bytes not available'].err, /decoding support/);
  assert.deepEqual(results['json 8191'], { ok: 8191 });
  assert.deepEqual(results['json 8192'], { ok: 8192 });
  // Without a callback channel, bytes arrive as an array of numbers.
  const bytes = schemeDown ? 'Array' : 'ArrayBuffer';
  assert.deepEqual(results['bytes 1023'], { ok: [bytes, 1023, true] });
  assert.deepEqual(results['bytes 1024'], { ok: [bytes, 1024, true] });
  assert.deepEqual(results['bytes 3001'], { ok: [bytes, 3001, true] });
  // A "__proto__" key stays a key, as JSON.parse makes it, however the answer travels.
  assert.deepEqual(results['__proto__ key'], { ok: [true, true, true, true] });
  assert.deepEqual(results['quotes and backslashes'], { ok: true });
  assert.deepEqual(results['page channel'], { ok: [{ message: 0, index: 0 }, { message: 1, index: 1 }, { message: 2, index: 2 }, { end: true, index: 3 }] });
  assert.match(results['bad channel reference'].err, /^invalid args `channel` for command `stream`: invalid channel value `nope`, expected a string in the `__CHANNEL__:ID` format$/);
  assert.deepEqual(results['wrong invoke key over the message channel'], { ok: { pending: true } });
  // Cached and fetched through the callback channel: arrives whole; the fetch itself goes over the
  // scheme (no JSON.parse form) or, with the scheme down, over the message channel (JSON.parse form).
  assert.deepEqual(results['posted 20000-byte object, fetched'], { ok: { length: 20000, parsed: schemeDown ? 1 : 0 } });
  // Delivered directly: an object that large is written in the JSON.parse form, a string never is.
  assert.deepEqual(results['posted 20000-byte object, blocked'], { ok: { length: 20000, parsed: [20000] } });
  assert.deepEqual(results['posted 20000-byte string, blocked'], { ok: { length: 19998, parsed: 0 } });
  assert.deepEqual(results['fetching twice'], { err: 'data not found' });
  assert.deepEqual(results['fetch without channel id'], { err: 'missing channel id header' });
}

test('over the ipc scheme', async (t) => {
  const { frame, results, program } = await run(t, false);
  assert.deepEqual(frame, acl('plugin:window|title'), 'a cross-origin frame is Remote');
  commonCases(results, false);
  assert.deepEqual(results.GET, { ok: { status: 405, response: null, type: 'text/plain', body: 'only POST and OPTIONS are allowed' } });
  assert.deepEqual(results.OPTIONS, { ok: 200 });
  assert.deepEqual(results['empty body'], { ok: { status: 200, response: 'ok', type: 'application/json', body: '{}' } });
  assert.deepEqual(results['missing callback header'].ok.body, 'missing Sash-Callback header');
  assert.equal(results['missing callback header'].ok.status, 500);
  assert.deepEqual(results['negative callback header'].ok.body, 'Sash-Callback header value must be a numeric string');
  assert.deepEqual(results['callback header too large'].ok.body, 'Sash-Callback header value must be a numeric string');
  assert.deepEqual(results['denied start_dragging raw'], { ok: { status: 200, response: 'error', type: 'application/json', body: JSON.stringify('Command plugin:window|start_dragging not allowed by ACL') } });
  // On the message channel with the callback channel allowed: small values are written into the
  // answer script, larger ones cached and fetched (over the scheme, where the page sees the fetch).
  assert.deepEqual(results['posted json 8191'], { ok: { size: 8191, fetched: 0 } });
  assert.deepEqual(results['posted json 8192'], { ok: { size: 8192, fetched: 1 } });
  assert.deepEqual(results['posted bytes 1023'], { ok: { size: ['ArrayBuffer', 1023], fetched: 0 } });
  assert.deepEqual(results['posted bytes 1024'], { ok: { size: ['ArrayBuffer', 1024], fetched: 1 } });
  assert.deepEqual(results['wrong invoke key'], { ok: { pending: true } });
  assert.match(program.stderr, /invoke key does not match/);
});

test('over the message channel when the scheme is down', async (t) => {
  const { frame: framed, results } = await run(t, true);
  commonCases(results, true);
  // Its answers are scripts evaluated in the top document: a child frame's call is refused in it.
  assert.deepEqual(framed, { err: 'the message channel serves the top document only; the call was not sent' });
});

test('each run makes its own invoke key, and an earlier run\'s key gets no answer', async (t) => {
  t.after(() => server.setPage('/chat', page));
  const call = (key) => `fetch(window.__SASH_BRIDGE__.convertFileSrc('plugin:window|title', 'ipc'), { method: 'POST', body: '{}',
      headers: { 'Content-Type': 'application/json', 'Sash-Callback': '1', 'Sash-Error': '2', 'Sash-Invoke-Key': ${key} } })
    .then((r) => r.json())`;
  // The call with the old key is still unanswered once two calls with the page's own key, made
  // after it, were answered one after the other.
  const keyPage = (old) => `<!doctype html><script>
    (async () => {
      let old = null;
      ${old ? `old = 'pending';
      ${call(JSON.stringify(old))}.then((v) => { old = v; }, (e) => { old = String(e); });` : ''}
      await ${call('window.__kelvaroTestInvokeKey')};
      const own = await ${call('window.__kelvaroTestInvokeKey')};
      fetch('/report', { method: 'POST', body: JSON.stringify({ key: window.__kelvaroTestInvokeKey, old, own }) });
    })();
  </script>`;
  const runOnce = async (old) => {
    server.clearReports();
    server.setPage('/chat', keyPage(old));
    const program = desktop.startProgram({ env: { KELVARO_TEST_INSTRUMENTS: '1' } });
    try {
      return await server.nextReport(DEADLINE);
    } finally {
      await program.kill();
    }
  };
  const first = await runOnce(null);
  assert.match(first.key, /^[0-9a-zA-Z.\-:+=^!/*?&<>()[\]{}@%$#]{20}$/);
  assert.equal(first.own, TITLE);
  const second = await runOnce(first.key);
  assert.notEqual(second.key, first.key);
  assert.equal(second.old, 'pending', 'the first run\'s key is not answered');
  assert.equal(second.own, TITLE);
});
