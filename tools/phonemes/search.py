#!/usr/bin/python3
"""Tries, block by block, other ways of making the phoneme samples and keeps
what the recogniser understands better.

    search.py SETTINGS.json [--build DIR] [--codes N,N,...] [--kinds K,K,...]
              [--passes P] [--log FILE]

SETTINGS.json holds, per code, what record.py and phoneme-encoder are given
for that block beyond their defaults: "offset" (ms added to the cut of
phonemes.txt), "bright" (dB of the 2 to 4 kHz lift) and "boost" (dB of gain
in the encoder), "weight_hz" and "gamma2" (the encoder's error weighting
for that block). It is read at the start and rewritten after every change
kept. For every block (the most used first), each candidate change is
recorded, only that block encoded again, spliced into the sample file and
the words of bench/sound/words.txt and words2.txt spoken and recognised
(bench/sound/intelligibility.py, three noise seeds). A change is kept when
neither list loses and together they gain; that is greedy and fits the two
lists a little, so check the result on a third list (words3.txt) as well.

Needs what record.py and intelligibility.py need. Deterministic.
"""
import argparse
import array
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave
import concurrent.futures

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import record  # noqa: E402  (its default lifts)
ROOT = os.path.abspath(os.path.join(HERE, '..', '..'))
BENCH = os.path.join(ROOT, 'bench', 'sound')
BLOCK = 575
SURVIVORS = 512  # as generate.sh


def generate_options(option):
    """What generate.sh gives single blocks with OPTION CODES:VALUE."""
    values = {}
    text = open(os.path.join(HERE, 'generate.sh')).read()
    for spec in re.findall(r'%s (\S+)' % option, text):
        codes, _, value = spec.partition(':')
        for code in codes.split(','):
            values[int(code)] = float(value)
    return values


BASE_BOOST = generate_options('--boost')
BASE_OWN = {'weight_hz': generate_options('--weight-hz-of'),
            'gamma2': generate_options('--gamma2-of')}
PREEMPHASIS = 0.95  # the encoder's

# The steps tried of each kind, and the value a block has without a setting.
CANDIDATES = {
    'boost': [-4.0, 4.0],
    'offset': [-30.0, 30.0],
    'bright': [6.0, -6.0],
    'weight_hz': [-800.0, 1000.0],
    'gamma2': [-0.08, 0.06],
}
# The encoder's common weighting (its defaults).
WEIGHT_HZ = 2500.0
GAMMA2 = 0.88


def base_value(kind, code):
    if kind == 'bright':
        return float(record.BRIGHT.get(int(code), 0.0))
    if kind in BASE_OWN:
        return BASE_OWN[kind].get(int(code), {'weight_hz': WEIGHT_HZ, 'gamma2': GAMMA2}[kind])
    return 0.0


def read_table(path):
    rows = []
    for line in open(path):
        fields = line.split('#')[0].split()
        if fields:
            rows.append(fields)
    return rows


class Maker:
    """Records and encodes blocks under given settings, remembering the results."""

    def __init__(self, build, work):
        self.encoder = os.path.join(build, 'bin', 'phoneme-encoder')
        self.work = work
        self.table = read_table(os.path.join(HERE, 'phonemes.txt'))
        self.cache = {}
        self.count = 0
        self.codes = []
        self.top = None

    def record(self, settings):
        self.count += 1
        d = os.path.join(self.work, 'rec%d' % self.count)
        os.makedirs(d)
        table = os.path.join(d, 'table.txt')
        with open(table, 'w') as f:
            for code, name, mode, phones, offset in self.table:
                extra = settings.get(code, {}).get('offset', 0.0)
                f.write('%s %s %s %s %g\n' % (code, name, mode, phones, float(offset) + extra))
        cmd = [sys.executable, os.path.join(HERE, 'record.py'), d, '--table', table]
        for code, s in settings.items():
            if 'bright' in s:
                cmd += ['--bright', '%s:%g' % (code, s['bright'])]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        return d

    def encode(self, settings, codes, recorded=None):
        d = recorded or self.record(settings)
        out = os.path.join(d, 'out.bin')
        cmd = [self.encoder, d, out, '--survivors', str(SURVIVORS), '--only',
               ','.join(codes)]
        for code in codes:
            db = BASE_BOOST.get(int(code), 0.0) + settings.get(code, {}).get('boost', 0.0)
            cmd += ['--boost', '%s:%g' % (code, db)]
            for kind, option in (('weight_hz', '--weight-hz-of'), ('gamma2', '--gamma2-of')):
                value = settings.get(code, {}).get(kind, BASE_OWN[kind].get(int(code)))
                if value is not None:
                    cmd += [option, '%s:%g' % (code, value)]
        subprocess.run(cmd, check=True)
        data = open(out, 'rb').read()
        return {c: data[(int(c) - 1) * BLOCK:int(c) * BLOCK] for c in codes}

    def loudest(self, d):
        """The highest pre-emphasised peak of the recordings, which sets every block's gain."""
        top = 0.0
        for name in os.listdir(d):
            if re.fullmatch(r'[0-9][0-9]\.wav', name):
                with wave.open(os.path.join(d, name)) as w:
                    x = array.array('h', w.readframes(w.getnframes()))
                prev = 0.0
                for v in x:
                    v /= 32768.0
                    top = max(top, abs(v - PREEMPHASIS * prev))
                    prev = v
        return round(top, 6)

    def blocks(self, settings, codes):
        """The blocks of `codes` under `settings` (all recorded, only these encoded)."""
        keys = {c: json.dumps(settings.get(c, {}), sort_keys=True) for c in codes}
        if all((c, keys[c], self.top) in self.cache for c in codes):
            return {c: self.cache[(c, keys[c], self.top)] for c in codes}
        d = self.record(settings)
        top = self.loudest(d)
        if top != self.top:
            codes = self.codes  # every block's gain changes with the loudest
            keys = {c: json.dumps(settings.get(c, {}), sort_keys=True) for c in codes}
        got = self.encode(settings, codes, d)
        for c in codes:
            self.cache[(c, keys[c], top)] = got[c]
        return {'top': top, **got}

class Bench:
    """Speaks the lists with a given sample file and counts the words recognised."""

    def __init__(self, build, work, lists):
        self.build, self.work, self.lists = build, work, lists
        self.count = 0

    def score(self, data):
        self.count += 1
        d = os.path.join(self.work, 'bench%d' % self.count)
        os.makedirs(os.path.join(d, 'bin'))
        for name in ('voktaris-speak', 'WOERTER.DBF'):
            shutil.copy(os.path.join(self.build, 'bin', name), os.path.join(d, 'bin', name))
        with open(os.path.join(d, 'bin', 'VOKTARIS.BIN'), 'wb') as f:
            f.write(data)

        def one(words):
            out = subprocess.run([sys.executable, os.path.join(BENCH, 'intelligibility.py'),
                                  '--build', d, '--seeds', '3', '--no-espeak', '--words', words],
                                 check=True, capture_output=True, text=True, cwd=d).stdout
            return float(re.search(r'VOKTARIS \(dictionaries\)\s+([0-9.]+)', out).group(1))

        with concurrent.futures.ThreadPoolExecutor(len(self.lists)) as pool:
            scores = list(pool.map(one, self.lists))
        shutil.rmtree(d)
        return scores


def usage(build, words):
    """How often each code is spoken over the words of the lists."""
    names = {}
    for code, name, *_ in read_table(os.path.join(HERE, 'phonemes.txt')):
        names[name] = code
    counts = {}
    for path in words:
        for line in open(path):
            fields = line.split('#')[0].split()
            if not fields:
                continue
            said = subprocess.run([os.path.join(build, 'bin', 'voktaris-speak'), '--phonemes',
                                   fields[0]], capture_output=True, text=True).stdout.split()
            for n in said:
                if n == 'I':
                    for part in ('AH', 'EE'):
                        counts[names[part]] = counts.get(names[part], 0) + 1
                elif n in names:
                    counts[names[n]] = counts.get(names[n], 0) + 1
    return counts


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('settings')
    ap.add_argument('--build', default=os.path.join(ROOT, 'build'))
    ap.add_argument('--codes', help='only these blocks, in this order')
    ap.add_argument('--kinds', default='boost,offset,bright')
    ap.add_argument('--passes', type=int, default=1)
    ap.add_argument('--steps', action='append', default=[],
                    help='KIND:STEP,STEP,... in place of the steps below')
    ap.add_argument('--log')
    ap.add_argument('--write', help='only write the sample file of SETTINGS to this file')
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    for spec in args.steps:
        kind, _, steps = spec.partition(':')
        CANDIDATES[kind] = [float(x) for x in steps.split(',')]
    settings = json.load(open(args.settings)) if os.path.exists(args.settings) else {}
    lists = [os.path.join(BENCH, 'words.txt'), os.path.join(BENCH, 'words2.txt')]
    work = tempfile.mkdtemp(prefix='voktaris-search-')
    log = open(args.log, 'a') if args.log else sys.stdout

    def say(text):
        log.write(text + '\n')
        log.flush()

    maker = Maker(build, work)
    bench = Bench(build, work, lists)
    codes = [c for c, _, mode, *_ in maker.table if mode != 'pause']
    maker.codes = codes
    first = maker.record(settings)
    if args.write:
        got = maker.encode(settings, codes, first)
        with open(args.write, 'wb') as f:
            f.write(b''.join(got.get(str(k), bytes(BLOCK)) for k in range(1, 37)))
        shutil.rmtree(work)
        return 0
    maker.top = maker.loudest(first)
    got = maker.encode(settings, codes, first)
    for c in codes:
        maker.cache[(c, json.dumps(settings.get(c, {}), sort_keys=True), maker.top)] = got[c]

    def assemble(s, changed):
        got = maker.blocks(s, [changed])
        top = got.get('top', maker.top)
        keys = {c: json.dumps(s.get(c, {}), sort_keys=True) for c in codes}
        return top, b''.join(maker.cache[(c, keys[c], top)] if c != '3' else bytes(BLOCK)
                             for c in [str(k) for k in range(1, 37)])

    best = bench.score(assemble(settings, codes[0])[1])
    say('start: %s' % best)
    if args.codes:
        order = args.codes.split(',')
    else:
        counts = usage(build, lists)
        order = sorted(codes, key=lambda c: -counts.get(c, 0))
    for p in range(args.passes):
        for code in order:
            for kind in args.kinds.split(','):
                for step in CANDIDATES[kind]:
                    trial = json.loads(json.dumps(settings))
                    mine = trial.setdefault(code, {})
                    mine[kind] = round(mine.get(kind, base_value(kind, code)) + step, 6)
                    if kind in ('bright', 'weight_hz', 'gamma2') and mine[kind] < 0:
                        continue
                    top, data = assemble(trial, code)
                    got = bench.score(data)
                    kept = (all(g >= b for g, b in zip(got, best)) and sum(got) > sum(best))
                    say('pass %d code %s %s %+g -> %s %s' % (p + 1, code, kind, step, got,
                                                             'KEPT' if kept else ''))
                    if kept:
                        settings, best, maker.top = trial, got, top
                        with open(args.settings, 'w') as f:
                            json.dump(settings, f, indent=1, sort_keys=True)
                        break  # the other direction of this kind is not worth trying
    say('end: %s %s' % (best, json.dumps(settings, sort_keys=True)))
    shutil.rmtree(work)
    return 0


if __name__ == '__main__':
    sys.exit(main())
