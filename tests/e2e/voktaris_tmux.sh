#!/usr/bin/env bash
# Starts voktaris in tmux in an empty directory, reads the main menu and the
# F1 notice off the pane, opens the F1 help, sets the question order to its
# second item, quits, starts again and sees the second item preselected.
set -euo pipefail
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin e2e

# The program changes VOKTARIS.HLP beside itself: give it its own copy, and
# a configuration directory of its own, so that no per-user copy of the
# person running the tests is read or written.
mkdir -p "$work/bin" "$work/vocab" "$work/config"
cp "$bin/voktaris" "$bin/VOKTARIS.HLP" "$bin/VOKTARIS.BIN" "$work/bin/"

start() { start_voktaris "XDG_CONFIG_HOME='$work/config'"; }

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
