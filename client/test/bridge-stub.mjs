// A stand-in for the host's injected scripts, for the library's unit tests. The parts that decide
// what reaches the host are the host's own scripts: the payload encoder (encoder.js), the event
// dispatcher and the event internals object, read from src/bridge/scripts. The calls themselves
// are answered by the test's `answer` function, and every call is recorded as it would travel:
// the command and the payload as JSON.
import { readFileSync } from 'node:fs';

const scripts = new URL('../../src/bridge/scripts/', import.meta.url);
const read = (name) => readFileSync(new URL(name, scripts), 'utf8');

const encoder = (0, eval)(read('encoder.js'));

export const LISTENERS = '__internal_unstable_listeners_object_id__';
export const DISPATCHER = '__internal_unstable_listeners_function_id__';

// The host's listen script with its blanks filled in, run in the page.
function fileListener(event, eventId, target, handler) {
  const script = read('event_listen.js')
    .replace('__EVENT_NAME__', JSON.stringify(event))
    .replace('__EVENT_ID__', JSON.stringify(String(eventId)))
    .replace('__EVENT_TARGET__', JSON.stringify(target))
    .replace('__HANDLER_ID__', JSON.stringify(handler));
  new Function('window', script)(globalThis);
}

// Installs the stub as the page's globals. `answer(cmd, payload)` gives a command's result, or
// throws (a string) to reject it; the event group's listen and unlisten are answered by the stub
// itself, as the host does, unless `answer` handles them first (returns anything but undefined).
export function installBridge(answer = () => null) {
  const callbacks = new Map();
  const calls = [];
  let nextCallback = 1000;
  let nextEvent = 0;
  const bridge = {
    metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
    plugins: { path: { sep: '/', delimiter: ':' } },
    transformCallback(callback, once) {
      const id = nextCallback++;
      callbacks.set(id, once ? (d) => { callbacks.delete(id); return callback(d); } : callback);
      return id;
    },
    unregisterCallback(id) { callbacks.delete(id); },
    runCallback(id, data) { callbacks.get(id)?.(data); },
    convertFileSrc(path, protocol = 'asset') { return `${protocol}://localhost/${encodeURIComponent(path)}`; },
    invoke(cmd, payload = {}, options) {
      const wire = JSON.parse(encoder.serialize(payload) ?? 'null');
      calls.push({ cmd, payload: wire, options });
      return new Promise((resolve, reject) => {
        // Answers come later, as the real ones do.
        setImmediate(() => {
          try {
            let result = answer(cmd, wire);
            if (result === undefined && cmd === 'plugin:event|listen') {
              result = nextEvent++;
              fileListener(wire.event, result, wire.target, wire.handler);
            }
            resolve(result === undefined ? null : result);
          } catch (e) {
            reject(e);
          }
        });
      });
    },
  };
  globalThis.__SASH_BRIDGE__ = bridge;
  globalThis.isSash = true;
  new Function('window', 'bridge', read('event_dispatcher.js'))(globalThis, bridge);
  new Function('window', read('event_internals.js').replace(
    "Object.defineProperty(window, '__SASH_EVENTS__', {", "Object.defineProperty(window, '__SASH_EVENTS__', { configurable: true,"))(globalThis);

  return {
    bridge,
    calls,
    callbacks,
    // What the host's emit does in the page: runs the dispatcher for these listener ids.
    dispatch(event, payload, ids) { globalThis[DISPATCHER]({ event, payload }, ids); },
    uninstall() {
      for (const key of ['__SASH_BRIDGE__', 'isSash', '__SASH_EVENTS__', LISTENERS, DISPATCHER]) delete globalThis[key];
    },
  };
}

// Lets pending answers (setImmediate) and their promise reactions run.
export const settle = () => new Promise((r) => setImmediate(() => setImmediate(r)));
