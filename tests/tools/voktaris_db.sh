#!/usr/bin/env bash
# The real voktaris-db, run as a user runs it, in the situations a unit test
# cannot make: a kill -9 in the middle of a large import, a file size limit,
# a directory it cannot write, input full of terminal control bytes.
#
#   voktaris_db.sh BIN_DIR CASE     CASE: control | readonly | kill | fsize | concurrent |
#                                   stats | log | learning | times | create | damaged |
#                                   place
#
# Exit 0 passed, 1 failed, 77 the machine lacks what the case needs.
set -u

bin=$1
case=$2
db="$bin/voktaris-db"
work=$(mktemp -d /tmp/voktaris-db-test.XXXXXX)
chmod 755 "$work"
failures=0
# The trainer's settings and the learner's own folders of the test, not of
# whoever runs it.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset VOKTARIS_LERNORT

cleanup() {
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# CSV of $1 words "$2NNNNN,$3NNNNN" in units 0 to $4-1.
words() {
  awk -v n="$1" -v en="$2" -v de="$3" -v units="$4" \
    'BEGIN { print "unit,english,german"; for (i = 1; i <= n; i++) printf "%d,%s%05d,%s%05d\n", i % units, en, i, de, i }'
}

# What a directory holds: names, sizes and contents.
snapshot() {
  (cd "$1" && find . -type f -printf '%p %s\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

# The export of the vocabulary in $1 as "english german" lines, sorted.
exported_words() {
  (cd "$1" && "$db" export) | tail -n +2 | awk -F, '{ print $2 " " $3 }' | sort
}

# True when the file holds a byte that must not reach a terminal raw: C0
# (except the line feed), DEL, C1 (as UTF-8), or anything that is not UTF-8.
has_raw_control() {
  LC_ALL=C grep -q -P '[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]' "$1" && return 0
  ! iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1
}

# Runs voktaris-db in directory $1 with the other arguments; stdout, stderr
# and the exit code land in $work/out, $work/err and $rc.
run_in() {
  local dir=$1
  shift
  (cd "$dir" && "$db" "$@" >"$work/out" 2>"$work/err" </dev/null)
  rc=$?
}

# --------------------------------------------------------------------------
# Input with terminal control bytes: every message is clean, the exit code
# non-zero, nothing is written.
case_control() {
  local d="$work/v"
  mkdir "$d"
  local esc=$'\x1b' bel=$'\x07' del=$'\x7f'
  local -a files=(
    "fields.csv:unit,english,german\n1,cat,Katze\n2,${esc}[31mred${esc}]0;pwned${bel},rot\n3,x${del},y\n4,a,b\xc2\x9b2J\n"
    "unit.csv:unit,english,german\n${esc}[2J,cat,Katze\n"
    "latin1.csv:unit,english,german\n1,cat,Katze\n2,apple,\xc4pfel\n"
    "ff.csv:unit,english,german\n1,x\xff,y\n"
    "quoted.csv:unit,english,german\n1,\"two\nlines\",zwei\n"
  )
  local entry name
  for entry in "${files[@]}"; do
    name=${entry%%:*}
    printf "${entry#*:}" >"$d/$name"
    run_in "$d" import "$name"
    [[ $rc == 1 ]] || fail "import $name: exit $rc, wanted 1"
    has_raw_control "$work/err" && fail "import $name: raw control byte in: $(od -c "$work/err" | head -5)"
    has_raw_control "$work/out" && fail "import $name: raw control byte on stdout"
    grep -q "Nichts importiert." "$work/err" || fail "import $name: $(cat "$work/err")"
  done
  run_in "$d" import fields.csv
  grep -q 'Zeile 3: im englischen Text: das Steuerzeichen \\x1b ist' "$work/err" ||
    fail "ESC not named: $(cat "$work/err")"
  run_in "$d" import latin1.csv
  grep -q 'Zeile 3: keine UTF-8-Datei: das Byte \\xc4' "$work/err" ||
    fail "Latin-1 not named: $(cat "$work/err")"
  run_in "$d" import quoted.csv
  grep -q 'Zeilenumbruch' "$work/err" && ! grep -q 'Zeichen Steuerzeichen' "$work/err" ||
    fail "line break in quotes: $(cat "$work/err")"
  [[ -e "$d/VOKTARIS.DBF" ]] && fail "a bad import created VOKTARIS.DBF"

  # Arguments and file names are outside input too.
  run_in "$d" "frob${esc}]0;x${bel}"
  [[ $rc == 2 ]] || fail "unknown command: exit $rc"
  has_raw_control "$work/err" && fail "unknown command echoed raw"
  run_in "$d" import "no${esc}[31msuch.csv"
  [[ $rc == 1 ]] || fail "missing file: exit $rc"
  has_raw_control "$work/err" && fail "missing file name echoed raw: $(od -c "$work/err" | head -3)"
  grep -qF 'Die Datei „no\x1b[31msuch.csv“ lässt sich nicht lesen: ' "$work/err" ||
    fail "missing file: $(cat "$work/err")"

  # Output that cannot be written is a failure, not a success.
  words 3 cat Katze 2 >"$d/ok.csv"
  run_in "$d" import ok.csv
  [[ $rc == 0 ]] || fail "good import: exit $rc: $(cat "$work/err")"
  [[ "$(cat "$work/out")" == "3 Vokabeln importiert, VOKTARIS.DBF enthält jetzt 3 Datensätze." ]] ||
    fail "import said: $(od -c "$work/out" | head -5)"
  if [[ -w /dev/full ]]; then
    (cd "$d" && "$db" export >/dev/full 2>"$work/err")
    rc=$?
    [[ $rc == 1 ]] || fail "export to a full device: exit $rc"
    grep -q 'Die Ausgabe lässt sich nicht schreiben' "$work/err" || fail "full device: $(cat "$work/err")"
  fi
}

# --------------------------------------------------------------------------
# export and check never write: not with a stale index in a writable
# directory, and they work in a directory they cannot write.
make_stale_vocabulary() {
  local d=$1
  mkdir -p "$d"
  words 2000 word Wort 50 >"$d/base.csv"
  words 5 late spaet 3 >"$d/more.csv"
  run_in "$d" import base.csv || true
  cp "$d/UNIT.NTX" "$work/UNIT.NTX.old"
  run_in "$d" import more.csv
  cp "$work/UNIT.NTX.old" "$d/UNIT.NTX"  # now behind its table
  rm "$d/base.csv" "$d/more.csv"
}

# Runs a command as someone who cannot write $1: user nobody when we are
# root (root ignores permission bits), else ourselves after chmod a-w.
as_reader() {
  if [[ $(id -u) == 0 ]]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}

case_readonly() {
  local d="$work/v"
  make_stale_vocabulary "$d"
  local before
  before=$(snapshot "$d")
  run_in "$d" export
  [[ $rc == 0 ]] || fail "export with a stale index: exit $rc: $(cat "$work/err")"
  [[ $(($(wc -l <"$work/out") - 1)) == 2005 ]] || fail "export has $(wc -l <"$work/out") lines"
  sort -t, -k1,1n -s "$work/out" | cmp -s - "$work/out" || fail "export is not in unit order"
  run_in "$d" check
  [[ $rc == 1 ]] || fail "check with a stale index: exit $rc"
  grep -q 'UNIT.NTX passt nicht mehr zur Datenbank.' "$work/err" || fail "check said: $(cat "$work/err")"
  [[ "$(snapshot "$d")" == "$before" ]] || fail "export or check wrote in a writable directory"

  # The same in a directory that cannot be written.
  if [[ $(id -u) == 0 ]] && ! command -v setpriv >/dev/null; then
    echo "setpriv missing: cannot make a directory read-only for root" >&2
    exit 77
  fi
  chmod -R a+rX "$d"
  [[ $(id -u) == 0 ]] || chmod a-w "$d" "$d"/*
  if as_reader touch "$d/probe" 2>/dev/null; then
    rm -f "$d/probe"
    fail "the test directory is still writable; the case proves nothing"
    return
  fi
  (cd "$d" && as_reader "$db" export >"$work/out" 2>"$work/err")
  rc=$?
  [[ $rc == 0 ]] || fail "export in a read-only directory: exit $rc: $(cat "$work/err")"
  [[ $(($(wc -l <"$work/out") - 1)) == 2005 ]] || fail "read-only export has $(wc -l <"$work/out") lines"
  (cd "$d" && as_reader "$db" check >"$work/out" 2>"$work/err")
  rc=$?
  [[ $rc == 1 ]] || fail "check in a read-only directory: exit $rc"
  grep -q 'passt nicht mehr' "$work/err" || fail "read-only check said: $(cat "$work/err")"
  (cd "$d" && as_reader "$db" check --repair >"$work/out" 2>"$work/err")
  rc=$?
  [[ $rc == 1 ]] || fail "repair in a read-only directory: exit $rc"
  has_raw_control "$work/err" && fail "repair message holds raw bytes"
  [[ "$(snapshot "$d")" == "$before" ]] || fail "the read-only directory changed"
}

# The records of $1 (not marked deleted) as a reader sees them that reads up
# to the end mark and ignores the count, as dbfread does; empty when dbfread
# is missing.
end_mark_records() {
  [[ -n $dbfread ]] || return 0
  "$dbfread" -c 'import sys
from dbfread import DBF
print(sum(1 for _ in DBF(sys.argv[1], raw=True)))' "$1"
}
dbfread=
/usr/bin/python3 -c 'import dbfread' 2>/dev/null && dbfread=/usr/bin/python3

# --------------------------------------------------------------------------
# kill -9 at spread moments of an import of 20,000 words into 2,000: every
# earlier word is still there, the new ones are a first part of the import,
# a reader that reads to the end mark sees the same records (or, killed
# between the first byte of the new records and the count, all of them),
# check finds the table and all three indexes in order and names what lies
# behind the count, and nothing beyond the count is taken up later.
verify_after_kill() {
  local d=$1 what=$2
  exported_words "$d" >"$work/after"
  local n
  n=$(wc -l <"$work/after")
  local seen
  seen=$(end_mark_records "$d/VOKTARIS.DBF")
  run_in "$d" check
  [[ $rc == 0 ]] || fail "$what: check after the kill: exit $rc: $(head -3 "$work/err")"
  grep -q 'passt nicht' "$work/err" && fail "$what: check calls an index stale: $(head -3 "$work/err")"
  local leftover=0
  grep -q 'eines abgebrochenen Schreibvorgangs' "$work/err" && leftover=1
  local counted=$((161 + n * 90 + 1))
  if (($(stat -c %s "$d/VOKTARIS.DBF") > counted)) && ((leftover == 0)); then
    fail "$what: check does not name the records behind the count: $(cat "$work/err")"
  fi
  if [[ -n $seen ]] && ((seen != n)) && ! ((leftover == 1 && seen == n + 20000)); then
    fail "$what: a reader up to the end mark sees $seen records, the table counts $n"
  fi
  comm -23 "$work/base.words" "$work/after" | head -3 >"$work/lost"
  [[ -s "$work/lost" ]] && fail "$what: earlier words lost, e.g. $(cat "$work/lost" | tr '\n' ' ')"
  comm -13 "$work/all.words" "$work/after" | head -3 >"$work/foreign"
  [[ -s "$work/foreign" ]] && fail "$what: words that were never imported: $(cat "$work/foreign")"
  local imported=$((n - 2000))
  if ((imported > 0)); then
    head -n $((imported + 1)) "$work/big.csv" | tail -n +2 | awk -F, '{ print $2 " " $3 }' | sort >"$work/prefix"
    comm -13 "$work/prefix" "$work/after" | comm -23 - "$work/base.words" | head -1 | grep -q . &&
      fail "$what: the new words are not the first $imported of the import"
  fi
  # The next import takes the records from the count on, nothing left behind.
  run_in "$d" import "$work/one.csv"
  [[ $rc == 0 ]] || fail "$what: import after the kill: exit $rc: $(head -3 "$work/err")"
  local size expected
  size=$(stat -c %s "$d/VOKTARIS.DBF")
  expected=$((161 + (n + 1) * 90 + 1))
  [[ $size == "$expected" ]] || fail "$what: VOKTARIS.DBF is $size bytes after $((n + 1)) records, not $expected"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "$what: check after the next import: exit $rc: $(head -3 "$work/err")"
}

case_kill() {
  [[ -n $dbfread ]] || echo "python3-dbfread missing: the end mark is not read" >&2
  words 2000 word Wort 50 >"$work/base.csv"
  words 20000 new Neu 300 >"$work/big.csv"
  printf 'unit,english,german\n9,after,danach\n' >"$work/one.csv"
  tail -n +2 "$work/base.csv" | awk -F, '{ print $2 " " $3 }' | sort >"$work/base.words"
  { cat "$work/base.words"; tail -n +2 "$work/big.csv" | awk -F, '{ print $2 " " $3 }'; } | sort >"$work/all.words"
  local pristine="$work/pristine"
  mkdir "$pristine"
  run_in "$pristine" import "$work/base.csv"
  [[ $rc == 0 ]] || { fail "base import: $(cat "$work/err")"; return; }
  local d="$work/v"
  fresh() { rm -rf "$d" && cp -a "$pristine" "$d"; }

  # Kills at spread times of a full run.
  fresh
  local t0 t1 ms
  t0=$(date +%s%N)
  run_in "$d" import "$work/big.csv"
  t1=$(date +%s%N)
  ms=$(((t1 - t0) / 1000000))
  ((ms < 1)) && ms=1
  local f
  for f in 5 20 40 60 80 90 95 99; do
    fresh
    (cd "$d" && exec "$db" import "$work/big.csv" >/dev/null 2>&1) &
    local pid=$!
    sleep "$(awk -v ms="$ms" -v f="$f" 'BEGIN { printf "%.4f", ms * f / 100000 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    verify_after_kill "$d" "kill at ${f}% of ${ms} ms"
  done

  # Kills at chosen writes: strace stops the tool with SIGKILL on entering
  # the n-th call that changes a file, including the last ones (after the
  # records are written, before the count is committed).
  if ! command -v strace >/dev/null; then
    echo "strace missing: only the timed kills ran" >&2
    return
  fi
  local calls=pwrite64,write,ftruncate,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat
  fresh
  (cd "$d" && strace -f -qq -o "$work/trace" -e trace=$calls "$db" import "$work/big.csv" >/dev/null 2>&1)
  # "name" for every call on a file (not the final message on stdout/stderr).
  grep -v -E '^[0-9]+ +write\((1|2),' "$work/trace" | sed -E 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/' |
    grep -E "^(${calls//,/|})$" >"$work/calls"
  local total
  total=$(wc -l <"$work/calls")
  ((total > 0)) || { fail "strace saw no write"; return; }
  local -a at=(1 $((total / 4)) $((total / 2)) $((total * 3 / 4)))
  local k
  for ((k = total - 7; k <= total; k++)); do
    ((k > 0)) && at+=("$k")
  done
  for k in "${at[@]}"; do
    ((k >= 1)) || continue
    local name nth
    name=$(sed -n "${k}p" "$work/calls")
    nth=$(head -n "$k" "$work/calls" | grep -c -x "$name")
    fresh
    { (cd "$d" && exec strace -f -qq -o /dev/null -e trace="$name" -e inject="$name":signal=KILL:when="$nth" \
      "$db" import "$work/big.csv" >/dev/null 2>&1); } 2>/dev/null
    verify_after_kill "$d" "kill at call $k of $total ($name #$nth)"
  done
}

# --------------------------------------------------------------------------
# An import into a file size limit fails with an honest message and leaves
# the vocabulary as it was.
case_fsize() {
  local d="$work/v"
  mkdir "$d"
  words 2000 word Wort 50 >"$work/base.csv"
  words 20000 new Neu 300 >"$work/big.csv"
  run_in "$d" import "$work/base.csv"
  local before_dbf before_words
  before_dbf=$(sha256sum <"$d/VOKTARIS.DBF")
  before_words=$(exported_words "$d")
  # 400 KiB: the table of 2,000 words fits, one of 22,000 does not.
  (
    trap '' XFSZ
    ulimit -f 400
    cd "$d" && exec "$db" import "$work/big.csv" >"$work/out" 2>"$work/err"
  )
  rc=$?
  [[ $rc == 1 ]] || fail "import over the limit: exit $rc"
  grep -q 'zu groß' "$work/err" || fail "import over the limit said: $(cat "$work/err")"
  has_raw_control "$work/err" && fail "raw bytes in the message"
  [[ "$(sha256sum <"$d/VOKTARIS.DBF")" == "$before_dbf" ]] || fail "VOKTARIS.DBF changed"
  [[ "$(exported_words "$d")" == "$before_words" ]] || fail "the words changed"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "check after the failed import: exit $rc: $(head -3 "$work/err")"
}

# stats prints the progress table, one line per unit, and writes nothing:
# no LERNSTAN.DBF, no ERGEBNIS.DBF, no index appears.
case_stats() {
  local d=$work/stats
  mkdir "$d"
  words 30 word Wort 3 >"$work/words.csv"
  run_in "$d" import "$work/words.csv"
  [[ $rc == 0 ]] || fail "import: exit $rc"
  rm -f "$d"/*.NTX
  local before
  before=$(snapshot "$d")
  run_in "$d" stats
  [[ $rc == 0 ]] || fail "stats: exit $rc: $(head -3 "$work/err")"
  head -1 "$work/out" | grep -q 'Einheit  Vokabeln  heute fällig  in 7 Tagen  behalten  letzter Lauf' ||
    fail "stats heading: $(head -1 "$work/out")"
  [[ $(wc -l <"$work/out") == 4 ]] || fail "stats lines: $(cat "$work/out")"
  grep -q '^       1        10             0           0       -               -$' "$work/out" ||
    fail "stats line of unit 1: $(sed -n 3p "$work/out")"
  [[ "$(snapshot "$d")" == "$before" ]] || fail "stats changed the directory"
  run_in "$work" stats
  [[ $rc == 1 ]] || fail "stats without a vocabulary: exit $rc"
}

# log --csv prints LERNLOG.DBF (written here by another program, as a
# dBASE III reader would find it) one line per answer, and writes nothing.
case_log() {
  local d=$work/log
  mkdir "$d"
  run_in "$d" log --csv
  [[ $rc == 0 ]] || fail "log without a log: exit $rc: $(head -3 "$work/err")"
  [[ "$(cat "$work/out")" == "english,german,direction,date,time,grade,elapsed_days,answer_ms,first_of_day,mistake" ]] ||
    fail "log without a log: $(cat "$work/out")"
  python3 - "$d/LERNLOG.DBF" <<'PY'
import struct, sys
fields = [("VOKTARIS", "C", 40, 0), ("DEUTSCH", "C", 40, 0), ("RICHTUNG", "N", 1, 0),
          ("DATUM", "D", 8, 0), ("ZEIT", "C", 8, 0), ("NOTE", "N", 1, 0), ("TAGE", "N", 10, 4),
          ("DAUER", "N", 9, 0), ("ERSTER", "L", 1, 0), ("FEHLERART", "C", 8, 0)]
rows = [["house", "Haus", "1", "20261222", "12:00:05", "3", "", "2150", "T", ""],
        ["bear", "B\x84r", "2", "20261225", "08:30:00", "1", "3.1234", "7000", "F", "TIPP"]]
length = 1 + sum(f[2] for f in fields)
out = bytearray(struct.pack("<BBBBIHH20x", 3, 126, 12, 25, len(rows), 32 + 32 * len(fields) + 1, length))
for name, kind, width, dec in fields:
    out += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), width, dec)
out += b"\r"
for row in rows:
    out += b" "
    for (name, kind, width, dec), v in zip(fields, row):
        b = v.encode("latin-1")
        out += b.rjust(width) if kind == "N" else b.ljust(width)
out += b"\x1a"
open(sys.argv[1], "wb").write(out)
PY
  local before
  before=$(snapshot "$d")
  run_in "$d" log --csv
  [[ $rc == 0 ]] || fail "log: exit $rc: $(head -3 "$work/err")"
  [[ "$(sed -n 2p "$work/out")" == "house,Haus,1,2026-12-22,12:00:05,3,,2150,1," ]] ||
    fail "log line 1: $(sed -n 2p "$work/out")"
  [[ "$(sed -n 3p "$work/out")" == "bear,Bär,2,2026-12-25,08:30:00,1,3.1234,7000,0,TIPP" ]] ||
    fail "log line 2: $(sed -n 3p "$work/out")"
  [[ $(wc -l <"$work/out") == 3 ]] || fail "log lines: $(cat "$work/out")"
  [[ "$(snapshot "$d")" == "$before" ]] || fail "log changed the directory"
  run_in "$d" log --xml
  [[ $rc == 2 ]] || fail "log --xml: exit $rc"
}

# A damaged learning file: check reports it (exit 1) and changes nothing,
# stats says why its columns are empty (exit 1), check --repair keeps it as
# LERNSTAN-1.BAK and rebuilds it, and then all is well; the same for the
# fitted weights, which --repair keeps as LERNGEW-1.BAK.
case_learning() {
  local d=$work/learning
  mkdir "$d"
  words 30 word Wort 3 >"$work/words.csv"
  run_in "$d" import "$work/words.csv"
  printf 'no table at all' >"$d/LERNSTAN.DBF"
  run_in "$d" check
  [[ $rc == 1 ]] || fail "check of a damaged LERNSTAN.DBF: exit $rc"
  grep -q 'LERNSTAN.DBF ist beschädigt' "$work/err" || fail "check message: $(cat "$work/err")"
  [[ "$(cat "$d/LERNSTAN.DBF")" == "no table at all" ]] || fail "check changed LERNSTAN.DBF"
  run_in "$d" stats
  [[ $rc == 1 ]] || fail "stats on a damaged LERNSTAN.DBF: exit $rc"
  grep -q 'Die Spalten des Lernstands bleiben leer' "$work/err" || fail "stats message: $(cat "$work/err")"
  [[ $(wc -l <"$work/out") == 4 ]] || fail "stats lines: $(cat "$work/out")"
  run_in "$d" check --repair
  [[ $rc == 0 ]] || fail "check --repair: exit $rc: $(cat "$work/err")"
  grep -q 'LERNSTAN-1.BAK' "$work/out" || fail "check --repair message: $(cat "$work/out")"
  [[ "$(cat "$d/LERNSTAN-1.BAK")" == "no table at all" ]] || fail "the backup"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "check after the repair: exit $rc: $(cat "$work/err")"

  # The fitted weights likewise; without them the defaults apply.
  printf 'no weights in here' >"$d/LERNGEW.DBF"
  run_in "$d" check
  [[ $rc == 1 ]] || fail "check of a damaged LERNGEW.DBF: exit $rc"
  grep -q 'LERNGEW.DBF ist beschädigt' "$work/err" || fail "check message: $(cat "$work/err")"
  [[ "$(cat "$d/LERNGEW.DBF")" == "no weights in here" ]] || fail "check changed LERNGEW.DBF"
  run_in "$d" check --repair
  [[ $rc == 0 ]] || fail "check --repair of LERNGEW.DBF: exit $rc: $(cat "$work/err")"
  grep -q 'LERNGEW-1.BAK erhalten. Es gelten nun die Standardgewichte.' "$work/out" ||
    fail "check --repair message: $(cat "$work/out")"
  [[ "$(cat "$d/LERNGEW-1.BAK")" == "no weights in here" ]] || fail "the weights' backup"
  [[ -e "$d/LERNGEW.DBF" ]] && fail "a LERNGEW.DBF after the repair"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "check after the weights' repair: exit $rc: $(cat "$work/err")"
}

# --------------------------------------------------------------------------
# Where the learning files are: the trainer's setting "Lernstand: pro
# Benutzer" in the learner's own copy of the settings sends the tool to the
# learner's own folder, as it sends the trainer; VOKTARIS_LERNORT overrides
# the setting either way. A damaged LERNSTAN.DBF shows where check looked.
case_place() {
  local d=$work/place
  mkdir "$d"
  words 3 word Wort 1 >"$work/words.csv"
  run_in "$d" import "$work/words.csv"
  local folder own
  folder=$(printf '%s' "$(cd "$d" && pwd -P)" | sed 's/%/%25/g; s|/|%2F|g')
  own="$XDG_DATA_HOME/voktaris/$folder"
  mkdir -p "$own" "$XDG_CONFIG_HOME/voktaris"
  printf 'no table at all' >"$own/LERNSTAN.DBF"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "check without the setting looked elsewhere: exit $rc: $(cat "$work/err")"
  # The installed settings with the 14th value, the place, set to 2.
  python3 - "$bin/VOKTARIS.HLP" "$XDG_CONFIG_HOME/voktaris/CONFIG.HLP" <<'PY'
import sys
b = bytearray(open(sys.argv[1], 'rb').read())
i = 0
while b[i:i + 1] != b'$':
    if bytes(b[i + 12:i + 22]).strip() == b'CONFIG':
        off, n = int(b[i:i + 7]), int(b[i + 7:i + 12])
        lines = bytes(b[off:off + n]).split(b'\r\n')
        assert lines[13] == b'N1', lines[13]
        lines[13] = b'N2'
        b[off:off + n] = b'\r\n'.join(lines)
    i += 24
open(sys.argv[2], 'wb').write(b)
PY
  run_in "$d" check
  [[ $rc == 1 ]] || fail "check with the setting pro Benutzer: exit $rc"
  grep -q 'LERNSTAN.DBF ist beschädigt' "$work/err" || fail "check with the setting said: $(cat "$work/err")"
  (cd "$d" && VOKTARIS_LERNORT=wortschatz "$db" check >/dev/null 2>&1) ||
    fail "VOKTARIS_LERNORT=wortschatz did not override the setting"
  rm "$XDG_CONFIG_HOME/voktaris/CONFIG.HLP"
  (cd "$d" && VOKTARIS_LERNORT=benutzer "$db" check >/dev/null 2>&1) &&
    fail "VOKTARIS_LERNORT=benutzer did not send check to the learner's own folder"
  [[ -f "$d/LERNSTAN.DBF" ]] && fail "a LERNSTAN.DBF appeared beside the words"
}

# --------------------------------------------------------------------------
# Two imports at once into one table: each either imports all its words or
# is refused because the other holds the table; no word is lost or doubled.
case_concurrent() {
  local d="$work/v"
  mkdir "$d"
  words 2000 word Wort 50 >"$work/base.csv"
  words 20000 first Erst 300 >"$work/a.csv"
  words 20000 second Zweit 300 >"$work/b.csv"
  run_in "$d" import "$work/base.csv"
  local round
  for round in 1 2 3; do
    local before
    before=$( (cd "$d" && "$db" export) | tail -n +2 | wc -l)
    (cd "$d" && exec "$db" import "$work/a.csv" >"$work/a.out" 2>"$work/a.err") &
    local a=$!
    (cd "$d" && exec "$db" import "$work/b.csv" >"$work/b.out" 2>"$work/b.err") &
    local b=$!
    wait "$a"
    local rca=$?
    wait "$b"
    local rcb=$?
    local imported=0
    for side in a b; do
      local rc_side
      [[ $side == a ]] && rc_side=$rca || rc_side=$rcb
      if [[ $rc_side == 0 ]]; then
        imported=$((imported + 20000))
      else
        # Refused at its first look (reading the table's widths) or at the
        # open for writing: either says that nothing was imported.
        grep -q -E 'wird gerade von einem anderen Programm benutzt.( Es wurde nichts importiert|$)' \
          "$work/$side.err" ||
          fail "round $round, import $side: exit $rc_side: $(head -3 "$work/$side.err")"
        has_raw_control "$work/$side.err" && fail "raw bytes in the message"
      fi
    done
    ((imported > 0)) || fail "round $round: neither import went through"
    local after
    after=$( (cd "$d" && "$db" export) | tail -n +2 | wc -l)
    ((after == before + imported)) ||
      fail "round $round: $before words, $imported imported, now $after"
    run_in "$d" check
    [[ $rc == 0 ]] || fail "round $round: check: exit $rc: $(head -3 "$work/err")"
  done
}

# --------------------------------------------------------------------------
# Whether the indexes fit depends on what the table holds, not on its time:
# touched, or the directory copied, check finds everything in order; a
# change in place by another program that keeps the size is still found.
case_times() {
  local d="$work/v"
  mkdir "$d"
  words 2000 word Wort 50 >"$work/base.csv"
  run_in "$d" import "$work/base.csv"
  touch "$d/VOKTARIS.DBF"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "check after touch: exit $rc: $(head -3 "$work/err")"
  cp -r "$d" "$work/copy"
  run_in "$work/copy" check
  [[ $rc == 0 ]] || fail "check of a copy: exit $rc: $(head -3 "$work/err")"
  sed -i 's/word00007/wort00007/' "$work/copy/VOKTARIS.DBF"
  run_in "$work/copy" check
  [[ $rc == 1 ]] || fail "check after a change in place: exit $rc"
  grep -q 'VOKTARIS.NTX passt nicht mehr zur Datenbank' "$work/err" ||
    fail "change in place not seen: $(head -3 "$work/err")"
}

# --------------------------------------------------------------------------
# Creating the table never wipes one that another program made meanwhile:
# an import held up just before its create (strace delays its first call
# on VOKTARIS.DBF) while a second import creates the table and commits, and
# a kill at each early step of the first import into an empty directory,
# which never leaves a VOKTARIS.DBF that is not a complete table.
case_create() {
  if ! command -v strace >/dev/null; then
    echo "strace missing: the create cannot be held up" >&2
    exit 77
  fi
  local calls=openat,rename,renameat,renameat2,link,linkat
  words 50000 first Erst 300 >"$work/a.csv"
  words 50000 second Zweit 300 >"$work/b.csv"
  local d="$work/v"
  mkdir "$d"
  (cd "$d" && exec strace -f -qq -o /dev/null -P VOKTARIS.DBF -e trace=$calls \
    -e inject=$calls:delay_enter=2500000:when=1 "$db" import "$work/b.csv" >"$work/b.out" 2>"$work/b.err") &
  local b=$!
  sleep 0.7
  [[ -e "$d/VOKTARIS.DBF" ]] && fail "the held-up import was not held up before its create"
  run_in "$d" import "$work/a.csv"
  [[ $rc == 0 ]] || fail "the first import: exit $rc: $(head -3 "$work/err")"
  wait "$b"
  local rcb=$?
  local want=50000
  if [[ $rcb == 0 ]]; then
    want=100000
  else
    grep -q 'Es wurde nichts importiert' "$work/b.err" || fail "held-up import: exit $rcb: $(head -3 "$work/b.err")"
  fi
  local got
  got=$( (cd "$d" && "$db" export) | tail -n +2 | wc -l)
  ((got == want)) || fail "$got words in the table, $want imported"
  (cd "$d" && "$db" export) | grep -q '^1,first00001,Erst00001$' || fail "the first import's words are gone"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "check after both imports: exit $rc: $(head -3 "$work/err")"

  # Killed at each step of the first calls of an import into an empty
  # directory: no table, or a complete one; the next import works.
  words 20 early Frueh 2 >"$work/small.csv"
  local k
  for k in 1 2 3 4 5 6 7 8 9 10; do
    for name in pwrite64 fsync renameat2; do
      rm -rf "$d" && mkdir "$d"
      { (cd "$d" && exec strace -f -qq -o /dev/null -e trace="$name" -e inject="$name":signal=KILL:when="$k" \
        "$db" import "$work/small.csv" >/dev/null 2>&1); } 2>/dev/null
      if [[ -e "$d/VOKTARIS.DBF" ]]; then
        # A table, perhaps still without its indexes (made at the next open).
        run_in "$d" export
        [[ $rc == 0 ]] || fail "killed at $name #$k: export: exit $rc: $(head -3 "$work/err")"
      fi
      run_in "$d" import "$work/small.csv"
      [[ $rc == 0 ]] || fail "killed at $name #$k: the next import: exit $rc: $(head -3 "$work/err")"
    done
  done

  # Regression: a kill before the new table got its name left it under its
  # own name for good. check names it (exit 1, nothing removed), --repair
  # removes it.
  rm -rf "$d" && mkdir "$d"
  { (cd "$d" && exec strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:signal=KILL:when=1 \
    "$db" import "$work/small.csv" >/dev/null 2>&1); } 2>/dev/null
  local left
  left=$(cd "$d" && ls VOKTARIS.DBF.*.neu 2>/dev/null)
  [[ -n "$left" ]] || fail "the kill before the rename left no temporary table: $(ls "$d")"
  run_in "$d" import "$work/small.csv"
  [[ $rc == 0 ]] || fail "the import after the kill: exit $rc: $(head -3 "$work/err")"
  run_in "$d" check
  [[ $rc == 1 ]] || fail "check with a leftover: exit $rc"
  grep -q "„$left“ ist der Rest eines abgebrochenen Anlegens.$" "$work/err" || fail "check said: $(cat "$work/err")"
  [[ -e "$d/$left" ]] || fail "check removed the leftover"
  run_in "$d" check --repair
  [[ $rc == 0 ]] || fail "check --repair with a leftover: exit $rc: $(head -3 "$work/err")"
  [[ -e "$d/$left" ]] && fail "check --repair left $left"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "check after removing the leftover: exit $rc: $(head -3 "$work/err")"
}

# --------------------------------------------------------------------------
# check without --repair on a damaged index says what --repair would do,
# not that it is rebuilding what it then leaves ("Nichts geändert"); a
# directory in place of an index is no file, not a missing one.
case_damaged() {
  local d="$work/v"
  mkdir "$d"
  words 2000 word Wort 50 >"$work/base.csv"
  run_in "$d" import "$work/base.csv"
  # A byte in the middle of a leaf: the page's checksum no longer fits.
  printf '\x55' | dd of="$d/DEUTSCH.NTX" bs=1 seek=$((4096 + 300)) conv=notrunc status=none
  run_in "$d" check
  [[ $rc == 1 ]] || fail "check of a damaged index: exit $rc"
  grep -q 'DEUTSCH.NTX' "$work/err" || fail "the damaged index is not named: $(cat "$work/err")"
  grep -q 'wird neu aufgebaut' "$work/err" && fail "check claims to rebuild: $(cat "$work/err")"
  grep -q 'check --repair“ baut die Indexdateien neu auf' "$work/err" ||
    fail "check does not say what --repair does: $(cat "$work/err")"
  run_in "$d" check --repair
  [[ $rc == 0 ]] || fail "check --repair: exit $rc: $(head -3 "$work/err")"
  run_in "$d" check
  [[ $rc == 0 ]] || fail "check after the repair: exit $rc: $(head -3 "$work/err")"

  # Regression: a directory in place of an index was called missing, and
  # --repair then failed on it. It is named for what it is and left alone;
  # the other indexes are repaired.
  rm "$d/UNIT.NTX" "$d/DEUTSCH.NTX"
  mkdir "$d/UNIT.NTX"
  touch "$d/UNIT.NTX/kept"
  run_in "$d" check
  [[ $rc == 1 ]] || fail "check with a directory UNIT.NTX: exit $rc"
  grep -q '^UNIT.NTX ist keine Datei.$' "$work/err" || fail "check said: $(cat "$work/err")"
  grep -q '^DEUTSCH.NTX fehlt.$' "$work/err" || fail "check said: $(cat "$work/err")"
  run_in "$d" check --repair
  [[ $rc == 1 ]] || fail "check --repair with a directory UNIT.NTX: exit $rc"
  grep -q '^UNIT.NTX ist keine Datei und lässt sich so nicht neu aufbauen' "$work/err" ||
    fail "check --repair said: $(cat "$work/err")"
  [[ -f "$d/UNIT.NTX/kept" && -f "$d/DEUTSCH.NTX" ]] || fail "after check --repair: $(ls -R "$d")"
  rm -r "$d/UNIT.NTX"
  run_in "$d" check --repair
  [[ $rc == 0 ]] || fail "check --repair without the directory: exit $rc: $(head -3 "$work/err")"
}

"case_$case"
if ((failures > 0)); then
  echo "$case: $failures failure(s)" >&2
  exit 1
fi
echo "$case: passed"
