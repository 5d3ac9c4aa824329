/**
 * The names through which this library and the desktop host meet. The host holds the same values
 * in one header of its own; the unit tests compare the two.
 *
 * @packageDocumentation
 */

/** Global object on `window` that the host's injected scripts define: `invoke`, callbacks, metadata. */
export const internalsObject = '__SASH_BRIDGE__';
/** Global flag, `true` in every document of the desktop program. */
export const pageContextFlag = 'isSash';
/** Member of the internals object that names the bridge pattern. */
export const patternProperty = '__SASH_PATTERN__';
/** Request header with the callback identifier of the result. */
export const callbackHeader = 'Sash-Callback';
/** Request header with the callback identifier of the error. */
export const errorHeader = 'Sash-Error';
/** Request header with the per-process invoke key. */
export const invokeKeyHeader = 'Sash-Invoke-Key';
/** Response header: `ok` or `error`. */
export const responseHeader = 'Sash-Response';
/** Request header of the channel fetch command: the data identifier. */
export const channelIdHeader = 'Sash-Channel-Id';
/** Invoke-key member of a posted message. */
export const invokeKeyField = '__sashInvokeKey';
/** Method through which an object serialises itself for the bridge. */
export const toIpcMethod = '__sashToIpc';
/** Reserved group of the channel fetch command. */
export const channelGroup = '__sash_channel__';
/** The channel fetch command. */
export const fetchCommand = 'plugin:__sash_channel__|fetch';
/** Attribute that marks an element as the window's drag region. */
export const dragRegionAttribute = 'data-sash-drag-region';
/** Scheme of the built-in asset origin. */
export const assetScheme = 'asset';
/** Host of the built-in asset origin. */
export const assetHost = 'asset.localhost';
/** Prefix of the host's own events (`sash://resize`, …). */
export const eventPrefix = 'sash://';
/** Global object of the event internals: `unregisterListener(event, eventId)`. */
export const eventsObject = '__SASH_EVENTS__';
/** Custom scheme of the command transport. */
export const ipcScheme = 'ipc';
/** The app group's command that answers the shell layer's version. */
export const shellVersionCommand = 'plugin:app|sash_version';

/** Prefix of a channel reference: `__CHANNEL__:<callback id>`. */
export const channelPrefix = '__CHANNEL__:';
