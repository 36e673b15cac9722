#!/usr/bin/env bash
# Learning over time in the real program: question order 4 (due words
# first) over all units trains the four new words, the second run straight
# after finds nothing due and says when the next word falls due, and the
# progress screen shows the units and the run.
set -euo pipefail
export LC_ALL=C.UTF-8
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin learning

e2e_install_words "$bin" <<'CSV'
unit,english,german
1,house,Haus
2,cat,Katze
1,tree,Baum
1,dog,Hund
CSV

# The English word for the German one shown on row 9.
solution() {
  case "$(cells 9 20 40 | tr -d ' ')" in
    Haus) echo house ;;
    Katze) echo cat ;;
    Baum) echo tree ;;
    Hund) echo dog ;;
    *) fail "unexpected question: $(padded_row 9)" ;;
  esac
}

# Settings of its own, never the user's.
start_voktaris "XDG_CONFIG_HOME='$work/config'"

# Einstellungen, Abfragereihenfolge, fourth item: due words first.
keys E
wait_for "Abfragereihenfolge"
keys Enter
wait_for "Fällige zuerst"
keys Down Down Down Enter
wait_gone "Zufällig, jede Vokabel einmal"
keys Escape
wait_gone "Geschwindigkeit der Sprache"

# Training, German to English, all units: the four words are new.
keys T
wait_for "│ Test eintragen"
keys Enter
wait_for "Alle Lerneinheiten"
keys Enter
for n in 1 2 3 4; do
  wait_for "Die deutsche Form einer Vokabel ist:"
  # The last solution goes when the next word is asked.
  wait_gone "Die tatsächliche Übersetzung ist:"
  type_text "$(solution)"
  keys Enter
  wait_for "Von $n trainierten Vokabeln wurden $n richtig"
  keys Space
done
wait_for "Trainingsergebnis"
expect_at 10 26 "│ Trainierte Vokabeln:  4 │"
keys Escape
wait_gone "Trainingsergebnis"
[ -f "$work/vocab/LERNSTAN.DBF" ] || fail "no LERNSTAN.DBF"
[ -f "$work/vocab/ERGEBNIS.DBF" ] || fail "no ERGEBNIS.DBF"

# The same again at once: nothing is due; the next word in three days.
wait_for "Alle Lerneinheiten"
keys Enter
wait_for "keine Vokabel fällig."
wait_for "Lerneinheiten ist heute"
next=$(date -d "+3 days" +%d.%m.%Y)
wait_for "Die nächste wird fällig"
wait_for "am $next."
pane | grep -qF "Die deutsche Form einer Vokabel ist:" && fail "a question was asked"
keys Space
wait_gone "keine Vokabel fällig."
wait_for "Alle Lerneinheiten"

# The progress screen from the training menu.
keys Escape
wait_gone "Alle Lerneinheiten"
wait_for "│ Test eintragen"
keys L
wait_for "Lernstand am"
wait_for "Einheit  Vokabeln  heute fällig"
expect_at 4 0 "│       1         3             0           3     100 %           100"
expect_at 5 0 "│       2         1             0           1     100 %           100"
wait_for "Leistungsfaktor des letzten Laufs"
keys Escape
wait_gone "Lernstand am"
wait_for "│ Test eintragen"
keys Escape
wait_gone "│ Test eintragen"
wait_for "Vokabeln abfragen lassen"
keys Escape
wait_gone "Fallbezogene"
wait_exited
echo "1 passed, 0 failed"
