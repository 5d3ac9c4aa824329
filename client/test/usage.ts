// Type-checked only (tsc --noEmit, strict): the library used as a page developer writes it. A
// change to a declared type that breaks such code fails the check.
import {
    Channel, invoke, isDesktop, app, deepLink, event, globalShortcut, image, menu, notification, path, tray, window as win, webview,
} from '../src/index.js';

export async function usage(): Promise<void> {
    if (!isDesktop()) return;
    const current = win.getCurrentWindow();
    const size: win.PhysicalSize = await current.innerSize();
    const where: win.PhysicalPosition = await current.outerPosition();
    const theme: win.Theme | null = await current.theme();
    const monitor: win.Monitor | null = await win.currentMonitor();
    const all: win.Window[] = await win.Window.getAll();
    const focused: boolean = await current.isFocused();
    const stop: event.UnlistenFn = await current.onResized(({ width, height }) => void (width + height));
    await stop();
    await event.listen<{ n: number }>('lesson', (e) => void e.payload.n, { target: { kind: 'Window', label: 'main' } });
    await event.emitTo({ kind: 'App' }, 'lesson', { n: 1 });
    // @ts-expect-error a label target needs its label
    await event.emitTo({ kind: 'Window' }, 'lesson');
    const img = await image.Image.new(new Uint8Array(4), 1, 1);
    const pixels: Uint8Array = await img.rgba();
    await img.close();
    const dir: string = await path.resolveDirectory(path.BaseDirectory.AppData, 'x');
    const bundle: app.BundleType | null = await app.getBundleType();
    const views: webview.Webview[] = await webview.Webview.getAll();
    const channel = new Channel<string>((m) => void m.toUpperCase());
    await invoke<null>('plugin:x|y', { handler: channel });
    const again = await menu.CheckMenuItem.new({ text: 'Chậm', action: (id: string) => void id.length });
    const bar = await menu.Menu.new({ items: [again, await menu.PredefinedMenuItem.new({ item: 'Separator' })] });
    // @ts-expect-error a menu cannot go into a menu
    await bar.append(bar);
    const entries: menu.MenuEntry[] = await bar.items();
    // @ts-expect-error a menu has no text of its own
    await bar.setText('x');
    const more = await menu.Submenu.new({ text: 'Thêm', items: [again] });
    const shown: string = await more.text();
    await more.setEnabled(false);
    const icon = await tray.TrayIcon.new({ menu: bar, action: (e: tray.TrayIconEvent) => void e.buttonState });
    await icon.close();
    const granted: boolean = await notification.isPermissionGranted();
    const state: notification.PermissionState = await notification.requestPermission();
    await notification.sendNotification('Bài 5');
    await notification.sendNotification({ title: 'Bài 5', body: 'Perfekt', sound: 'Default', extra: { bai: 5 } });
    // @ts-expect-error a title is text
    await notification.sendNotification({ title: 5 });
    await globalShortcut.register(['F7', 'CmdOrCtrl+Shift+L'], (e: globalShortcut.ShortcutEvent) => {
        const pressed: boolean = e.state === 'Pressed';
        void [pressed, e.id, e.shortcut.length];
    });
    // @ts-expect-error a state is Pressed or Released
    await globalShortcut.register('F7', (e) => e.state === 'Down');
    const held: boolean = await globalShortcut.isRegistered('F7');
    await globalShortcut.unregister('F7');
    const links: string[] | null = await deepLink.getCurrent();
    await deepLink.onOpenUrl((urls: string[]) => void urls[0]);
    void [size, where, theme, monitor, all, focused, pixels, dir, bundle, views, entries, shown, granted, state, held, links];
}
