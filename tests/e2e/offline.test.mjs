// A page that cannot be reached: the program's own page in its place, with no bridge powers, and the
// course page by itself once its server answers; a TLS failure shows the same page and is never
// excused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { DEADLINE, Desktop, startPageServer, waitFor } from './harness.mjs';

const run = promisify(execFile);
let desktop;
before(async () => { desktop = await Desktop.start(); });
after(async () => { await desktop?.stop(); });

const instruments = { KELVARO_TEST_INSTRUMENTS: '1' };
const probe = (m) => typeof m.message === 'string' && m.message.startsWith('offline-probe') && m;

test('with the page\'s server down the program\'s page shows, refuses the bridge and gives way to the page', async (t) => {
  const program = desktop.startProgram({ env: instruments });
  t.after(() => program.kill());
  const failed = await program.waitMessage((m) => m.event === 'load-failed' && m);
  assert.match(failed.url, /^http:\/\/(localhost|127\.0\.0\.1):9003\//);
  const refused = await program.waitMessage(probe);
  // From about:blank, of an opaque origin.
  assert.equal(refused.url, 'null');
  assert.match(refused.message, /^offline-probe refused /);
  await desktop.screenshot('issue35-offline.png');

  // The server comes up: the page loads by itself within the back-off's bound.
  const server = await startPageServer({
    pages: { '/chat': '<!doctype html><title>chat</title><script>fetch("/report", {method: "POST", body: JSON.stringify({href: location.href})})</script>' },
  });
  t.after(() => server.close());
  const report = await server.nextReport(DEADLINE);
  assert.equal(report.href, failed.url);
  await program.waitMessage((m) => m.event === 'load-finished' && m.url === failed.url && m);
});

test('a TLS failure shows the program\'s page and is not excused', async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), 'kelvaro-tls-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  await run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-days', '1',
    '-keyout', path.join(dir, 'key.pem'), '-out', path.join(dir, 'cert.pem')]);
  let served = 0;
  const tls = createServer({ key: await readFile(path.join(dir, 'key.pem')), cert: await readFile(path.join(dir, 'cert.pem')) },
    (req, res) => { served++; res.end('<!doctype html><p>trusted?</p>'); });
  await new Promise((resolve) => tls.listen(0, '127.0.0.1', resolve));
  t.after(() => new Promise((resolve) => tls.close(resolve)));
  const url = `https://127.0.0.1:${tls.address().port}/chat`;

  const program = desktop.startProgram({ env: { ...instruments, KELVARO_TEST_PAGE_URL: url } });
  t.after(() => program.kill());
  const failed = await program.waitMessage((m) => m.event === 'load-failed' && m);
  assert.equal(failed.url, url);
  assert.match((await program.waitMessage(probe)).message, /^offline-probe refused /);
  // It tries again, and fails again: the certificate is never taken.
  await waitFor('a second try', () => program.messages().filter((m) => m.event === 'load-failed').length >= 2);
  assert.equal(served, 0);
  assert.equal(program.messages().some((m) => m.event === 'load-finished' && m.url === url), false);
});
