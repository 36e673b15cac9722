#!/usr/bin/env bash
# voktaris-db optimize run as a user runs it, on a simulated learner's log:
# the figures before and after, the kept set in LERNGEW.DBF, a second run
# that keeps it, too few reviews, and Ctrl-C in the middle of a fit.
#   voktaris_db_optimize.sh VOKTARIS_DB SIMULATED_REVIEW_LOG
set -u
db=$1
simulate=$2
work=$(mktemp -d /tmp/voktaris-optimize-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
vocabulary() {
  mkdir -p "$1"
  printf 'unit,english,german\n1,house,Haus\n' >"$1/words.csv"
  (cd "$1" && "$db" import words.csv >/dev/null) || fail "import in $1"
}

d=$work/fit
vocabulary "$d"
(cd "$d" && "$simulate" 3000 7 >/dev/null) || fail "simulated log"
(cd "$d" && "$db" optimize >"$work/out" 2>"$work/err")
rc=$?
cat "$work/out"
[[ $rc == 0 ]] || fail "optimize: exit $rc: $(cat "$work/err")"
[[ -s "$work/err" ]] && fail "optimize said on stderr without a terminal: $(cat "$work/err")"
grep -q '^Vorhersagbare Wiederholungen: [0-9]* (3000 Vokabeln je Richtung)\.$' "$work/out" ||
  fail "no count of items"
grep -q '^  bisher  *0,[0-9]\{4\}  *0,[0-9]\{4\}$' "$work/out" || fail "no figures before"
grep -q '^  angepasst  *0,[0-9]\{4\}  *0,[0-9]\{4\}$' "$work/out" || fail "no figures after"
grep -qx 'Die angepassten Gewichte gelten ab jetzt.' "$work/out" || fail "the fitted set not kept"
[[ -e "$d/LERNGEW.DBF" ]] || fail "no LERNGEW.DBF"
[[ -e "$d/VOKTARIS.HLP" ]] && fail "weights written into VOKTARIS.HLP"
before=$(sha256sum "$d/LERNGEW.DBF")

# The same log again: the set now in use is what the fit finds again.
(cd "$d" && "$db" optimize >"$work/out" 2>"$work/err")
rc=$?
[[ $rc == 0 ]] || fail "second optimize: exit $rc"
grep -q '^Die bisherigen Gewichte bleiben' "$work/out" || fail "second run: $(cat "$work/out")"
[[ "$(sha256sum "$d/LERNGEW.DBF")" == "$before" ]] || fail "second run changed LERNGEW.DBF"

# Too few reviews: nothing fitted.
f=$work/few
vocabulary "$f"
(cd "$f" && "$simulate" 7 1 2 >/dev/null) || fail "small log"  # 7 items
(cd "$f" && "$db" optimize >"$work/out" 2>"$work/err")
rc=$?
[[ $rc == 0 ]] || fail "few: exit $rc"
grep -qx 'Zu wenige zum Anpassen (mindestens 8):' "$work/out" &&
  grep -qx 'die bisherigen Gewichte bleiben.' "$work/out" || fail "few: $(cat "$work/out")"
[[ -e "$f/LERNGEW.DBF" ]] && fail "few: LERNGEW.DBF written"

# No review log at all: the same.
n=$work/none
vocabulary "$n"
(cd "$n" && "$db" optimize >"$work/out" 2>"$work/err")
[[ $? == 0 ]] || fail "no log: exit $?"
grep -q '^Zu wenige zum Anpassen' "$work/out" || fail "no log: $(cat "$work/out")"

# Ctrl-C while it fits a large log, on a terminal (script gives it one): the
# bar shows on standard error, and the weights in use stay.
b=$work/big
vocabulary "$b"
(cd "$b" && "$simulate" 30000 3 >/dev/null) || fail "large log"
cp "$d/LERNGEW.DBF" "$b/"
if command -v script >/dev/null; then
  (cd "$b" && exec script -qfec "sh -c 'echo \$\$ >\"$work/pid\"; exec \"$db\" optimize'" \
    "$work/tty" >/dev/null 2>&1 </dev/null) &
  runner=$!
  for _ in $(seq 200); do
    grep -q 'Gewichte anpassen \[' "$work/tty" 2>/dev/null && break
    sleep 0.05
  done
  grep -q 'Gewichte anpassen \[[#.]*\] [0-9]* %' "$work/tty" || fail "no progress bar on a terminal"
  kill -INT "$(cat "$work/pid")"
  wait "$runner"
  rc=$?
  [[ $rc == 1 ]] || fail "interrupted: exit $rc"
  grep -q 'Abgebrochen: die bisherigen Gewichte bleiben.' "$work/tty" ||
    fail "interrupted: $(tr '\r' '\n' <"$work/tty" | tail -3)"
  [[ "$(sha256sum <"$b/LERNGEW.DBF")" == "$(sha256sum <"$d/LERNGEW.DBF")" ]] ||
    fail "interrupted: LERNGEW.DBF changed"
else
  echo "script (util-linux) is missing: Ctrl-C on a terminal not tried"
fi

[[ $failures == 0 ]] && echo "voktaris-db optimize: all cases passed"
exit $((failures > 0))
