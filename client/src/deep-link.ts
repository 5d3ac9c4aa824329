/**
 * `kelvaro:` links. A link opened on the desktop (in an e-mail, on the course's web site) starts
 * the program with it; the page reads it once it has loaded.
 *
 * The program learns its link only when it starts: a link opened while the program already runs
 * starts another instance of the program with its own window, which reads that link. So a page
 * hears of at most one link, the one its program was started with.
 *
 * ```ts
 * import { deepLink } from '@kelvaro/desktop';
 *
 * await deepLink.onOpenUrl(([link]) => {
 *     const lesson = new URL(link).searchParams.get('bai');   // kelvaro://bai-hoc?bai=5
 *     if (lesson) console.log('mở bài', lesson);
 * });
 * ```
 *
 * @packageDocumentation
 */
import { invoke } from './core.js';

/**
 * The link the program was started with, as one-element list, or `null` when it was started
 * without one. The scheme is in lower case: `KELVARO://Bai` reads `kelvaro://Bai`.
 */
export function getCurrent(): Promise<string[] | null> {
    return invoke<string[] | null>('plugin:deep-link|get_current');
}

/**
 * Calls `handler` once with the links the program was started with, when it was started with
 * one; otherwise never. (The desktop announces the link while the program starts, before any page
 * has loaded, so there is no later announcement to wait for.)
 *
 * @returns a promise that settles once `handler` has run, or once it is known that it will not.
 */
export async function onOpenUrl(handler: (urls: string[]) => void): Promise<void> {
    const current = await getCurrent();
    if (current) handler(current);
}
