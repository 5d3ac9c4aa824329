/**
 * The desktop's windows: geometry, state, theme, monitors and the cursor, and the events the host
 * sends to a window. Sizes and positions are physical pixels (integers).
 *
 * @packageDocumentation
 */
import { invoke, NOT_DESKTOP } from './core.js';
import { bridgeInternals } from './internals.js';
import { HostEvent, listen, once, type EventCallback, type UnlistenFn } from './event.js';

/** A size in physical pixels. */
export interface PhysicalSize {
    width: number;
    height: number;
}

/** A position in physical pixels. */
export interface PhysicalPosition {
    x: number;
    y: number;
}

/** The system's colour scheme. */
export type Theme = 'light' | 'dark';

/** A monitor: its whole area and the part windows may use, in physical pixels of the desktop. */
export interface Monitor {
    /** The monitor's name (the output's name on Linux), or null when the system gives none. */
    name: string | null;
    size: PhysicalSize;
    position: PhysicalPosition;
    /** The area left to windows (without panels and task bars). */
    workArea: { position: PhysicalPosition; size: PhysicalSize };
    scaleFactor: number;
}

/** The label of the document's own window, from the bridge's metadata. */
function currentWindowLabel(): string {
    const label = bridgeInternals()?.metadata?.currentWindow.label;
    if (label === undefined) throw new Error(NOT_DESKTOP);
    return label;
}

/**
 * A window of the desktop program, named by its label. Making a `Window` creates no window: it
 * names one, and every method asks the host about the window of that label now.
 *
 * Every method's promise rejects with `"window not found"` when no window has the label, and
 * with the not-allowed text when the page may not call the command.
 */
export class Window {
    /** The window's label (the main window's is `"main"`). */
    readonly label: string;

    /** @param label - the label of an existing window. */
    constructor(label: string) {
        this.label = label;
    }

    /**
     * Every window of the program.
     *
     * @returns the windows, in the host's order.
     */
    static async getAll(): Promise<Window[]> {
        const labels = await invoke<string[]>('plugin:window|get_all_windows');
        return labels.map((label) => new Window(label));
    }

    /** The window of the document that calls it. @throws Error outside the desktop program. */
    static getCurrent(): Window {
        return getCurrentWindow();
    }

    #get<T>(command: string): Promise<T> {
        return invoke<T>(`plugin:window|${command}`, { label: this.label });
    }

    /** The window's title. */
    title(): Promise<string> { return this.#get('title'); }
    /** The size of the window's client area (without the frame). */
    innerSize(): Promise<PhysicalSize> { return this.#get('inner_size'); }
    /** The size of the window with its frame. */
    outerSize(): Promise<PhysicalSize> { return this.#get('outer_size'); }
    /** The position of the client area's top-left corner on the desktop. */
    innerPosition(): Promise<PhysicalPosition> { return this.#get('inner_position'); }
    /** The position of the frame's top-left corner on the desktop. */
    outerPosition(): Promise<PhysicalPosition> { return this.#get('outer_position'); }
    /** Physical pixels per logical pixel of the window's monitor. */
    scaleFactor(): Promise<number> { return this.#get('scale_factor'); }
    /** The window's colour scheme, or null when the system tells none. */
    theme(): Promise<Theme | null> { return this.#get('theme'); }
    /** Whether the window has the keyboard focus. */
    isFocused(): Promise<boolean> { return this.#get('is_focused'); }
    /** Whether the window is maximised. */
    isMaximized(): Promise<boolean> { return this.#get('is_maximized'); }
    /** Whether the window is minimised. */
    isMinimized(): Promise<boolean> { return this.#get('is_minimized'); }
    /** Whether the window fills the screen. */
    isFullscreen(): Promise<boolean> { return this.#get('is_fullscreen'); }
    /** Whether the window is shown. */
    isVisible(): Promise<boolean> { return this.#get('is_visible'); }
    /** Whether the window has a frame and title bar. */
    isDecorated(): Promise<boolean> { return this.#get('is_decorated'); }
    /** Whether the user may resize the window. */
    isResizable(): Promise<boolean> { return this.#get('is_resizable'); }
    /** Whether the window may be maximised. */
    isMaximizable(): Promise<boolean> { return this.#get('is_maximizable'); }
    /** Whether the window may be minimised. */
    isMinimizable(): Promise<boolean> { return this.#get('is_minimizable'); }
    /** Whether the window may be closed by the user. */
    isClosable(): Promise<boolean> { return this.#get('is_closable'); }
    /** Whether the window takes input. */
    isEnabled(): Promise<boolean> { return this.#get('is_enabled'); }
    /** Whether the window stays above others. */
    isAlwaysOnTop(): Promise<boolean> { return this.#get('is_always_on_top'); }

    /** Maximises the window, or restores it when it is maximised. */
    async toggleMaximize(): Promise<void> {
        await this.#get<null>('internal_toggle_maximize');
    }

    /**
     * Listens to events for this window: the host's window events ({@link HostEvent}) and what a
     * page emits to it.
     *
     * @param event - the event's name, such as `HostEvent.WINDOW_RESIZED`.
     * @param handler - receives each event.
     * @returns a promise for a function that stops the listener.
     * @throws the promise rejects with the host's text for an invalid name.
     */
    listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
        return listen(event, handler, { target: { kind: 'Window', label: this.label } });
    }

    /** As {@link Window.listen}, for the next event only. */
    once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
        return once(event, handler, { target: { kind: 'Window', label: this.label } });
    }

    /** Calls `handler` with the new inner size whenever the window is resized. */
    onResized(handler: (size: PhysicalSize) => void): Promise<UnlistenFn> {
        return this.listen<PhysicalSize>(HostEvent.WINDOW_RESIZED, (e) => handler(e.payload));
    }

    /** Calls `handler` with the new position whenever the window moves. */
    onMoved(handler: (position: PhysicalPosition) => void): Promise<UnlistenFn> {
        return this.listen<PhysicalPosition>(HostEvent.WINDOW_MOVED, (e) => handler(e.payload));
    }

    /** Calls `handler` with `true` when the window gains focus and `false` when it loses it. */
    async onFocusChanged(handler: (focused: boolean) => void): Promise<UnlistenFn> {
        const stopFocus = await this.listen(HostEvent.WINDOW_FOCUS, () => handler(true));
        let stopBlur: UnlistenFn;
        try {
            stopBlur = await this.listen(HostEvent.WINDOW_BLUR, () => handler(false));
        } catch (e) {
            await stopFocus().catch(() => {});
            throw e;
        }
        return async () => {
            await Promise.all([stopFocus(), stopBlur()]);
        };
    }

    /** Calls `handler` with the new theme whenever the system theme changes. */
    onThemeChanged(handler: (theme: Theme) => void): Promise<UnlistenFn> {
        return this.listen<Theme>(HostEvent.WINDOW_THEME_CHANGED, (e) => handler(e.payload));
    }

    /** Calls `handler` when the window's scale factor changes. */
    onScaleChanged(handler: (change: { scaleFactor: number; size: PhysicalSize }) => void): Promise<UnlistenFn> {
        return this.listen<{ scaleFactor: number; size: PhysicalSize }>(HostEvent.WINDOW_SCALE_FACTOR_CHANGED,
            (e) => handler(e.payload));
    }
}

/**
 * The window of the document that calls it (its label comes from the bridge's metadata).
 *
 * @throws Error with `NOT_DESKTOP` outside the desktop program.
 */
export function getCurrentWindow(): Window {
    return new Window(currentWindowLabel());
}

/** Every window of the program: as {@link Window.getAll}. */
export function getAllWindows(): Promise<Window[]> {
    return Window.getAll();
}

function currentWindowCall<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    let label: string;
    try {
        label = currentWindowLabel();
    } catch {
        return Promise.reject(NOT_DESKTOP);
    }
    return invoke<T>(`plugin:window|${command}`, { label, ...args });
}

/** The monitor that holds most of the current window, or null when none does. */
export function currentMonitor(): Promise<Monitor | null> {
    return currentWindowCall('current_monitor');
}

/** The system's primary monitor, or null when it names none. */
export function primaryMonitor(): Promise<Monitor | null> {
    return currentWindowCall('primary_monitor');
}

/** Every monitor of the desktop. */
export function availableMonitors(): Promise<Monitor[]> {
    return currentWindowCall('available_monitors');
}

/**
 * The monitor that holds a point of the desktop.
 *
 * @param x - the point's horizontal position, physical pixels.
 * @param y - the point's vertical position, physical pixels.
 * @returns the monitor, or null when the point is on none.
 * @throws the promise rejects with the host's "invalid args" text when x or y is not a number.
 */
export function monitorFromPoint(x: number, y: number): Promise<Monitor | null> {
    return currentWindowCall('monitor_from_point', { x, y });
}

/** The mouse cursor's position on the desktop, physical pixels. */
export function cursorPosition(): Promise<PhysicalPosition> {
    return currentWindowCall('cursor_position');
}
