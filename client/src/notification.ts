/**
 * Desktop notifications. The program already gives every document a `window.Notification` that
 * hands notifications to the desktop; this module is the same thing with promises and types. It
 * sends through the same command and reads the permission the page's own `Notification` keeps, so
 * the two never disagree and a notification is never shown twice.
 *
 * ```ts
 * import { notification } from '@kelvaro/desktop';
 *
 * if (!(await notification.isPermissionGranted())) await notification.requestPermission();
 * await notification.sendNotification({ title: 'Bài 5 đã sẵn sàng', body: 'Hôm nay: thì quá khứ (Perfekt)' });
 * ```
 *
 * @packageDocumentation
 */
import { invoke } from './core.js';

/**
 * The page's permission to show notifications, as `Notification.permission` reads it: `"default"`
 * until the page has asked, then `"granted"` or `"denied"`.
 */
export type PermissionState = 'default' | 'granted' | 'denied';

/** When a notification is due; read and checked by the desktop, which shows notifications at once. */
export type Schedule =
    | { at: { date: string; repeating?: boolean; allowWhileIdle?: boolean } }
    | { interval: { interval: Record<string, number>; allowWhileIdle?: boolean } }
    | { every: { interval: string; count: number; allowWhileIdle?: boolean } };

/** A file shown with the notification on systems that show attachments. */
export interface Attachment {
    id: string;
    /** An absolute URL. */
    url: string;
}

/**
 * What a notification says. This desktop shows `title`, `body` and plays `sound`; the other
 * members are checked for their type and kept for systems that use them. Members set to `null`
 * count as absent (except the booleans and `id`, which must be of their type when given).
 */
export interface NotificationData {
    /** A 32-bit signed integer; a random one when absent. */
    id?: number;
    channelId?: string | null;
    /** The first line; the program's name ("Kelvaro") when absent. At most 1024 bytes are shown. */
    title?: string | null;
    /** The text under the title. At most 65536 bytes are shown. */
    body?: string | null;
    schedule?: Schedule | null;
    largeBody?: string | null;
    summary?: string | null;
    actionTypeId?: string | null;
    group?: string | null;
    groupSummary?: boolean;
    /**
     * `"Default"` plays the desktop's notification sound; `"IM"`, `"Mail"`, `"Reminder"`, `"SMS"`,
     * `"Alarm"`, `"Alarm2"` … `"Alarm10"`, `"Call"`, `"Call2"` … `"Call10"` name sounds of their own
     * on Windows. Absent or any other text: no sound.
     */
    sound?: string | null;
    inboxLines?: string[];
    /** Kept with the notification. */
    icon?: string | null;
    largeIcon?: string | null;
    iconColor?: string | null;
    attachments?: Attachment[];
    extra?: Record<string, unknown>;
    ongoing?: boolean;
    autoCancel?: boolean;
    /** No effect here: a notification is silent because it has no `sound`. */
    silent?: boolean;
}

// The page's own Notification, as the program replaces it in every document.
interface PageNotification {
    readonly permission: PermissionState;
    requestPermission(): Promise<string>;
}

function pageNotification(): PageNotification | undefined {
    const n = (globalThis as { Notification?: unknown }).Notification;
    return typeof n === 'function' ? (n as unknown as PageNotification) : undefined;
}

/**
 * Whether the page may show notifications. Once the page's `Notification.permission` is decided
 * this is what it says; before that, the desktop's answer (always `true` on this desktop). Call
 * {@link requestPermission} once to have both say yes.
 */
export async function isPermissionGranted(): Promise<boolean> {
    const page = pageNotification();
    if (page && page.permission !== 'default') return page.permission === 'granted';
    return invoke<boolean>('plugin:notification|is_permission_granted');
}

/**
 * Asks for the permission to show notifications, through the page's `Notification` so that its
 * `permission` follows the answer. The desktop asks the user nothing and answers `"granted"`.
 *
 * @returns the permission now.
 */
export async function requestPermission(): Promise<PermissionState> {
    const page = pageNotification();
    const answer = page
        ? await page.requestPermission()
        : await invoke<string>('plugin:notification|request_permission');
    return answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : (answer as PermissionState);
}

/**
 * Shows a notification on the desktop.
 *
 * @param options - what it says, or only its title.
 * @returns a promise that resolves once the desktop has taken the notification (not when it is
 *   shown: a desktop without a notification service shows nothing and says nothing).
 * @throws rejects with the desktop's text for options of the wrong type, for instance
 *   `"invalid args `options` for command `notify`: …"`.
 */
export async function sendNotification(options: NotificationData | string): Promise<void> {
    const data = typeof options === 'string' ? { title: options } : options;
    await invoke<null>('plugin:notification|notify', { options: data });
}
