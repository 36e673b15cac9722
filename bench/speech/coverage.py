#!/usr/bin/python3
"""Coverage of the main pronunciation dictionary: the share of the most common
English words that WOERTER.DBF answers.

    coverage.py [--build DIR] [--top N] [--missed K] [--write FILE]

Counts the words (runs of the letters a-z, lower-cased) of the English texts
Debian ships: the licences in /usr/share/common-licenses/ and the
documentation in /usr/share/doc/ (plain and gzipped). The N most common
(default 10,000) are handed to voktaris-speak --phonemes --verbose in an
empty directory, which tells for each whether WOERTER.DBF or the rules
answered it, searched as the trainer searches (with the endings the rules
cut). Prints the share
answered by WOERTER.DBF, by number of words and weighted by how often they
occur, and the K most common words it lacks. --write saves the ranking
instead (tools/mkdict/common-words.txt is one, which the generator uses to
choose between words that meet on one key).
"""
import argparse
import collections
import gzip
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WORD = re.compile(rb'[A-Za-z]+')


def texts():
    for root in ('/usr/share/common-licenses', '/usr/share/doc'):
        for dirpath, _, names in os.walk(root):
            for name in names:
                path = os.path.join(dirpath, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                try:
                    if name.endswith('.gz'):
                        with gzip.open(path) as f:
                            data = f.read()
                    elif '.' not in name or name.endswith(('.txt', '.md', '.rst')):
                        with open(path, 'rb') as f:
                            data = f.read()
                    else:
                        continue
                except (OSError, EOFError):
                    continue
                if b'\0' in data[:4096]:
                    continue  # not text
                yield data


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument('--build', default=os.path.join(HERE, '..', '..', 'build'))
    ap.add_argument('--top', type=int, default=10000)
    ap.add_argument('--missed', type=int, default=40)
    ap.add_argument('--write', metavar='FILE',
                    help='write the ranking (one word a line, most common first) and stop')
    args = ap.parse_args()
    speak = os.path.join(os.path.abspath(args.build), 'bin', 'voktaris-speak')

    counts = collections.Counter()
    files = 0
    for data in texts():
        files += 1
        counts.update(w.lower() for w in WORD.findall(data))
    top = [w.decode() for w, _ in counts.most_common(args.top)]
    if args.write:
        with open(args.write, 'w') as f:
            f.write('\n'.join(top) + '\n')
        return 0

    # In an empty directory, so that no own dictionary answers.
    source = {}
    with tempfile.TemporaryDirectory() as empty:
        for i in range(0, len(top), 2000):
            out = subprocess.run([speak, '--phonemes', '--verbose', '--'] + top[i:i + 2000],
                                 cwd=empty, check=True, capture_output=True, text=True).stdout
            for line in out.splitlines()[1:]:
                word, _, where = line.partition(': ')
                source[word] = where
    answered = [w for w in top if source.get(w) == 'WOERTER.DBF']
    total = sum(counts[w.encode()] for w in top)
    weighted = sum(counts[w.encode()] for w in answered)
    print('Coverage of WOERTER.DBF: the %d most common words of %d texts Debian ships' %
          (len(top), files))
    print('  answered: %d of %d words (%.1f %%), %.1f %% of their occurrences' %
          (len(answered), len(top), 100.0 * len(answered) / len(top), 100.0 * weighted / total))
    if os.path.exists('/usr/share/dict/words'):
        # The same for the plain English words (wamerican's list writes them in
        # lower case, names with a capital): the texts are full of program
        # names and code.
        english = {w for w in (line.strip() for line in open('/usr/share/dict/words'))
                   if w.islower()}
        known = [w for w in top if w in english]
        hits = [w for w in known if source.get(w) == 'WOERTER.DBF']
        print('  of those that are plain English words (in /usr/share/dict/words): '
              '%d of %d (%.1f %%)' %
              (len(hits), len(known), 100.0 * len(hits) / max(1, len(known))))
    missed = [w for w in top if source.get(w) != 'WOERTER.DBF']
    print('  most common words it lacks: ' + ' '.join(missed[:args.missed]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
