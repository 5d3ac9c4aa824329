// System-wide shortcuts in the real program: the page registers CmdOrCtrl+Shift+a while another
// window has the focus; xdotool presses, holds and releases it; the page reports each channel
// message. Another X client holds Alt+F6, so the page's claim on it fails; a letter alone is refused,
// and what is typed into that client's window arrives there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { DEADLINE, Desktop, sleep, startPageServer, waitFor } from './harness.mjs';

const page = await readFile(new URL('./pages/shortcut.html', import.meta.url), 'utf8');
const OTHER_CLIENT = new URL('./x_client.py', import.meta.url).pathname;

// The page long-polls /next for what to do.
const commands = [];
const waiting = [];
const nextCommand = () => (commands.length ? Promise.resolve(commands.shift()) : new Promise((r) => waiting.push(r)));
const sendCommand = (c) => { const w = waiting.shift(); if (w) w(c); else commands.push(c); };

let desktop;
let server;
before(async () => {
  desktop = await Desktop.start({ wm: true });
  server = await startPageServer({ pages: { '/chat': page, '/next': () => nextCommand() } });
});
after(async () => {
  sendCommand('stop');
  await server?.close();
  await desktop?.stop();
});

function startOtherClient(grabs) {
  const p = spawn('/usr/bin/python3', [OTHER_CLIENT, ...grabs], { env: { ...process.env, ...desktop.env }, stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  const ready = new Promise((resolve, reject) => {
    p.stdout.on('data', (d) => { out += d; const m = /ready (\d+)/.exec(out); if (m) resolve(m[1]); });
    p.on('exit', (code) => reject(new Error(`the other X client exited with ${code}`)));
  });
  // What was typed into its window so far.
  const typed = () => [...out.matchAll(/^typed (.*)$/gm)].map((m) => m[1]).join('');
  return { ready, typed, stop: () => { p.stdin.end(); if (p.exitCode === null) p.kill('SIGTERM'); } };
}

const xdo = (...args) => desktop.run('xdotool', args);
const pressed = (index) => ({ message: { message: { shortcut: 'shift+control+KeyA', id: 34078739, state: 'Pressed' }, index } });
const released = (index) => ({ message: { message: { shortcut: 'shift+control+KeyA', id: 34078739, state: 'Released' }, index } });

// The page's channel messages in order, each checked as it comes: a wrong one fails at once, a
// missing one fails at the deadline with everything the page reported.
const heard = [];
async function expectMessage(expected) {
  const r = await server.nextReport().catch(() => {
    throw new Error(`no message from the page, expected ${JSON.stringify(expected)}; it reported ${JSON.stringify(heard)}`);
  });
  heard.push(r);
  assert.deepEqual(r, expected, `after ${JSON.stringify(heard.slice(0, -1))}`);
}

async function noMoreReports(ms) {
  await assert.rejects(server.nextReport(ms), /no report/, 'no further message');
}

test('a shortcut held down while another window has the focus: one Pressed, one Released', async (t) => {
  const other = startOtherClient(['mod1+F6']);
  t.after(() => other.stop());
  const otherWindow = await other.ready;
  const program = desktop.startProgram();
  t.after(() => program.kill());

  const first = await server.nextReport(DEADLINE);
  const { setup } = first;
  assert.ok(setup, JSON.stringify(first));
  const taken = 'HotKey already registered: HotKey { mods: Modifiers(ALT), key: F6, id: 65701 }';
  assert.deepEqual(setup, {
    register: { ok: null },
    'register, the second taken': { err: taken },
    registered: { 'Alt+F5': { ok: true }, 'Alt+F6': { ok: false }, 'Alt+F7': { ok: false } },
    'unregister, not registered': { err: 'Failed to unregister hotkey: HotKey { mods: Modifiers(ALT), key: F9, id: 65704 }' },
    'a letter alone': { err: 'Refused hotkey: "H" would take a typing key from every program, a letter, digit, punctuation, '
      + 'space, Enter, Tab, Escape, Backspace, arrow or editing key needs Control, Alt or Super with it (Shift alone is not '
      + 'enough), for example: "Ctrl + Shift + K"' },
    'F9 alone': { ok: null },
  });

  await desktop.activate(otherWindow);

  await t.test('a press, held, then released', async () => {
    await xdo('keydown', 'ctrl+shift+a');
    await expectMessage(pressed(0));
    await sleep(200);  // held (what is tested, not a wait for anything)
    await xdo('keyup', 'a');
    await xdo('keyup', 'ctrl+shift');
    await expectMessage(released(1));
  });

  await t.test('held past the auto-repeat delay: still two messages', async () => {
    await xdo('keydown', 'ctrl+shift+a');
    await expectMessage(pressed(2));
    await sleep(2000);  // held past the server's auto-repeat delay (660 ms), with repeats at 25 a second
    await xdo('keyup', 'ctrl+shift+a');
    await expectMessage(released(3));
  });

  await t.test('with NumLock on', async () => {
    await xdo('key', 'Num_Lock');
    t.after(() => xdo('key', 'Num_Lock'));
    await waitFor('NumLock on', async () => Number(await desktop.run('/usr/bin/python3', [OTHER_CLIENT, '--mask'])) & 16);
    await xdo('key', 'ctrl+shift+a');
    await expectMessage(pressed(4));
    await expectMessage(released(5));
  });

  await t.test('F9 alone: a press and a release', async () => {
    await xdo('key', 'F9');
    for (const [state, index] of [['Pressed', 0], ['Released', 1]])
      await expectMessage({ f9: { message: { shortcut: 'F9', id: 168, state }, index } });
  });

  await t.test('the refused letter: the other program gets everything typed into it', async () => {
    await xdo('type', '--delay', '30', 'hello');
    await waitFor('"hello" typed into the other program', () => other.typed() === 'hello');
  });

  // Nothing more (this one has no later event to wait for; the reloaded page's report below
  // must also be the next one).
  await noMoreReports(1000);

  await t.test('the registrations outlive the document', async () => {
    sendCommand('reload');
    const report = await server.nextReport();
    assert.deepEqual(Object.keys(report), ['reloaded'], JSON.stringify(report));
    assert.deepEqual(report.reloaded, {
      registered: { ok: true },
      'register again': { err: 'HotKey already registered: HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: 34078739 }' },
    });
  });
});
