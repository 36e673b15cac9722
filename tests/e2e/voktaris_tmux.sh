#!/usr/bin/env bash
# Starts voktaris in tmux in an empty directory, reads the main menu and the
# F1 notice off the pane, opens the F1 help, sets the question order to its
# second item, quits, starts again and sees the second item preselected.
set -euo pipefail
bin=$1
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }

work=$(mktemp -d)
sock="voktaris-e2e-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program changes VOKTARIS.HLP beside itself: give it its own copy, and
# a configuration directory of its own, so that no per-user copy of the
# person running the tests is read or written.
mkdir -p "$work/bin" "$work/vocab" "$work/config"
cp "$bin/voktaris" "$bin/VOKTARIS.HLP" "$bin/VOKTARIS.BIN" "$work/bin/"

fail() {
  echo "FAILED: $*"
  echo "---- pane ----"
  tmux -L "$sock" capture-pane -p -t vok 2>/dev/null || true
  exit 1
}

# Waits until the pane shows the text (a fixed string), at most 10 s.
wait_for() {
  local text=$1
  for _ in $(seq 1 200); do
    if tmux -L "$sock" capture-pane -p -t vok 2>/dev/null | grep -qF -- "$text"; then
      return 0
    fi
    sleep 0.05
  done
  fail "waited in vain for: $text"
}

# Waits until the pane no longer shows the text, at most 10 s.
wait_gone() {
  local text=$1
  for _ in $(seq 1 200); do
    if ! tmux -L "$sock" capture-pane -p -t vok 2>/dev/null | grep -qF -- "$text"; then
      return 0
    fi
    sleep 0.05
  done
  fail "still shown: $text"
}

row() { tmux -L "$sock" capture-pane -p -t vok | sed -n "$(( $1 + 1 ))p"; }
keys() { tmux -L "$sock" send-keys -t vok "$@"; }

# A session that keeps the server up while the program's sessions come and
# go (restarting a server on the same socket at once is not reliable).
tmux -L "$sock" new-session -d -s keep -x 80 -y 25 "sleep 600"

start() {
  tmux -L "$sock" kill-session -t vok 2>/dev/null || true
  tmux -L "$sock" new-session -d -s vok -x 80 -y 25 \
    "cd '$work/vocab' && XDG_CONFIG_HOME='$work/config' TERM=xterm-256color LANG=C.UTF-8 '$work/bin/voktaris'; sleep 30"
  wait_for "Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste aktiviert werden!"
}

# The whole row as shown (tmux drops trailing blanks).
expect_row() {
  local got
  got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1 is \"$got\", not \"$2\""
}

start
expect_row 22 "     Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste aktiviert werden!"
expect_row 4 "╔═════════════════════════════════ Hauptmenü ══════════════════════════════════╗"
expect_row 6 "║                   ┌──────────────────────────────────────┐                   ║"
expect_row 7 "║                   │ Neue Vokabeln aufnehmen              │                   ║"
expect_row 15 "║                   │ Programm beenden                     │                   ║"
expect_row 16 "║                   └──────────────────────────────────────┘                   ║"

keys F1
wait_for "VOKTARIS Hilfefunktion"
expect_row 6 "║        ┌────────────────────────────────────────────────────────────┐        ║"
keys Escape
wait_gone "VOKTARIS Hilfefunktion"

# Einstellungen, Abfragereihenfolge, second item.
keys E
wait_for "Abfragereihenfolge"
keys Enter
wait_for "Zufällig, jede Vokabel einmal"
keys Down Enter
wait_gone "Zufällig, jede Vokabel einmal"
keys Escape
wait_gone "Geschwindigkeit der Sprache"
keys Escape
wait_gone "Fallbezogene"
[ -z "$(ls -A "$work/config")" ] || fail "a per-user copy was made beside a writable help file"

start
keys E
wait_for "Abfragereihenfolge"
keys Enter
wait_for "Zufällig, jede Vokabel einmal"
# The hint row follows the highlighted item: the second one's hint.
row 23 | grep -qF "wiederkehren" || fail "second item not preselected"
keys Escape Escape Escape
echo "1 passed, 0 failed"
