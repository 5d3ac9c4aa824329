#!/usr/bin/env bash
# Builds the page client library (client/) into client/dist and passes its checks: the type check
# (strict, with a page developer's usage), its unit tests, and its reference for page developers,
# generated from the doc comments into client/docs and checked for broken links. Installs the compiler with `npm ci`
# only when client/node_modules is missing or was installed from another package-lock.json.
# With --build-only it stops after the build (scripts/run.sh, which serves client/dist).
set -euo pipefail
build_only=false
[ "${1:-}" = --build-only ] && build_only=true
cd "$(dirname "$0")/../client"

stamp=node_modules/.kelvaro-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -d node_modules ] || [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" >"$stamp"
fi

rm -rf dist
npm run --silent build
$build_only && exit 0
npm run --silent check
node --test --test-reporter=spec test/*.test.mjs
rm -rf docs
npm run --silent docs
