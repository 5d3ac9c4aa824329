// The labels of the window and web view that host this document.
Object.defineProperty(window.__SASH_BRIDGE__, 'metadata', {
  value: { currentWindow: { label: __WINDOW_LABEL__ }, currentWebview: { label: __WEBVIEW_LABEL__ } }
});
