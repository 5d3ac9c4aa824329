// Measures bridge round trips in the real web view: starts the program on a private X server with
// the test instruments, once with the bridge on its custom scheme and once with that scheme down
// (so the bridge uses the message channel), serves page.html at /chat on 127.0.0.1:9003, and
// prints the rates and the ratios to the bare mechanisms. Exits non-zero when an answer was
// lost or a ratio is under the goal.
//   node bench/webview/run.mjs [--n 5000] [--in-flight 32] [--block 250] [--warmup 300]
//                                [--modes scheme,message] [--json out.json]
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { Desktop, startPageServer, sleep } from '../../tests/e2e/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: opt } = parseArgs({
  options: {
    n: { type: 'string', default: '5000' },
    'in-flight': { type: 'string', default: '32' },
    block: { type: 'string', default: '250' },
    modes: { type: 'string', default: 'scheme,message' },
    warmup: { type: 'string', default: '300' },
    json: { type: 'string' },
  },
});
const GOAL = 0.9;

// The page server's port is fixed; another run or test may hold it for a while.
async function pageServer() {
  for (let attempt = 0; ; attempt++) {
    try {
      return await startPageServer();
    } catch (e) {
      if (e.code !== 'EADDRINUSE' || attempt >= 60) throw e;
      if (attempt === 0) console.error('127.0.0.1:9003 is busy; waiting for it');
      await sleep(5000);
    }
  }
}

async function measureMode(desktop, server, template, mode) {
  server.clearReports();
  server.setPage('/chat', template
    .replace('__N__', String(Number(opt.n)))
    .replace('__IN_FLIGHT__', String(Number(opt['in-flight'])))
    .replace('__BLOCK__', String(Number(opt.block)))
    .replace('__WARMUP__', String(Number(opt.warmup)))
    .replace('__MODE__', JSON.stringify(mode)));
  const env = { KELVARO_TEST_INSTRUMENTS: '1', KELVARO_TEST_QUIET: '1' };
  if (mode === 'message') env.KELVARO_TEST_FAULT = 'ipc-scheme-down';
  const program = desktop.startProgram({ env });
  try {
    const report = await Promise.race([
      server.nextReport(30 * 60 * 1000),
      program.exited.then((e) => { throw new Error(`the program ended (${e.code ?? e.signal}):\n${e.stderr}`); }),
    ]);
    if (report.results.error) throw new Error(`the page failed: ${report.results.error}`);
    return report;
  } finally {
    await program.kill();
  }
}

const template = await readFile(path.join(here, 'page.html'), 'utf8');
const desktop = await Desktop.start({ wm: false });
let server;
const reports = {};
try {
  server = await pageServer();
  for (const mode of opt.modes.split(',')) reports[mode] = await measureMode(desktop, server, template, mode);
} finally {
  await server?.close();
  await desktop.stop();
}

const n = Number(opt.n);
const rows = [];
let lost = 0;
const figures = {};
for (const [mode, report] of Object.entries(reports)) {
  figures[mode] = { warnings: report.warnings };
  for (const [name, kinds] of Object.entries(report.results)) {
    figures[mode][name] = {};
    for (const [kind, blocks] of Object.entries(kinds)) {
      const ms = blocks.reduce((sum, b) => sum + b.ms, 0);
      const calls = blocks.reduce((sum, b) => sum + b.answered + b.failed + b.lost, 0);
      const perSecond = calls / (ms / 1000);
      const blockUs = blocks.map((b) => (1000 * b.ms) / (b.answered + b.failed + b.lost));  // in the order run
      const blockLost = blocks.reduce((sum, b) => sum + b.lost + b.failed, 0);
      lost += blockLost;
      figures[mode][name][kind] = { calls, calls_per_s: perSecond, us_per_call: 1e6 / perSecond, block_us: blockUs, lost: blockLost };
      rows.push({ mode, mechanism: name, kind, calls, 'calls/s': perSecond.toFixed(0), 'µs/call': (1e6 / perSecond).toFixed(0),
        'blocks µs/call (min–max)': `${Math.min(...blockUs).toFixed(0)}–${Math.max(...blockUs).toFixed(0)}`, 'lost+failed': blockLost });
    }
  }
}
console.log(`N = ${n} calls of each mechanism, ${opt['in-flight']} in flight, taking turns in blocks of ${opt.block}, after ${opt.warmup} warm-up calls`);
console.table(rows);

let ok = lost === 0;
const ratios = [];
// [transport, bare mechanism, held to the goal]. An answer with a body costs the engine one more
// message than the empty answer of the bare fetch, so the goal on the scheme is set against the
// bare fetch that is answered with the same bytes as the bridge; the empty one is shown beside it.
const comparisons = [['scheme', 'bare_fetch_bytes', true], ['scheme', 'bare_fetch', false], ['message', 'bare_message', true]];
// Blocks of the same index ran back to back, under nearly the same load: the median of their
// ratios is shown beside the ratio of the totals, as a check that one slow stretch did not decide it.
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
for (const [mode, bare, held] of comparisons.filter(([m]) => figures[m])) {
  for (const kind of ['sequential', 'in_flight']) {
    const bridge = figures[mode].bridge[kind], other = figures[mode][bare][kind];
    const ratio = bridge.calls_per_s / other.calls_per_s;
    const paired = median(bridge.block_us.map((us, i) => other.block_us[i] / us));
    figures[mode][`ratio_${kind}_to_${bare}`] = ratio;
    figures[mode][`paired_ratio_${kind}_to_${bare}`] = paired;
    ratios.push({ transport: mode, kind, against: bare, 'bridge / bare': ratio.toFixed(3), 'median of block pairs': paired.toFixed(3),
      goal: held ? GOAL : '-', met: held ? ratio >= GOAL : '-' });
    if (held && ratio < GOAL) ok = false;
  }
}
console.table(ratios);
if (figures.scheme && figures.scheme.warnings !== 0) { console.log('the bridge fell back to the message channel in the scheme run'); ok = false; }
if (figures.message && figures.message.warnings < 1) { console.log('the bridge never fell back in the message run'); ok = false; }
console.log(lost === 0 ? 'no lost answers' : `${lost} answers lost or failed`);
if (opt.json) await writeFile(opt.json, JSON.stringify(figures, null, 2));
process.exit(ok ? 0 : 1);
