#!/usr/bin/python3
"""Records the 36 phoneme targets for phoneme-encoder with festival and sox.

    record.py WORKDIR [--rate HZ] [--table FILE] [--speed S] [--f0 HZ] [--hold MS]
              [--bright CODES:DB]...

Speaks every phoneme of phonemes.txt with festival's kal diphone voice,
cuts one block from it, resamples it to the recording rate and writes
WORKDIR/NN.wav (16-bit mono, exactly one block of samples) for each code NN.
The voice is played SPEED times faster than festival speaks it (higher and
shorter, like a smaller speaker; default SPEED below); --f0 sets the
monotone pitch in whole Hz (default F0 below), --hold the length of a held phone
(default HOLD_MS below); --rate and --table
replace the recording rate of sound/timing.h and phonemes.txt (for trying
others). --bright raises the band of 2 to 4 kHz of the given codes by DB
(default BRIGHT below): the dark sonorants have almost nothing there, and
one-bit noise fills that band, so without it they drown.
Needs festival, festvox-kallpc16k and sox; uses only the standard library.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TIMING_H = os.path.join(HERE, '..', '..', 'platform', 'sound', 'include', 'sound', 'timing.h')

HOLD_MS = 320  # length of a held phone; its middle gives the block
SPEED = 1.05  # a little higher and shorter: recognised as well, and more evenly over delays 18 to 22
F0 = 110      # monotone pitch in Hz; 95, 125 and 140 measured no better
# Codes whose 2 to 4 kHz band is raised, and by how many dB: the dark
# sonorants (R alone one-bit cost 10 words of 100), the schwa U, W, L; the
# stops B, T, D, G and K; EH and EE. Chosen block by block with search.py (two word lists, both
# must not lose): N, recorded beside a front vowel, does better without, H
# with 3 dB only; R 9 dB once cut 30 ms later.
BRIGHT = {1: 9, 4: 6, 5: 9, 6: 6, 9: 6, 10: 3, 11: 6, 13: 9, 14: 6, 20: 3, 24: 6, 27: 6, 30: 9}
BRIGHT_HZ = 3000   # centre of the raised band
BRIGHT_Q = 1.5     # its width: about 2 to 4 kHz


def parse_bright(specs):
    bright = dict(BRIGHT)
    for spec in specs:
        codes, _, db = spec.partition(':')
        for code in codes.split(','):
            bright[int(code)] = float(db)
    return bright


def recording_rate():
    text = open(TIMING_H).read()
    return float(re.search(r'double kRecordingRate\s*=\s*([0-9.]+)', text).group(1))


def block_steps():
    text = open(TIMING_H).read()
    return int(re.search(r'int kBlockBytes\s*=\s*(\d+)', text).group(1)) * 8


def read_table(path):
    rows = []
    for line in open(path):
        line = line.split('#')[0].split()
        if not line:
            continue
        code, name, mode, phones, offset = line
        rows.append((int(code), name, mode, phones.split('+'), float(offset)))
    return rows


def anchor(phones):
    """Index of the phone the cut is taken from: the one marked with *, else the first."""
    for i, p in enumerate(phones):
        if p.startswith('*'):
            return i
    return 0


def plain(phones):
    return [p.lstrip('*') for p in phones]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('workdir')
    ap.add_argument('--rate', type=float, default=recording_rate())
    ap.add_argument('--table', default=os.path.join(HERE, 'phonemes.txt'))
    ap.add_argument('--speed', type=float, default=SPEED)
    ap.add_argument('--f0', type=int, default=F0)
    ap.add_argument('--hold', type=float, default=HOLD_MS)
    ap.add_argument('--bright', action='append', default=[])
    args = ap.parse_args()
    work = os.path.abspath(args.workdir)
    os.makedirs(work, exist_ok=True)
    rate, table, speed = args.rate, args.table, args.speed
    bright = parse_bright(args.bright)
    steps = block_steps()
    block_ms = steps / rate * 1000.0

    script = ['(voice_kal_diphone)', '(set! FP_F0 %d)' % args.f0]
    script.append('''(define (rec phones dur name)
  (set! FP_duration dur)
  (let ((utt (utt.synth (eval (list (quote Utterance) (quote Phones) phones)))))
    (utt.save.wave utt name 'riff)
    (format t "SEG %s" name)
    (mapcar (lambda (s) (format t " %s %f" (item.name s) (item.feat s "end")))
            (utt.relation.items utt 'Segment))
    (format t "\\n")))''')
    rows = read_table(table)
    for code, name, mode, phones, offset in rows:
        if mode == 'pause':
            continue
        dur = args.hold if mode == 'hold' else block_ms * speed
        wav = os.path.join(work, 'src%02d.wav' % code)
        script.append('(rec \'(pau %s pau) %.3f "%s")' % (' '.join(plain(phones)), dur, wav))
    scm = os.path.join(work, 'record.scm')
    with open(scm, 'w') as f:
        f.write('\n'.join(script) + '\n')
    out = subprocess.run(['festival', '-b', scm], capture_output=True, text=True, check=True).stdout

    segments = {}
    for line in out.splitlines():
        if not line.startswith('SEG '):
            continue
        parts = line.split()
        items = parts[2:]
        segs, start = [], 0.0
        for i in range(0, len(items), 2):
            end = float(items[i + 1])
            segs.append((items[i], start, end))
            start = end
        segments[parts[1]] = segs

    for code, name, mode, phones, offset in rows:
        if mode == 'pause':
            continue
        wav = os.path.join(work, 'src%02d.wav' % code)
        segs = segments[wav]
        _, start, end = segs[1 + anchor(phones)]  # counted after the leading pause
        if mode == 'hold':
            begin = (start + end) / 2 - block_ms * speed / 2000.0 + offset / 1000.0
        else:
            begin = start + offset / 1000.0
        first = max(0, int(round(begin / speed * rate)))
        raise_band = []
        if bright.get(code, 0):
            # Headroom first, so that the raised band does not clip.
            raise_band = ['gain', '-%g' % bright[code], 'equalizer', '%d' % BRIGHT_HZ,
                          '%gq' % BRIGHT_Q, '%g' % bright[code]]
        subprocess.run(['sox', '-V1', '-D', '-R', wav, '-b', '16', '-c', '1',
                        os.path.join(work, '%02d.wav' % code),
                        'gain', '-3'] + raise_band +
                       ['speed', '%.4f' % speed, 'rate', '-v', '%d' % rate,
                        'trim', '%ds' % first, '%ds' % steps], check=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
