// The development page server: serves the demo page (or test pages) at http://127.0.0.1:9003/chat.
// As a module it gives the end-to-end tests the same server with their own pages and a report sink:
// a page POSTs JSON to /report and the test awaits it with `nextReport()`.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const DEFAULT_PORT = 9003;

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
    if (page === undefined) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    const body = typeof page === 'function' ? await page(req, url) : page;
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store', ...headers });
    res.end(body);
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
