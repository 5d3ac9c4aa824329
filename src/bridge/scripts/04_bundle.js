// The bridge bundle: prototype freeze, pattern, ipc, callbacks and invoke, event dispatcher.
(function () {
  var bridge = window.__SASH_BRIDGE__;
  function define(name, value) { Object.defineProperty(bridge, name, { value: value }); }

  /* prototype freeze */
  __FREEZE_PROTOTYPE__

  /* pattern */
  function deepFreeze(object) {
    Object.getOwnPropertyNames(object).forEach(function (name) {
      var value = object[name];
      if (value && typeof value === 'object') deepFreeze(value);
    });
    return Object.freeze(object);
  }
  define('__SASH_PATTERN__', deepFreeze({ pattern: 'brownfield' }));

  /* ipc: the brownfield pattern hands every message to the transport unchanged */
  define('ipc', Object.freeze(function (message) { bridge.postMessage(message); }));

  /* core */
  var osName = bridge.__osName;
  define('convertFileSrc', function (filePath, protocol) {
    protocol = protocol === undefined ? 'asset' : protocol;
    var path = encodeURIComponent(filePath);
    return osName === 'windows' ? 'http://' + protocol + '.localhost/' + path : protocol + '://localhost/' + path;
  });

  var callbacks = new Map();
  define('callbacks', callbacks);
  // Identifiers are random 32-bit words, drawn from the system's source a batch at a time: every
  // call takes two, and one draw per call costs more than the rest of the bookkeeping.
  var randomWords = new Uint32Array(64);
  var wordsLeft = 0;
  function randomWord() {
    if (wordsLeft === 0) {
      window.crypto.getRandomValues(randomWords);
      wordsLeft = randomWords.length;
    }
    return randomWords[--wordsLeft];
  }
  function newId() {
    var id;
    do { id = randomWord(); } while (callbacks.has(id));
    return id;
  }
  define('transformCallback', function (callback, once) {
    var id = newId();
    callbacks.set(id, once ? function (data) { callbacks.delete(id); return callback && callback(data); } : callback);
    return id;
  });
  define('unregisterCallback', function (id) { callbacks.delete(id); });
  define('runCallback', function (id, data) {
    var callback = callbacks.get(id);
    if (callback) callback(data);
    else console.warn('[bridge] could not find callback id ' + id + '; the page may have reloaded while a call was pending');
  });

  // The host's answers: [id, data]. One argument, so that the engine runs an answer whose data is
  // JSON without compiling the script.
  define('deliver', function (answer) { bridge.runCallback(answer[0], answer[1]); });
  // Bytes too many to write as numbers: [id, base64], handed on as the array of numbers.
  // An array filled first takes the numbers in place (16 MiB: about 25 ms where a loop over atob's
  // string takes 400).
  define('deliverBytes', function (answer) {
    var bytes;
    if (Uint8Array.fromBase64) bytes = Uint8Array.fromBase64(answer[1]);
    else {
      var text = atob(answer[1]);
      bytes = new Uint8Array(text.length);
      for (var j = 0; j < text.length; j++) bytes[j] = text.charCodeAt(j);
    }
    var numbers = new Array(bytes.length).fill(0);
    for (var i = 0; i < bytes.length; i++) numbers[i] = bytes[i];
    bridge.runCallback(answer[0], numbers);
  });

  var queue = [];
  var poller = null;
  define('invoke', function (cmd, payload, options) {
    if (payload === undefined) payload = {};
    return new Promise(function (resolve, reject) {
      // Two once-callbacks, as transformCallback makes them; whichever runs removes both.
      var callback = newId();
      callbacks.set(callback, function (result) { callbacks.delete(callback); callbacks.delete(error); resolve(result); });
      var error = newId();
      callbacks.set(error, function (e) { callbacks.delete(error); callbacks.delete(callback); reject(e); });
      var message = { cmd: cmd, callback: callback, error: error, payload: payload, options: options };
      if (bridge.ipc) return bridge.ipc(message);
      queue.push(function () { bridge.ipc(message); });
      if (poller === null) {
        poller = setInterval(function () {
          if (!bridge.ipc) return;
          clearInterval(poller);
          queue.splice(0).forEach(function (s) { s(); });
        }, 50);
      }
    });
  });

  /* event listener dispatcher */
  __EVENT_DISPATCHER__
})();
