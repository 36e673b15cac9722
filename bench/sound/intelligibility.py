#!/usr/bin/python3
"""Intelligibility of VOKTARIS's speech beside espeak-ng's, by an offline recogniser.

    intelligibility.py [--build DIR] [--bin FILE] [--phonemes] [--delays D,D,...]
                       [--seeds N] [--words FILE] [--keep DIR] [--verbose] [--rules-too]

Speaks every word of words.txt with VOKTARIS (build/bin/voktaris-speak --wav
FILE WORD; with --phonemes, or while voktaris-speak does not exist, the
word's phonetic string through build/bin/sound-speak-phonemes, which plays
the samples as the engine does) and with espeak-ng, lets pocketsphinx_batch
recognise each file against a closed grammar of exactly the test words, and
prints the words recognised of 100 for both, as the mean over N noise seeds
(default 4).

Every file is brought to 16 kHz mono, peak-normalised, padded with 0.3 s and
given a faint seeded white-noise floor (-54 dBFS RMS): the recogniser needs
that (exact digital silence upsets it), and the seeds show the spread.
Differences below about 4 words are noise. --bin plays another sample file
(with voktaris-speak it is put beside it for the run, the delivered one
restored after). --delays also speaks at these speech delays besides the
default, a sterner test of the samples.

voktaris-speak takes the words from the pronunciation dictionaries, as the
trainer does; --rules-too also speaks them by the rules alone beside.
--clear also speaks them with the clear voice (voktaris-speak --voice klar),
once as Flite reads them and once from our dictionary's codes mapped back to
Flite's phones (--say with the phonemes --phonemes prints), to see which
reads better.

words2.txt is a second list of 100 other common words (words only, for the
words through the rules): a change should help on both lists, not only the
first. words3.txt is a third such list, for checking what was chosen by
measuring the first two (tools/phonemes/search.py).

Needs sox, espeak-ng, pocketsphinx and pocketsphinx-en-us.
"""
import argparse
import array
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = '/usr/share/pocketsphinx/model/en-us'
NOISE_DBFS = -54.0
PAD_SECONDS = 0.3
RATE = 16000


def read_words(path):
    words = []
    for line in open(path):
        line = line.split('#')[0].split()
        if line:
            words.append((line[0], ' '.join(line[1:])))
    return words


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def parallel(fn, items):
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        return list(pool.map(fn, items))


def prepare(src, dst):
    # 16 kHz mono, peak at -1 dBFS, padded on both sides.
    run(['sox', '-V1', '-D', '-R', src, '-r', str(RATE), '-c', '1', '-b', '16', dst,
         'norm', '-1', 'pad', str(PAD_SECONDS), str(PAD_SECONDS)])


def make_noise(seed, seconds=30):
    rng = random.Random(seed)
    rms = 32768.0 * 10 ** (NOISE_DBFS / 20)
    return [int(round(rng.gauss(0, rms))) for _ in range(int(seconds * RATE))]


def add_noise(src, dst, noise, offset):
    with wave.open(src) as w:
        samples = array.array('h', w.readframes(w.getnframes()))
    offset %= max(1, len(noise) - len(samples))
    mixed = array.array('h', (max(-32768, min(32767, s + noise[offset + i]))
                              for i, s in enumerate(samples)))
    with wave.open(dst, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(mixed.tobytes())


def recognise(dirpath, names, gram, dic):
    ctl = os.path.join(dirpath, 'ctl.txt')
    hyp = os.path.join(dirpath, 'hyp.txt')
    with open(ctl, 'w') as f:
        f.write('\n'.join(names) + '\n')
    run(['pocketsphinx_batch', '-hmm', os.path.join(MODEL, 'en-us'), '-jsgf', gram, '-dict', dic,
         '-adcin', 'yes', '-adchdr', '44', '-cepdir', dirpath, '-cepext', '.wav', '-ctl', ctl,
         '-hyp', hyp])
    heard = {}
    for line in open(hyp):
        text, _, tail = line.strip().rpartition('(')
        if not tail:
            continue
        said = text.split()
        heard[tail.split()[0].rstrip(')')] = said[0].split('(')[0] if said else ''
    return heard


class System:
    def __init__(self, key, label, render):
        self.key, self.label, self.render = key, label, render


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument('--build', default=os.path.join(HERE, '..', '..', 'build'))
    ap.add_argument('--bin', help='phoneme sample file to play instead of VOKTARIS.BIN')
    ap.add_argument('--phonemes', action='store_true',
                    help='speak the phonetic strings, not the words through the rules')
    ap.add_argument('--delays', default='',
                    help='also speak at these speech delays (a sterner test of the samples)')
    ap.add_argument('--seeds', type=int, default=4)
    ap.add_argument('--words', default=os.path.join(HERE, 'words.txt'))
    ap.add_argument('--keep', help='keep the sound files in this directory')
    ap.add_argument('--verbose', action='store_true', help='list the words not recognised')
    ap.add_argument('--rules-too', action='store_true',
                    help='also speak the words by the rules alone (voktaris-speak --no-dictionary)')
    ap.add_argument('--no-espeak', action='store_true', help='skip the espeak-ng reference')
    ap.add_argument('--clear', action='store_true',
                    help='also the clear voice: as Flite reads the words, and from our codes')
    ap.add_argument('--clear-only', action='store_true',
                    help='only the clear voice (with --clear)')
    ap.add_argument('--wavs', help='take VOKTARIS\'s sound from DIR/WORD.wav (made elsewhere)')
    args = ap.parse_args()

    for tool in ('sox', 'pocketsphinx_batch') + (() if args.no_espeak else ('espeak-ng',)):
        if shutil.which(tool) is None:
            sys.exit('intelligibility.py: %s is missing (apt-get install sox espeak-ng '
                     'pocketsphinx pocketsphinx-en-us)' % tool)
    bindir = os.path.join(os.path.abspath(args.build), 'bin')
    speak = os.path.join(bindir, 'voktaris-speak')
    phonemes = os.path.join(bindir, 'sound-speak-phonemes')
    use_phonemes = args.phonemes or not os.path.exists(speak)
    if use_phonemes and not args.wavs and not os.path.exists(phonemes):
        sys.exit('intelligibility.py: neither %s nor %s exists' % (speak, phonemes))
    samples = args.bin or os.path.join(bindir, 'VOKTARIS.BIN')

    words = read_words(args.words)
    work = os.path.abspath(args.keep or tempfile.mkdtemp(prefix='voktaris-intel-'))
    os.makedirs(work, exist_ok=True)

    # Grammar and dictionary of exactly the test words.
    gram = os.path.join(work, 'words.gram')
    with open(gram, 'w') as f:
        f.write('#JSGF V1.0;\ngrammar w;\npublic <word> = %s ;\n' %
                ' | '.join(w for w, _ in words))
    wanted = {w for w, _ in words}
    dic = os.path.join(work, 'words.dict')
    with open(dic, 'w') as f:
        for line in open(os.path.join(MODEL, 'cmudict-en-us.dict')):
            if line.split()[0].split('(')[0] in wanted:
                f.write(line)

    def from_files(raw):
        for w, _ in words:
            shutil.copyfile(os.path.join(args.wavs, w + '.wav'), os.path.join(raw, w + '.wav'))

    def from_phonemes(delay):
        def render(raw):
            listing = os.path.join(raw, 'list.txt')
            with open(listing, 'w') as f:
                for w, p in words:
                    f.write('%s %s\n' % (os.path.join(raw, w + '.wav'), p))
            run([phonemes, '--bin', samples, '--delay', str(delay), '--batch', listing])
        return render

    def from_speak(delay, options=()):
        return lambda raw: speak_words(raw, delay, list(options))

    def speak_words(raw, delay, options):
        restore = None
        if args.bin:
            target = os.path.join(bindir, 'VOKTARIS.BIN')
            restore = target + '.intelligibility'
            shutil.copyfile(target, restore)
            shutil.copyfile(args.bin, target)
        try:
            extra = (['--delay', str(delay)] if delay else []) + options
            parallel(lambda w: run([speak, '--wav', os.path.join(raw, w[0] + '.wav')] + extra +
                                   [w[0]]), words)
        finally:
            if restore:
                shutil.move(restore, target)

    def from_clear_codes(raw):
        def one(w):
            names = subprocess.run([speak, '--phonemes', w[0]], check=True, capture_output=True,
                                   text=True).stdout.split()
            phonetic = ' '.join('-'.join(p) for p in
                                split_words(names))
            run([speak, '--voice', 'klar', '--say', '--wav', os.path.join(raw, w[0] + '.wav'),
                 phonetic])
        parallel(one, words)

    def split_words(names):
        out, cur = [], []
        for n in names:
            if n == '_':
                if cur:
                    out.append(cur)
                cur = []
            else:
                cur.append(n)
        if cur:
            out.append(cur)
        return out

    def from_espeak(raw):
        parallel(lambda w: run(['espeak-ng', '-v', 'en-us', '-w',
                                os.path.join(raw, w[0] + '.wav'), w[0]]), words)

    systems = []
    if args.wavs:
        systems.append(System('voktaris', 'VOKTARIS (files from %s)' % args.wavs, from_files))
    elif use_phonemes:
        delays = [20] + [int(d) for d in args.delays.split(',') if d and int(d) != 20]
        for d in delays:
            systems.append(System('voktaris-%d' % d,
                                  'VOKTARIS (phonetic strings, delay %d)' % d, from_phonemes(d)))
    else:
        variants = [('', 'dictionaries', ())]
        if args.rules_too:
            variants.append(('-rules', 'rules alone', ('--no-dictionary',)))
        for key, label, options in variants:
            systems.append(System('voktaris' + key, 'VOKTARIS (%s)' % label,
                                  from_speak(None, options)))
            for d in [int(d) for d in args.delays.split(',') if d]:
                systems.append(System('voktaris%s-%d' % (key, d),
                                      'VOKTARIS (%s, delay %d)' % (label, d),
                                      from_speak(d, options)))
    if args.clear:
        if args.clear_only:
            systems = []
        systems.append(System('klar', 'VOKTARIS klar (Flite reads the words)',
                              from_speak(None, ['--voice', 'klar'])))
        systems.append(System('klar-codes', 'VOKTARIS klar (our dictionary\'s codes)',
                              from_clear_codes))
    if not args.no_espeak:
        systems.append(System('espeak', 'espeak-ng en-us', from_espeak))

    for s in systems:
        raw = os.path.join(work, s.key, 'raw')
        os.makedirs(raw, exist_ok=True)
        s.render(raw)
    parallel(lambda j: prepare(*j),
             [(os.path.join(work, s.key, 'raw', w + '.wav'), os.path.join(work, s.key, w + '.wav'))
              for s in systems for w, _ in words])

    # Noise floors and recognition, one batch per system and seed.
    def one(task):
        s, seed = task
        d = os.path.join(work, s.key, 'seed%d' % seed)
        os.makedirs(d, exist_ok=True)
        noise = make_noise(seed)
        for i, (w, _) in enumerate(words):
            add_noise(os.path.join(work, s.key, w + '.wav'), os.path.join(d, w + '.wav'), noise,
                      i * 7919)
        return (s.key, seed), recognise(d, [w for w, _ in words], gram, dic)

    tasks = [(s, seed) for s in systems for seed in range(1, args.seeds + 1)]
    with concurrent.futures.ThreadPoolExecutor(len(tasks)) as pool:
        results = dict(pool.map(one, tasks))

    print('Intelligibility, words recognised of %d (closed set, %d noise seeds):' %
          (len(words), args.seeds))
    for s in systems:
        scores = [sum(1 for w, _ in words if results[(s.key, seed)].get(w) == w)
                  for seed in range(1, args.seeds + 1)]
        print('  %-52s %5.1f   (%s)' % (s.label, sum(scores) / len(scores),
                                        ' '.join(map(str, scores))))
        if args.verbose:
            wrong = []
            for w, _ in words:
                heard = [results[(s.key, seed)].get(w, '') for seed in range(1, args.seeds + 1)]
                if any(h != w for h in heard):
                    wrong.append('%s->%s' % (w, '/'.join(h or '-' for h in heard)))
            print('    missed: ' + ' '.join(wrong))
    if not args.keep:
        shutil.rmtree(work)
    return 0


if __name__ == '__main__':
    sys.exit(main())
