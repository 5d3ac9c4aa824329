// The event group's page-side internals: `unregisterListener(event, eventId)` drops the callback of
// a listener; its record stays in the store.
Object.defineProperty(window, '__SASH_EVENTS__', {
  value: Object.freeze({
    unregisterListener: function (event, eventId) {
      var store = window.__internal_unstable_listeners_object_id__;
      var listeners = store && store[event];
      var listener = listeners && listeners[eventId];
      if (listener) window.__SASH_BRIDGE__.unregisterCallback(listener.handlerId);
    }
  })
});
