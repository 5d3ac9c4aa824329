// The library agrees with the host: every fixed name of the host's header has its equal here, and the
// package carries the program's version.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as names from '../dist/fixed-names.js';

test('every fixed name of the host has the same value in the library', () => {
  const header = readFileSync(new URL('../../src/bridge/fixed_names.hpp', import.meta.url), 'utf8');
  const constants = [...header.matchAll(/constexpr std::string_view (\w+) = "([^"]*)";/g)]
    .filter(([, name]) => name !== 'shell_version');
  assert.ok(constants.length >= 18, 'the header still declares its names in the expected form');
  for (const [, name, value] of constants) {
    const camel = name.replace(/_(\w)/g, (_, c) => c.toUpperCase());
    assert.equal(names[camel], value, `${name} → ${camel}`);
  }
});

test('the package\'s version is the program\'s', () => {
  const cmake = readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8');
  const program = cmake.match(/project\(kelvaro VERSION (\d+\.\d+\.\d+)/)?.[1];
  const pkg = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
  assert.ok(program, 'the program still declares its version in the expected form');
  assert.equal(pkg.version, program);
});
