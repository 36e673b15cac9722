#!/usr/bin/env bash
# Starts voktaris in tmux in a directory without a vocabulary, changes from
# the program (directory screen, F2 search in the tree) to a directory that
# holds one, and sees it there: the file list shows VOKTARIS.DBF, and the
# reorganisation works on that vocabulary and keeps its words.
set -euo pipefail
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin dirs
# The search in the directory tree takes its time: waits of up to 20 s.
TMUX_WAIT_STEPS=400
other="wortschatz$$"

mkdir -p "$work/bin" "$work/vocab" "$work/$other" "$work/config"
cp "$bin/voktaris" "$bin/VOKTARIS.HLP" "$bin/VOKTARIS.BIN" "$work/bin/"
printf 'unit,english,german\n1,house,Haus\n1,tree,Baum\n2,dog,Hund\n' >"$work/words.csv"
(cd "$work/$other" && "$bin/voktaris-db" import "$work/words.csv" >/dev/null)

start_voktaris "XDG_CONFIG_HOME='$work/config'"

# Laufwerke, Verzeichnisse und Dateien; Dateien anzeigen: no vocabulary here.
keys L
wait_for "Verzeichnis wechseln"
keys D
wait_for "Dateien des Verzeichnisses"
pane | grep -qF "VOKTARIS.DBF" && fail "a vocabulary in the start directory"
keys Escape
wait_gone "Dateien des Verzeichnisses"

# Verzeichnis wechseln: search the tree for the other directory and take it.
keys V
wait_for "Aktuelles Verzeichnis: "
pane | grep -qF "Aktuelles Verzeichnis: " || fail "no hint"
keys F2
wait_for "Suchtext"
keys "$other" Enter
wait_gone "Suchtext"
# The highlight travels to the match; a key typed meanwhile would stop it
# on the way. Once the line is in view it is at most a page of steps away.
wait_for "─$other"
sleep 0.5
keys Enter
wait_for "Der neue Verzeichnispfad ist:"
pane | grep -qF "\\$other" || fail "the notice does not name $other"
keys Enter
wait_gone "Der neue Verzeichnispfad ist:"

keys D
wait_for "Dateien des Verzeichnisses"
pane | grep -qF "\\$other" || fail "the file list is not of $other"
pane | grep -qF "VOKTARIS.DBF" || fail "the other vocabulary is not listed"
keys Escape
wait_gone "Dateien des Verzeichnisses"
keys Escape
wait_gone "Verzeichnis wechseln"

# Datenverwaltung, Datenbank reorganisieren: works on the other vocabulary.
inode=$(stat -c %i "$work/$other/VOKTARIS.DBF")
keys D
wait_for "Datenbank reorganisieren"
keys Down Enter
sleep 1
keys Escape
wait_gone "│ Datenbank reorganisieren"
[ -e "$work/$other/TEMP.DBF" ] && fail "TEMP.DBF left behind"
# The new table took the old one's place (a new file under the old name).
[ "$(stat -c %i "$work/$other/VOKTARIS.DBF")" != "$inode" ] || fail "the table was not rewritten"
words=$(cd "$work/$other" && "$bin/voktaris-db" export | tail -n +2 | wc -l)
[ "$words" = 3 ] || fail "the vocabulary holds $words words after the reorganisation"
keys Escape
echo "1 passed, 0 failed"
