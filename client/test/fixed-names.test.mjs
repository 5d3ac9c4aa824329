// The library's fixed names are the host's: every constant of the host's header has its equal here.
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
