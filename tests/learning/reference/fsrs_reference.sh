#!/usr/bin/env bash
# Compares the scheduler with the published FSRS-5 reference, ts-fsrs 4.7.1
# from npm, installed into a temporary folder for this run only.
#   fsrs_reference.sh PATH/TO/fsrs_replay
# Exit 0 agreed, 1 differed, 77 npm or node could not be had (said so).
set -u
here=$(cd "$(dirname "$0")" && pwd)
replay=$1
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIPPED: node or npm is not installed; the scheduler was not compared with ts-fsrs"
  exit 77
fi
work=$(mktemp -d /tmp/fsrs-reference.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$here/fsrs_reference.mjs" "$work/"
cd "$work"
echo '{"name":"fsrs-reference","private":true,"type":"module"}' >package.json
if ! timeout 120 npm install --no-audit --no-fund --silent ts-fsrs@4.7.1 >npm.log 2>&1; then
  echo "SKIPPED: npm could not install ts-fsrs 4.7.1 (no registry?); the scheduler was not compared:"
  tail -3 npm.log
  exit 77
fi
node fsrs_reference.mjs "$replay"
