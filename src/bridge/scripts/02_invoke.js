// The transport: the "ipc" custom scheme first; after its first failure in this document, the
// message channel. Filled in by the host: the invoke key, the OS name and the payload encoder.
(function () {
  var bridge = window.__SASH_BRIDGE__;
  var invokeKey = __INVOKE_KEY__;
  var osName = __OS_NAME__;
  var encoder = __ENCODER__;
  var schemeFailed = false;

  // The message channel's answers run in the top document: a frame's call is refused in the frame.
  var isTop = window === window.top;
  function sendByMessage(message) {
    if (!isTop) {
      bridge.runCallback(message.error, 'the message channel serves the top document only; the call was not sent');
      return;
    }
    var options = Object.assign({}, message.options);
    options.customProtocolIpcBlocked = schemeFailed;
    var text = encoder.serialize({ cmd: message.cmd, callback: message.callback, error: message.error,
      options: options, payload: message.payload, __sashInvokeKey: invokeKey });
    // Where the engine carries a reply, an answer that is a value comes back as [id, value] in JSON;
    // "" when the host answered otherwise (a script) or not at all.
    if (window.ipc.postMessageWithReply) window.ipc.postMessageWithReply(text).then(takeReply);
    else window.ipc.postMessage(text);
  }
  function takeReply(text) {
    if (text) bridge.deliver(JSON.parse(text));
  }

  function decode(response) {
    var type = (response.headers.get('Content-Type') || '').split(',')[0].trim();
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  // The scheme address of each command called so far: computed once, not on every call.
  var urls = new Map();
  function schemeUrl(cmd) {
    var url = urls.get(cmd);
    if (url === undefined) {
      url = bridge.convertFileSrc(cmd, 'ipc');
      if (urls.size < 1024) urls.set(cmd, url);
    }
    return url;
  }

  function sendByScheme(message) {
    var encoded = encoder.encode(message.payload);
    var given = message.options && message.options.headers;
    var headers;
    if (given) {
      headers = new Headers(given);
      headers.set('Content-Type', encoded.contentType);
      headers.set('Sash-Callback', String(message.callback));
      headers.set('Sash-Error', String(message.error));
      headers.set('Sash-Invoke-Key', invokeKey);
    } else {
      // The common case, without a Headers object and its four calls into the engine.
      headers = { 'Content-Type': encoded.contentType, 'Sash-Callback': String(message.callback),
        'Sash-Error': String(message.error), 'Sash-Invoke-Key': invokeKey };
    }
    var id;
    fetch(schemeUrl(message.cmd), { method: 'POST', body: encoded.body, headers: headers })
      .then(function (response) {
        id = response.headers.get('Sash-Response') === 'ok' ? message.callback : message.error;
        return decode(response);
      })
      // What the page's own callback throws is the page's (an unhandled rejection), not a failure
      // of the scheme: the failure handler is for the request and the decoding only.
      .then(function (value) { bridge.runCallback(id, value); }, function (e) {
        console.warn('IPC custom protocol failed, falling back to the message channel for this page', e);
        schemeFailed = true;
        sendByMessage(message);
      });
  }

  Object.defineProperty(bridge, 'postMessage', {
    value: function (message) {
      if (schemeFailed) sendByMessage(message);
      else sendByScheme(message);
    }
  });
  Object.defineProperty(bridge, '__osName', { value: osName });
})();
