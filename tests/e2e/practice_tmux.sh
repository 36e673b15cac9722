#!/usr/bin/env bash
# The new ways to practise in the real program: a slip named below the
# solution when typos are forgiven, the dictation item (heard, or the
# message where there is no sound device), entering an exam sheet that is
# not kept, and the exam sheet in the print-order menu.
set -euo pipefail
export LC_ALL=C.UTF-8
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin practice

e2e_install_words "$bin" <<'CSV'
unit,english,german
1,apple,Apfel
1,tree,Baum
CSV

start_voktaris "XDG_CONFIG_HOME='$work/config'"

# Einstellungen: unit and number order, and one typo forgiven.
keys E
wait_for "Abfragereihenfolge"
keys Enter
wait_for "Zufällig, jede Vokabel einmal"
keys Down Down Enter
wait_gone "Zufällig, jede Vokabel einmal"
keys B
wait_for "Dazu ein Tippfehler"
keys Down Down Enter
wait_gone "Dazu ein Tippfehler"
keys Escape
wait_gone "Geschwindigkeit der Sprache"

# Training, German to English, unit 1: a letter left out of "apple".
keys T
wait_for "Hördiktat: Englisch hören und schreiben"
pane | grep -qF "Test eintragen" || fail "no Test eintragen in the training menu"
keys Enter
wait_for "Alle Lerneinheiten"
keys Down Down Enter
wait_for "Die deutsche Form einer Vokabel ist:"
type_text aple
keys Enter
wait_for "Ein Tippfehler"
[[ "$(cells 18 18 44 | sed 's/^ *//; s/ *$//')" == "Ein Tippfehler" ]] ||
  fail "the note is not on row 18: '$(cells 18 18 44)'"
pane | grep -qF "0 richtig, 1 zum Teil richtig" || fail "the typo is not partly right"
keys Space
wait_gone "Ein Tippfehler"
wait_for "Die deutsche Form einer Vokabel ist:"
keys Escape
wait_for "Trainingsergebnis"
pane | grep -qF "Davon mit Hinweis:    1" || fail "the result window lacks the noted answers"
keys Escape
wait_gone "Trainingsergebnis"
wait_for "Alle Lerneinheiten"
keys Escape
wait_for "Hördiktat: Englisch hören und schreiben"

# The dictation: without a sound device it says so and the menu stays.
keys H
for _ in $(seq 200); do
  pane | grep -qF "Für das Diktat fehlt" && break
  pane | grep -qF "Alle Lerneinheiten" && break
  sleep 0.05
done
if pane | grep -qF "Für das Diktat fehlt"; then
  keys Space
  wait_gone "Für das Diktat fehlt"
else
  # A machine with a sound device: the unit menu of the dictation.
  keys Escape
fi
wait_for "Hördiktat: Englisch hören und schreiben"

# Test eintragen for a sheet that was never printed.
keys T
wait_for "die Nummer des Tests"
type_text 99
keys Enter
wait_for "Test Nr. 99 ist nicht gespeichert:"
keys Space
wait_gone "Test Nr. 99 ist nicht gespeichert:"
keys Escape
wait_gone "Hördiktat: Englisch hören und schreiben"

# Datenverwaltung, Vokabellisten drucken, all units: the print-order menu
# offers the exam sheet; it asks how many words, Esc goes back.
keys D
wait_for "Vokabellisten drucken"
keys Enter
wait_for "Alle Lerneinheiten"
keys Enter
wait_for "Test drucken"
keys T
wait_for "Wie viele Vokabeln"
keys Escape
wait_gone "Wie viele Vokabeln"
wait_for "Test drucken"
# Back out to the main menu, one menu at a time: a menu drops the keys
# typed before it is shown.
keys Escape
wait_gone "Test drucken"
wait_for "Alle Lerneinheiten"
keys Escape
wait_gone "Alle Lerneinheiten"
wait_for "│ Vokabellisten drucken"
keys Escape
wait_gone "│ Vokabellisten drucken"
wait_for "Fallbezogene Hilfe"
echo "1 passed, 0 failed"
