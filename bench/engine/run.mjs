// The program against a bare engine host of our own (bare_host.cpp), interleaved in one run on a
// private X server with page.html served at http://localhost:9003/chat:
//   start:  spawn → first paint, spawn → first bridge answer, PSS of all processes (host, web,
//           network) after load and after two counts of calls, then CPU and wake-ups over an idle
//           stretch with the window unmapped;
//   trips:  round trips of the bridge (custom scheme; message channel with the scheme down) beside
//           the bare host's own message (answered by a script or by the engine's reply) and its
//           scheme fetched from the same origin and, as a remote page must, from another origin
//           with the bridge's headers; and 16 MiB byte and JSON answers with the host's peak memory
//           while they pass.
// Prints medians over the rounds and the ratios to the bare host; exits non-zero when a goal is missed.
//   node bench/engine/run.mjs [--short] [--rounds 5] [--phases start,trips] [--who bare,cross,scheme,message] [--json out.json]
import { readFile, writeFile, readdir, mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { Desktop, startPageServer, sleep } from '../../tests/e2e/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: opt } = parseArgs({
  options: {
    short: { type: 'boolean', default: false },
    rounds: { type: 'string' },
    phases: { type: 'string', default: 'start,trips' },
    json: { type: 'string' },
    who: { type: 'string', default: 'bare,cross,scheme,message' },
  },
});
const short = opt.short;
const ROUNDS = Number(opt.rounds ?? (short ? 2 : 5));
const CALLS = short ? [1000, 10000] : [10000, 100000];
const IDLE_S = short ? 5 : 60;
const TRIPS = short ? { n: 1000, block: 250, warmup: 200 } : { n: 5000, block: 250, warmup: 300 };
const LARGE = 16 * 1024 * 1024;
const LARGE_ROUNDS = 3;
const BARE = process.env.BARE_HOST_BIN ?? path.resolve(here, '../../build/bench-webview/bare_host');
const PROGRAM = process.env.KELVARO_BIN ?? path.resolve(here, '../../build/bench-webview/kelvaro');
const TICKS = 100;  // clock ticks per second in /proc

const median = (xs) => {
  const s = xs.filter((x) => typeof x === 'number').sort((a, b) => a - b);
  if (!s.length) return NaN;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// ---- /proc readings -------------------------------------------------------------------------
async function children(pid) {
  const out = [];
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) out.push(Number(name));
    } catch { /* gone */ }
  }
  return out;
}
async function tree(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...await children(all[i]));
  return all;
}
const comm = async (pid) => (await readFile(`/proc/${pid}/comm`, 'utf8')).trim();
async function pssKiB(pid) {
  const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
}
// PSS in MiB of the host and each of its processes, by role.
async function memory(pid) {
  const by = { host: 0, web: 0, network: 0, other: 0 };
  for (const p of await tree(pid)) {
    try {
      const name = await comm(p);
      const role = p === pid ? 'host' : /^WebKitWeb/.test(name) ? 'web' : /^WebKitNetwork/.test(name) ? 'network' : 'other';
      by[role] += (await pssKiB(p)) / 1024;
    } catch { /* gone */ }
  }
  by.total = by.host + by.web + by.network + by.other;
  return by;
}
async function cpuTicks(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(f[11]) + Number(f[12]);
}
// Context switches of each of a process's threads, by thread id: how often it woke up.
async function switches(pid) {
  const by = new Map();
  for (const t of await readdir(`/proc/${pid}/task`)) {
    try {
      const s = await readFile(`/proc/${pid}/task/${t}/status`, 'utf8');
      by.set(t, Number(/^voluntary_ctxt_switches:\s+(\d+)/m.exec(s)[1]) + Number(/nonvoluntary_ctxt_switches:\s+(\d+)/.exec(s)[1]));
    } catch { /* thread gone */ }
  }
  return by;
}
// Wake-ups between two readings, over the threads present in both.
const wakeups = (before, after) => [...after].reduce((n, [t, c]) => n + (before.has(t) ? c - before.get(t) : c), 0);
const statusKiB = async (pid, field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(await readFile(`/proc/${pid}/status`, 'utf8'))[1]);

// ---- one process on the page ----------------------------------------------------------------
async function pageServer() {
  for (let attempt = 0; ; attempt++) {
    try {
      return await startPageServer({ headers: { 'Access-Control-Allow-Origin': '*' } });
    } catch (e) {
      if (e.code !== 'EADDRINUSE' || attempt >= 60) throw e;
      if (attempt === 0) console.error('127.0.0.1:9003 is busy; waiting for it');
      await sleep(5000);
    }
  }
}

const template = await readFile(path.join(here, 'page.html'), 'utf8');
const pageFile = path.join(await mkdtemp(path.join(tmpdir(), 'kelvaro-bench-')), 'page.html');

// Starts `who` ('bare', 'cross', 'scheme' or 'message') on the page with `plan`; `onStep(step, pid)` answers
// the page's /go steps; resolves with the reports up to the one `until` accepts and the process.
async function run(desktop, server, who, plan, onStep, until) {
  const page = template.replace('__PLAN__', JSON.stringify(plan));
  server.setPage('/chat', page);
  await writeFile(pageFile, page);
  server.setPage('/go', async (req, url) => { await onStep(url.searchParams.get('step'), proc.pid); return 'ok'; });
  server.clearReports();
  let proc;
  const t0 = performance.timeOrigin + performance.now();
  if (who === 'bare' || who === 'cross') {
    // The bare host's page comes from its own scheme for the same-origin figures, from the page
    // server (another origin than the scheme's) for the cross-origin ones and the start.
    const url = plan.phase === 'trips' && who === 'bare' ? 'bare://localhost/page' : server.url;
    const env = { BARE_PAGE: pageFile, ...(plan.phase === 'trips' ? { BARE_HOP: '1' } : {}) };
    proc = desktop.startProgram({ program: BARE, args: [url], env });
  } else {
    const env = plan.phase === 'trips' ? { KELVARO_TEST_INSTRUMENTS: '1', KELVARO_TEST_QUIET: '1' } : {};
    if (who === 'message') env.KELVARO_TEST_FAULT = 'ipc-scheme-down';
    proc = desktop.startProgram({ program: PROGRAM, env });
  }
  const reports = [];
  try {
    for (;;) {
      const r = await Promise.race([server.nextReport(10 * 60 * 1000),
        proc.exited.then((e) => { throw new Error(`${who} ended (${e.code ?? e.signal}):\n${e.stderr}`); })]);
      if (r.kind === 'error') throw new Error(`${who}: the page failed: ${r.error}`);
      reports.push(r);
      if (until(r)) return { t0, reports, proc };
    }
  } catch (e) {
    await proc.kill();
    throw e;
  }
}

// ---- start, memory, idle ----------------------------------------------------------------------
async function startRound(desktop, server, who, firstOnly = false) {
  const plan = { phase: 'start', calls1: CALLS[0], calls2: CALLS[1], firstOnly };
  const mem = {};
  const onStep = async (step, pid) => {
    await sleep(2000);  // the page settles: collections and caches after the burst
    mem[step] = await memory(pid);
  };
  const { t0, reports, proc } = await run(desktop, server, who, plan, onStep, (r) => r.kind === (firstOnly ? 'start' : 'idle'));
  try {
    const start = reports.find((r) => r.kind === 'start');
    const row = { paint_ms: start.paint - t0, answer_ms: start.answer - t0 };
    if (firstOnly) return row;
    // Idle: the window unmapped, as when it is closed to the tray.
    for (const id of await desktop.search(['--onlyvisible', '--pid', String(proc.pid)])) await desktop.try('xdotool', ['windowunmap', '--sync', id]);
    await sleep(3000);
    const pids = await tree(proc.pid);
    const before = await Promise.all(pids.map(cpuTicks));
    const wakes = await switches(proc.pid);
    const t = Date.now();
    await sleep(IDLE_S * 1000);
    const seconds = (Date.now() - t) / 1000;
    const after = await Promise.all(pids.map((p) => cpuTicks(p).catch(() => NaN)));
    const share = (i) => (after[i] - before[i]) / TICKS / seconds * 100;
    row.idle_host_cpu_pct = share(0);
    row.idle_all_cpu_pct = pids.reduce((s, _, i) => s + share(i), 0);
    row.idle_host_wakeups_per_s = wakeups(wakes, await switches(proc.pid)) / seconds;
    for (const [step, m] of Object.entries(mem)) {
      const label = { load: 'load', calls1: `${CALLS[0] / 1000}k`, calls2: `${CALLS[1] / 1000}k` }[step];
      row[`pss_${label}_MiB`] = m.total;
      row[`pss_${label}_host_MiB`] = m.host;
      row[`pss_${label}_web_MiB`] = m.web;
      row[`pss_${label}_network_MiB`] = m.network;
    }
    return row;
  } finally {
    await proc.kill();
  }
}

// ---- round trips and large values ------------------------------------------------------------
async function tripRound(desktop, server, who) {
  const plan = { phase: 'trips', who, ...TRIPS, inFlight: 32, large: LARGE, largeRounds: LARGE_ROUNDS };
  const peaks = {};
  let current = null, baseline = 0;
  const onStep = async (step, pid) => {
    if (current) peaks[current] = (await statusKiB(pid, 'VmHWM') - baseline) / 1024;
    current = step === 'large-end' ? null : step.slice('large-'.length);
    if (!current) return;
    await writeFile(`/proc/${pid}/clear_refs`, '5');  // the peak starts again from now
    baseline = await statusKiB(pid, 'VmRSS');
  };
  const { reports, proc } = await run(desktop, server, who, plan, onStep, (r) => r.kind === 'trips');
  await proc.kill();
  const r = reports.find((x) => x.kind === 'trips');
  const row = {};
  for (const [name, t] of Object.entries(r.trips)) {
    row[`${name}_seq`] = t.sequential;
    row[`${name}_32`] = t.in_flight;
  }
  for (const [kind, ms] of Object.entries(r.large)) {
    row[`large_${kind}_ms`] = median(ms);
    row[`large_${kind}_failed`] = ms.find((x) => typeof x !== 'number');
    row[`large_${kind}_peak_copies`] = peaks[kind] / (LARGE / 1048576);
  }
  return row;
}

// ---- the run ------------------------------------------------------------------------------------
const phases = opt.phases.split(',');
const results = { start: { bare: [], program: [] }, trips: { bare: [], cross: [], scheme: [], message: [] } };
const desktop = await Desktop.start({ wm: false });
let server;
try {
  server = await pageServer();
  if (phases.includes('start')) {
    // One start of each first, uncounted: the engine's files in the page cache, both profiles made.
    await startRound(desktop, server, 'bare', true);
    await startRound(desktop, server, 'program', true);
    for (let round = 0; round < ROUNDS; round++) {
      const order = round % 2 ? ['program', 'bare'] : ['bare', 'program'];
      for (const who of order) {
        results.start[who].push(await startRound(desktop, server, who === 'program' ? 'scheme' : 'bare'));
        console.error(`start round ${round + 1}/${ROUNDS}: ${who} done`);
      }
    }
  }
  if (phases.includes('trips')) {
    for (let round = 0; round < ROUNDS; round++) {
      const order = opt.who.split(',');
      for (const who of order.slice(round % order.length).concat(order.slice(0, round % order.length))) {
        results.trips[who].push(await tripRound(desktop, server, who));
        console.error(`trip round ${round + 1}/${ROUNDS}: ${who} done`);
      }
    }
  }
} finally {
  await server?.close();
  await desktop.stop();
}

// ---- the table --------------------------------------------------------------------------------
const goals = [];
const goal = (what, value, bound, met) => goals.push({ goal: what, measured: Number.isFinite(value) ? value.toFixed(3) : String(value), bound, met });
const med = (rows, key) => median(rows.map((r) => r[key]));
const perRound = (a, b, key) => median(a.map((r, i) => (b[i] ? r[key] / b[i][key] : NaN)));

if (phases.includes('start')) {
  const { bare, program } = results.start;
  const keys = Object.keys(program[0]);
  console.log(`\nStart, memory and idle: medians of ${ROUNDS} interleaved rounds (${CALLS.join(' / ')} calls, ${IDLE_S} s idle)`);
  console.table(keys.map((k) => ({ measure: k, program: med(program, k).toFixed(2), bare: med(bare, k).toFixed(2),
    'program / bare (median of rounds)': perRound(program, bare, k).toFixed(3) })));
  const c1 = `pss_${CALLS[0] / 1000}k_MiB`, c2 = `pss_${CALLS[1] / 1000}k_MiB`;
  goal('spawn → first paint, program / bare', perRound(program, bare, 'paint_ms'), '≤ 1.0', perRound(program, bare, 'paint_ms') <= 1.0);
  goal('spawn → first answer, program / bare', perRound(program, bare, 'answer_ms'), '≤ 1.0', perRound(program, bare, 'answer_ms') <= 1.0);
  goal('PSS after load, program / bare', perRound(program, bare, 'pss_load_MiB'), '≤ 1.0', perRound(program, bare, 'pss_load_MiB') <= 1.0);
  const growth = median(program.map((r) => r[c2] / r[c1]));
  goal(`program PSS after ${CALLS[1]} / after ${CALLS[0]} calls`, growth, '≤ 1.02', growth <= 1.02);
  const idle = med(program, 'idle_host_cpu_pct');
  goal('program host idle CPU, % of a core', idle, '≤ 0.1', idle <= 0.1);
}
if (phases.includes('trips')) {
  const { bare, cross, scheme, message } = results.trips;
  const keys = new Set([...bare, ...cross, ...scheme, ...message].flatMap((r) => Object.keys(r)));
  console.log(`\nRound trips (calls/s, N = ${TRIPS.n}, 32 in flight) and ${LARGE / 1048576} MiB answers: medians of ${ROUNDS} interleaved rounds`);
  const fmt = (rows, k) => {
    const failed = rows.map((r) => r[k]).find((x) => typeof x === 'string');
    return failed ?? (Number.isFinite(med(rows, k)) ? med(rows, k).toFixed(k.includes('copies') ? 2 : 0) : '-');
  };
  console.table([...keys].map((k) => ({ measure: k, bare: fmt(bare, k), cross: fmt(cross, k), scheme: fmt(scheme, k), message: fmt(message, k) })));
  // The median over rounds of rows[i][key] / refRows[i][refKey]: processes of one round ran back to back.
  const ratio = (rows, key, refRows, refKey) => median(rows.map((r, i) => (refRows[i] ? r[key] / refRows[i][refKey] : NaN)));
  // The time a mechanism adds to another's, in µs per call, from the same per-round pairs.
  const extraUs = (rows, key, refRows, refKey) => median(rows.map((r, i) => (refRows[i] ? 1e6 / r[key] - 1e6 / refRows[i][refKey] : NaN)));
  const kinds = [['seq', 'sequential'], ['32', '32 in flight']];
  for (const [kind, label] of kinds) {
    if (message.length && bare.length) {
      const m = ratio(message, `bridge_${kind}`, bare, `bare_message_${kind}`);
      goal(`message bridge / bare message answered by a script, ${label}`, m, '≥ 1.0', m >= 1.0);
    }
    if (scheme.length && cross.length) {
      const c = ratio(scheme, `bridge_${kind}`, cross, `cross_fetch_${kind}`);
      goal(`scheme bridge / bare cross-origin fetch, ${label}`, c, '≥ 0.95', c >= 0.95);
    }
    if (scheme.length && bare.length) {
      const s = ratio(scheme, `bridge_${kind}`, bare, `bare_fetch_${kind}`);
      goal(`scheme bridge / bare same-origin fetch, ${label}`, s, '≥ 0.85', s >= 0.85);
    }
  }
  // Where the scheme bridge's time goes, step by step from the bare same-origin fetch.
  const steps = [
    ['the other origin and the four headers: bare cross-origin / same-origin fetch', cross, 'cross_fetch', bare, 'bare_fetch'],
    ['  of which the headers: bare cross-origin with / without them', cross, 'cross_fetch', cross, 'cross_simple'],
    ["the program's process and scheme layer: its bare scheme / the bare host's", scheme, 'noop_fetch', cross, 'cross_fetch'],
    ["reading the answer's two headers in the page: the bare scheme read so / read without them", scheme, 'noop_fetch_read', scheme, 'noop_fetch'],
    ["the bridge's envelope, checks and answer: the request built by hand / the bare scheme read so", scheme, 'ipc_fetch', scheme, 'noop_fetch_read'],
    ["the page's invoke machinery: invoke / the request built by hand", scheme, 'bridge', scheme, 'ipc_fetch'],
  ];
  if (scheme.length && cross.length && bare.length) {
    console.log('\nThe scheme bridge, step by step (medians of per-round ratios; µs a call adds, negative: saves)');
    console.table(steps.map(([what, a, ak, b, bk]) => Object.fromEntries([['step', what],
      ...kinds.flatMap(([kind, label]) => [[`${label} ratio`, ratio(a, `${ak}_${kind}`, b, `${bk}_${kind}`).toFixed(3)],
        [`${label} µs`, extraUs(a, `${ak}_${kind}`, b, `${bk}_${kind}`).toFixed(1)]])])));
  }
  // Where the message bridge's time goes: the second world's hop alone (bare host, same run), and
  // the rest (the invoke machinery, the JSON envelope, the host's checks and routing).
  if (bare.length && message.length && bare[0].hop_message_seq) {
    const split = kinds.map(([kind, label]) => ({
      calls: label,
      'hop / bare message': ratio(bare, `hop_message_${kind}`, bare, `bare_message_${kind}`).toFixed(3),
      'bare reply / bare message': ratio(bare, `bare_reply_${kind}`, bare, `bare_message_${kind}`).toFixed(3),
      'hop reply / bare reply': ratio(bare, `hop_reply_${kind}`, bare, `bare_reply_${kind}`).toFixed(3),
      'message bridge / hop': ratio(message, `bridge_${kind}`, bare, `hop_message_${kind}`).toFixed(3),
      'message bridge / bare reply': ratio(message, `bridge_${kind}`, bare, `bare_reply_${kind}`).toFixed(3),
      'hand-built message / hop': ratio(message, `raw_message_${kind}`, bare, `hop_message_${kind}`).toFixed(3),
      'message bridge / hand-built': ratio(message, `bridge_${kind}`, message, `raw_message_${kind}`).toFixed(3),
    }));
    console.log('\nThe message bridge against the bare messages (medians of per-round ratios)');
    console.table(split);
  }
  if (scheme.length) {
    for (const [name, rows] of [['scheme', scheme], ['message', message]]) {
      if (!rows.length) continue;
      for (const kind of ['bytes', 'json']) {
        if (bare.length) {
          const t = ratio(rows, `large_${kind}_ms`, bare, `large_${kind}_ms`);
          goal(`16 MiB ${kind} answer on the ${name} transport, time / bare scheme`, t, '≤ 1.5', t <= 1.5);
        }
        const copies = med(rows, `large_${kind}_peak_copies`);
        goal(`16 MiB ${kind} answer on the ${name} transport, host peak in copies of the body`, copies, '≤ 2', copies <= 2);
      }
    }
    if (message.length) {
      const t = ratio(message, 'large_bytes_ms', scheme, 'large_bytes_ms');
      goal('16 MiB bytes answer, message channel / the bridge\'s scheme', t, '≤ 1.5', t <= 1.5);
    }
  }
}
console.log('\nGoals');
console.table(goals);
if (opt.json) await writeFile(opt.json, JSON.stringify({ rounds: ROUNDS, short, results, goals }, null, 2));
process.exit(goals.every((g) => g.met) ? 0 : 1);
