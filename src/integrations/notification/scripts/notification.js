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

  // A constructed notification is a plain object: the call's outcome is not awaited. The title goes
  // into the caller's options object, or into a copy of one that cannot take it (a frozen one).
  window.Notification = function (title, options) {
    var opts = options || {};
    opts.title = title;
    if (opts.title !== title && typeof opts === 'object') opts = Object.assign({}, opts, { title: title });
    Object.freeze(opts);
    bridge.invoke('plugin:notification|notify', { options: opts });
  };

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
