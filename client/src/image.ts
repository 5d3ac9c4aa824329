/**
 * Images that the host keeps for the page (for tray icons and menus): made from RGBA pixels.
 *
 * @packageDocumentation
 */
import { invoke, Resource } from './core.js';
import type { PhysicalSize } from './window.js';

/**
 * An image held by the host under a resource identifier. Close it when done; the host also
 * releases it with the page's web view.
 */
export class Image extends Resource {
    /**
     * Makes an image from pixels.
     *
     * @param rgba - the pixels, row by row, four bytes (red, green, blue, alpha) each.
     * @param width - the width in pixels, a positive integer.
     * @param height - the height in pixels, a positive integer.
     * @returns a promise for the image.
     * @throws the promise rejects with the host's text when the sizes are not positive integers
     *   or the bytes do not fit them, e.g. `"the RGBA data has 12 bytes, but a 2x2 image needs 16"`.
     */
    static async new(rgba: Uint8Array | number[], width: number, height: number): Promise<Image> {
        const rid = await invoke<number>('plugin:image|new', { rgba: Array.from(rgba), width, height });
        return new Image(rid);
    }

    /**
     * The image's pixels.
     *
     * @returns the RGBA bytes, row by row.
     * @throws the promise rejects with `"The resource id <id> is invalid."` after `close()`.
     */
    async rgba(): Promise<Uint8Array> {
        const bytes = await invoke<number[] | ArrayBuffer>('plugin:image|rgba', { rid: this.rid });
        return bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : Uint8Array.from(bytes);
    }

    /**
     * The image's size in pixels.
     *
     * @throws the promise rejects with `"The resource id <id> is invalid."` after `close()`.
     */
    size(): Promise<PhysicalSize> {
        return invoke<PhysicalSize>('plugin:image|size', { rid: this.rid });
    }
}
