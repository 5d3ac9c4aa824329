/**
 * Calls to the desktop host: {@link invoke}, page callbacks, {@link Channel}, {@link Resource}.
 *
 * Everything here goes through the bridge internals object that the host injects into every
 * document. Outside the desktop program (a plain browser tab) {@link isDesktop} is false and calls
 * reject with {@link NOT_DESKTOP}.
 *
 * @packageDocumentation
 */
import * as names from './fixed-names.js';
import { bridgeInternals, type BridgeInternals } from './internals.js';

/** The payload of a call: an object of arguments (a `Channel` among them travels as its reference), or raw bytes. */
export type InvokeArgs = Record<string, unknown> | number[] | ArrayBuffer | Uint8Array;

/** Options of a call: extra request headers. */
export interface InvokeOptions {
    headers?: HeadersInit;
}

/** Rejection text (and thrown message) of a call made outside the desktop program. */
export const NOT_DESKTOP = 'the desktop bridge is not available: this page is not running inside the desktop program';

function requireInternals(): BridgeInternals {
    const bridge = bridgeInternals();
    if (!bridge) throw new Error(NOT_DESKTOP);
    return bridge;
}

/**
 * Whether the page runs inside the desktop program (its page-context flag is set).
 *
 * @returns `true` in the desktop program, `false` in a browser tab.
 */
export function isDesktop(): boolean {
    return (globalThis as Record<string, unknown>)[names.pageContextFlag] === true;
}

/**
 * Calls a command of the host.
 *
 * @param cmd - the full command name, such as `"plugin:window|title"`.
 * @param args - the payload: an object whose members are the arguments in lower camel case (the
 *   default is `{}`), or raw bytes (`ArrayBuffer`, `Uint8Array`, array of numbers).
 * @param options - extra request headers.
 * @returns a promise for the command's answer: a JSON value, or an `ArrayBuffer` for raw bytes.
 * @throws the promise rejects with the host's error text, a string: for instance
 *   `"Command plugin:window|close not allowed by ACL"` or `"window not found"`. Outside the
 *   desktop program it rejects with {@link NOT_DESKTOP}.
 */
export function invoke<T>(cmd: string, args: InvokeArgs = {}, options?: InvokeOptions): Promise<T> {
    const bridge = bridgeInternals();
    if (!bridge) return Promise.reject(NOT_DESKTOP);
    return bridge.invoke(cmd, args, options) as Promise<T>;
}

/**
 * Registers a page function in the bridge's callback registry, through which the host calls it.
 *
 * @param callback - the function; it receives what the host sends.
 * @param once - when true the entry removes itself before its first run.
 * @returns the callback identifier (an unsigned 32-bit number).
 * @throws Error with {@link NOT_DESKTOP} outside the desktop program.
 */
export function transformCallback<T = unknown>(callback?: (response: T) => void, once = false): number {
    return requireInternals().transformCallback((callback ?? (() => {})) as (data: never) => void, once);
}

/**
 * Removes a callback from the bridge's registry; an unknown identifier is ignored.
 *
 * @param id - an identifier from {@link transformCallback}.
 */
export function unregisterCallback(id: number): void {
    bridgeInternals()?.unregisterCallback(id);
}

/** What the host sends on a channel: a message with its index, or the end after `index` messages. */
type ChannelPacket<T> = { message: T; index: number } | { end: true; index: number };

/**
 * A stream of messages from the host to the page. Pass it as a command argument: it travels as
 * `"__CHANNEL__:<id>"`. The host numbers its messages; the channel hands them to
 * {@link Channel.onmessage} in that order, however they arrive, and unregisters itself once the
 * host's end message and every message before it have come.
 *
 * @typeParam T - the type of the messages.
 */
export class Channel<T = unknown> {
    /** The callback identifier through which the host reaches this channel. */
    readonly id: number;
    #onmessage: (message: T) => void;
    #nextIndex = 0;
    #pending = new Map<number, T>();
    #endIndex: number | undefined;

    /**
     * Makes a channel and registers its callback.
     *
     * @param onmessage - the function that receives each message, in the host's order.
     * @throws Error with {@link NOT_DESKTOP} outside the desktop program.
     */
    constructor(onmessage?: (message: T) => void) {
        this.#onmessage = onmessage ?? (() => {});
        this.id = transformCallback<ChannelPacket<T>>((packet) => this.#receive(packet));
    }

    #receive(packet: ChannelPacket<T>): void {
        if (!packet || typeof packet !== 'object') return;
        const index = packet.index;
        if (!Number.isInteger(index) || index < this.#nextIndex) return;
        if ('end' in packet) {
            this.#endIndex = index;
        } else if (index === this.#nextIndex) {
            this.#nextIndex++;
            this.#onmessage(packet.message);
            // Messages that came early, now in turn.
            while (this.#pending.has(this.#nextIndex)) {
                const message = this.#pending.get(this.#nextIndex) as T;
                this.#pending.delete(this.#nextIndex++);
                this.#onmessage(message);
            }
        } else {
            this.#pending.set(index, packet.message);
        }
        if (this.#endIndex !== undefined && this.#nextIndex >= this.#endIndex) this.#finish();
    }

    #finish(): void {
        this.#pending.clear();
        unregisterCallback(this.id);
    }

    /** The function that receives each message, in order. */
    get onmessage(): (message: T) => void {
        return this.#onmessage;
    }
    set onmessage(handler: (message: T) => void) {
        this.#onmessage = handler;
    }

    /** How the bridge serialises the channel: `"__CHANNEL__:<id>"`. */
    [names.toIpcMethod](): string {
        return `${names.channelPrefix}${this.id}`;
    }

    /** The channel reference, `"__CHANNEL__:<id>"`. */
    toJSON(): string {
        return this[names.toIpcMethod]();
    }
}

/**
 * An object that the host keeps for this page under a numeric resource identifier (an image, for
 * instance). The host releases it when {@link Resource.close} is called or when the page's web
 * view is destroyed.
 */
export class Resource {
    readonly #rid: number;

    /** @param rid - the resource identifier the host answered. */
    constructor(rid: number) {
        this.#rid = rid;
    }

    /** The resource identifier: a positive integer, never reused while the program runs. */
    get rid(): number {
        return this.#rid;
    }

    /**
     * Releases the resource in the host; the identifier names nothing afterwards.
     *
     * @throws the promise rejects with `"The resource id <id> is invalid."` when the identifier
     *   names nothing (already closed, or never this page's).
     */
    async close(): Promise<void> {
        await invoke<null>('plugin:resources|close', { rid: this.#rid });
    }
}

/**
 * The address under which the web view serves a file or a custom scheme's path.
 *
 * @param filePath - the file path (or, for another scheme, its path).
 * @param protocol - the scheme; `"asset"` by default.
 * @returns the address: `asset://localhost/<path>` on Linux, `http://asset.localhost/<path>` on
 *   Windows, the path percent-encoded.
 * @throws Error with {@link NOT_DESKTOP} outside the desktop program.
 */
export function convertFileSrc(filePath: string, protocol = names.assetScheme): string {
    return requireInternals().convertFileSrc(filePath, protocol);
}
