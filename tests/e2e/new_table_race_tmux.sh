#!/usr/bin/env bash
# The real program asks "Soll in diesem Verzeichnis eine neue Datenbank
# angelegt werden?" in an empty directory; meanwhile voktaris-db imports
# 1,000 words, which creates VOKTARIS.DBF; then J. Once the J emptied the
# imported table; now the entry screen opens the table the import made, and
# voktaris-db export still finds every word.
set -euo pipefail
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin newtable

mkdir -p "$work/bin" "$work/vocab" "$work/config"
cp "$bin/voktaris" "$bin/VOKTARIS.HLP" "$bin/VOKTARIS.BIN" "$work/bin/"
db="$bin/voktaris-db"
awk 'BEGIN { print "unit,english,german"; for (i = 1; i <= 1000; i++) printf "%d,word%04d,Wort%04d\n", i % 10, i, i }' \
  >"$work/words.csv"

start_voktaris "XDG_CONFIG_HOME='$work/config'"
keys N
wait_for "eine neue Datenbank"
[ ! -e "$work/vocab/VOKTARIS.DBF" ] || fail "a table before the answer"
said=$(cd "$work/vocab" && "$db" import "$work/words.csv")
[ "$said" = "1000 Vokabeln importiert, VOKTARIS.DBF enthält jetzt 1000 Datensätze." ] ||
  fail "the import said: $said"
keys j
wait_for "Das englische Wort oder die englische Wendung eintippen."
keys F3
wait_for "Fallbezogene Hilfe"
keys Escape
wait_gone "Fallbezogene"

got=$(cd "$work/vocab" && "$db" export | grep -c '^[0-9],word[0-9]*,Wort' || true)
[ "$got" = 1000 ] || fail "$got of the 1000 imported words are left"
(cd "$work/vocab" && "$db" check) >/dev/null 2>"$work/check" || fail "check: $(cat "$work/check")"
echo "1 passed, 0 failed"
