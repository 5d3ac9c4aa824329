// The package-kind mark setter on small stand-in programs: it changes only the four bytes of the
// kind, only in the file it is given, and refuses a program whose mark it cannot tell for sure.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { link, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SCRIPT = fileURLToPath(new URL('../../packaging/bundle_kind.py', import.meta.url));
const PYTHON = process.env.PYTHON ?? 'python3';
const MARK = '__SASH_BUNDLE_TYPE_VAR_';
const tool = (...args) => new Promise((resolve) => {
  execFile(PYTHON, [SCRIPT, ...args], (err, stdout, stderr) => resolve({ ok: !err, out: stdout + stderr }));
});

test('marks only the kind, in the given copy; check tells the kinds apart', async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), 'bundle-kind-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  const built = Buffer.from(`\x7fELF...${MARK}NSS_\0...rest`, 'latin1');
  const program = path.join(dir, 'kelvaro');
  await writeFile(program, built);

  assert.equal((await tool('check', program, 'nsis')).ok, true);
  assert.equal((await tool('check', program, 'deb')).ok, false);
  assert.equal((await tool('set', program, 'deb')).ok, true);
  const marked = await readFile(program);
  assert.equal(marked.length, built.length);
  assert.equal(marked.toString('latin1'), built.toString('latin1').replace(`${MARK}NSS_`, `${MARK}_DEB`));
  assert.equal((await tool('check', program, 'deb')).ok, true);
  assert.equal((await tool('check', program, 'nsis')).ok, false);
  // Back again: every kind is four bytes in the same place.
  assert.equal((await tool('set', program, 'nsis')).ok, true);
  assert.deepEqual(await readFile(program), built);
});

test('refuses a program without the mark, with it twice, with an unknown kind, or with another name', async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), 'bundle-kind-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  await Promise.all([
    ['none', 'no mark here', /has no package-kind mark/],
    ['twice', `${MARK}NSS_ and ${MARK}_DEB`, /more than once/],
    ['unknown', `${MARK}XYZW`, /unknown kind/],
    ['cut', `${MARK}NS`, /unknown kind/],
  ].map(async ([name, text, error]) => {
    const file = path.join(dir, name);
    await writeFile(file, text, 'latin1');
    const r = await tool('set', file, 'deb');
    assert.equal(r.ok, false, name);
    assert.match(r.out, error, name);
    assert.equal(await readFile(file, 'latin1'), text, `${name} is unchanged`);
  }));
  // A copy that is a hard link of the build's program would change the build's program too.
  const built = path.join(dir, 'built');
  await writeFile(built, `${MARK}NSS_`, 'latin1');
  await link(built, path.join(dir, 'staged'));
  const r = await tool('set', path.join(dir, 'staged'), 'deb');
  assert.equal(r.ok, false);
  assert.match(r.out, /hard links/);
  assert.equal(await readFile(built, 'latin1'), `${MARK}NSS_`);
  assert.equal((await tool('set', built, 'chocolatey')).ok, false, 'an unknown kind to set');
});
