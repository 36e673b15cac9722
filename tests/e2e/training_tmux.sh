#!/usr/bin/env bash
# Imports three words with voktaris-db, starts voktaris in tmux, sets the
# question order to unit and number order, trains unit 1 from German to
# English with one right, one partly right and one wrong answer, and reads
# the question, the running score lines and the result window off the pane.
set -euo pipefail
export LC_ALL=C.UTF-8
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin training

e2e_install_words "$bin" <<'CSV'
unit,english,german
1,house,Haus
2,cat,Katze
1,tree,Baum
1,dog,Hund
CSV

# Settings of its own, never the user's.
start_voktaris "XDG_CONFIG_HOME='$work/config'"

# Einstellungen, Abfragereihenfolge, third item: unit and number order.
keys E
wait_for "Abfragereihenfolge"
keys Enter
wait_for "Zufällig, jede Vokabel einmal"
keys Down Down Enter
wait_gone "Zufällig, jede Vokabel einmal"
keys Escape
wait_gone "Geschwindigkeit der Sprache"

# Training, German to English, unit 1.
keys T
wait_for "│ Test eintragen"
keys Enter
wait_for "Alle Lerneinheiten"
keys Down Down Enter
wait_for "Die deutsche Form einer Vokabel ist:"
expect_at 3 31 "Deutsch / Englisch"
expect_at 5 17 "┌"
expect_at 20 62 "┘"
expect_at 7 22 "Die deutsche Form einer Vokabel ist:"
expect_at 9 17 "│  Haus                                      │"
expect_at 11 20 "Geben Sie die englische Übersetzung ein:"

answer() {
  type_text "$1"
  keys Enter
  wait_for "$2"
}

answer house "Von 1 trainierten Vokabeln"
expect_at 15 23 "Die tatsächliche Übersetzung ist:"
expect_at 17 20 "house                                   "
[[ -n "$(cells 19 18 44 | tr -d ' ')" ]] || fail "no remark on row 19"
expect_centred_row 23 "Von 1 trainierten Vokabeln wurden 1 richtig, 0 zum Teil richtig und"
expect_centred_row 24 "0 falsch beantwortet. Der aktuelle Leistungsfaktor liegt bei 100 Prozent!"

keys Space
wait_for "│  Baum"
[[ -z "$(cells 19 18 44 | tr -d ' ')" ]] || fail "the remark stayed on row 19"
answer tre "Von 2 trainierten Vokabeln"
expect_centred_row 23 "Von 2 trainierten Vokabeln wurden 1 richtig, 1 zum Teil richtig und"
expect_centred_row 24 "0 falsch beantwortet. Der aktuelle Leistungsfaktor liegt bei 50 Prozent!"

keys Space
wait_for "│  Hund"
answer cat "Von 3 trainierten Vokabeln"
expect_centred_row 23 "Von 3 trainierten Vokabeln wurden 1 richtig, 1 zum Teil richtig und"
expect_centred_row 24 "1 falsch beantwortet. Der aktuelle Leistungsfaktor liegt bei 0 Prozent!"

# The unit is used up: the result window.
keys Space
wait_for "Trainingsergebnis"
expect_at 7 26 "┌─────────────────────────┐"
expect_at 8 26 "│    Trainingsergebnis    │"
expect_at 10 26 "│ Trainierte Vokabeln:  3 │"
expect_at 11 26 "│ Richtig übersetzt:    1 │"
expect_at 12 26 "│ Teilweise richtig:    1 │"
expect_at 13 26 "│ Falsch übersetzt:     1 │"
expect_at 14 26 "│ Leistungsfaktor:      0 │"
expect_at 16 26 "│       ausreichend       │"
expect_at 17 26 "│  noch viel trainieren!  │"
expect_at 18 26 "└─────────────────────────┘"

# Back to the unit menu, the status rows restored; then out.
keys Escape
wait_gone "Trainingsergebnis"
wait_for "Alle Lerneinheiten"
[[ -z "$(padded_row 24 | grep -F 'Leistungsfaktor' || true)" ]] || fail "status row 24 not restored"
keys Escape
wait_gone "Alle Lerneinheiten"
wait_for "│ Test eintragen"
keys Escape
wait_gone "│ Test eintragen"
wait_for "Vokabeln abfragen lassen"
keys Escape
wait_gone "Fallbezogene"
wait_exited
echo "1 passed, 0 failed"
