// Checks the generated reference (docs/ by default): every link and source of every page names a
// file that exists and, with a fragment, an element of that file with that id or name. Addresses
// outside the reference (http:, https:, mailto:) are not followed. Prints each broken link and
// exits 1 when there is one.
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';

const root = path.resolve(process.argv[2] ?? 'docs');
const pages = (await readdir(root, { recursive: true })).filter((f) => f.endsWith('.html')).map((f) => path.join(root, f));
if (pages.length === 0) {
  console.error(`no pages under ${root}`);
  process.exit(1);
}

const anchors = new Map();  // page -> its ids and names
const html = new Map();
for (const page of pages) {
  const text = await readFile(page, 'utf8');
  html.set(page, text);
  anchors.set(page, new Set([...text.matchAll(/\s(?:id|name)="([^"]*)"/g)].map((m) => m[1])));
}

const decode = (s) => s.replace(/&amp;/g, '&').replace(/&quot;/g, '"').replace(/&#39;/g, "'");
const broken = [];
for (const [page, text] of html) {
  for (const [, attr, raw] of text.matchAll(/\s(href|src)="([^"]*)"/g)) {
    const link = decode(raw);
    if (/^(?:[a-z][a-z0-9+.-]*:|\/\/)/i.test(link)) continue;  // another site
    const [file, fragment] = link.split('#');
    const target = file ? path.resolve(path.dirname(page), decodeURIComponent(file.split('?')[0])) : page;
    const where = `${path.relative(root, page)}: ${attr}="${link}"`;
    if (!target.startsWith(root + path.sep)) broken.push(`${where} leaves the reference`);
    else if (!anchors.has(target)) {
      try {
        await readFile(target);
      } catch {
        broken.push(`${where} names no file`);
      }
    } else if (fragment && !anchors.get(target).has(decodeURIComponent(fragment))) broken.push(`${where} names no anchor`);
  }
}
for (const b of broken) console.error(b);
console.log(`${pages.length} pages, ${broken.length} broken links`);
process.exit(broken.length ? 1 : 0);
