#!/usr/bin/env bash
# Fitting the weights in the real program: the progress screen's key O on
# a simulated learner's review log shows the figures before and after and
# keeps the fitted set in LERNGEW.DBF; the same again keeps what is in use;
# Esc during a long fit leaves the weights as they were.
#   optimize_tmux.sh BIN_DIR SIMULATED_REVIEW_LOG
set -euo pipefail
export LC_ALL=C.UTF-8
bin=$1
simulate=$2
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin optimize

e2e_install_words "$bin" <<'CSV'
unit,english,german
1,house,Haus
CSV
(cd "$work/vocab" && "$simulate" 3000 7 >/dev/null)

# From the progress screen back out of the program, one Esc at a time (two
# at once can reach the program as one Alt-Esc).
leave() {
  keys Escape
  wait_gone "Lernstand am"
  wait_for "│ Test eintragen"
  keys Escape
  wait_gone "│ Test eintragen"
  wait_for "Vokabeln abfragen lassen"
  keys Escape
  wait_gone "Fallbezogene"
  wait_exited
}

start_voktaris "XDG_CONFIG_HOME='$work/config'"
keys T
wait_for "│ Test eintragen"
keys L
wait_for "Lernstand am"
pane | grep -qF "Gewichte anpassen: <O>" || fail "the key row does not offer the fit"
keys O
wait_for "Die angepassten Gewichte gelten ab jetzt."
pane | grep -qF "Vorhersagbare Wiederholungen: " || fail "no count"
pane | grep -qE "bisher +0,[0-9]{4} +0,[0-9]{4}" || fail "no figures before"
pane | grep -qE "angepasst +0,[0-9]{4} +0,[0-9]{4}" || fail "no figures after"
[ -f "$work/vocab/LERNGEW.DBF" ] || fail "no LERNGEW.DBF"
keys Space
wait_gone "Die angepassten Gewichte"
wait_for "Lernstand am"
kept=$(sha256sum <"$work/vocab/LERNGEW.DBF")

keys o
wait_for "Die bisherigen Gewichte bleiben"
[ "$(sha256sum <"$work/vocab/LERNGEW.DBF")" = "$kept" ] || fail "the second fit changed LERNGEW.DBF"
keys Space
wait_for "Lernstand am"
leave

# A longer log, and Esc typed with the O: the fit sees it at its first look.
rm "$work/vocab/LERNLOG.DBF"
(cd "$work/vocab" && "$simulate" 20000 3 >/dev/null)
start_voktaris "XDG_CONFIG_HOME='$work/config'"
keys T
wait_for "│ Test eintragen"
keys L
wait_for "Lernstand am"
keys O Escape
wait_for "Abgebrochen: die bisherigen Gewichte bleiben."
[ "$(sha256sum <"$work/vocab/LERNGEW.DBF")" = "$kept" ] || fail "Esc changed LERNGEW.DBF"
keys Space
wait_for "Lernstand am"
leave
echo "1 passed, 0 failed"
