#!/usr/bin/env bash
# Compares the optimizer with the reference optimizer, the npm package
# @open-spaced-repetition/binding 0.5.0, installed into a temporary folder
# for this run only.
#   optimizer_reference.sh PATH/TO/fit_histories
# Exit 0 agreed, 1 differed, 77 npm or node could not be had (said so).
set -u
here=$(cd "$(dirname "$0")" && pwd)
tool=$1
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIPPED: node or npm is not installed; the optimizer was not compared with the reference"
  exit 77
fi
work=$(mktemp -d /tmp/optimizer-reference.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$here/optimizer_reference.mjs" "$work/"
cd "$work"
echo '{"name":"optimizer-reference","private":true,"type":"module"}' >package.json
if ! timeout 120 npm install --no-audit --no-fund --silent @open-spaced-repetition/binding@0.5.0 >npm.log 2>&1; then
  echo "SKIPPED: npm could not install @open-spaced-repetition/binding 0.5.0 (no registry?); the optimizer was not compared:"
  tail -3 npm.log
  exit 77
fi
node optimizer_reference.mjs "$tool"
