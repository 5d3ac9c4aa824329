// The program's CPU use while a system-wide shortcut is held down, beside its use with no key held:
// starts the program on a private X server with a window manager and another window holding the
// focus, has the page register CmdOrCtrl+Shift+a, and reads the program's CPU time from /proc over
// a quiet stretch and over a stretch with the shortcut held. Prints both; exits non-zero when the
// held figure reaches the goal's bound (a tenth of a core). Not part of ctest.
//   node bench/hotkey/run.mjs [--seconds 2] [--rounds 3]
import { readFile } from 'node:fs/promises';
import { spawn } from 'node:child_process';
import { parseArgs } from 'node:util';
import { Desktop, startPageServer, sleep } from '../../tests/e2e/harness.mjs';

const { values: opt } = parseArgs({ options: { seconds: { type: 'string', default: '2' }, rounds: { type: 'string', default: '3' } } });
const seconds = Number(opt.seconds);
const TICKS_PER_SECOND = 100;
const BOUND = 0.1;

const page = `<!doctype html><script>
  const B = window.__SASH_BRIDGE__;
  const report = (value) => fetch('/report', { method: 'POST', body: JSON.stringify(value) });
  const handler = '__CHANNEL__:' + B.transformCallback((m) => report({ state: m.message.state }));
  B.invoke('plugin:global-shortcut|register', { shortcuts: ['CmdOrCtrl+Shift+a'], handler })
    .then(() => report({ ready: true }), (e) => report({ error: String(e) }));
</script>`;

async function cpuTicks(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

// The share of one core the program used while `during` ran.
async function share(pid, during) {
  const before = await cpuTicks(pid);
  const start = Date.now();
  await during();
  return (await cpuTicks(pid) - before) / TICKS_PER_SECOND / ((Date.now() - start) / 1000);
}

const desktop = await Desktop.start({ wm: true });
const server = await startPageServer({ pages: { '/chat': page } });
const other = spawn('xmessage', ['-name', 'other', 'other'], { env: { ...process.env, ...desktop.env }, stdio: 'ignore' });
const program = desktop.startProgram();
let failed = false;
try {
  const first = await server.nextReport(120000);
  if (!first.ready) throw new Error(`the page could not register the shortcut: ${first.error}`);
  const otherId = await desktop.waitForWindow(['--onlyvisible', '--classname', '^other$']);
  await desktop.run('xdotool', ['windowactivate', '--sync', otherId]);
  const rows = [];
  for (let round = 0; round < Number(opt.rounds); round++) {
    const idle = await share(program.pid, () => sleep(seconds * 1000));
    await desktop.run('xdotool', ['keydown', 'ctrl+shift+a']);
    const pressed = await server.nextReport();
    const held = await share(program.pid, () => sleep(seconds * 1000));
    await desktop.run('xdotool', ['keyup', 'a', 'keyup', 'ctrl+shift']);
    const released = await server.nextReport();
    if (pressed.state !== 'Pressed' || released.state !== 'Released') throw new Error('unexpected shortcut messages');
    rows.push({ round, 'idle (% of a core)': (idle * 100).toFixed(1), 'held (% of a core)': (held * 100).toFixed(1) });
    if (held >= BOUND) failed = true;
  }
  console.table(rows);
  console.log(failed ? `held use reached ${BOUND * 100} % of a core` : `held use under ${BOUND * 100} % of a core in every round`);
} finally {
  other.kill('SIGKILL');
  await program.kill();
  await server.close();
  await desktop.stop();
}
process.exit(failed ? 1 : 0);
