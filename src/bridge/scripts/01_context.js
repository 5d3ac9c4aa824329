// The page-context flag and the bridge internals object.
Object.defineProperty(window, 'isSash', { value: true });
if (!window.__SASH_BRIDGE__) {
  Object.defineProperty(window, '__SASH_BRIDGE__', { value: {} });
  Object.defineProperty(window.__SASH_BRIDGE__, 'plugins', { value: {} });
}
