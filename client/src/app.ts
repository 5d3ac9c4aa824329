/**
 * The program itself: name, version, identifier, how it was installed, and application-level
 * events.
 *
 * @packageDocumentation
 */
import { Channel, invoke, unregisterCallback } from './core.js';
import { shellVersionCommand } from './fixed-names.js';

/** How the program was installed, or null when the host does not know. */
export type BundleType = 'deb' | 'rpm' | 'appimage' | 'msi' | 'nsis';

/** The program's name. */
export function getName(): Promise<string> {
    return invoke<string>('plugin:app|name');
}

/** The program's version, such as `"1.0.0"`. */
export function getVersion(): Promise<string> {
    return invoke<string>('plugin:app|version');
}

/** The program's identifier, `"app.kelvaro.desktop"`. */
export function getIdentifier(): Promise<string> {
    return invoke<string>('plugin:app|identifier');
}

/** The version of the desktop shell layer under the program. */
export function getShellVersion(): Promise<string> {
    return invoke<string>(shellVersionCommand);
}

/** The kind of package the program was installed from, or null when it names none of them. */
export function getBundleType(): Promise<BundleType | null> {
    return invoke<BundleType | null>('plugin:app|bundle_type');
}

/**
 * Listens to an application-level event of the host. The host keeps the listener until it is
 * stopped or the page's web view goes away. This desktop program fires no application-level
 * event yet: the listener is ready for when it does.
 *
 * @param event - the event's name.
 * @param handler - receives each event's payload, in order.
 * @returns a promise for a function that stops the listener (stopping twice is harmless).
 * @throws the promise rejects with the host's text when the command fails; nothing stays
 *   registered then.
 */
export async function onAppEvent<T>(event: string, handler: (payload: T) => void): Promise<() => Promise<void>> {
    const channel = new Channel<T>(handler);
    try {
        await invoke<null>('plugin:app|register_listener', { event, handler: channel });
    } catch (e) {
        unregisterCallback(channel.id);
        throw e;
    }
    return async () => {
        channel.onmessage = () => {};
        await invoke<null>('plugin:app|remove_listener', { event, channelId: channel.id });
    };
}
