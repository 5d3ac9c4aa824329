import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installBridge, settle } from './bridge-stub.mjs';
import { invoke, isDesktop, transformCallback, Channel, Resource, convertFileSrc, NOT_DESKTOP } from '../dist/core.js';

let stub;
beforeEach(() => { stub = installBridge((cmd, payload) => {
  if (cmd === 'fail') throw 'Command fail not found';
  return { cmd, payload };
}); });
afterEach(() => stub.uninstall());

test('invoke sends the command with its payload ({} by default) and settles with the answer or the error text', async () => {
  assert.deepEqual(await invoke('plugin:window|title'), { cmd: 'plugin:window|title', payload: {} });
  const options = { headers: { 'X-Test': '1' } };
  await invoke('plugin:x|y', { someValue: 1 }, options);
  assert.deepEqual(stub.calls.at(-1), { cmd: 'plugin:x|y', payload: { someValue: 1 }, options });
  await assert.rejects(invoke('fail'), (e) => e === 'Command fail not found');
});

test('outside the desktop program: isDesktop is false, calls reject, synchronous helpers throw', async () => {
  assert.equal(isDesktop(), true);
  stub.uninstall();
  assert.equal(isDesktop(), false);
  globalThis.isSash = 'true';
  assert.equal(isDesktop(), false, 'only the flag true counts');
  delete globalThis.isSash;
  await assert.rejects(invoke('plugin:window|title'), (e) => e === NOT_DESKTOP);
  assert.throws(() => transformCallback(() => {}), { message: NOT_DESKTOP });
  assert.throws(() => convertFileSrc('/a'), { message: NOT_DESKTOP });
  assert.throws(() => new Channel(), { message: NOT_DESKTOP });
});

test('convertFileSrc asks the bridge, with the asset scheme by default', () => {
  assert.equal(convertFileSrc('/tmp/a b.png'), 'asset://localhost/%2Ftmp%2Fa%20b.png');
  assert.equal(convertFileSrc('x', 'ipc'), 'ipc://localhost/x');
});

test('a channel travels as __CHANNEL__:<id> through the host encoder, also inside nested arguments', async () => {
  const channel = new Channel();
  await invoke('plugin:x|y', { handler: channel, list: [channel] });
  const ref = `__CHANNEL__:${channel.id}`;
  assert.deepEqual(stub.calls.at(-1).payload, { handler: ref, list: [ref] });
  assert.ok(stub.callbacks.has(channel.id));
});

test('a channel hands messages on in index order and unregisters after the end and every message before it', async (t) => {
  const cases = [
    { name: 'in order', packets: [0, 1, 2, 'end3'] },
    { name: 'reversed', packets: [2, 1, 0, 'end3'] },
    { name: 'end first', packets: ['end3', 1, 2, 0] },
    { name: 'end in between', packets: [1, 'end3', 0, 2] },
    { name: 'duplicates and stale ones dropped', packets: [0, 0, 2, 1, 1, 'end3', 0] },
    { name: 'no messages', packets: ['end0'] },
  ];
  for (const { name, packets } of cases) {
    await t.test(name, () => {
      const seen = [];
      const channel = new Channel((m) => seen.push(m));
      const count = Number(packets.find((p) => typeof p === 'string').slice(3));
      let endSeen = false;
      for (const p of packets) {
        // Registered until the end and every message before it have come.
        assert.equal(stub.callbacks.has(channel.id), !(endSeen && seen.length === count), `registered before packet ${p}`);
        if (typeof p === 'string') endSeen = true;
        stub.bridge.runCallback(channel.id, typeof p === 'string' ? { end: true, index: count } : { message: `m${p}`, index: p });
      }
      assert.deepEqual(seen, Array.from({ length: count }, (_, i) => `m${i}`));
      assert.equal(stub.callbacks.has(channel.id), false, 'unregistered at the end');
    });
  }
});

test('a channel ignores packets that are not channel packets, and onmessage can be replaced', () => {
  const first = [];
  const second = [];
  const channel = new Channel((m) => first.push(m));
  for (const junk of [null, 'x', { index: 'a' }, { index: -1, message: 1 }, { index: 0.5, message: 1 }])
    stub.bridge.runCallback(channel.id, junk);
  stub.bridge.runCallback(channel.id, { message: 'a', index: 0 });
  channel.onmessage = (m) => second.push(m);
  stub.bridge.runCallback(channel.id, { message: 'b', index: 1 });
  assert.deepEqual([first, second], [['a'], ['b']]);
});

test('a resource closes through the resources group and passes its error on', async () => {
  const resource = new Resource(7);
  assert.equal(resource.rid, 7);
  await resource.close();
  assert.deepEqual(stub.calls.at(-1), { cmd: 'plugin:resources|close', payload: { rid: 7 }, options: undefined });
  stub.uninstall();
  stub = installBridge(() => { throw 'The resource id 7 is invalid.'; });
  await assert.rejects(resource.close(), (e) => e === 'The resource id 7 is invalid.');
  await settle();
});
