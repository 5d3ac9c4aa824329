// Menus and tray icons a page makes through the client library's classes, under a real tray host
// (trayer): pop-up menus chosen with xdotool, a page-made icon's clicks and menu, hiding and
// removing it beside the program's own icons, and every allowed command of the menu and tray groups
// with its answer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, access } from 'node:fs/promises';
import { Desktop, DEADLINE, startPageServer, waitFor } from './harness.mjs';

const page = await readFile(new URL('./pages/menu_tray.html', import.meta.url), 'utf8');
const clientDist = new URL('../../client/dist/index.js', import.meta.url);

let desktop;
let server;
const steps = [];  // expressions waiting for the page
let wake = () => {};
const nextStep = () => new Promise((resolve) => {
  const take = () => {
    if (!steps.length) { wake = take; return; }
    wake = () => {};
    resolve(steps.shift());
  };
  take();
});

before(async () => {
  await access(clientDist).catch(() => { throw new Error('the page client library is not built: run scripts/build-client.sh'); });
  desktop = await Desktop.start({ tray: true });
  server = await startPageServer({ pages: { '/chat': page, '/step': () => nextStep() } });
});
after(async () => {
  await server?.close();
  await desktop?.stop();
});

// The reports of the page: step answers and channel messages, in arrival order.
class Page {
  inbox = [];
  #numbers = new Set();  // of the channel messages that came
  #take(report) {
    if (report.seq) this.#numbers.add(report.seq);
    this.inbox.push(report);
  }
  // Whether every channel message numbered below the highest that came has come too.
  #complete() {
    for (let n = this.#numbers.size; n > 0; n--) if (!this.#numbers.has(n)) return false;
    return true;
  }
  async #pull(match, what) {
    for (;;) {
      const i = this.inbox.findIndex(match);
      if (i >= 0) return this.inbox.splice(i, 1)[0];
      this.#take(await server.nextReport().catch(() => { throw new Error(`no report: ${what}`); }));
    }
  }
  // Runs `code` in the page: {ok} or {err}.
  async run(code) {
    steps.push(code);
    wake();
    const r = await this.#pull((m) => m.step === code, code);
    return 'ok' in r ? { ok: r.ok } : { err: r.err };
  }
  async ok(code) {
    const r = await this.run(code);
    assert.ok('ok' in r, `${code}: ${r.err}`);
    return r.ok;
  }
  // The next message of channel `name`.
  message(name) { return this.#pull((m) => m.channel === name, `a message on ${name}`).then((m) => m.message); }
  // The messages of channel `name`, in the order the page had them, taken out of the inbox once
  // `done` holds for them and no message the page had before the last one that came is missing.
  async drain(name, done = () => true) {
    const end = Date.now() + DEADLINE;
    const got = () => this.inbox.filter((m) => m.channel === name).sort((a, b) => a.seq - b.seq).map((m) => m.message);
    while (!(this.#complete() && done(got()))) {
      this.#take(await server.nextReport(Math.max(end - Date.now(), 1)).catch(() => {
        throw new Error(`no report: the messages of ${name}; so far ${JSON.stringify(got())}`);
      }));
    }
    const messages = got();
    this.inbox = this.inbox.filter((m) => m.channel !== name);
    return messages;
  }
}

async function start(t) {
  server.clearReports();
  const program = desktop.startProgram();
  t.after(() => program.kill());
  assert.deepEqual(await server.nextReport(DEADLINE), { ready: true });
  const plain = await desktop.waitForWindow(['--onlyvisible', '--classname', '^kelvaro-tray-main$']);
  const own = await waitFor('the program\'s icon docked', async () => {
    for (const id of await desktop.search(['--onlyvisible', '--classname', '^kelvaro-tray-'])) if (id !== plain) return id;
  });
  return { program, page: new Page(), plain, own };
}

const windowType = (id) => desktop.try('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']);
const openMenus = async () => {
  const menus = [];
  for (const id of await desktop.programWindows()) if (/POPUP_MENU/.test(await windowType(id))) menus.push(id);
  return menus;
};
// The toolkit grabs the keyboard and pointer for a menu before it maps the menu's window, so once
// the window is mapped, keys pressed reach the menu.
const waitMenu = () => waitFor('an open menu', async () => (await openMenus())[0]);
const waitClosed = () => waitFor('the menu closed', async () => (await openMenus()).length === 0);
const keys = async (...k) => { await desktop.run('xdotool', ['key', ...k]); };
const docked = async (classname) => (await desktop.search(['--onlyvisible', '--classname', `^${classname}$`]))[0];

// A person's click into the page at (x, y) on the screen: a pop-up menu opens only just after one.
// The page's own mousedown says the click has gone through the program's window to the page.
async function clickPage(page, x = 400, y = 300) {
  await page.ok(`(s.clicked = new Promise((r) => addEventListener('mousedown', () => r(), { once: true })), null)`);
  await desktop.run('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
  await page.ok('s.clicked.then(() => null)');
}
// Whether another X client can grab the pointer now.
const canGrabPointer = async () =>
  (await desktop.run('/usr/bin/python3', [new URL('./x_client.py', import.meta.url).pathname, '--grab-pointer'])).trim() === '0';

// A menu: a disabled item first, a check item, a plain one and a submenu with one item.
const MAKE_MENU = `(async () => {
  s.locked = await menu.MenuItem.new({ id: 'locked', text: 'Bài khoá', enabled: false });
  s.check = await menu.CheckMenuItem.new({ id: 'check', text: 'Phát âm chậm' });
  s.plain = await menu.MenuItem.new({ id: 'plain', text: 'Bài 2', accelerator: 'CmdOrCtrl+Shift+B' });
  s.inner = await menu.MenuItem.new({ id: 'inner', text: 'Từ vựng' });
  s.sub = await menu.Submenu.new({ id: 'sub', text: 'Thêm', items: [s.inner] });
  s.menu = await menu.Menu.new({ items: [s.locked, s.check, s.plain, s.sub], action: action('menu') });
  return s.menu.id;
})()`;

test('a page-made menu pops up at the cursor; choices reach its channel, a check item toggles, a disabled item cannot be chosen', async (t) => {
  const { page } = await start(t);
  await page.ok(MAKE_MENU);
  const popup = async () => {
    await clickPage(page);
    await page.ok('s.menu.popup()');
    return waitMenu();
  };
  // At the cursor.
  const menu = await popup();
  const g = await desktop.geometry(menu);
  assert.ok(Math.abs(g.x - 400) <= 2 && Math.abs(g.y - 300) <= 2, `menu at ${g.x},${g.y}`);
  // The first Down skips the disabled item.
  await keys('Down', 'Return');
  await waitClosed();
  assert.equal(await page.message('menu'), 'check');
  assert.equal(await page.ok('s.check.isChecked()'), true);
  await popup();
  await keys('Down', 'Return');
  await waitClosed();
  assert.equal(await page.message('menu'), 'check');
  assert.equal(await page.ok('s.check.isChecked()'), false);
  // A click on the disabled item chooses nothing and leaves the menu open: the keys pressed after
  // it (the menu gets them in that order) still choose from it.
  const open = await popup();
  const m = await desktop.geometry(open);
  await desktop.run('xdotool', ['mousemove', String(m.x + 30), String(m.y + 12), 'click', '1']);
  assert.deepEqual(await openMenus(), [open]);
  await keys('Down', 'Down', 'Return');
  await waitClosed();
  assert.equal(await page.message('menu'), 'plain');
  // The submenu's item, through the right arrow.
  await popup();
  await keys('Down', 'Down', 'Down', 'Right', 'Return');
  assert.equal(await page.message('menu'), 'inner');
  // Every message the page had before "inner" has come.
  assert.deepEqual(await page.drain('menu'), [], 'nothing else, and never "locked"');
});

test('a pop-up menu opens once for each click in the page; the pointer is free again after', async (t) => {
  const { page } = await start(t);
  await page.ok(MAKE_MENU);
  const popup = 's.menu.popup()';
  const noClick = { err: 'a pop-up menu opens only just after a click or a key press in the page' };
  assert.deepEqual(await page.run(popup), noClick);
  assert.ok(await canGrabPointer(), 'nothing holds the pointer');
  await clickPage(page);
  await page.ok(popup);
  await waitMenu();
  assert.deepEqual(await page.run(popup), noClick, 'a second while the first is open');
  await keys('Escape');
  await waitClosed();
  assert.deepEqual(await page.run(popup), noClick, 'the click opened one menu');
  assert.ok(await canGrabPointer(), 'the pointer is free again');
});

test('a page-made tray icon docks, reports its clicks, opens its menu on a right click, hides and goes; the program\'s icons stay', async (t) => {
  const { program, page, plain, own } = await start(t);
  await page.ok(MAKE_MENU);
  const made = await page.ok(`(async () => {
    s.red = await image.Image.new(Array.from({ length: 16 * 16 * 4 }, (_, i) => (i % 4 === 1 || i % 4 === 2 ? 0 : 255)), 16, 16);
    s.tray = await tray.TrayIcon.new({ id: 'bai-hoc', icon: s.red, menu: s.menu, tooltip: 'Bài học', action: action('tray') });
    return { rid: s.tray.rid, id: s.tray.id };
  })()`);
  assert.equal(made.id, 'bai-hoc');
  const icon = await waitFor('the page\'s icon docked', () => docked('kelvaro-tray-bai-hoc'));
  const ig = await desktop.geometry(icon);

  await desktop.run('xdotool', ['mousemove', '--window', icon, '8', '8', 'click', '1']);
  await desktop.run('xdotool', ['mousemove', '800', '20']);
  // Until the pointer's leaving after the release.
  const events = await page.drain('tray', (got) => {
    const up = got.findIndex((e) => e.type === 'Click' && e.buttonState === 'Up');
    return up >= 0 && got.slice(up).some((e) => e.type === 'Leave');
  });
  const clicks = events.filter((e) => e.type === 'Click');
  assert.deepEqual(clicks.map((e) => [e.button, e.buttonState]), [['Left', 'Down'], ['Left', 'Up']]);
  for (const e of clicks) {
    assert.equal(e.id, 'bai-hoc');
    assert.deepEqual(e.position, { x: ig.x + 8, y: ig.y + 8 });
    const r = e.rect;
    assert.ok(r.position.x <= e.position.x && e.position.x < r.position.x + r.size.width &&
      r.position.y <= e.position.y && e.position.y < r.position.y + r.size.height, JSON.stringify(e));
  }
  const kinds = events.map((e) => e.type);
  assert.ok(kinds.indexOf('Enter') >= 0 && kinds.indexOf('Enter') < kinds.indexOf('Click'), kinds.join());
  assert.equal(kinds.at(-1), 'Leave', kinds.join());
  assert.deepEqual(await openMenus(), [], 'a left click opens no menu');

  await desktop.run('xdotool', ['mousemove', '--window', icon, '8', '8', 'click', '3']);
  await waitMenu();
  await keys('Down', 'Down', 'Return');
  await waitClosed();
  assert.equal(await page.message('menu'), 'plain');

  await page.ok('s.tray.setVisible(false)');
  await waitFor('the page\'s icon undocked', async () => !(await docked('kelvaro-tray-bai-hoc')));
  await page.ok('s.tray.setVisible(true)');
  await waitFor('the page\'s icon docked again', () => docked('kelvaro-tray-bai-hoc'));

  // The program's icons are no page's to reach.
  assert.equal(await page.ok(`tray.TrayIcon.getById('main')`), null);
  assert.deepEqual(await page.run(`tray.TrayIcon.removeById('main')`),
    { err: 'this page has no tray icon with the id `main`' });
  assert.deepEqual(await page.run(`tray.TrayIcon.new({ id: 'main' })`),
    { err: 'a tray icon with the id `main` already exists' });

  assert.deepEqual(await page.ok(`tray.TrayIcon.getById('bai-hoc').then((i) => [i.rid, i.id])`), [made.rid, 'bai-hoc']);
  await page.ok(`tray.TrayIcon.removeById('bai-hoc')`);
  await waitFor('the page\'s icon gone', async () => (await desktop.search(['--classname', '^kelvaro-tray-bai-hoc$'])).length === 0);
  assert.equal(await page.ok(`tray.TrayIcon.getById('bai-hoc')`), null);
  assert.deepEqual(await page.run(`s.tray.setTooltip('x')`), { err: `The resource id ${made.rid} is invalid.` });

  // The tray host lays its icons out again when one goes: the program's own are shown again after.
  await waitFor('the plain icon docked', async () => (await docked('kelvaro-tray-main')) === plain);
  await waitFor('the program\'s own icon docked',
    async () => (await desktop.search(['--onlyvisible', '--classname', '^kelvaro-tray-'])).includes(own));
  // The program's own icon still opens its own menu.
  await desktop.run('xdotool', ['mousemove', '--window', own, '16', '15', 'click', '3']);
  await waitMenu();
  await keys('Escape');
  await waitClosed();
  assert.equal(program.stderr, '');
});

// Every allowed command of the two groups through the classes, in an order where each step's
// answer is known; `invoke` only for what the classes do not offer because the host refuses it.
const CALLS = [
  ['menu|new', MAKE_MENU, 'NaN'],
  ['menu|new Check', `(await menu.CheckMenuItem.new({ text: 'Bật', checked: true })).id`, /^\d+$/],
  ['menu|new Predefined', `(s.sep = await menu.PredefinedMenuItem.new({ item: 'Separator' })).id.length > 0`, true],
  ['menu|new Icon', `(async () => { s.img = await image.Image.new([0, 0, 255, 255], 1, 1); s.icon = await menu.IconMenuItem.new({ id: 'icon', text: 'Ảnh', icon: s.img }); return s.icon.id; })()`, 'icon'],
  ['menu|append', `s.menu.append(s.sep)`, null],
  ['menu|prepend', `s.menu.prepend(s.icon)`, null],
  ['menu|insert', `s.menu.insert(s.sep, 2)`, null],
  ['menu|items', `s.menu.items().then((l) => l.map((i) => i.constructor.name + ':' + i.id).join())`,
    'IconMenuItem:icon,MenuItem:locked,PredefinedMenuItem:SEP,CheckMenuItem:check,MenuItem:plain,Submenu:sub,PredefinedMenuItem:SEP'],
  ['menu|remove', `s.menu.remove(s.sep)`, null],
  ['menu|remove_at', `s.menu.removeAt(5).then((i) => i.id === s.sep.id)`, true],
  ['menu|remove_at past the end', `s.menu.removeAt(99)`, null],
  ['menu|get', `s.menu.get('inner').then((i) => i.constructor.name + ':' + i.id)`, 'MenuItem:inner'],
  ['menu|get absent', `s.menu.get('nope')`, null],
  ['menu|text', `s.plain.text()`, 'Bài 2'],
  ['menu|set_text', `s.plain.setText('Bài 3').then(() => s.plain.text())`, 'Bài 3'],
  ['menu|text of a submenu', `s.sub.setText('Thêm nữa').then(() => s.sub.text())`, 'Thêm nữa'],
  ['menu|text of a menu, which the class does not offer', `[typeof s.menu.text, typeof s.menu.setEnabled]`, ['undefined', 'undefined']],
  ['menu|text of a menu', `invoke('plugin:menu|text', { rid: s.menu.rid })`, { err: 'a Menu has no text' }],
  ['menu|is_enabled', `s.locked.isEnabled()`, false],
  ['menu|set_enabled', `s.locked.setEnabled(true).then(() => s.locked.isEnabled())`, true],
  ['menu|set_enabled of a submenu', `s.sub.setEnabled(false).then(() => s.sub.isEnabled())`, false],
  ['menu|is_checked', `s.check.isChecked()`, false],
  ['menu|set_checked', `s.check.setChecked(true).then(() => s.check.isChecked())`, true],
  ['menu|set_accelerator', `s.plain.setAccelerator('Alt+F4')`, null],
  ['menu|set_accelerator bad', `s.plain.setAccelerator('Ctrl+Nope')`, { err: 'invalid accelerator `Ctrl+Nope`: unknown key `Nope`' }],
  ['menu|set_icon', `s.icon.setIcon(s.img)`, null],
  ['menu|set_icon on a plain item', `invoke('plugin:menu|set_icon', { rid: s.plain.rid, icon: s.img.rid })`, { err: 'a MenuItem has no icon' }],
  ['menu|popup', `s.menu.popup({ x: 50, y: 60 })`, null],
  ['menu|create_default', `menu.Menu.default().then((m) => (s.def = m, m.items())).then((l) => l.map((i) => i.constructor.name).join())`,
    'Submenu,Submenu,Submenu'],
  ['menu|set_as_window_menu', `s.def.setAsWindowMenu()`, null],
  ['the web view sits below the bar', `(async () => {
    while ((await webview.getCurrentWebview().position()).y <= 0) await new Promise((r) => setTimeout(r, 50));
    return true;
  })()`, true],
  ['menu|set_as_app_menu', `menu.Menu.setAsAppMenu(s.menu)`, null],
  ['menu|set_as_windows_menu_for_nsapp', `invoke('plugin:menu|set_as_windows_menu_for_nsapp', { rid: s.menu.rid })`,
    { err: 'set_as_windows_menu_for_nsapp is not supported on this platform' }],
  ['menu|set_as_help_menu_for_nsapp', `invoke('plugin:menu|set_as_help_menu_for_nsapp', { rid: s.menu.rid })`,
    { err: 'set_as_help_menu_for_nsapp is not supported on this platform' }],
  ['menu|append itself', `s.sub.append(s.sub)`, { err: 'a menu cannot hold itself' }],
  ['tray|new', `tray.TrayIcon.new({ id: 'hang', tooltip: 'Học', title: 'Kelvaro', menu: s.menu, action: action('t') }).then((i) => (s.t = i, i.id))`, 'hang'],
  ['tray|get_by_id', `tray.TrayIcon.getById('hang').then((i) => i.rid === s.t.rid)`, true],
  ['tray|set_icon', `s.t.setIcon(s.img)`, null],
  ['tray|set_menu', `s.t.setMenu(s.def)`, null],
  ['tray|set_tooltip', `s.t.setTooltip('Ôn tập')`, null],
  ['tray|set_title', `s.t.setTitle(null)`, null],
  ['tray|set_visible', `s.t.setVisible(true)`, null],
  ['tray|set_show_menu_on_left_click', `s.t.setShowMenuOnLeftClick(true)`, null],
  ['tray|set_icon_as_template', `s.t.setIconAsTemplate(true)`, null],
  ['tray|set_temp_dir_path', `s.t.setTempDirPath('/tmp')`, null],
  ['tray|remove_by_id', `tray.TrayIcon.removeById('hang')`, null],
  ['resources|close a menu item', `s.plain.close().then(() => s.plain.text()).catch((e) => e === 'The resource id ' + s.plain.rid + ' is invalid.')`, true],
  ['menu|items after a close files the item again', `s.menu.items().then((l) => l.find((i) => i.id === 'plain').rid !== s.plain.rid)`, true],
];

test('every allowed command of the menu and tray groups answers as expected', async (t) => {
  const { page } = await start(t);
  for (const [name, code, expected] of CALLS) {
    if (name === 'menu|popup') await clickPage(page);
    const r = await page.run(code);
    if (expected === 'NaN') assert.ok('ok' in r, `${name}: ${r.err}`);
    else if (expected instanceof RegExp) assert.match(String(r.ok), expected, name);
    else if (expected && typeof expected === 'object' && 'err' in expected) assert.deepEqual(r, expected, name);
    else if (typeof expected === 'string' && expected.includes('SEP')) {
      assert.ok('ok' in r, `${name}: ${r.err}`);
      const sep = (await page.ok('s.sep.id'));
      assert.equal(r.ok, expected.replaceAll('SEP', sep), name);
    } else assert.deepEqual(r, { ok: expected }, name);
    if (name === 'menu|popup') {
      await waitMenu();
      await keys('Escape');
      await waitClosed();
    }
    if (name === 'tray|new') await waitFor('the icon "hang" docked', () => docked('kelvaro-tray-hang'));
    if (name === 'tray|remove_by_id') await waitFor('the icon "hang" gone', async () => !(await docked('kelvaro-tray-hang')));
  }
});
