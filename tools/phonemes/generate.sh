#!/bin/bash
# Regenerates data/VOKTARIS.BIN, the phoneme samples, from recorded speech.
#
#   tools/phonemes/generate.sh [BUILD_DIR]
#
# record.py speaks the 36 phonemes of phonemes.txt with festival's kal
# diphone voice and cuts one block of each at the recording rate; the
# phoneme-encoder of BUILD_DIR (default build/, built with the rest) turns
# them into one-bit blocks for the playback cone model; the recordings are
# kept in targets/ for the tests. Needs festival,
# festvox-kallpc16k and sox; the build itself never needs them, it uses the
# committed file. The run is deterministic: the same inputs give the same
# file. The settings of single blocks (cut offsets in phonemes.txt, the
# lifted band in record.py, the gains below) were chosen by search.py,
# which tries them block by block against the recogniser.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
encoder=$build/bin/phoneme-encoder
if [ ! -x "$encoder" ]; then
  echo "generate.sh: $encoder missing; build the target phoneme-encoder first" >&2
  exit 1
fi
for tool in festival sox; do
  command -v $tool >/dev/null || { echo "generate.sh: $tool missing (apt-get install festival festvox-kallpc16k sox)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/record.py" "$work"
# OH and EE 10 dB up: at the common level their formants drown in the
# one-bit noise (measured with bench/sound/intelligibility.py). A, L, S,
# UH and EH 4 dB up, AH 4 dB down, W and AW 2 dB down; the error weighted
# up to 1.7 kHz for D, K and EH, up to 3.5 kHz for G and W, and more evenly
# over the spectrum (gamma2 0.8) for A, W and AH: chosen block by block by
# search.py. 512 survivors in the search: 2 words of 100 more than 128,
# 1024 no more.
"$encoder" "$work" "$work/VOKTARIS.BIN" --survivors 512 \
  --boost 26,30:10 --boost 2,14,17,24,27:4 --boost 23:-4 --boost 11,22:-2 \
  --weight-hz-of 5,10,27:1700 --weight-hz-of 6,11:3500 --gamma2-of 2,11,23:0.8
mv "$work/VOKTARIS.BIN" "$root/data/VOKTARIS.BIN"
# The recordings themselves, for the tests that check what the blocks are
# made from.
rm -f "$here"/targets/*.wav
mkdir -p "$here/targets"
cp "$work"/[0-9][0-9].wav "$here/targets/"
echo "wrote $root/data/VOKTARIS.BIN and $here/targets/"
