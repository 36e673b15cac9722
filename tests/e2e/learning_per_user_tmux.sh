#!/usr/bin/env bash
# A vocabulary on a directory the learner cannot write (a teacher's share):
# the trainer, run as a user who cannot write it, keeps LERNSTAN.DBF,
# LERNLOG.DBF and ERGEBNIS.DBF in that user's own folder under
# ~/.local/share/voktaris/, named for the vocabulary's path, and trains as
# usual; voktaris-db finds them there. Nothing appears beside the words.
set -euo pipefail
export LC_ALL=C.UTF-8
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin peruser
chmod 755 "$work"

e2e_install_words "$bin" <<'CSV'
unit,english,german
1,house,Haus
CSV
rm "$work/vocab/words.csv"
home=$work/home
mkdir -p "$home"
as=()
if [ "$(id -u)" = 0 ]; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534:65534 "$home"
fi
chmod -R a+rX "$work/bin"
chmod -R a+rX,a-w "$work/vocab"
if "${as[@]}" sh -c "touch '$work/vocab/probe'" 2>/dev/null; then
  fail "$work/vocab can be written: the test would prove nothing"
fi
before=$(ls -A "$work/vocab")

start_session "cd '$work/vocab' && ${as[*]} env -u XDG_DATA_HOME HOME='$home' XDG_CONFIG_HOME='$home/config' TERM=xterm-256color LANG=C.UTF-8 '$work/bin/voktaris'"

# Training, German to English, all units: one word, answered right.
keys T
wait_for "│ Test eintragen"
keys Enter
wait_for "Alle Lerneinheiten"
keys Enter
wait_for "Die deutsche Form einer Vokabel ist:"
pane | grep -qF "kann nicht gespeichert werden" && fail "the learning files were refused"
type_text house
keys Enter
wait_for "Von 1 trainierten Vokabeln wurden 1 richtig"
keys Space
wait_for "Trainingsergebnis"
keys Escape
wait_gone "Trainingsergebnis"
wait_for "Alle Lerneinheiten"
keys Escape
wait_gone "Alle Lerneinheiten"
wait_for "│ Test eintragen"
keys Escape
wait_gone "│ Test eintragen"
wait_for "Vokabeln abfragen lassen"
keys Escape
wait_gone "Fallbezogene"
wait_exited

folder=$(printf '%s' "$(cd "$work/vocab" && pwd -P)" | sed 's/%/%25/g; s|/|%2F|g')
own="$home/.local/share/voktaris/$folder"
for f in LERNSTAN.DBF LERNLOG.DBF ERGEBNIS.DBF; do
  [ -f "$own/$f" ] || fail "no $f in $own: $(ls -A "$home/.local/share/voktaris" 2>&1)"
done
[ "$(ls -A "$work/vocab")" = "$before" ] || fail "files appeared beside the words: $(ls -A "$work/vocab")"

# The tool, as the same user, reads the learner's own files.
log=$(cd "$work/vocab" && "${as[@]}" env -u XDG_DATA_HOME HOME="$home" "$work/bin/voktaris-db" log --csv)
[ "$(printf '%s\n' "$log" | wc -l)" = 2 ] || fail "log: $log"
printf '%s\n' "$log" | sed -n 2p | grep -q '^house,Haus,1,.*,3,,' || fail "log line: $log"
stats=$(cd "$work/vocab" && "${as[@]}" env -u XDG_DATA_HOME HOME="$home" "$work/bin/voktaris-db" stats)
printf '%s\n' "$stats" | grep -qE '^ +1 +1 +0 +1 +[0-9]+ %' || fail "stats: $stats"
echo "learning files of one's own: passed"
