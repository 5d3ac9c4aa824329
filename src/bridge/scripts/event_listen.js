// Files a listener in the page's store: the store and the entry for the event name are made when
// missing, then the listener is defined on the entry under its identifier. Filled in by the host.
(function () {
  var store = window.__internal_unstable_listeners_object_id__;
  if (!store) {
    store = Object.create(null);
    window.__internal_unstable_listeners_object_id__ = store;
  }
  var name = __EVENT_NAME__;
  if (!store[name]) store[name] = Object.create(null);
  Object.defineProperty(store[name], __EVENT_ID__, {
    value: { target: __EVENT_TARGET__, handlerId: __HANDLER_ID__ },
    configurable: true, writable: false, enumerable: false
  });
})();
