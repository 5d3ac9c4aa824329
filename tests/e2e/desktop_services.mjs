// Stand-ins for the desktop's services on a test desktop's session bus: a tray host
// (sni_watcher.py) and the desktop portal's GlobalShortcuts (shortcut_portal.py). Each goes when the
// test `t` ends.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function startHelper(desktop, t, script, args = []) {
  const child = spawn('/usr/bin/python3', [path.join(here, script), ...args],
    { env: { ...process.env, ...desktop.env }, stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  t.after(async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await exited;
  });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  const lines = () => out.split('\n').slice(1).filter(Boolean);
  return { child, lines, ready: waitFor(`${script} ready`, () => out.startsWith('ready\n')) };
}

// The tray host: `events()` are its JSON lines ({registered}, {unregistered}); `act(line)` does a
// host's act and answers its result (or throws its error).
export async function startTrayWatcher(desktop, t) {
  const helper = startHelper(desktop, t, 'sni_watcher.py');
  await helper.ready;
  const parsed = () => helper.lines().map((l) => JSON.parse(l));
  let acts = 0;
  return {
    events: () => parsed().filter((e) => !('done' in e)),
    // The registered items whose Id is `id` (a RegExp or a text), newest last.
    registered(id) {
      const gone = new Set(parsed().filter((e) => e.unregistered).map((e) => e.unregistered));
      return parsed().filter((e) => e.registered && !gone.has(e.registered) && (id instanceof RegExp ? id.test(e.id) : e.id === id));
    },
    waitRegistered(id) { return waitFor(`a tray item ${id} registered`, () => this.registered(id).at(-1)); },
    waitUnregistered(service) {
      return waitFor(`the tray item ${service} gone`, () => parsed().some((e) => e.unregistered === service));
    },
    async act(line) {
      const n = ++acts;
      helper.child.stdin.write(line + '\n');
      const done = await waitFor(`the tray host to do "${line}"`, () => parsed().filter((e) => 'done' in e)[n - 1]);
      if (done.error) throw new Error(`${line}: ${done.error}`);
      return done.result;
    },
  };
}

// The shortcut portal: `calls()` are its JSON lines ({created}, {bound}); `act("activate <id>")`
// and `act("deactivate <id>")` emit the portal's signals. `args`: ['--silent'] for one that never
// answers a binding.
export async function startShortcutPortal(desktop, t, args = []) {
  const helper = startHelper(desktop, t, 'shortcut_portal.py', args);
  await helper.ready;
  return {
    calls: () => helper.lines().filter((l) => l !== 'done').map((l) => JSON.parse(l)),
    async act(line) {
      const done = helper.lines().filter((l) => l === 'done').length;
      helper.child.stdin.write(line + '\n');
      await waitFor(`the portal to do "${line}"`, () => helper.lines().filter((l) => l === 'done').length > done);
    },
  };
}

// Runs expressions in the desktop_session.html page and reads its reports: step answers and action
// messages, in arrival order.
export class SessionPage {
  #steps = [];
  #wake = () => {};
  inbox = [];
  constructor(server) { this.server = server; }
  // The page server's /step handler.
  nextStep() {
    return new Promise((resolve) => {
      const take = () => {
        if (!this.#steps.length) { this.#wake = take; return; }
        this.#wake = () => {};
        resolve(this.#steps.shift());
      };
      take();
    });
  }
  async #pull(match, what) {
    for (;;) {
      const i = this.inbox.findIndex(match);
      if (i >= 0) return this.inbox.splice(i, 1)[0];
      this.inbox.push(await this.server.nextReport().catch(() => { throw new Error(`no report: ${what}`); }));
    }
  }
  ready() { return this.#pull((m) => m.ready, 'the page ready'); }
  // Runs `code` in the page: {ok} or {err}.
  async run(code) {
    this.#steps.push(code);
    this.#wake();
    const r = await this.#pull((m) => m.step === code, code);
    return 'ok' in r ? { ok: r.ok } : { err: r.err };
  }
  async ok(code) {
    const r = await this.run(code);
    if (!('ok' in r)) throw new Error(`${code}: ${r.err}`);
    return r.ok;
  }
  // The next message of action `name`.
  message(name) { return this.#pull((m) => m.channel === name, `a message on ${name}`).then((m) => m.message); }
}
