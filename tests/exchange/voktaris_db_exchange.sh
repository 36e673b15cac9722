#!/usr/bin/env bash
# voktaris-db's import and export of other programs' files, run as a user
# runs it, against files those programs wrote:
#   kde        KWordQuiz's English-German examples and KDE's word lists
#              (Debian's kwordquiz and kdeedu-kvtml-data, fetched with
#              apt-get download and unpacked with dpkg -x at test time;
#              they are GPL-2+ and not kept in the tree)
#   npm        a package written by the npm package anki-apkg-export
#   bad        the files it must refuse: a German message naming the file,
#              exit 1, nothing written
#   roundtrip  CSV -> KVTML -> import and CSV -> Anki text -> import give
#              the same table; --dry-run writes nothing
#   history    a package with review history, made with python3's sqlite3:
#              its answers in voktaris-db log, its states in voktaris-db stats
#
#   voktaris_db_exchange.sh BIN_DIR CASE
#
# Exit 0 passed, 1 failed, 77 the machine lacks what the case needs.
set -u

bin=$1
case=$2
db="$bin/voktaris-db"
work=$(mktemp -d /tmp/voktaris-exchange-test.XXXXXX)
failures=0
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

run_in() {
  local dir=$1
  shift
  (cd "$dir" && "$db" "$@" >"$work/out" 2>"$work/err" </dev/null)
  rc=$?
}

has_raw_control() {
  LC_ALL=C grep -q -P '[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]' "$1" && return 0
  ! iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1
}

# Imports $2 into the empty directory $1 and expects a refusal that says $3.
expect_refused() {
  local d=$1 file=$2 says=$3
  shift 3
  run_in "$d" import "$file" "$@"
  [[ $rc == 1 ]] || fail "import $file: exit $rc, wanted 1: $(cat "$work/err")"
  grep -qF "Die Datei „$file“" "$work/err" || fail "import $file: the file is not named: $(cat "$work/err")"
  grep -qF "$says" "$work/err" || fail "import $file: wanted „$says“, got: $(cat "$work/err")"
  grep -qF "Nichts importiert." "$work/err" || fail "import $file: $(cat "$work/err")"
  has_raw_control "$work/err" && fail "import $file: raw control bytes in the message"
  [[ -e "$d/VOKTARIS.DBF" ]] && fail "import $file: a refused import created VOKTARIS.DBF"
}

case_kde() {
  local x="$work/x"
  mkdir -p "$x"
  (cd "$work" && apt-get download kwordquiz kdeedu-kvtml-data >/dev/null 2>&1) || {
    echo "apt-get download kwordquiz kdeedu-kvtml-data failed: no package source" >&2
    exit 77
  }
  for deb in "$work"/*.deb; do dpkg -x "$deb" "$x" || exit 77; done
  local ex="$x/usr/share/doc/kwordquiz/examples"
  local d="$work/v"
  mkdir "$d"
  run_in "$d" import "$ex/example.kvtml"
  [[ $rc == 0 ]] || fail "example.kvtml: exit $rc: $(cat "$work/err")"
  grep -q "Format: KVTML (KVTML 2)" "$work/out" || fail "example.kvtml summary: $(cat "$work/out")"
  grep -q "Englisch aus English, Deutsch aus German" "$work/out" || fail "example.kvtml fields: $(cat "$work/out")"
  grep -q "1: Default Lesson (9)" "$work/out" || fail "example.kvtml units: $(cat "$work/out")"
  grep -q "^9 Vokabeln importiert" "$work/out" || fail "example.kvtml: $(cat "$work/out")"
  (cd "$d" && "$db" export) >"$work/csv"
  grep -qx "1,five,fünf" "$work/csv" || fail "example.kvtml: five/fünf missing: $(cat "$work/csv")"
  # Again: every pair is there already.
  run_in "$d" import "$ex/example.kvtml"
  grep -q "Schon in der Datenbank (übersprungen): 9" "$work/out" || fail "second import: $(cat "$work/out")"
  grep -q "Keine neuen Vokabeln; nichts importiert." "$work/out" || fail "second import: $(cat "$work/out")"

  local e="$work/e"
  mkdir "$e"
  cp "$ex/french_verbs.kvtml" "$e/"
  expect_refused "$e" french_verbs.kvtml "nicht Englisch und Deutsch, sondern French und English"
  cp "$x/usr/share/apps/kvtml/de/animals.kvtml" "$e/"
  expect_refused "$e" animals.kvtml "nur eine Sprache"
  # KVTML 1 as KVocTrain wrote it, one language and empty translations.
  local one="$work/one"
  mkdir "$one"
  run_in "$one" import "$x/usr/share/apps/kvtml/nb/animals.kvtml"
  [[ $rc == 0 ]] || fail "nb/animals.kvtml: exit $rc: $(cat "$work/err")"
  grep -q "Format: KVTML (KVTML 1)" "$work/out" || fail "nb/animals.kvtml: $(cat "$work/out")"
  grep -q "der deutsche Text fehlt" "$work/out" || fail "nb/animals.kvtml: $(cat "$work/out")"
  [[ -e "$one/VOKTARIS.DBF" ]] && fail "nb/animals.kvtml: nothing to import, yet VOKTARIS.DBF was created"
  # Every file of the package is read or refused with a reason, never a crash.
  local n=0
  while IFS= read -r f; do
    (cd "$one" && "$db" import "$f" --dry-run >/dev/null 2>"$work/err")
    local r=$?
    ((r == 0 || r == 1)) || fail "$f: exit $r"
    n=$((n + 1))
  done < <(find "$x" -name '*.kvtml' | sort)
  ((n > 300)) || fail "only $n KVTML files found"
}

case_npm() {
  command -v npm >/dev/null && command -v node >/dev/null || exit 77
  local n="$work/npm"
  mkdir -p "$n"
  (cd "$n" && timeout 180 npm install --no-audit --no-fund anki-apkg-export >/dev/null 2>&1) || {
    echo "npm install anki-apkg-export failed: no registry" >&2
    exit 77
  }
  cat >"$n/make.js" <<'JS'
const fs = require('fs');
const AnkiExport = require('anki-apkg-export').default;
const apkg = new AnkiExport('Englisch::Tiere');
apkg.addCard('the cat', 'die Katze');
apkg.addCard('the <b>dog</b>', 'der Hund&nbsp;(m)');
apkg.addCard('bird [sound:bird.mp3]', 'Vogel<br>der Vogel');
apkg.save().then(zip => fs.writeFileSync(process.argv[2], zip, 'binary'));
JS
  (cd "$n" && node make.js "$work/deck.apkg" >/dev/null 2>&1) || fail "anki-apkg-export did not write a package"
  local d="$work/v"
  mkdir "$d"
  run_in "$d" import "$work/deck.apkg"
  [[ $rc == 0 ]] || fail "deck.apkg: exit $rc: $(cat "$work/err")"
  grep -q "Format: Anki-Paket (collection.anki2, Schema 11)" "$work/out" || fail "deck.apkg: $(cat "$work/out")"
  grep -q "1: Englisch::Tiere (3)" "$work/out" || fail "deck.apkg: $(cat "$work/out")"
  (cd "$d" && "$db" export) >"$work/csv"
  local want
  want=$'unit,english,german\n1,the cat,die Katze\n1,the dog,der Hund (m)\n1,bird,Vogel; der Vogel'
  [[ "$(cat "$work/csv")" == "$want" ]] || fail "deck.apkg gave: $(cat "$work/csv")"
}

case_bad() {
  local d="$work/v"
  mkdir "$d"
  printf 'PK\x03\x04 nothing of a zip' >"$d/fake.apkg"
  expect_refused "$d" fake.apkg "keine ZIP-Datei"
  python3 -c "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); z.writestr('readme.txt','hi'); z.close()" "$d/empty.apkg"
  expect_refused "$d" empty.apkg "eine ZIP-Datei ohne Anki-Sammlung"
  sqlite3 "$work/col.db" "CREATE TABLE col (ver integer, models text, decks text); INSERT INTO col VALUES (42, '', '');"
  python3 -c "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); z.write(sys.argv[2],'collection.anki2'); z.close()" "$d/new.apkg" "$work/col.db"
  expect_refused "$d" new.apkg "unbekannten Schema 42"
  printf '<?xml version="1.0"?>\n<svg/>\n' >"$d/a.kvtml"
  expect_refused "$d" a.kvtml "XML, aber keine KVTML-Datei (das Wurzelelement ist svg"
  printf 'cat\tKatze\n"dog\tHund\n' >"$d/list.txt"
  expect_refused "$d" list.txt "Zeile 2: ein Anführungszeichen wird nicht geschlossen"
  printf 'cat\tKatze\n' >"$d/fake.txt"
  expect_refused "$d" fake.txt "keine ZIP-Datei" --format anki
  truncate -s 101M "$d/huge.apkg"
  expect_refused "$d" huge.apkg "größer als 100 MB"
  # Our own CSV has no such limit: its reader takes it row by row.
  printf 'unit,english,german\n1,cat,Katze\n' >"$d/huge.csv"
  truncate -s 101M "$d/huge.csv"
  run_in "$d" import huge.csv
  grep -qF "100 MB" "$work/err" && fail "the CSV was refused by its size: $(head -3 "$work/err")"
  [[ -e "$d/VOKTARIS.DBF" ]] && fail "huge.csv: a bad CSV created VOKTARIS.DBF"
  rm -f "$d/huge.csv" "$d/huge.apkg"
  # A name with terminal control bytes is shown escaped.
  local esc=$'\e'
  printf '<?xml version="1.0"?><kvtml version="2.0"><entries>' >"$d/${esc}[31m.kvtml"
  run_in "$d" import "${esc}[31m.kvtml"
  [[ $rc == 1 ]] || fail "cut XML: exit $rc"
  grep -qF 'Die Datei „\x1b[31m.kvtml“: kein gültiges XML' "$work/err" || fail "cut XML: $(cat "$work/err")"
  has_raw_control "$work/err" && fail "cut XML: raw control bytes in the message"
  run_in "$d" import list.txt --format nonsense
  [[ $rc == 2 ]] || fail "--format nonsense: exit $rc"
}

case_roundtrip() {
  local a="$work/a"
  mkdir "$a"
  printf 'unit,english,german\n1,cat,Katze\n0,"yes, please","ja, bitte"\n12,"say ""hi""",sag <hallo> & tschüß\n12,dog,Hund\n' >"$work/in.csv"
  run_in "$a" import "$work/in.csv"
  [[ $rc == 0 ]] || fail "csv import: $(cat "$work/err")"
  (cd "$a" && "$db" export) | tail -n +2 | sort >"$work/want"
  for format in kvtml anki; do
    (cd "$a" && "$db" export --format "$format") >"$work/words.$format" || fail "export --format $format"
    local b="$work/b-$format"
    mkdir "$b"
    run_in "$b" import "$work/words.$format" --dry-run
    [[ $rc == 0 ]] || fail "$format dry run: $(cat "$work/err")"
    [[ -z "$(ls "$b")" ]] && true || fail "$format: --dry-run wrote $(ls "$b")"
    grep -q "Probelauf (--dry-run): nichts geschrieben." "$work/out" || fail "$format dry run: $(cat "$work/out")"
    run_in "$b" import "$work/words.$format"
    [[ $rc == 0 ]] || fail "$format import: $(cat "$work/err")"
    (cd "$b" && "$db" export) | tail -n +2 | sort >"$work/got"
    cmp -s "$work/want" "$work/got" || fail "$format round trip: $(diff "$work/want" "$work/got")"
  done
  # Columns named by number, against what the texts suggest.
  local c="$work/c"
  mkdir "$c"
  printf 'der Hund\tthe dog\ndie Katze\tthe cat\n' >"$work/swap.txt"
  run_in "$c" import "$work/swap.txt" --english-field 1 --german-field 2 --format text
  [[ $rc == 0 ]] || fail "--english-field: $(cat "$work/err")"
  grep -q "Englisch aus Spalte 1, Deutsch aus Spalte 2" "$work/out" || fail "--english-field: $(cat "$work/out")"
  (cd "$c" && "$db" export) | grep -qx '1,der Hund,the dog' || fail "--english-field was not taken"
  run_in "$c" import "$work/swap.txt" --english-field Wort
  [[ $rc == 1 ]] || fail "a column that is not there: exit $rc"
  grep -qF "die angegebene Spalte gibt es nicht" "$work/err" || fail "no such column: $(cat "$work/err")"
  grep -q '<name>English</name>' "$work/words.kvtml" || fail "kvtml without the English identifier"
  grep -q '<name>Unit 12</name>' "$work/words.kvtml" || fail "kvtml without the lesson Unit 12"
  [[ "$(head -4 "$work/words.anki")" == $'#separator:tab\n#html:false\n#columns:English\tGerman\tDeck\n#deck column:3' ]] ||
    fail "anki text header: $(head -4 "$work/words.anki")"
}

case_history() {
  python3 - "$work" <<'PY'
import sqlite3, sys, zipfile, os
w = sys.argv[1]
db = sqlite3.connect(os.path.join(w, "col.db"))
db.executescript("""
CREATE TABLE col (id integer primary key, crt integer, mod integer, scm integer, ver integer,
  dty integer, usn integer, ls integer, conf text, models text, decks text, dconf text, tags text);
CREATE TABLE notes (id integer primary key, guid text, mid integer, mod integer, usn integer,
  tags text, flds text, sfld integer, csum integer, flags integer, data text);
CREATE TABLE cards (id integer primary key, nid integer, did integer, ord integer, mod integer,
  usn integer, type integer, queue integer, due integer, ivl integer, factor integer, reps integer,
  lapses integer, left integer, odue integer, odid integer, flags integer, data text);
CREATE TABLE revlog (id integer primary key, cid integer, usn integer, ease integer, ivl integer,
  lastIvl integer, factor integer, time integer, type integer);
INSERT INTO col VALUES (1,0,0,0,11,0,0,0,'{}',
  '{"7":{"name":"Basic","flds":[{"name":"Front","ord":0},{"name":"Back","ord":1}]}}',
  '{"1":{"name":"Default"},"5":{"name":"Tiere"}}','{}','{}');
INSERT INTO notes VALUES (1,'a',7,0,0,'','cat'||char(31)||'Katze','',0,0,'');
INSERT INTO notes VALUES (2,'b',7,0,0,'','dog'||char(31)||'Hund','',0,0,'');
INSERT INTO cards VALUES (10,1,5,0,0,0,2,2,0,1,2500,1,0,0,0,0,0,'');
INSERT INTO cards VALUES (20,2,5,0,0,0,2,2,0,1,2500,1,0,0,0,0,0,'');
INSERT INTO revlog VALUES (1700000000000,10,0,3,1,0,2500,3000,0);
INSERT INTO revlog VALUES (1700200000000,10,0,1,1,0,2500,5000,1);
INSERT INTO revlog VALUES (1700100000000,20,0,4,1,0,2500,2000,0);
INSERT INTO revlog VALUES (1700300000000,20,0,3,1,0,2500,0,4);
""")
db.commit()
db.close()
with zipfile.ZipFile(os.path.join(w, "tiere.apkg"), "w") as z:
    z.write(os.path.join(w, "col.db"), "collection.anki2")
    z.writestr("media", "{}")
PY
  local d="$work/v"
  mkdir "$d"
  run_in "$d" import "$work/tiere.apkg"
  [[ $rc == 0 ]] || fail "tiere.apkg: exit $rc: $(cat "$work/err")"
  grep -q "Lernverlauf: 3 Antworten, nach LERNLOG.DBF" "$work/out" || fail "tiere.apkg: $(cat "$work/out")"
  (cd "$d" && "$db" log --csv) >"$work/log" || fail "log --csv: exit $?"
  # In the order given, across the pairs; easy counts as right; the manual
  # reschedule is no answer.
  [[ "$(cut -d, -f1,3,6 "$work/log" | tail -n +2)" == $'cat,2,3\ndog,2,3\ncat,2,1' ]] ||
    fail "the log: $(cat "$work/log")"
  (cd "$d" && "$db" stats) >"$work/stats" || fail "stats: exit $?"
  grep -qE '^ +1 +2 ' "$work/stats" || fail "stats: $(cat "$work/stats")"
  [[ -e "$d/LERNSTAN.DBF" ]] || fail "no memory states"
}

"case_$case"
if ((failures > 0)); then
  echo "$case: $failures failure(s)" >&2
  exit 1
fi
echo "$case: passed"
