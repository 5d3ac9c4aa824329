/**
 * Events between the page and the host: {@link listen}, {@link once}, {@link emit},
 * {@link emitTo}, and the names of the host's own events ({@link HostEvent}).
 *
 * @packageDocumentation
 */
import { invoke, transformCallback, unregisterCallback } from './core.js';
import * as names from './fixed-names.js';

/**
 * Whom an event is for, or which events a listener wants. Labels name windows and web views (the
 * main window and its web view are both `"main"`).
 *
 * - `Any`: everything. A listener with it receives every event of its name.
 * - `AnyLabel`: any window or web view with that label.
 * - `App`: the application.
 * - `Window`, `Webview`, `WebviewWindow`: that window, that web view, that pair.
 */
export type EventTarget =
    | { kind: 'Any' }
    | { kind: 'AnyLabel'; label: string }
    | { kind: 'App' }
    | { kind: 'Window'; label: string }
    | { kind: 'Webview'; label: string }
    | { kind: 'WebviewWindow'; label: string };

/** An event as a handler receives it. */
export interface Event<T> {
    /** The event's name. */
    event: string;
    /** The identifier of the listener that receives it. */
    id: number;
    /** The payload that was emitted (null when none was). */
    payload: T;
}

/** A handler of events. */
export type EventCallback<T> = (event: Event<T>) => void;

/** Stops a listener: drops its page callback, then asks the host to forget it. */
export type UnlistenFn = () => Promise<void>;

/** Options of {@link listen} and {@link once}. */
export interface Options {
    /**
     * Which events the listener wants; a string is the label of an `AnyLabel` target. The default,
     * `{ kind: 'Any' }`, receives every event of the name.
     */
    target?: string | EventTarget;
}

/**
 * The host's own events. Window events go to their window (listen with a `Window` target, or
 * through `Window.listen` of the window module); drag events go to their web view.
 */
export enum HostEvent {
    /** The window's inner size changed; payload `{ width, height }` in physical pixels. */
    WINDOW_RESIZED = 'sash://resize',
    /** The window moved; payload `{ x, y }` in physical pixels. */
    WINDOW_MOVED = 'sash://move',
    /**
     * The user asks the window to close; payload null. While a page listens to it the window stays
     * open, and no command of the page may close it: listen only to save work, and unlisten soon.
     */
    WINDOW_CLOSE_REQUESTED = 'sash://close-requested',
    /** The window was destroyed; payload null. */
    WINDOW_DESTROYED = 'sash://destroyed',
    /** The window gained focus; payload null. */
    WINDOW_FOCUS = 'sash://focus',
    /** The window lost focus; payload null. */
    WINDOW_BLUR = 'sash://blur',
    /** The window's scale factor changed; payload `{ scaleFactor, size: { width, height } }`. */
    WINDOW_SCALE_FACTOR_CHANGED = 'sash://scale-change',
    /** The system theme changed; payload `"light"` or `"dark"`. */
    WINDOW_THEME_CHANGED = 'sash://theme-changed',
    /** A window was created; payload `{ label }`, to everyone. */
    WINDOW_CREATED = 'sash://window-created',
    /** A web view was created; payload `{ label }`, to everyone. */
    WEBVIEW_CREATED = 'sash://webview-created',
    /** Files are dragged into the web view; payload `{ paths, position: { x, y } }`. */
    DRAG_ENTER = 'sash://drag-enter',
    /** The drag moves over the web view; payload `{ position: { x, y } }`. */
    DRAG_OVER = 'sash://drag-over',
    /** The files were dropped; payload `{ paths, position: { x, y } }`. */
    DRAG_DROP = 'sash://drag-drop',
    /** The drag left without a drop; payload null. */
    DRAG_LEAVE = 'sash://drag-leave',
}

// Keeps the enum in step with the host's prefix.
void (HostEvent.WINDOW_RESIZED satisfies `${typeof names.eventPrefix}${string}`);

/** The target object that a string or an object stands for. */
function toTarget(target: string | EventTarget | undefined): EventTarget {
    if (target === undefined) return { kind: 'Any' };
    return typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target;
}

/** Drops a listener's page callback through the event internals object. */
function unregisterListener(event: string, eventId: number): void {
    const internals = (globalThis as Record<string, unknown>)[names.eventsObject] as
        | { unregisterListener(event: string, eventId: number): void }
        | undefined;
    internals?.unregisterListener(event, eventId);
}

async function unlisten(event: string, eventId: number): Promise<void> {
    unregisterListener(event, eventId);
    await invoke<null>('plugin:event|unlisten', { event, eventId });
}

/**
 * Listens to an event.
 *
 * @param event - the event's name: letters, digits, `-`, `/`, `:` and `_` only.
 * @param handler - receives each event.
 * @param options - `target`: which events the listener wants (every one of the name by default).
 * @returns a promise for a function that stops the listener.
 * @throws the promise rejects with the host's text for an invalid name or target (inside its
 *   "invalid args" text); nothing stays registered then.
 *
 * @example
 * ```ts
 * const stop = await listen<string>('lesson-done', (e) => console.log(e.payload));
 * await stop();
 * ```
 */
export async function listen<T>(event: string, handler: EventCallback<T>, options?: Options): Promise<UnlistenFn> {
    const handlerId = transformCallback(handler);
    let eventId: number;
    try {
        eventId = await invoke<number>('plugin:event|listen', { event, target: toTarget(options?.target), handler: handlerId });
    } catch (e) {
        unregisterCallback(handlerId);
        throw e;
    }
    return () => unlisten(event, eventId);
}

/**
 * Listens to the next event of a name only: the listener stops before the handler runs.
 *
 * @param event - the event's name.
 * @param handler - receives the one event.
 * @param options - as for {@link listen}.
 * @returns a promise for a function that stops the listener early.
 * @throws as {@link listen}.
 */
export async function once<T>(event: string, handler: EventCallback<T>, options?: Options): Promise<UnlistenFn> {
    let done = false;
    return listen<T>(event, (e) => {
        if (done) return;
        done = true;
        // The event carries its listener's identifier: the listener may fire before listen answers.
        void unlisten(event, e.id).catch(() => {});
        handler(e);
    }, options);
}

/**
 * Emits an event to every listener of its name, in every web view.
 *
 * @param event - the event's name.
 * @param payload - any JSON value; absent is null.
 * @throws the promise rejects with the host's text for an invalid name.
 */
export async function emit<T>(event: string, payload?: T): Promise<void> {
    await invoke<null>('plugin:event|emit', { event, payload });
}

/**
 * Emits an event to the listeners whose target matches `target`. A listener with the `Any` target
 * always matches. Otherwise: `Any` reaches every listener; `App` reaches `App` listeners; a label
 * string (`AnyLabel`) reaches every listener with that label; `Window`, `Webview` and
 * `WebviewWindow` reach the listeners of the same kind and label, and `AnyLabel` listeners of
 * that label.
 *
 * @param target - a label (for an `AnyLabel` target) or a target object.
 * @param event - the event's name.
 * @param payload - any JSON value; absent is null.
 * @throws the promise rejects with the host's text for an invalid name or target.
 */
export async function emitTo<T>(target: string | EventTarget, event: string, payload?: T): Promise<void> {
    await invoke<null>('plugin:event|emit_to', { target: toTarget(target), event, payload });
}
