/**
 * The bridge internals object that the host injects, as this library sees it. Not part of the
 * library's interface (index.ts does not export it).
 *
 * @packageDocumentation
 */
import * as names from './fixed-names.js';
import type { InvokeOptions } from './core.js';

/** The part of the bridge internals object this library uses. */
export interface BridgeInternals {
    invoke(cmd: string, payload?: unknown, options?: InvokeOptions): Promise<unknown>;
    transformCallback(callback: (data: never) => void, once?: boolean): number;
    unregisterCallback(id: number): void;
    convertFileSrc(filePath: string, protocol?: string): string;
    metadata?: { currentWindow: { label: string }; currentWebview: { label: string } };
    plugins?: Record<string, unknown>;
}

/** The bridge internals object, or undefined outside the desktop program. */
export function bridgeInternals(): BridgeInternals | undefined {
    const value = (globalThis as Record<string, unknown>)[names.internalsObject];
    return value && typeof value === 'object' ? (value as BridgeInternals) : undefined;
}
