  // Runs the page callbacks of the listeners `ids` of `eventData.event`, each with the event and
  // its listener's identifier. Identifiers this document does not know are skipped.
  window.__internal_unstable_listeners_function_id__ = function (eventData, ids) {
    var store = window.__internal_unstable_listeners_object_id__;
    var listeners = (store && store[eventData.event]) || [];
    for (var i = 0; i < ids.length; i++) {
      var listener = listeners[ids[i]];
      if (!listener) continue;
      eventData.id = ids[i];
      bridge.runCallback(listener.handlerId, eventData);
    }
  };
