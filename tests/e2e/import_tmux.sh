#!/usr/bin/env bash
# Importieren in the real program: a KVTML file written by voktaris-db
# export --format kvtml chosen from the file list, the summary read, "J",
# the words in the table afterwards; a second import finds them all there.
set -euo pipefail
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin import

mkdir -p "$work/bin" "$work/vocab" "$work/from" "$work/config"
cp "$bin/voktaris" "$bin/VOKTARIS.HLP" "$bin/VOKTARIS.BIN" "$work/bin/"
printf 'unit,english,german\n1,house,Haus\n1,tree,Baum\n2,bear,Bär\n' >"$work/words.csv"
(cd "$work/from" && "$bin/voktaris-db" import "$work/words.csv" >/dev/null &&
  "$bin/voktaris-db" export --format kvtml >"$work/vocab/woerter.kvtml")

start_voktaris "XDG_CONFIG_HOME='$work/config'"
keys D
wait_for "Importieren"
keys I
wait_for "Welche Datei soll importiert werden?"
keys w
keys Enter
wait_for "Sollen diese Vokabeln importiert werden? (J/N)"
pane | grep -qF "Format: KVTML (KVTML 2)" || fail "no format line"
pane | grep -qF "Vokabelpaare in der Datei: 3" || fail "no pair count"
pane | grep -qF "2: Unit 2 (1)" || fail "no unit list"
[ -e "$work/vocab/VOKTARIS.DBF" ] && fail "written before the answer"
keys J
wait_for "3 Vokabeln importiert."
keys Escape
wait_gone "3 Vokabeln importiert."
got=$(cd "$work/vocab" && "$bin/voktaris-db" export)
[ "$got" = "$(cat "$work/words.csv")" ] || fail "the table holds: $got"

# The same file again: nothing new, nothing asked.
keys I
wait_for "Welche Datei soll importiert werden?"
keys w
keys Enter
wait_for "Keine neuen Vokabeln in dieser Datei."
pane | grep -qF "Schon in der Datenbank (übersprungen): 3" || fail "duplicates not counted"
keys Escape
wait_gone "Keine neuen Vokabeln in dieser Datei."
keys Escape
echo "1 passed, 0 failed"
