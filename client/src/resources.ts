/**
 * Objects the host keeps for the page under resource identifiers.
 *
 * @packageDocumentation
 */
import { invoke } from './core.js';

export { Resource } from './core.js';

/**
 * Releases a resource by its identifier (`Resource.close` does this for its own).
 *
 * @param rid - the resource identifier.
 * @throws the promise rejects with `"The resource id <id> is invalid."` when the identifier names
 *   nothing: never made, already closed, or made by another web view.
 */
export async function close(rid: number): Promise<void> {
    await invoke<null>('plugin:resources|close', { rid });
}
