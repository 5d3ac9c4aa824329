// Page events in the real program: the event group's commands from a page, the listener targets,
// and the host's window and web view events driven on the desktop (resize, close, drag and drop).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { isDeepStrictEqual } from 'node:util';
import { Desktop, DEADLINE, startPageServer, waitFor, sleep } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
let desktop;
let server;

before(async () => {
  desktop = await Desktop.start();
  server = await startPageServer();
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

// Page helpers: invoke the event group, keep what the listeners heard and every call of the
// dispatcher (which event, which listener ids), and report to the test.
const helpers = `
  const B = window.__SASH_BRIDGE__;
  const ev = (cmd, args) => B.invoke('plugin:event|' + cmd, args);
  const heard = [];
  const dispatched = [];
  const dispatcher = window.__internal_unstable_listeners_function_id__;
  window.__internal_unstable_listeners_function_id__ = (data, ids) => {
    dispatched.push({ event: data.event, ids: ids.slice() });
    dispatcher(data, ids);
  };
  const listen = (event, target, tag) => ev('listen', {
    event, target, handler: B.transformCallback((e) => heard.push({ tag, event: e.event, payload: e.payload, id: e.id })),
  });
  const outcome = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
  const report = (value) => fetch('/report', { method: 'POST', body: JSON.stringify(value) });
  // Polls until probe() holds; the test's deadline for the page's report bounds the wait.
  const waitUntil = async (probe) => {
    while (!probe()) await new Promise((r) => setTimeout(r, 20));
  };
  // Resolves once the delivery of event name 'event' number n (from 1) reached the dispatcher.
  const delivered = (event, n = 1) => waitUntil(() => dispatched.filter((d) => d.event === event).length >= n);
  // Resolves once an event the page emits now has come back. Deliveries keep their order, so
  // whatever the host sent the page before has arrived by then.
  let marks = 0;
  const settled = async () => {
    if (!marks) await ev('listen', { event: 'page-mark', target: { kind: 'Any' }, handler: B.transformCallback(() => {}) });
    await ev('emit', { event: 'page-mark' });
    await delivered('page-mark', ++marks);
  };
  // From now on reports the whole list heard so far (and the pixel ratio) on each listener call.
  // (Called once the ready report is in, so that none of these overtakes it.)
  const stream = () => {
    const push = heard.push.bind(heard);
    heard.push = (...items) => {
      const n = push(...items);
      report({ heard: heard.slice(), dpr: window.devicePixelRatio });
      return n;
    };
  };
  window.onerror = (m) => report({ pageError: String(m) });
`;

function start(t, page) {
  server.clearReports();
  server.setPage('/chat', `<!doctype html><body style="margin:0;height:100vh"><script>${helpers}${page}</script></body>`);
  const program = desktop.startProgram({ env: { KELVARO_TEST_INSTRUMENTS: '1' } });
  t.after(() => program.kill());
  return program;
}

async function nextReport() {
  const r = await server.nextReport();
  assert.equal(r.pageError, undefined, r.pageError);
  return r;
}

// Reads the reports of a page that stream()s until the longest list heard (reports may overtake
// one another) satisfies `done`; answers that report.
async function heardUntil(what, done) {
  let longest = { heard: [] };
  const end = Date.now() + DEADLINE;
  while (!(await done(longest.heard, longest))) {
    const r = await server.nextReport(Math.max(end - Date.now(), 1)).catch(() => {
      throw new Error(`timed out waiting for ${what}; the page heard ${JSON.stringify(longest.heard)}`);
    });
    assert.equal(r.pageError, undefined, r.pageError);
    if (r.heard && r.heard.length >= longest.heard.length) longest = r;
  }
  return longest;
}

const mainWindow = () => desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro$']);

test('listen, emit and unlisten from the page: identifiers, names, targets and deliveries', async (t) => {
  start(t, `(async () => {
    const r = {};
    const targets = {
      any: { kind: 'Any' }, anyLabel: { kind: 'AnyLabel', label: 'main' }, app: { kind: 'App' },
      window: { kind: 'Window', label: 'main' }, webview: { kind: 'Webview', label: 'main' },
      webviewWindow: { kind: 'WebviewWindow', label: 'main' }, other: { kind: 'Window', label: 'other' },
    };
    r.ids = [];
    for (const tag of ['any', 'anyLabel', 'app', 'window', 'webview', 'webviewWindow', 'other'])
      r.ids.push(await listen('m', targets[tag], tag));
    const emits = [
      ['plain', () => ev('emit', { event: 'm', payload: { n: 1, s: 'ä' } })],
      ['Any', () => ev('emit_to', { target: targets.any, event: 'm' })],
      ['App', () => ev('emit_to', { target: targets.app, event: 'm' })],
      ['AnyLabel main', () => ev('emit_to', { target: targets.anyLabel, event: 'm' })],
      ['Window main', () => ev('emit_to', { target: targets.window, event: 'm' })],
      ['Window other', () => ev('emit_to', { target: targets.other, event: 'm' })],
      ['Webview main', () => ev('emit_to', { target: targets.webview, event: 'm' })],
      ['WebviewWindow main', () => ev('emit_to', { target: targets.webviewWindow, event: 'm' })],
      ['AnyLabel other', () => ev('emit_to', { target: { kind: 'AnyLabel', label: 'other' }, event: 'm' })],
    ];
    r.matrix = {};
    for (const [i, [name, emit]] of emits.entries()) {
      heard.length = 0;
      r.matrix[name] = { answer: await outcome(emit()) };
      await delivered('m', i + 1);
      r.matrix[name].heard = heard.map((h) => h.tag);
      if (i === 0) r.first = heard[0];
    }

    const nameError = 'invalid args \`event\` for command \`listen\`: Event name must include only alphanumeric characters, \`-\`, \`/\`, \`:\` and \`_\`.';
    r.space = await outcome(listen('a b', targets.any, 'x'));
    r.spaceExpected = nameError;
    r.emitSpace = await outcome(ev('emit', { event: 'a b' }));
    const wide = 'học/tiếng:Đức_2-٣';
    r.wide = await outcome(listen(wide, targets.any, 'wide'));
    heard.length = 0;
    await ev('emit', { event: wide, payload: 'hallo' });
    await delivered(wide);
    r.wideHeard = heard.slice();
    // A "__proto__" key in a payload stays a key, as JSON.parse makes it.
    heard.length = 0;
    await ev('emit', { event: wide, payload: JSON.parse('{"__proto__":{"admin":true}}') });
    await delivered(wide, 2);
    const odd = heard[0].payload;
    r.protoKey = [Object.getPrototypeOf(odd) === Object.prototype, Object.hasOwn(odd, '__proto__'), odd.admin === undefined];
    r.badKind = await outcome(listen('x', { kind: 'Nope' }, 'x'));
    r.noLabel = await outcome(listen('x', { kind: 'Window' }, 'x'));
    r.noKind = await outcome(listen('x', { label: 'main' }, 'x'));
    r.emitToBad = await outcome(ev('emit_to', { target: { kind: 'Webview' }, event: 'x' }));
    r.unlistenUnknown = await outcome(ev('unlisten', { event: 'never', eventId: 12345 }));

    // The last listener of a name gone: nothing reaches the page. While another record of the
    // name remains, a delivery comes with the ids that match, possibly none.
    const solo = await listen('solo', targets.window, 'solo');
    await ev('unlisten', { event: 'solo', eventId: solo });
    await ev('emit', { event: 'solo' });
    const pair = [await listen('pair', targets.app, 'p1'), await listen('pair', targets.window, 'p2')];
    await ev('unlisten', { event: 'pair', eventId: pair[1] });
    await ev('emit_to', { target: targets.window, event: 'pair' });
    await delivered('pair');
    await ev('emit', { event: 'pair' });
    await delivered('pair', 2);
    r.solo = dispatched.filter((d) => d.event === 'solo');
    r.pair = { ids: pair, deliveries: dispatched.filter((d) => d.event === 'pair') };
    report(r);
  })()`);
  const r = await nextReport();

  for (let i = 1; i < r.ids.length; i++) assert.equal(r.ids[i], r.ids[0] + i, `consecutive identifiers ${r.ids}`);
  const expected = {
    plain: ['any', 'anyLabel', 'app', 'window', 'webview', 'webviewWindow', 'other'],
    Any: ['any', 'anyLabel', 'app', 'window', 'webview', 'webviewWindow', 'other'],
    App: ['any', 'app'],
    'AnyLabel main': ['any', 'anyLabel', 'window', 'webview', 'webviewWindow'],
    'Window main': ['any', 'anyLabel', 'window'],
    'Window other': ['any', 'other'],
    'Webview main': ['any', 'anyLabel', 'webview'],
    'WebviewWindow main': ['any', 'anyLabel', 'webviewWindow'],
    'AnyLabel other': ['any', 'other'],
  };
  for (const [name, tags] of Object.entries(expected)) {
    assert.deepEqual(r.matrix[name].answer, { ok: null }, name);
    assert.deepEqual(r.matrix[name].heard, tags, name);
  }
  assert.deepEqual(r.first, { tag: 'any', event: 'm', payload: { n: 1, s: 'ä' }, id: r.ids[0] });

  assert.deepEqual(r.space, { err: r.spaceExpected });
  assert.deepEqual(r.emitSpace, { err: r.spaceExpected.replace('command `listen`', 'command `emit`') });
  assert.equal(typeof r.wide.ok, 'number');
  assert.deepEqual(r.wideHeard, [{ tag: 'wide', event: 'học/tiếng:Đức_2-٣', payload: 'hallo', id: r.wide.ok }]);
  assert.deepEqual(r.protoKey, [true, true, true]);
  assert.match(r.badKind.err, /^invalid args `target` for command `listen`: unknown variant `Nope`/);
  assert.equal(r.noLabel.err, 'invalid args `target` for command `listen`: missing field `label`');
  assert.equal(r.noKind.err, 'invalid args `target` for command `listen`: missing field `kind`');
  assert.equal(r.emitToBad.err, 'invalid args `target` for command `emit_to`: missing field `label`');
  assert.deepEqual(r.unlistenUnknown, { ok: null });

  assert.deepEqual(r.solo, []);
  assert.deepEqual(r.pair.deliveries, [{ event: 'pair', ids: [] }, { event: 'pair', ids: [r.pair.ids[0]] }]);
});

test('resizing and moving the window deliver resize and move in physical pixels to the window\'s listeners only', async (t) => {
  start(t, `(async () => {
    await listen('sash://resize', { kind: 'AnyLabel', label: 'main' }, 'anyLabel');
    await listen('sash://resize', { kind: 'Window', label: 'main' }, 'window');
    await listen('sash://move', { kind: 'WebviewWindow', label: 'main' }, 'window');
    await report({ ready: true });
    stream();
  })()`);
  assert.deepEqual(await nextReport(), { ready: true });
  const id = await mainWindow();
  await desktop.run('xdotool', ['windowsize', id, '1000', '700']);
  await desktop.run('xdotool', ['windowmove', id, '50', '40']);
  // Until the last resize and move heard are where the desktop has the window, at its new size.
  let geometry;
  const last = (heard, event) => heard.filter((h) => h.event === event).at(-1)?.payload;
  const r = await heardUntil('the resize to 1000 x 700 and a move, as the desktop has them', async (heard, { dpr }) => {
    geometry = await desktop.geometry(id);
    return geometry.width === 1000 && geometry.height === 700
      && isDeepStrictEqual(last(heard, 'sash://resize'), { width: geometry.width * dpr, height: geometry.height * dpr })
      && isDeepStrictEqual(last(heard, 'sash://move'), { x: (geometry.x - geometry.frame.left) * dpr, y: (geometry.y - geometry.frame.top) * dpr });
  });
  const resizes = r.heard.filter((h) => h.event === 'sash://resize');
  assert.ok(resizes.length > 0, 'resize heard');
  assert.ok(resizes.every((h) => h.tag === 'window'), 'an AnyLabel listener does not hear the host\'s resize');
  assert.deepEqual(resizes.at(-1).payload, { width: geometry.width * r.dpr, height: geometry.height * r.dpr });
  const move = r.heard.filter((h) => h.event === 'sash://move').at(-1);
  assert.ok(move, 'move heard');
  // The outer position: where the window manager's frame is.
  assert.deepEqual(move.payload, { x: (geometry.x - geometry.frame.left) * r.dpr, y: (geometry.y - geometry.frame.top) * r.dpr });
});

test('focus and blur reach the window\'s listeners as the focus moves to another program and back', async (t) => {
  start(t, `(async () => {
    await listen('sash://focus', { kind: 'Window', label: 'main' }, 'focus');
    await listen('sash://blur', { kind: 'Window', label: 'main' }, 'blur');
    await report({ ready: true });
    stream();
  })()`);
  assert.deepEqual(await nextReport(), { ready: true });
  const id = await mainWindow();
  await desktop.waitFocus(id, 'the main window focused');
  const other = spawn('xmessage', ['-name', 'other', 'other'], { env: { ...process.env, ...desktop.env }, stdio: 'ignore' });
  t.after(() => other.kill('SIGKILL'));
  const otherId = await desktop.waitForWindow(['--onlyvisible', '--classname', '^other$']);
  await desktop.activate(otherId);
  await desktop.activate(id);
  const { heard } = await heardUntil('a blur and then a focus', (h) => {
    const tags = h.map((x) => x.tag);
    return tags.lastIndexOf('blur') >= 0 && tags.indexOf('focus', tags.lastIndexOf('blur')) > 0;
  });
  const blur = heard.findIndex((h) => h.tag === 'blur');
  assert.ok(blur >= 0, JSON.stringify(heard));
  assert.deepEqual(heard[blur], { tag: 'blur', event: 'sash://blur', payload: null, id: heard[blur].id });
  const focus = heard.slice(blur + 1).find((h) => h.tag === 'focus');
  assert.deepEqual(focus, { tag: 'focus', event: 'sash://focus', payload: null, id: focus.id });
});

test('a close-requested listener on the window keeps it open; without one the close ends the program', async (t) => {
  const program = start(t, `(async () => {
    // An AnyLabel listener does not target the window: it never holds a close back.
    await listen('sash://close-requested', { kind: 'AnyLabel', label: 'main' }, 'anyLabel');
    const id = await ev('listen', { event: 'sash://close-requested', target: { kind: 'Window', label: 'main' },
      handler: B.transformCallback(async (e) => {
        report({ closeRequested: e.payload, event: e.event, heard: heard.slice() });
        await ev('unlisten', { event: 'sash://close-requested', eventId: id });
        window.__SASH_EVENTS__.unregisterListener('sash://close-requested', id);
        report({ unlistened: true });
      }) });
    report({ ready: true });
  })()`);
  assert.deepEqual(await nextReport(), { ready: true });
  const id = await mainWindow();
  // The window manager's close, as its close button or Alt+F4 gives it (no keyboard focus needed).
  await desktop.close(id);
  const first = await program.unlessExited(nextReport(), 'the close was not held back by the window\'s listener');
  assert.deepEqual(first, { closeRequested: null, event: 'sash://close-requested', heard: [] });
  assert.deepEqual(await program.unlessExited(nextReport(), 'the close was not held back'), { unlistened: true });
  // The host answered the page's unlisten after it had handled the close: a window it closed
  // would be gone by now.
  assert.deepEqual(await desktop.programWindows(), [id], 'the window stays open');

  await desktop.close(id);
  assert.equal((await program.waitExit()).code, 0);
});

test('dragging a file from another program onto the page delivers enter, over and drop with its path; leaving, leave', async (t) => {
  const folder = path.join(desktop.dir, 'drag files');
  await mkdir(folder, { recursive: true });
  const file = path.join(folder, 'bài tập 1.txt');
  await writeFile(file, 'x');
  const program = start(t, `(async () => {
    // A page that takes drops keeps the engine from opening the dropped file in its place.
    for (const type of ['dragover', 'drop']) document.addEventListener(type, (e) => e.preventDefault());
    for (const name of ['drag-enter', 'drag-over', 'drag-drop', 'drag-leave'])
      await listen('sash://' + name, { kind: 'Webview', label: 'main' }, name);
    await listen('sash://drag-drop', { kind: 'Window', label: 'main' }, 'window');
    report({ ready: true });
    // Each report waits for the event that ends its drag, and for whatever the host sent with it.
    await waitUntil(() => heard.some((h) => h.event === 'sash://drag-drop'));
    await settled();
    report({ heard: heard.splice(0) });
    await waitUntil(() => heard.some((h) => h.event === 'sash://drag-leave'));
    await settled();
    report({ heard });
  })()`);
  await nextReport();
  const view = await mainWindow();
  const source = spawn('/usr/bin/python3', [path.join(here, 'drag_source.py'), file],
    { env: { ...process.env, ...desktop.env }, stdio: 'ignore' });
  t.after(() => source.kill('SIGKILL'));
  const sourceId = await desktop.waitForWindow(['--onlyvisible', '--name', '^drag source$']);
  const s = await desktop.geometry(sourceId);
  const v = await desktop.geometry(view);
  // Presses on the source, moves through `points` and releases at the last one.
  const drag = async (points) => {
    await desktop.run('xdotool', ['mousemove', String(s.x + 40), String(s.y + 40), 'mousedown', '1']);
    for (let i = 1; i <= 10; i++) {
      await desktop.run('xdotool', ['mousemove', String(s.x + 40 - i * 30), String(s.y + 40 + i * 20)]);
      await sleep(50);  // a hand-paced move, so the toolkit sees a drag start
    }
    // Each move over the view is waited for until the view has reported a drag event for it.
    const dragEvents = () => program.messages().filter((m) => m.event?.startsWith('drag-')).length;
    for (const p of points) {
      const seen = dragEvents();
      await desktop.run('xdotool', ['mousemove', String(p.x), String(p.y)]);
      await waitFor('the view to report the drag', () => dragEvents() > seen);
    }
    await desktop.run('xdotool', ['mouseup', '1']);
  };
  const drop = { x: v.x + 300, y: v.y + 250 };
  await drag([0, 10, 20].map((dx) => ({ x: drop.x + dx, y: drop.y })));
  const { heard } = await nextReport();
  const tags = heard.map((h) => h.tag);
  assert.equal(tags[0], 'drag-enter', tags.join());
  assert.ok(tags.includes('drag-over'));
  assert.deepEqual(heard.filter((h) => h.tag === 'drag-leave'), []);
  const enter = heard[0].payload;
  assert.deepEqual(enter.paths, [file]);
  assert.ok(enter.position.x > 0 && enter.position.y > 0 && enter.position.x < v.width, JSON.stringify(enter));
  const over = heard.filter((h) => h.tag === 'drag-over').at(-1).payload;
  assert.deepEqual(Object.keys(over), ['position']);
  const dropped = heard.find((h) => h.tag === 'drag-drop').payload;
  assert.deepEqual(dropped, { paths: [file], position: { x: drop.x + 20 - v.x, y: drop.y - v.y } });
  assert.ok(!tags.includes('window'), 'a drop goes to the web view, not to the window');

  await drag([{ x: drop.x, y: drop.y }, { x: s.x + 40, y: s.y + 40 }]);
  const left = (await nextReport()).heard;
  assert.deepEqual(left.map((h) => h.tag).filter((tag) => tag !== 'drag-over'), ['drag-enter', 'drag-leave']);
  assert.equal(left.at(-1).payload, null);
});
