/**
 * The page client library of the Kelvaro desktop program.
 *
 * ```ts
 * import { isDesktop, invoke, window as win, event } from '@kelvaro/desktop';
 * ```
 *
 * @packageDocumentation
 */
export * from './core.js';
export * as event from './event.js';
export * as app from './app.js';
export * as window from './window.js';
export * as webview from './webview.js';
export * as image from './image.js';
export * as path from './path.js';
export * as resources from './resources.js';
export * as menu from './menu.js';
export * as tray from './tray.js';
export * as notification from './notification.js';
export * as globalShortcut from './global-shortcut.js';
export * as deepLink from './deep-link.js';
