#!/usr/bin/env bash
# The real voktaris-db import timed as a user meets it: an Anki package of
# the latest generation (schema 18, zstd) with 20,000 notes and 200,000
# reviews, made here with python3's sqlite3 and the zstd command, and a
# KVTML file of 10,000 entries; each imported into an empty directory.
#
#   import_timed.sh BIN_DIR
set -eu
bin=$1
work=$(mktemp -d /tmp/vok-import-timed.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sqlite3, sys, zipfile, subprocess, os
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
CREATE TABLE notetypes (id integer primary key, name text, mtime_secs integer, usn integer, config blob);
CREATE TABLE fields (ntid integer, ord integer, name text, config blob, primary key (ntid, ord)) without rowid;
CREATE TABLE decks (id integer primary key, name text, mtime_secs integer, usn integer, common blob, kind blob);
INSERT INTO col VALUES (1,0,0,0,18,0,0,0,'','','','','');
INSERT INTO notetypes VALUES (1000,'Basic (and reversed card)',0,0,x'');
INSERT INTO fields VALUES (1000,0,'English',x''),(1000,1,'German',x'');
INSERT INTO decks VALUES (1,'Default',0,0,x'',x''),(2,'Englisch'||char(31)||'Wortschatz',0,0,x'',x'');
""")
db.executemany("INSERT INTO notes VALUES (?,'g',1000,0,0,'',?,'',0,0,'')",
               ((1000000 + k, "word number %d\x1fWort Nummer %d" % (k, k)) for k in range(20000)))
db.executemany("INSERT INTO cards VALUES (?,?,?,?,0,0,2,2,0,1,2500,1,0,0,0,0,0,'')",
               (((1000000 + k) * 10 + o, 1000000 + k, 1 + k % 2, o) for k in range(20000) for o in (0, 1)))
t = 1600000000000
rows = []
for r in range(10):
    for k in range(20000):
        rows.append((t, (1000000 + k) * 10 + r % 2, 1 + (k + r) % 4))
        t += 1
    t += 86400000
db.executemany("INSERT INTO revlog VALUES (?,?,0,?,1,0,2500,4000,1)", rows)
db.commit()
db.close()
subprocess.run(["zstd", "-q", "-f", os.path.join(w, "col.db"), "-o", os.path.join(w, "col.zst")], check=True)
with zipfile.ZipFile(os.path.join(w, "big.colpkg"), "w", zipfile.ZIP_STORED) as z:
    z.write(os.path.join(w, "col.zst"), "collection.anki21b")
    z.writestr("collection.anki2", b"")
    z.writestr("meta", b"\x08\x03")
with open(os.path.join(w, "big.kvtml"), "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<kvtml version="2.0">\n<identifiers>'
            '<identifier id="0"><name>English</name><locale>en</locale></identifier>'
            '<identifier id="1"><name>German</name><locale>de</locale></identifier></identifiers>\n<entries>\n')
    for k in range(10000):
        f.write('<entry id="%d"><translation id="0"><text>english word %d</text></translation>'
                '<translation id="1"><text>deutsches Wort %d</text><grade><currentgrade>%d</currentgrade>'
                '<count>3</count><date>2024-01-01T10:00:00</date></grade></translation></entry>\n' % (k, k, k, k % 8))
    f.write('</entries>\n<lessons>')
    for u in range(40):
        f.write('<container><name>Lektion %d</name>' % u + ''.join('<entry id="%d"/>' % k for k in range(u, 10000, 40)) + '</container>')
    f.write('</lessons>\n</kvtml>\n')
PY
for file in big.colpkg big.kvtml; do
  d="$work/import-${file#*.}"
  mkdir "$d"
  start=$(date +%s.%N)
  (cd "$d" && "$bin/voktaris-db" import "$work/$file" >"$work/out" 2>&1) || { cat "$work/out"; exit 1; }
  end=$(date +%s.%N)
  printf '%-12s %7.3f s   %s\n' "$file" "$(echo "$end - $start" | bc)" "$(tail -1 "$work/out")"
  grep -E "Lernverlauf|Lernstände" "$work/out" | sed 's/^/             /'
done
