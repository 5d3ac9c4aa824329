/**
 * Keyboard shortcuts that work across the whole desktop, also while another program has the focus.
 * A shortcut reports each press and each release; it stays registered until it is unregistered or
 * the program ends, even when the page is reloaded.
 *
 * ```ts
 * import { globalShortcut } from '@kelvaro/desktop';
 *
 * await globalShortcut.register('CmdOrCtrl+Shift+L', (e) => {
 *     if (e.state === 'Pressed') console.log('Luyện nghe: phát lại câu vừa rồi');
 * });
 * ```
 *
 * @packageDocumentation
 */
import { invoke, Channel } from './core.js';

/**
 * One press or release of a registered shortcut. `shortcut` is the desktop's normal form of it,
 * not the text the page registered: `"CmdOrCtrl+Shift+a"` reports `"shift+control+KeyA"`.
 */
export interface ShortcutEvent {
    shortcut: string;
    /** The shortcut's number, the same for every text that names the same keys. */
    id: number;
    state: 'Pressed' | 'Released';
}

/** Receives a shortcut's presses and releases, in the order they happened. */
export type ShortcutHandler = (event: ShortcutEvent) => void;

/**
 * Registers shortcuts, in order.
 *
 * @param shortcuts - one shortcut text or several, modifiers first and one key last: `"Ctrl+Shift+K"`,
 *   `"CmdOrCtrl+Alt+F5"`, `"Alt + Space"`. Modifier names: `Ctrl`/`Control`, `Alt`/`Option`,
 *   `Shift`, `Super`/`Cmd`/`Command`, `CmdOrCtrl` (Ctrl on this desktop).
 * @param handler - receives every press and release of any of them.
 * @throws rejects with the desktop's text for a text it cannot read (`"Invalid hotkey format: …"`,
 *   `"Couldn't recognize …"`), or with `"HotKey already registered: …"` when another program (or
 *   this page, before) holds the keys. The shortcuts before the one refused stay registered.
 */
export async function register(shortcuts: string | string[], handler: ShortcutHandler): Promise<void> {
    await invoke<null>('plugin:global-shortcut|register', {
        shortcuts: [shortcuts].flat(),
        handler: new Channel<ShortcutEvent>(handler),
    });
}

/**
 * Gives shortcuts back to the desktop.
 *
 * @throws rejects with `"Failed to unregister hotkey: …"` for a shortcut that is not registered.
 */
export async function unregister(shortcuts: string | string[]): Promise<void> {
    await invoke<null>('plugin:global-shortcut|unregister', { shortcuts: [shortcuts].flat() });
}

/** Whether the program holds the shortcut (a shortcut another program holds answers `false`). */
export function isRegistered(shortcut: string): Promise<boolean> {
    return invoke<boolean>('plugin:global-shortcut|is_registered', { shortcut });
}
