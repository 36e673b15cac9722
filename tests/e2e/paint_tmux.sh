#!/usr/bin/env bash
# The terminal shows what the program's screen holds after it changed bit
# by bit: the pane (characters, colours, attributes, cursor) after paging
# through the entry grid, and after a menu opened and closed over the main
# menu, is the pane the same screen gives when drawn whole (after a stop
# and a continue, which draws everything anew on a cleared terminal).
set -euo pipefail
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin paint

{
  echo "unit,english,german"
  for i in $(seq 1 400); do
    echo "$((i % 37)),word$i über,Wört$i ß"
  done
} | e2e_install_words "$bin"
mkdir -p "$work/config"

start_voktaris "XDG_CONFIG_HOME='$work/config'"

trainer_pid() {
  local shell
  shell=$(tmux -L "$sock" display-message -p -t vok '#{pane_pid}')
  pgrep -P "$shell" -x voktaris
}

# The pane with its attributes and the cursor, once it has stopped changing.
settled() {
  local last="" now
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    now=$(tmux -L "$sock" capture-pane -p -e -t vok
      tmux -L "$sock" display-message -p -t vok '#{cursor_flag} #{cursor_x} #{cursor_y}')
    [ "$now" = "$last" ] && { printf '%s' "$now"; return 0; }
    last=$now
    sleep 0.1
  done
  fail "the pane never settled"
}

# Sends the keys one at a time, each after the screen has settled.
press() {
  for k in "$@"; do
    keys "$k"
    settled >/dev/null
  done
}

# Expects the pane as it is now to be the pane of the same screen drawn whole.
expect_drawn_whole() {
  local before after pid
  before=$(settled)
  pid=$(trainer_pid)
  [ -n "$pid" ] || fail "no trainer process"
  kill -TSTP "$pid"
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    [ "$(tmux -L "$sock" display-message -p -t vok '#{alternate_on}')" = 0 ] && break
    sleep 0.05
  done
  kill -CONT "$pid"
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    [ "$(tmux -L "$sock" display-message -p -t vok '#{alternate_on}')" = 1 ] && break
    sleep 0.05
  done
  after=$(settled)
  if [ "$before" != "$after" ]; then
    diff <(printf '%s\n' "$before" | cat -v) <(printf '%s\n' "$after" | cat -v) || true
    fail "$1: the pane differs from the screen drawn whole"
  fi
}

keys V
wait_for "Englisch"
press PageDown PageDown Down Down Down PageUp End Up Up Home PageDown Right
expect_drawn_whole "the entry grid after paging"

keys Escape
wait_for "Hauptmenü"
keys T
wait_for "Deutsch nach Englisch"
press Down Down Escape
wait_for "Hauptmenü"
expect_drawn_whole "the main menu after the training menu"
