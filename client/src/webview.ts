/**
 * The desktop's web views: where each sits in its window, and the events the host sends to one.
 *
 * @packageDocumentation
 */
import { invoke, NOT_DESKTOP } from './core.js';
import { bridgeInternals } from './internals.js';
import { listen, once, type EventCallback, type UnlistenFn } from './event.js';
import type { PhysicalPosition, PhysicalSize } from './window.js';

/**
 * A web view of the desktop program, named by its label. Making a `Webview` creates nothing: it
 * names one. Every method's promise rejects with `"webview not found"` when no web view has the
 * label.
 */
export class Webview {
    /** The web view's label (the main window's is `"main"`). */
    readonly label: string;
    /** The label of the window that holds it. */
    readonly windowLabel: string;

    /**
     * @param label - the web view's label.
     * @param windowLabel - its window's label; the same label by default.
     */
    constructor(label: string, windowLabel: string = label) {
        this.label = label;
        this.windowLabel = windowLabel;
    }

    /** Every web view of the program, in the host's order. */
    static async getAll(): Promise<Webview[]> {
        const all = await invoke<{ windowLabel: string; label: string }[]>('plugin:webview|get_all_webviews');
        return all.map((w) => new Webview(w.label, w.windowLabel));
    }

    /** The web view of the document that calls it. @throws Error outside the desktop program. */
    static getCurrent(): Webview {
        return getCurrentWebview();
    }

    /** The web view's top-left corner inside its window's client area, physical pixels. */
    position(): Promise<PhysicalPosition> {
        return invoke('plugin:webview|webview_position', { label: this.label });
    }

    /** The web view's size, physical pixels. */
    size(): Promise<PhysicalSize> {
        return invoke('plugin:webview|webview_size', { label: this.label });
    }

    /**
     * Listens to events for this web view: the host's drag events (`HostEvent.DRAG_DROP`, …) and
     * what a page emits to it.
     *
     * @param event - the event's name.
     * @param handler - receives each event.
     * @returns a promise for a function that stops the listener.
     */
    listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
        return listen(event, handler, { target: { kind: 'Webview', label: this.label } });
    }

    /** As {@link Webview.listen}, for the next event only. */
    once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
        return once(event, handler, { target: { kind: 'Webview', label: this.label } });
    }
}

/**
 * The web view of the document that calls it (labels from the bridge's metadata).
 *
 * @throws Error with `NOT_DESKTOP` outside the desktop program.
 */
export function getCurrentWebview(): Webview {
    const metadata = bridgeInternals()?.metadata;
    if (!metadata) throw new Error(NOT_DESKTOP);
    return new Webview(metadata.currentWebview.label, metadata.currentWindow.label);
}

/** Every web view of the program: as {@link Webview.getAll}. */
export function getAllWebviews(): Promise<Webview[]> {
    return Webview.getAll();
}
