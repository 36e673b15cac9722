# shellcheck shell=bash
# Helpers shared by the tmux end-to-end scripts; sourced, not run. The
# program runs in the tmux session "vok" (80x25) on a server of its own; the
# functions read its pane back. The sourcing script sets -euo pipefail.
#
# Globals: work (temporary directory, removed at exit), sock (tmux socket
# name), TMUX_WAIT_STEPS (polls of 50 ms per wait, default 600: about 30 s,
# room for a machine busy with the whole suite).
#
# A menu drops the keys typed before it is shown, so a key for a new menu
# or screen is sent only once the pane shows that menu (wait_for); and a
# screen can be half drawn when its first text appears, so the expect_*
# checks look again until they hold or the wait is over.

# Skips the test (exit 77) without tmux; otherwise makes $work, names the
# socket voktaris-NAME-PID and arranges that both go away at exit.
e2e_begin() {
  command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }
  work=$(mktemp -d)
  sock="voktaris-$1-$$"
  trap e2e_cleanup EXIT
}

# Gives $work/bin its own copy of the program, its help file (which it
# changes beside itself), its samples and voktaris-db, and imports the CSV
# on standard input into $work/vocab. $1: the build's bin directory.
e2e_install_words() {
  mkdir -p "$work/bin" "$work/vocab"
  cp "$1/voktaris" "$1/voktaris-db" "$1/VOKTARIS.HLP" "$1/VOKTARIS.BIN" "$work/bin/"
  cat >"$work/vocab/words.csv"
  (cd "$work/vocab" && "$work/bin/voktaris-db" import words.csv >/dev/null)
}

# Ends the tmux server, removes its socket and $work, read-only parts
# included.
e2e_cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}

# The pane as shown (tmux drops trailing blanks).
pane() { tmux -L "$sock" capture-pane -p -t vok 2>/dev/null; }

# Says what failed, shows the pane and ends the test.
fail() {
  echo "FAILED: $*"
  echo "---- pane ----"
  pane || true
  exit 1
}

# Waits until the pane shows the text (a fixed string).
wait_for() {
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    if pane | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  fail "waited in vain for: $1"
}

# Waits until the pane no longer shows the text.
wait_gone() {
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    if ! pane | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  fail "still shown: $1"
}

# Sends tmux key names (Enter, Escape, F1, Down, ...) or plain letters.
keys() { tmux -L "$sock" send-keys -t vok "$@"; }
# Types the text literally, no key names.
type_text() { tmux -L "$sock" send-keys -t vok -l "$1"; }

# Starts the shell command in a new session "vok" (ending an earlier one)
# and waits for the main menu's F1 notice. A session "keep" holds the server
# up while "vok" comes and goes (restarting a server on the same socket at
# once is not reliable). The pane stays 30 s after the command ends.
start_session() {
  tmux -L "$sock" has-session -t keep 2>/dev/null ||
    tmux -L "$sock" new-session -d -s keep -x 80 -y 25 "sleep 600"
  tmux -L "$sock" kill-session -t vok 2>/dev/null || true
  tmux -L "$sock" new-session -d -s vok -x 80 -y 25 "$1; sleep 30"
  wait_for "Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste aktiviert werden!"
}

# Starts $work/bin/voktaris in $work/vocab; the arguments (VAR=value, quoted
# for the shell) are set for it besides TERM and LANG.
start_voktaris() {
  start_session "cd '$work/vocab' && $* TERM=xterm-256color LANG=C.UTF-8 '$work/bin/voktaris'"
}

# Row r (0-based) as shown, trailing blanks dropped.
row() { pane | sed -n "$(($1 + 1))p"; }

# Row r padded with blanks to 80 characters.
padded_row() {
  local line
  line=$(row "$1")
  printf '%-80s' "$line"
}

# Expects row r as shown to be the text exactly.
expect_row() {
  local got
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    got=$(row "$1")
    [ "$got" = "$2" ] && return 0
    sleep 0.05
  done
  fail "row $1 is \"$got\", not \"$2\""
}

# The characters of row r from column c on, n of them.
cells() {
  local line
  line=$(padded_row "$1")
  printf '%s' "${line:$2:$3}"
}

# Expects the cells of row r from column c to hold the text exactly.
expect_at() {
  local got
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    got=$(cells "$1" "$2" "${#3}")
    [[ "$got" == "$3" ]] && return 0
    sleep 0.05
  done
  fail "row $1 column $2: expected '$3', got '$got'"
}

# Expects row r to be the text centred, blanks around it.
expect_centred_row() {
  local col=$(((80 - ${#2}) / 2))
  local want
  want=$(printf '%*s%s' "$col" '' "$2")
  want=$(printf '%-80s' "$want")
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    [[ "$(padded_row "$1")" == "$want" ]] && return 0
    sleep 0.05
  done
  fail "row $1: expected centred '$2', got '$(padded_row "$1")'"
}

# Waits until the program in "vok" has ended: the session's shell has gone
# on to its closing sleep, so the program's files are closed and unlocked.
wait_exited() {
  for _ in $(seq 1 "${TMUX_WAIT_STEPS:-600}"); do
    [ "$(tmux -L "$sock" display-message -p -t vok '#{pane_current_command}' 2>/dev/null)" = sleep ] &&
      return 0
    sleep 0.05
  done
  fail "the program has not ended"
}
