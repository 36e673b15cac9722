#!/usr/bin/env bash
# A changed setting is kept when the program is ended from outside: the
# terminal window closed (SIGHUP) or a termination signal (SIGTERM) while a
# menu waits. Once both lost the change without a word. The setting is read
# back by the program itself the next time it starts.
set -euo pipefail
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin signals
mkdir -p "$work/bin" "$work/vocab" "$work/home"
cp "$1/voktaris" "$1/VOKTARIS.HLP" "$1/VOKTARIS.BIN" "$work/bin/"

start() {
  start_session "cd '$work/vocab' && HOME='$work/home' TERM=xterm-256color LANG=C.UTF-8 '$work/bin/voktaris'; echo \"exit \$?\""
}

# The trainer's process: the one child of the pane's shell.
trainer_pid() {
  local shell
  shell=$(tmux -L "$sock" display-message -p -t vok '#{pane_pid}')
  pgrep -P "$shell" -x voktaris
}

# Opens the question order menu and reads which order it offers.
shown_order() {
  keys E
  wait_for "Abfragereihenfolge"
  keys Enter
  wait_for "Zufällig, jede Vokabel einmal"
  row 23
}

for signal in HUP TERM; do
  start
  before=$(shown_order)
  # Down: the next order; Enter takes it. The settings menu waits again.
  keys Down Enter
  wait_gone "Zufällig, jede Vokabel einmal"
  wait_for "Geschwindigkeit der Sprache"
  pid=$(trainer_pid)
  [ -n "$pid" ] || fail "no trainer process"
  kill -s "$signal" "$pid"
  code=$((128 + $(kill -l "$signal")))
  wait_for "exit $code"

  start
  after=$(shown_order)
  [ "$after" != "$before" ] || fail "SIGTERM/SIGHUP lost the changed order (still: $after)"
  # Back to the first order for the next round, ended normally.
  keys Up Enter
  wait_gone "Zufällig, jede Vokabel einmal"
  keys Escape
  wait_gone "Geschwindigkeit der Sprache"
  keys Escape
  wait_for "exit 0"
done
echo "1 passed, 0 failed"
