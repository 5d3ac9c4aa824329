// The development page server: serves the demo page (or test pages) at http://127.0.0.1:9003/chat
// and the built page client library (client/dist, made by scripts/build-client.sh) under /client/,
// so a page does `import { window } from '/client/index.js'`.
// As a module it gives the end-to-end tests the same server with their own pages and a report sink:
// a page POSTs JSON to /report and the test awaits it with `nextReport()`.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const DEFAULT_PORT = 9003;
export const CLIENT_DIST = fileURLToPath(new URL('../client/dist/', import.meta.url));

// The library's build is one flat folder: a name of plain characters, nothing that leaves it.
const clientTypes = { '.js': 'text/javascript; charset=utf-8', '.ts': 'text/plain; charset=utf-8', '.map': 'application/json' };
async function clientFile(pathname) {
  const name = /^\/client\/([A-Za-z0-9_-][A-Za-z0-9._-]*)$/.exec(pathname)?.[1];
  const type = name && clientTypes[path.extname(name)];
  if (!type) return undefined;
  try {
    return { type, body: await readFile(path.join(CLIENT_DIST, name)) };
  } catch {
    return undefined;
  }
}

export async function startPageServer({ host = '127.0.0.1', port = DEFAULT_PORT, pages = {}, headers = {}, waitMs = 0 } = {}) {
  const reports = [];
  const waiters = [];
  const requests = [];
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, `http://${req.headers.host ?? host}`);
    requests.push({ method: req.method, path: url.pathname, headers: req.headers });
    if (req.method === 'POST' && url.pathname === '/report') {
      let body = '';
      for await (const chunk of req) body += chunk;
      let value;
      try { value = JSON.parse(body); } catch { value = { unparsed: body }; }
      res.writeHead(204, { 'Access-Control-Allow-Origin': '*' }).end();
      const waiter = waiters.shift();
      if (waiter) waiter(value); else reports.push(value);
      return;
    }
    const page = pages[url.pathname];
    if (page === undefined && req.method === 'GET' && url.pathname.startsWith('/client/')) {
      const file = await clientFile(url.pathname);
      if (file) {
        res.writeHead(200, { 'Content-Type': file.type, 'Cache-Control': 'no-store' }).end(file.body);
        return;
      }
    }
    if (page === undefined) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    // A page is its body, or { body, headers } with headers of its own.
    const made = typeof page === 'function' ? await page(req, url) : page;
    const own = made && typeof made === 'object' && 'body' in made ? made : { body: made, headers: {} };
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store', ...headers, ...own.headers });
    res.end(own.body);
  });
  // Another run may hold the port for a while (end-to-end tests share it): wait up to `waitMs`.
  const end = Date.now() + waitMs;
  for (;;) {
    try {
      await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => { server.off('error', reject); resolve(); });
      });
      break;
    } catch (e) {
      if (e.code !== 'EADDRINUSE' || Date.now() > end) throw e;
      await new Promise((r) => setTimeout(r, 250));
    }
  }
  return {
    url: `http://localhost:${port}/chat`,
    requests,
    setPage(p, body) { pages[p] = body; },
    // Forgets reports nobody awaited yet (left over from an earlier page).
    clearReports() { reports.length = 0; },
    // Resolves with the next report a page posts, or rejects after `ms`.
    nextReport(ms = 20000) {
      if (reports.length) return Promise.resolve(reports.shift());
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          const i = waiters.indexOf(done);
          if (i >= 0) waiters.splice(i, 1);
          reject(new Error(`no report from the page within ${ms} ms`));
        }, ms);
        const done = (v) => { clearTimeout(timer); resolve(v); };
        waiters.push(done);
      });
    },
    close() { return new Promise((resolve) => { server.closeAllConnections?.(); server.close(() => resolve()); }); },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = path.dirname(fileURLToPath(import.meta.url));
  const demo = () => readFile(path.join(dir, 'demo', 'index.html'), 'utf8');
  const server = await startPageServer({ pages: { '/chat': demo } });
  console.log(`demo page on ${server.url}`);
}
