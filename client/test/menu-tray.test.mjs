// What the menu and tray modules send to the host, how they read the answers, and how a channel
// hands choices and pointer events on.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installBridge } from './bridge-stub.mjs';
import { menu, tray, image } from '../dist/index.js';

let stub;
let answers;
beforeEach(() => {
  answers = new Map();
  stub = installBridge((cmd) => {
    const a = answers.get(cmd);
    if (a instanceof Error) throw a.message;
    return a;
  });
});
afterEach(() => stub.uninstall());

const made = (rid, id) => ({ rid, id });
const item = new menu.MenuItem(3, 'a');
const check = new menu.CheckMenuItem(4, 'c');
const icon = new menu.IconMenuItem(5, 'i');
const sub = new menu.Submenu(6, 's');
const m = new menu.Menu(7, '7');
const picture = new image.Image(8);
const t = new tray.TrayIcon(9, 'bai');
const CH = '__CHANNEL__:n';
const noop = () => {};

// [what the page calls, the command, the payload on the wire (channels as CH), the host's answer, what the page gets]
const calls = [
  [() => menu.MenuItem.new({ id: 'a', text: 'Bài 1', accelerator: 'Ctrl+B' }).then((x) => [x.rid, x.id, x.kind]), 'plugin:menu|new',
    { kind: 'MenuItem', id: 'a', text: 'Bài 1', accelerator: 'Ctrl+B' }, made(3, 'a'), [3, 'a', 'MenuItem']],
  [() => menu.CheckMenuItem.new({ text: 'Chậm', checked: true, action: noop }).then((x) => x.kind), 'plugin:menu|new',
    { kind: 'Check', text: 'Chậm', checked: true, handler: CH }, made(4, '4'), 'Check'],
  [() => menu.IconMenuItem.new({ text: 'Ảnh', icon: picture }).then((x) => x.kind), 'plugin:menu|new',
    { kind: 'Icon', text: 'Ảnh', icon: 8 }, made(5, '5'), 'Icon'],
  [() => menu.PredefinedMenuItem.new({ item: 'Separator' }).then((x) => x.kind), 'plugin:menu|new',
    { kind: 'Predefined', item: 'Separator' }, made(10, '10'), 'Predefined'],
  [() => menu.Submenu.new({ text: 'Thêm', items: [item, check] }).then((x) => x.rid), 'plugin:menu|new',
    { kind: 'Submenu', text: 'Thêm', items: [3, 4] }, made(6, 's'), 6],
  [() => menu.Menu.new({ items: [item, sub], action: noop }).then((x) => x.id), 'plugin:menu|new',
    { kind: 'Menu', items: [3, 6], handler: CH }, made(7, '7'), '7'],
  [() => menu.Menu.default().then((x) => x.rid), 'plugin:menu|create_default', {}, made(11, '11'), 11],
  [() => m.append(icon), 'plugin:menu|append', { rid: 7, items: [5] }, null, undefined],
  [() => m.prepend([item, check]), 'plugin:menu|prepend', { rid: 7, items: [3, 4] }, null, undefined],
  [() => m.insert(icon, 2), 'plugin:menu|insert', { rid: 7, items: [5], position: 2 }, null, undefined],
  [() => m.remove(item), 'plugin:menu|remove', { rid: 7, item: 3 }, null, undefined],
  [() => m.removeAt(1).then((x) => [x.constructor.name, x.rid]), 'plugin:menu|remove_at', { rid: 7, position: 1 },
    { rid: 4, kind: 'Check', id: 'c' }, ['CheckMenuItem', 4]],
  [() => m.removeAt(9), 'plugin:menu|remove_at', { rid: 7, position: 9 }, null],
  [() => m.items().then((l) => l.map((x) => x.constructor.name)), 'plugin:menu|items', { rid: 7 },
    [{ rid: 3, kind: 'MenuItem', id: 'a' }, { rid: 5, kind: 'Icon', id: 'i' }, { rid: 6, kind: 'Submenu', id: 's' },
      { rid: 10, kind: 'Predefined', id: '10' }], ['MenuItem', 'IconMenuItem', 'Submenu', 'PredefinedMenuItem']],
  [() => sub.get('a').then((x) => x.id), 'plugin:menu|get', { rid: 6, id: 'a' }, { rid: 3, kind: 'MenuItem', id: 'a' }, 'a'],
  [() => item.text(), 'plugin:menu|text', { rid: 3 }, 'Bài 1'],
  [() => item.setText('Bài 2'), 'plugin:menu|set_text', { rid: 3, text: 'Bài 2' }, null, undefined],
  [() => item.isEnabled(), 'plugin:menu|is_enabled', { rid: 3 }, true],
  [() => item.setEnabled(false), 'plugin:menu|set_enabled', { rid: 3, enabled: false }, null, undefined],
  [() => sub.text(), 'plugin:menu|text', { rid: 6 }, 'Thêm'],
  [() => sub.setEnabled(false), 'plugin:menu|set_enabled', { rid: 6, enabled: false }, null, undefined],
  [() => check.isChecked(), 'plugin:menu|is_checked', { rid: 4 }, false],
  [() => check.setChecked(true), 'plugin:menu|set_checked', { rid: 4, checked: true }, null, undefined],
  [() => item.setAccelerator(null), 'plugin:menu|set_accelerator', { rid: 3, accelerator: null }, null, undefined],
  [() => icon.setIcon(picture), 'plugin:menu|set_icon', { rid: 5, icon: 8 }, null, undefined],
  [() => m.popup(), 'plugin:menu|popup', { rid: 7 }, null, undefined],
  [() => m.popup({ x: 4, y: 5 }, 'main'), 'plugin:menu|popup', { rid: 7, at: { x: 4, y: 5 }, label: 'main' }, null, undefined],
  [() => m.setAsWindowMenu(), 'plugin:menu|set_as_window_menu', { rid: 7 }, null, undefined],
  [() => menu.Menu.setAsAppMenu(null), 'plugin:menu|set_as_app_menu', { rid: null }, null, undefined],

  [() => tray.TrayIcon.new({ id: 'bai', icon: picture, menu: m, tooltip: 'Học', showMenuOnLeftClick: true, action: noop })
    .then((x) => [x.rid, x.id]), 'plugin:tray|new',
  { id: 'bai', tooltip: 'Học', showMenuOnLeftClick: true, icon: 8, menu: 7, handler: CH }, made(9, 'bai'), [9, 'bai']],
  [() => tray.TrayIcon.getById('bai').then((x) => x.rid), 'plugin:tray|get_by_id', { id: 'bai' }, 9, 9],
  [() => tray.TrayIcon.getById('main'), 'plugin:tray|get_by_id', { id: 'main' }, null],
  [() => tray.TrayIcon.removeById('bai'), 'plugin:tray|remove_by_id', { id: 'bai' }, null, undefined],
  [() => t.setIcon(null), 'plugin:tray|set_icon', { rid: 9, icon: null }, null, undefined],
  [() => t.setMenu(m), 'plugin:tray|set_menu', { rid: 9, menu: 7 }, null, undefined],
  [() => t.setTooltip('Ôn'), 'plugin:tray|set_tooltip', { rid: 9, tooltip: 'Ôn' }, null, undefined],
  [() => t.setTitle(null), 'plugin:tray|set_title', { rid: 9, title: null }, null, undefined],
  [() => t.setVisible(false), 'plugin:tray|set_visible', { rid: 9, visible: false }, null, undefined],
  [() => t.setShowMenuOnLeftClick(false), 'plugin:tray|set_show_menu_on_left_click', { rid: 9, onLeft: false }, null, undefined],
  [() => t.setIconAsTemplate(true), 'plugin:tray|set_icon_as_template', { rid: 9, asTemplate: true }, null, undefined],
  [() => t.setTempDirPath('/tmp'), 'plugin:tray|set_temp_dir_path', { rid: 9, path: '/tmp' }, null, undefined],
  [() => t.close(), 'plugin:resources|close', { rid: 9 }, null, undefined],
];

test('each function sends its command with lower camel case arguments and reads the answer', async (t) => {
  for (const [call, cmd, payload, answer, ...expected] of calls) {
    await t.test(`${cmd} ${JSON.stringify(payload)}`, async () => {
      answers.set(cmd, answer);
      const got = await call();
      const sent = JSON.parse(JSON.stringify(stub.calls.at(-1)).replace(/__CHANNEL__:\d+/g, CH));
      assert.deepEqual(sent, { cmd, payload });
      assert.deepEqual(got, expected.length ? expected[0] : answer);
    });
  }
});

test('a menu offers no text and no enabled state, which the host has only for items and submenus', () => {
  for (const method of ['text', 'setText', 'isEnabled', 'setEnabled', 'setAccelerator']) assert.equal(m[method], undefined, method);
  for (const method of ['text', 'setText', 'isEnabled', 'setEnabled']) assert.equal(typeof sub[method], 'function', method);
});

test('choices and pointer events reach the actions through their channels; host errors reach the caller', async () => {
  const chosen = [];
  answers.set('plugin:menu|new', made(7, '7'));
  await menu.Menu.new({ action: (id) => chosen.push(id) });
  const events = [];
  answers.set('plugin:tray|new', made(9, 'bai'));
  await tray.TrayIcon.new({ action: (e) => events.push(e.buttonState) });
  const channel = (i) => Number(stub.calls[i].payload.handler.split(':')[1]);
  // The host's order is restored from the indices.
  stub.bridge.runCallback(channel(0), { message: 'b', index: 1 });
  stub.bridge.runCallback(channel(0), { message: 'a', index: 0 });
  stub.bridge.runCallback(channel(1), { message: { type: 'Click', buttonState: 'Down' }, index: 0 });
  stub.bridge.runCallback(channel(1), { message: { type: 'Click', buttonState: 'Up' }, index: 1 });
  assert.deepEqual(chosen, ['a', 'b']);
  assert.deepEqual(events, ['Down', 'Up']);

  answers.set('plugin:menu|append', new Error('a menu cannot hold itself'));
  await assert.rejects(sub.append(sub), (e) => e === 'a menu cannot hold itself');
  answers.set('plugin:tray|set_visible', new Error('The resource id 9 is invalid.'));
  await assert.rejects(t.setVisible(true), (e) => e === 'The resource id 9 is invalid.');
});
