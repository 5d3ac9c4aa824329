// End-to-end harness: a private desktop (Xvfb, a D-Bus session bus that activates no service,
// openbox, optionally a tray host), the page server on 127.0.0.1:9003 and the program itself.
// Everything started here is stopped by process id in stop(), also when a test fails.
import { spawn, execFile } from 'node:child_process';
import { access, chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPageServer as startServer } from '../../dev/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const PROGRAM = process.env.KELVARO_BIN ?? path.resolve(here, '../../build/dev/kelvaro');
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// How long any one wait of a test may take: generous enough for a machine whose processors are
// busy with builds beside the test (at a load of 13 on two cores, an xmessage window once took
// more than 60 s to map). A wait ends as soon as its condition holds, so this is only what a
// failure costs.
export const DEADLINE = 120000;

// Resolves or rejects as `promise` does, unless `ms` pass first: then resolves with what
// `onTimeout` returns (or rejects with what it throws). Its timer ends with it: a timer left
// running would keep the test file's process alive to its end.
export function within(promise, ms, onTimeout) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => { try { resolve(onTimeout()); } catch (e) { reject(e); } }, ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Polls `probe` until it returns a truthy value; fails with `what` after `ms`.
export async function waitFor(what, probe, ms = DEADLINE, every = 100) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}

function readLine(stream) {
  return new Promise((resolve, reject) => {
    let buf = '';
    const onData = (d) => {
      buf += d;
      const nl = buf.indexOf('\n');
      if (nl >= 0) { stream.off('data', onData); resolve(buf.slice(0, nl).trim()); }
    };
    stream.on('data', onData);
    stream.once('end', () => reject(new Error('stream ended before a line')));
  });
}

export class Desktop {
  #procs = [];
  env = {};
  dir = '';

  // `screen`: the screen's size; `panel`: { left, top }, the widths of two desktop panels along the
  // left and top edges, which the window manager keeps out of the work area (needs `wm`); `tray`:
  // a tray host along the bottom edge, 32 pixels high or { height }. `wayland`: a Wayland session
  // without any X display instead (weston's headless compositor; no window manager, tray host or
  // panels of X).
  static async start({ tray = false, wm = true, screen = '1600x1000', panel, wayland = false } = {}) {
    const d = new Desktop();
    try {
      if (wayland) await d.#startWayland({ screen });
      else await d.#start({ tray, wm, screen, panel });
    } catch (e) { await d.stop(); throw e; }
    return d;
  }

  async #startWayland({ screen }) {
    this.dir = await mkdtemp(path.join(tmpdir(), 'kelvaro-e2e-'));
    await this.#startBus({ DISPLAY: undefined, WAYLAND_DISPLAY: 'wayland-kelvaro' });
    const [width, height] = screen.split('x');
    this.#spawn('weston', ['--backend=headless-backend.so', '--socket=wayland-kelvaro', '--idle-time=0',
      `--width=${width}`, `--height=${height}`, '--use-pixman'], { stdio: 'ignore' }, 'weston');
    await waitFor('the Wayland compositor', () => access(path.join(this.dir, 'wayland-kelvaro')).then(() => true, () => false));
  }

  // The session bus, and the environment of everything started on this desktop.
  async #startBus(display) {
    const dbus = this.#spawn('dbus-daemon', [`--config-file=${path.join(here, 'session_bus.conf')}`, '--nofork', '--nopidfile', '--print-address=1'],
      { stdio: ['ignore', 'pipe', 'ignore'] }, 'dbus-daemon');
    const bus = await readLine(dbus.stdout);
    this.env = {
      PATH: process.env.PATH,
      LANG: 'C.UTF-8',
      LANGUAGE: 'vi_VN',
      ...display,
      DBUS_SESSION_BUS_ADDRESS: bus,
      NO_AT_BRIDGE: '1',
      HOME: path.join(this.dir, 'home'),
      XDG_DATA_HOME: path.join(this.dir, 'data'),
      XDG_CONFIG_HOME: path.join(this.dir, 'config'),
      XDG_CACHE_HOME: path.join(this.dir, 'cache'),
      XDG_RUNTIME_DIR: this.dir,
    };
  }

  async #start({ tray, wm, screen, panel }) {
    this.dir = await mkdtemp(path.join(tmpdir(), 'kelvaro-e2e-'));
    const xvfb = this.#spawn('Xvfb', ['-displayfd', '3', '-noreset', '-nolisten', 'tcp', '-screen', '0', `${screen}x24`],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] }, 'Xvfb');
    const display = await readLine(xvfb.stdio[3]);
    await this.#startBus({ DISPLAY: `:${display}`, WAYLAND_DISPLAY: undefined });
    if (wm) {
      this.#spawn('openbox', [], { stdio: 'ignore' }, 'openbox');
      await waitFor('the window manager', async () => /window id/.test(await this.try('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])));
    }
    if (panel) {
      const bars = this.#spawn('/usr/bin/python3', [path.join(here, 'x_client.py'), '--panel', String(panel.left), String(panel.top)],
        { stdio: ['pipe', 'pipe', 'inherit'] }, 'panel');
      await readLine(bars.stdout);
      const reserved = `${panel.left}, ${panel.top},`;
      await waitFor('the panels kept out of the work area',
        async () => (await this.try('xprop', ['-root', '_NET_WORKAREA'])).split('= ')[1]?.startsWith(reserved));
    }
    if (tray) {
      this.#spawn('trayer', ['--edge', 'bottom', '--align', 'right', '--widthtype', 'request', '--height', String(tray.height ?? 32)],
        { stdio: 'ignore' }, 'trayer');
      await waitFor('the tray host', async () => (await this.search(['--classname', 'trayer'])).length > 0);
    }
  }

  #spawn(cmd, args, opts, name) {
    const p = spawn(cmd, args, { env: { ...process.env, ...this.env }, ...opts });
    p.on('error', (e) => { console.error(`${name}: ${e.message}`); });
    this.#procs.push(p);
    return p;
  }

  // Runs a desktop command to its end; rejects on failure. Its output as text, or as a Buffer with
  // `binary`.
  run(cmd, args, { input, binary = false } = {}) {
    return new Promise((resolve, reject) => {
      const options = { env: { ...process.env, ...this.env }, timeout: DEADLINE, maxBuffer: 256 << 20,
        ...(binary ? { encoding: 'buffer' } : {}) };
      const child = execFile(cmd, args, options, (err, stdout, stderr) => {
        if (err) reject(new Error(`${cmd} ${args.join(' ')}: ${stderr || err.message}`));
        else resolve(stdout);
      });
      if (input !== undefined) child.stdin.end(input);
    });
  }

  // Like run(), but an error gives ''.
  async try(cmd, args) { try { return await this.run(cmd, args); } catch { return ''; } }

  async search(args) {
    return (await this.try('xdotool', ['search', ...args])).split('\n').filter(Boolean);
  }

  // The program's visible top-level windows (GTK's hidden client-leader window is left out).
  programWindows() { return this.search(['--onlyvisible', '--classname', '^kelvaro$']); }

  // The program's main window: a visible window of the program of the normal type (a tray icon's
  // window carries the program's class for a moment before it is named as an icon).
  mainWindow() {
    return waitFor('the main window', async () => {
      for (const id of await this.programWindows())
        if (/_NET_WM_WINDOW_TYPE_NORMAL/.test(await this.try('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']))) return id;
    });
  }

  async waitForWindow(args, ms) {
    return (await waitFor(`a window matching ${args.join(' ')}`, async () => (await this.search(args))[0], ms));
  }

  // Absolute position and size of the client window (not its frame), and the frame's extents.
  async geometry(id) {
    const out = await this.run('xwininfo', ['-id', id]);
    const num = (label) => Number(out.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
    const frame = (await this.try('xprop', ['-id', id, '_NET_FRAME_EXTENTS'])).match(/=\s*(\d+), (\d+), (\d+), (\d+)/);
    const [left, right, top, bottom] = frame ? frame.slice(1).map(Number) : [0, 0, 0, 0];
    return { x: num('Absolute upper-left X'), y: num('Absolute upper-left Y'), width: num('Width'), height: num('Height'),
      frame: { left, right, top, bottom }, mapped: /Map State: IsViewable/.test(out) };
  }

  // The pixels of window `id` as the X server has them: { width, height, rgb }, three bytes a pixel,
  // row by row from the top.
  async pixels(id) {
    // One capture as a binary PPM: "P6", width, height, 255, each after one whitespace, then pixels.
    const ppm = await this.run('import', ['-window', id, '-depth', '8', 'ppm:-'], { binary: true });
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 64).toString('latin1'));
    if (!header) throw new Error(`window ${id}: no image`);
    const [width, height] = [Number(header[1]), Number(header[2])];
    return { width, height, rgb: ppm.subarray(header[0].length, header[0].length + width * height * 3) };
  }

  // A screenshot of the whole screen into SCREENSHOTS/<name>, when SCREENSHOTS names a folder: taken
  // once the main window shows more than a blank page.
  async screenshot(name) {
    if (!process.env.SCREENSHOTS) return;
    const file = path.join(process.env.SCREENSHOTS, name);
    const id = await this.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);
    await waitFor('the page painted', async () => {
      await this.run('import', ['-window', id, file]);
      return Number(await this.run('convert', [file, '-format', '%k', 'info:'])) > 16;
    });
    await this.run('import', ['-window', 'root', file]);
  }

  // xprop's text with its octal escapes (how it prints UTF-8 outside a UTF-8 locale) decoded.
  async prop(id, name) {
    const raw = await this.try('xprop', ['-id', id, name]);
    const bytes = [];
    for (let i = 0; i < raw.length; i++) {
      const m = /^\\([0-7]{3})/.exec(raw.slice(i, i + 4));
      if (m) { bytes.push(parseInt(m[1], 8)); i += 3; } else bytes.push(...Buffer.from(raw[i]));
    }
    return Buffer.from(bytes).toString('utf8');
  }

  // Asks the window manager to close the window, as its close button does (an EWMH
  // _NET_CLOSE_WINDOW message to the root window): no keyboard focus involved.
  close(id) { return this.run('wmctrl', ['-i', '-c', id]); }

  // The window that has the keyboard focus.
  async focused() { return (await this.try('xdotool', ['getwindowfocus'])).trim(); }

  // Waits until window `id` has the keyboard focus (a window manager gives it some time after the
  // window is mapped or activated).
  waitFocus(id, what = `window ${id} focused`) { return waitFor(what, async () => (await this.focused()) === id); }

  // Activates window `id` through the window manager and waits until it has the keyboard focus:
  // keys sent afterwards reach it.
  async activate(id) {
    await this.run('xdotool', ['windowactivate', '--sync', id]);
    await this.waitFocus(id);
  }

  // The program under test (or a copy of it at `program`), started with this desktop's environment.
  startProgram({ env = {}, args = [], program = PROGRAM } = {}) {
    const p = this.#spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...this.env, ...env } }, 'kelvaro');
    let stderr = '';
    let stdout = '';
    p.stderr.on('data', (d) => { stderr += d; });
    p.stdout.on('data', (d) => { stdout += d; });
    const exited = new Promise((resolve) => p.on('exit', (code, signal) => resolve({ code, signal, stderr, stdout })));
    return {
      pid: p.pid,
      // Ends the program (if still running) and waits until it is gone.
      async kill() {
        if (p.exitCode === null && p.signalCode === null) p.kill('SIGKILL');
        await exited;
      },
      get stderr() { return stderr; },
      get stdout() { return stdout; },
      // The JSON lines the program printed (test instruments), parsed.
      messages() {
        return stdout.split('\n').filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
      },
      // Resolves with the first printed JSON line that `match` accepts.
      waitMessage(match, ms = DEADLINE) {
        return waitFor('a line from the program', () => this.messages().find(match), ms);
      },
      exited,
      // Resolves with the exit, or rejects after `ms`.
      waitExit(ms = DEADLINE) {
        return within(exited, ms, () => { throw new Error(`program still running after ${ms} ms; stderr:\n${stderr}`); });
      },
      // Resolves with what `pending` resolves with, unless the program ends first: then rejects at
      // once, saying `why` with the exit status and the program's error output.
      unlessExited(pending, why) {
        const ended = exited.then(({ code, signal }) => {
          throw new Error(`${why}: the program ended (status ${code}, signal ${signal}); stderr:\n${stderr}`);
        });
        return Promise.race([pending, ended]);
      },
    };
  }

  // A notification server on this desktop's bus that records what it is asked to show (`shown`,
  // parsed, in order); it goes when the test `t` ends. `args`: ['--hung'] for one that never answers.
  async notificationRecorder(t, args = []) {
    const recorder = spawn('/usr/bin/python3', [path.join(here, 'notification_server.py'), ...args],
      { env: { ...process.env, ...this.env }, stdio: ['pipe', 'pipe', 'inherit'] });
    const exited = new Promise((resolve) => recorder.once('exit', resolve));
    t.after(async () => {
      if (recorder.exitCode === null && recorder.signalCode === null) recorder.kill('SIGTERM');
      await exited;
    });
    let out = '';
    recorder.stdout.on('data', (d) => { out += d; });
    await waitFor('the notification recorder', () => out.startsWith('ready\n'));
    const lines = () => out.split('\n').slice(1).filter(Boolean);
    return {
      get shown() { return lines().filter((l) => l !== 'done').map((l) => JSON.parse(l)); },
      // With --actions: a person's act at the server ("invoke <id> default", "close <id> 2"); answers
      // once the server has sent its signal.
      async act(line) {
        const done = lines().filter((l) => l === 'done').length;
        recorder.stdin.write(line + '\n');
        await waitFor(`the notification server to do "${line}"`, () => lines().filter((l) => l === 'done').length > done);
      },
    };
  }

  // Makes a stand-in default browser for web links that only records what it is asked to open;
  // answers a function that reads those links so far.
  async standInBrowser() {
    const apps = path.join(this.env.XDG_DATA_HOME, 'applications');
    const opened = path.join(this.dir, 'opened.txt');
    const browser = path.join(this.dir, 'browser.sh');
    await mkdir(apps, { recursive: true });
    await mkdir(this.env.XDG_CONFIG_HOME, { recursive: true });
    await writeFile(browser, `#!/bin/sh\necho "$1" >> '${opened}'\n`);
    await chmod(browser, 0o755);
    await writeFile(path.join(apps, 'fake-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Browser\nExec=${browser} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n`);
    await writeFile(path.join(this.env.XDG_CONFIG_HOME, 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n');
    return () => readFile(opened, 'utf8').catch(() => '');
  }

  async stop() {
    for (const p of this.#procs.reverse()) {
      if (p.exitCode === null && p.signalCode === null) {
        p.kill('SIGTERM');
        const done = new Promise((r) => p.once('exit', r));
        await within(done, 2000, () => {});
        if (p.exitCode === null && p.signalCode === null) p.kill('SIGKILL');
      }
    }
    this.#procs = [];
    // A killed program's web processes may still be writing their caches for a moment.
    if (this.dir) await rm(this.dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}

// The page server, waiting for the shared port while another test run holds it; a report is
// awaited up to the common deadline unless a test says otherwise.
export async function startPageServer(options = {}) {
  const server = await startServer({ waitMs: 300000, ...options });
  const nextReport = server.nextReport;
  server.nextReport = (ms = DEADLINE) => nextReport(ms);
  return server;
}
