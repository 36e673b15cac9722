#!/usr/bin/env bash
# Learning over time in the real program: question order 4 (due words
# first) over all units trains the four new words, the second run straight
# after finds nothing due and says when the next word falls due, and the
# progress screen shows the units and the run.
set -euo pipefail
export LC_ALL=C.UTF-8
bin=$1
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }

work=$(mktemp -d)
sock="voktaris-learning-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/bin" "$work/vocab"
cp "$bin/voktaris" "$bin/voktaris-db" "$bin/VOKTARIS.HLP" "$bin/VOKTARIS.BIN" "$work/bin/"
cat >"$work/vocab/words.csv" <<'CSV'
unit,english,german
1,house,Haus
2,cat,Katze
1,tree,Baum
1,dog,Hund
CSV
(cd "$work/vocab" && "$work/bin/voktaris-db" import words.csv >/dev/null)

pane() { tmux -L "$sock" capture-pane -p -t vok 2>/dev/null; }
fail() {
  echo "FAILED: $*"
  echo "---- pane ----"
  pane || true
  exit 1
}
# Waits until the pane shows the text (a fixed string), at most 10 s.
wait_for() {
  for _ in $(seq 1 200); do
    if pane | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  fail "waited in vain for: $1"
}
wait_gone() {
  for _ in $(seq 1 200); do
    if ! pane | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  fail "still shown: $1"
}
keys() { tmux -L "$sock" send-keys -t vok "$@"; }
type_text() { tmux -L "$sock" send-keys -t vok -l "$1"; }
# Row r (0-based), padded with blanks to 80 characters.
row() {
  local line
  line=$(pane | sed -n "$(($1 + 1))p")
  printf '%-80s' "$line"
}
# The characters of row r from column c on, n of them.
cells() {
  local line
  line=$(row "$1")
  printf '%s' "${line:$2:$3}"
}
# Expects the cells of row r from column c to hold the text exactly.
expect_at() {
  local got
  got=$(cells "$1" "$2" "${#3}")
  [[ "$got" == "$3" ]] || fail "row $1 column $2: expected '$3', got '$got'"
}
# Expects row r to be the text centred, blanks around it.
expect_centred_row() {
  local col=$(((80 - ${#2}) / 2))
  local want
  want=$(printf '%*s%s' "$col" '' "$2")
  want=$(printf '%-80s' "$want")
  [[ "$(row "$1")" == "$want" ]] || fail "row $1: expected centred '$2', got '$(row "$1")'"
}

# The English word for the German one shown on row 9.
solution() {
  case "$(cells 9 20 40 | tr -d ' ')" in
    Haus) echo house ;;
    Katze) echo cat ;;
    Baum) echo tree ;;
    Hund) echo dog ;;
    *) fail "unexpected question: $(row 9)" ;;
  esac
}

tmux -L "$sock" new-session -d -s keep -x 80 -y 25 "sleep 600"
tmux -L "$sock" new-session -d -s vok -x 80 -y 25 \
  "cd '$work/vocab' && TERM=xterm-256color LANG=C.UTF-8 '$work/bin/voktaris'; sleep 30"
wait_for "Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste aktiviert werden!"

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
wait_for "Deutsch nach Englisch"
keys Enter
wait_for "Alle Lerneinheiten"
keys Enter
for n in 1 2 3 4; do
  wait_for "Die deutsche Form einer Vokabel ist:"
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
pane | grep -qF "Lerneinheiten ist heute" || fail "the message lacks its second line"
next=$(date -d "+3 days" +%d.%m.%Y)
pane | grep -qF "Die nächste am $next" || fail "expected the next word on $next"
pane | grep -qF "Die deutsche Form einer Vokabel ist:" && fail "a question was asked"
keys Space
wait_gone "keine Vokabel fällig."
wait_for "Alle Lerneinheiten"

# The progress screen from the training menu.
keys Escape
wait_for "Deutsch nach Englisch"
keys L
wait_for "Lernstand am"
pane | grep -qF "Einheit  Vokabeln  heute fällig" || fail "no heading"
expect_at 4 0 "│       1         3             0           3     100 %           100"
expect_at 5 0 "│       2         1             0           1     100 %           100"
pane | grep -qF "Leistungsfaktor der letzten 1 Läufe" || fail "no chart title"
keys Escape
wait_gone "Lernstand am"
wait_for "Deutsch nach Englisch"
keys Escape Escape
wait_gone "Fallbezogene"
echo "1 passed, 0 failed"
