// The notification integration's page script: the page's Web notifications go to the host, which
// shows them as desktop notifications. Filled in by the host: whether the page runs on Windows.
(function () {
  var bridge = window.__SASH_BRIDGE__;
  var isWindows = __IS_WINDOWS__;
  var permission = 'default';
  var setting = false;

  function store(value) {
    setting = true;
    try {
      window.Notification.permission = value;
    } finally {
      setting = false;
    }
  }

  function storeAnswer(answer) {
    store(answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer);
  }

  // The host always permits notifications; on Windows the page starts from its own stored value.
  function isPermissionGranted() {
    if (isWindows) return Promise.resolve(permission === 'granted');
    return bridge.invoke('plugin:notification|is_permission_granted');
  }

  // The handlers set as `onclick` and `onclose`, per notification.
  var handlers = new WeakMap();

  // What the host tells a notification: a click on it (with the token that lets the click bring the
  // window forward, unless a listener prevents it) or its closing, after which it hears nothing.
  function listen(target) {
    var id = bridge.transformCallback(function (message) {
      if (!message || typeof message !== 'object') return;
      if (message.event === 'click') {
        var event = new Event('click', { cancelable: true });
        target.dispatchEvent(event);
        if (!event.defaultPrevented)
          bridge.invoke('plugin:notification|clicked', { token: String(message.token) }).catch(function () {});
      } else if (message.event === 'close') {
        bridge.unregisterCallback(id);
        target.dispatchEvent(new Event('close'));
      }
    });
    return '__CHANNEL__:' + id;
  }

  // A constructed notification has no members of its own; it hears its clicks and closing as
  // events. The call's outcome is not awaited. The title goes into the caller's options object, or
  // into a copy of one that cannot take it (a frozen one).
  window.Notification = function (title, options) {
    var opts = options || {};
    opts.title = title;
    if (opts.title !== title && typeof opts === 'object') opts = Object.assign({}, opts, { title: title });
    Object.freeze(opts);
    var target = new EventTarget();
    Object.setPrototypeOf(target, window.Notification.prototype);
    handlers.set(target, {});
    ['click', 'close'].forEach(function (type) {
      target.addEventListener(type, function (event) {
        var handler = handlers.get(target)['on' + type];
        if (typeof handler === 'function' && handler.call(target, event) === false) event.preventDefault();
      });
    });
    bridge.invoke('plugin:notification|notify', { options: opts, events: listen(target) });
    return target;
  };
  // Made as a class that extends EventTarget is: its instances and the constructor itself inherit
  // from EventTarget's, so every engine takes a notification for an EventTarget.
  window.Notification.prototype = Object.create(EventTarget.prototype, {
    constructor: { value: window.Notification, writable: true, configurable: true },
  });
  Object.setPrototypeOf(window.Notification, EventTarget);
  ['onclick', 'onclose'].forEach(function (name) {
    Object.defineProperty(window.Notification.prototype, name, {
      configurable: true,
      enumerable: true,
      get: function () {
        var own = handlers.get(this);
        return own && typeof own[name] === 'function' ? own[name] : null;
      },
      set: function (value) {
        var own = handlers.get(this);
        if (own) own[name] = typeof value === 'function' ? value : null;
      },
    });
  });

  window.Notification.requestPermission = async function () {
    var answer = await bridge.invoke('plugin:notification|request_permission');
    storeAnswer(answer);
    return answer;
  };

  Object.defineProperty(window.Notification, 'permission', {
    enumerable: true,
    get: function () { return permission; },
    set: function (value) {
      if (!setting) throw new Error('Readonly property');
      permission = value;
    },
  });

  isPermissionGranted().then(function (granted) {
    store(granted === null ? 'default' : granted ? 'granted' : 'denied');
  });
})();
