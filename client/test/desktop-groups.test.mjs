// The notification, global-shortcut and deep-link modules: what they send, how they read the
// answers, and how notification keeps to the page's own Notification (the host's page script, run
// here as the program runs it).
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { installBridge, settle } from './bridge-stub.mjs';
import { notification, globalShortcut, deepLink } from '../dist/index.js';

const notificationScript = readFileSync(new URL('../../src/groups/notification/scripts/notification.js', import.meta.url), 'utf8');
const runPageScript = (windows) => new Function('window', notificationScript.replaceAll('__IS_WINDOWS__', String(windows)))(globalThis);

let stub;
let answers;
beforeEach(() => {
  answers = new Map([
    ['plugin:notification|request_permission', 'granted'],
    ['plugin:notification|is_permission_granted', true],
  ]);
  stub = installBridge((cmd) => {
    const a = answers.get(cmd);
    if (a instanceof Error) throw a.message;
    return a;
  });
});
afterEach(() => {
  stub.uninstall();
  delete globalThis.Notification;
});

const CH = '__CHANNEL__:n';
const wire = () => stub.calls.map(({ cmd, payload }) => [cmd, JSON.parse(JSON.stringify(payload ?? {}).replace(/__CHANNEL__:\d+/g, CH))]);

test('each function sends its command and reads the answer', async (t) => {
  const cases = [
    [() => notification.sendNotification('Bài 5 đã sẵn sàng'), 'plugin:notification|notify', { options: { title: 'Bài 5 đã sẵn sàng' } }, null, undefined],
    [() => notification.sendNotification({ title: 'Ôn tập', body: 'Perfekt', sound: 'Default' }), 'plugin:notification|notify',
      { options: { title: 'Ôn tập', body: 'Perfekt', sound: 'Default' } }, null, undefined],
    [() => globalShortcut.register('CmdOrCtrl+Shift+L', () => {}), 'plugin:global-shortcut|register',
      { shortcuts: ['CmdOrCtrl+Shift+L'], handler: CH }, null, undefined],
    [() => globalShortcut.register(['F7', 'Alt+F8'], () => {}), 'plugin:global-shortcut|register',
      { shortcuts: ['F7', 'Alt+F8'], handler: CH }, null, undefined],
    [() => globalShortcut.unregister('F7'), 'plugin:global-shortcut|unregister', { shortcuts: ['F7'] }, null, undefined],
    [() => globalShortcut.unregister(['F7', 'Alt+F8']), 'plugin:global-shortcut|unregister', { shortcuts: ['F7', 'Alt+F8'] }, null, undefined],
    [() => globalShortcut.isRegistered('F7'), 'plugin:global-shortcut|is_registered', { shortcut: 'F7' }, true, true],
    [() => deepLink.getCurrent(), 'plugin:deep-link|get_current', {}, ['kelvaro://bai-hoc?bai=5'], ['kelvaro://bai-hoc?bai=5']],
    [() => deepLink.getCurrent(), 'plugin:deep-link|get_current', {}, null, null],
  ];
  for (const [call, cmd, payload, answer, expected] of cases) {
    await t.test(`${cmd} ${JSON.stringify(payload)}`, async () => {
      stub.calls.length = 0;
      answers.set(cmd, answer);
      assert.deepEqual(await call(), expected);
      assert.deepEqual(wire(), [[cmd, payload]]);
    });
  }
});

test('the host\'s refusal reaches the caller as its text', async () => {
  answers.set('plugin:global-shortcut|register', new Error('HotKey already registered: HotKey { mods: Modifiers(ALT), key: F8, id: 4 }'));
  await assert.rejects(globalShortcut.register('Alt+F8', () => {}), (e) => e === 'HotKey already registered: HotKey { mods: Modifiers(ALT), key: F8, id: 4 }');
});

test('a shortcut\'s presses and releases reach the handler in the host\'s order', async () => {
  const seen = [];
  await globalShortcut.register('F7', (e) => seen.push(`${e.shortcut} ${e.id} ${e.state}`));
  const channel = Number(stub.calls.at(-1).payload.handler.split(':')[1]);
  const event = (state) => ({ shortcut: 'F7', id: 70, state });
  stub.bridge.runCallback(channel, { message: event('Pressed'), index: 2 });
  stub.bridge.runCallback(channel, { message: event('Pressed'), index: 0 });
  stub.bridge.runCallback(channel, { message: event('Released'), index: 1 });
  stub.bridge.runCallback(channel, { message: event('Released'), index: 3 });
  assert.deepEqual(seen, ['F7 70 Pressed', 'F7 70 Released', 'F7 70 Pressed', 'F7 70 Released']);
});

test('onOpenUrl calls its handler once with the start link, and never without one', async () => {
  const heard = [];
  answers.set('plugin:deep-link|get_current', ['kelvaro://bai-hoc?bai=5']);
  await deepLink.onOpenUrl((urls) => heard.push(urls));
  answers.set('plugin:deep-link|get_current', null);
  await deepLink.onOpenUrl((urls) => heard.push(urls));
  assert.deepEqual(heard, [['kelvaro://bai-hoc?bai=5']]);
});

test('the permission is the page\'s Notification.permission once it is decided, and requesting it updates both', async (t) => {
  for (const windows of [true, false]) {
    await t.test(windows ? 'Windows: the page starts denied' : 'Linux: the page asks the host', async () => {
      runPageScript(windows);
      await settle();
      stub.calls.length = 0;
      const before = windows ? 'denied' : 'granted';
      assert.equal(globalThis.Notification.permission, before);
      assert.equal(await notification.isPermissionGranted(), before === 'granted');
      assert.deepEqual(wire(), [], 'a decided permission is not asked for again');
      assert.equal(await notification.requestPermission(), 'granted');
      assert.equal(globalThis.Notification.permission, 'granted');
      assert.equal(await notification.isPermissionGranted(), true);
      assert.deepEqual(wire(), [['plugin:notification|request_permission', {}]], 'asked once, through the page\'s Notification');
    });
  }
  await t.test('without the page script the host answers', async () => {
    delete globalThis.Notification;
    stub.calls.length = 0;
    assert.equal(await notification.isPermissionGranted(), true);
    answers.set('plugin:notification|request_permission', 'prompt');
    assert.equal(await notification.requestPermission(), 'default');
    assert.deepEqual(wire().map(([c]) => c), ['plugin:notification|is_permission_granted', 'plugin:notification|request_permission']);
  });
});

test('a notification sent through the module and one made by the page travel the same, once each', async () => {
  runPageScript(true);
  await settle();
  stub.calls.length = 0;
  await notification.sendNotification({ title: 'Bài 6', body: 'Dativ' });
  const made = new globalThis.Notification('Bài 6', { body: 'Dativ' });
  const [[cmdA, { options: a, ...restA }], [cmdB, { options: b, events, ...restB }]] = wire();
  assert.deepEqual([cmdA, a, restA], [cmdB, b, restB]);
  assert.equal(stub.calls.length, 2);
  // The page's own object also names the channel its click and close come back on.
  assert.match(events, /^__CHANNEL__:/);
  assert.ok(made instanceof EventTarget && made instanceof globalThis.Notification);
});
