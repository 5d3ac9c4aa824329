import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installBridge, settle, LISTENERS } from './bridge-stub.mjs';
import { listen, once, emit, emitTo } from '../dist/event.js';

let stub;
let refuse = null;
beforeEach(() => { refuse = null; stub = installBridge((cmd) => { if (refuse && cmd === refuse.cmd) throw refuse.text; }); });
afterEach(() => stub.uninstall());

const lastCall = () => stub.calls.at(-1);

test('listen and emitTo send the target the caller names', async (t) => {
  const targets = [
    { given: undefined, sent: { kind: 'Any' } },
    { given: 'main', sent: { kind: 'AnyLabel', label: 'main' } },
    { given: { kind: 'App' }, sent: { kind: 'App' } },
    { given: { kind: 'Window', label: 'main' }, sent: { kind: 'Window', label: 'main' } },
    { given: { kind: 'Webview', label: 'w' }, sent: { kind: 'Webview', label: 'w' } },
    { given: { kind: 'WebviewWindow', label: 'w' }, sent: { kind: 'WebviewWindow', label: 'w' } },
  ];
  for (const { given, sent } of targets) {
    await t.test(JSON.stringify(given) ?? 'no target', async () => {
      await listen('lesson:done', () => {}, given === undefined ? undefined : { target: given });
      const { cmd, payload } = lastCall();
      assert.equal(cmd, 'plugin:event|listen');
      assert.deepEqual(payload, { event: 'lesson:done', target: sent, handler: payload.handler });
      assert.ok(stub.callbacks.has(payload.handler), 'the handler is a registered callback');
      if (given === undefined) return;
      await emitTo(given, 'lesson:done', { n: 1 });
      assert.deepEqual(lastCall(), { cmd: 'plugin:event|emit_to', payload: { target: sent, event: 'lesson:done', payload: { n: 1 } }, options: undefined });
    });
  }
});

test('emit sends the name and the payload, an absent payload as no member (null to the host)', async () => {
  await emit('hello', [1, 'a']);
  assert.deepEqual(lastCall().payload, { event: 'hello', payload: [1, 'a'] });
  await emit('hello');
  assert.deepEqual(lastCall().payload, { event: 'hello' });
});

test('a listener receives dispatched events until unlisten, which drops its callback and tells the host', async () => {
  const seen = [];
  const stop = await listen('chat', (e) => seen.push(e));
  const eventId = 0; // the stub numbers listeners from 0
  stub.dispatch('chat', 'hi', [eventId]);
  assert.deepEqual(seen, [{ event: 'chat', payload: 'hi', id: eventId }]);

  await stop();
  assert.deepEqual(lastCall().payload, { event: 'chat', eventId });
  assert.equal(lastCall().cmd, 'plugin:event|unlisten');
  const handler = globalThis[LISTENERS].chat[eventId].handlerId;
  assert.equal(stub.callbacks.has(handler), false, 'the page callback is gone');
  stub.dispatch('chat', 'again', [eventId]);
  assert.equal(seen.length, 1);
});

test('a refused listen rejects with the host text and leaves no callback behind', async () => {
  refuse = { cmd: 'plugin:event|listen', text: 'invalid args `event` for command `listen`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.' };
  const before = stub.callbacks.size;
  await assert.rejects(listen('a b', () => {}), (e) => e === refuse.text);
  assert.equal(stub.callbacks.size, before);
});

test('once runs its handler for the first event only, even when more arrive before the host forgets it', async () => {
  const seen = [];
  await once('tick', (e) => seen.push(e.payload));
  const eventId = 0;
  stub.dispatch('tick', 1, [eventId]);
  stub.dispatch('tick', 2, [eventId]);
  await settle();
  assert.deepEqual(seen, [1]);
  assert.deepEqual(stub.calls.map((c) => c.cmd), ['plugin:event|listen', 'plugin:event|unlisten']);
  assert.deepEqual(lastCall().payload, { event: 'tick', eventId });
});

test('errors of emit, emitTo and unlisten reach the caller', async (t) => {
  for (const [cmd, run] of [
    ['plugin:event|emit', () => emit('x', 1)],
    ['plugin:event|emit_to', () => emitTo('main', 'x')],
    ['plugin:event|unlisten', async () => (await listen('x', () => {}))()],
  ]) {
    await t.test(cmd, async () => {
      refuse = { cmd, text: `refused ${cmd}` };
      await assert.rejects(run(), (e) => e === `refused ${cmd}`);
    });
  }
});
