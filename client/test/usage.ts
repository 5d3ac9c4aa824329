// Type-checked only (tsc --noEmit, strict): the library used as a page developer writes it. A
// change to a declared type that breaks such code fails the check.
import { Channel, invoke, isDesktop, app, event, image, path, window as win, webview } from '../src/index.js';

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
    void [size, where, theme, monitor, all, focused, pixels, dir, bundle, views];
}
