// How payloads travel: binary bodies as they are, everything else as JSON in which a Map becomes
// an object, byte buffers become arrays of numbers and an object with __sashToIpc its result.
({
  serialize: function (value) {
    return JSON.stringify(value, function (key, v) {
      if (v === null || typeof v !== 'object') return v;
      if (v instanceof Map) return Object.fromEntries(v);
      if (v instanceof Uint8Array) return Array.from(v);
      if (v instanceof ArrayBuffer) return Array.from(new Uint8Array(v));
      if (typeof v.__sashToIpc === 'function') return v.__sashToIpc();
      return v;
    });
  },
  encode: function (payload) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload))
      return { contentType: 'application/octet-stream', body: payload };
    if (Array.isArray(payload))
      return { contentType: 'application/octet-stream', body: new Uint8Array(payload) };
    var body = this.serialize(payload);
    return { contentType: 'application/json', body: body === undefined ? '' : body };
  }
})
