#!/usr/bin/env bash
# The real program reorganises its vocabulary while voktaris-db imports five
# words into it. strace holds the reorganisation up for three seconds at
# the rename of TEMP.DBF over VOKTARIS.DBF, the moment an import once got
# in: it said "…enthält jetzt 2005 Datensätze" and its words were gone.
# Now the import is refused (the table is in use) or its words stay.
set -euo pipefail
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
command -v strace >/dev/null || { echo "strace missing: skipped"; exit 77; }
e2e_begin reorgrace

awk 'BEGIN { print "unit,english,german"; for (i = 1; i <= 2000; i++) printf "%d,word%04d,Wort%04d\n", i % 10, i, i }' |
  e2e_install_words "$bin"
mkdir -p "$work/config"
printf 'unit,english,german\n3,late1,spaet1\n3,late2,spaet2\n3,late3,spaet3\n3,late4,spaet4\n3,late5,spaet5\n' \
  >"$work/late.csv"
db="$work/bin/voktaris-db"

calls=rename,renameat,renameat2
start_session "cd '$work/vocab' && XDG_CONFIG_HOME='$work/config' TERM=xterm-256color LANG=C.UTF-8 \
strace -f -qq -o /dev/null -P TEMP.DBF -e trace=$calls -e inject=$calls:delay_enter=3000000:when=1 \
'$work/bin/voktaris'"
keys D
wait_for "Datenbank reorganisieren"
keys Down Enter
for _ in $(seq 1 200); do
  [ -e "$work/vocab/TEMP.DBF" ] && break
  sleep 0.05
done
[ -e "$work/vocab/TEMP.DBF" ] || fail "the reorganisation did not write TEMP.DBF"
sleep 0.5  # inside the held-up rename
set +e
said=$(cd "$work/vocab" && "$db" import "$work/late.csv" 2>&1)
rc=$?
set -e
for _ in $(seq 1 200); do
  [ -e "$work/vocab/TEMP.DBF" ] || break
  sleep 0.05
done
[ ! -e "$work/vocab/TEMP.DBF" ] || fail "the reorganisation did not finish"
# The rename is not the end: the indexes are built after it, under the
# table's lock. The "Bitte warten!" box covers the menu until then, so the
# menu's row shown again says the table is free.
wait_for "│ Datenbank reorganisieren │"
keys Escape
wait_gone "│ Datenbank reorganisieren"

words=$(cd "$work/vocab" && "$db" export | tail -n +2)
late=$(echo "$words" | grep -c ',late' || true)
if [ "$rc" = 0 ]; then
  [ "$late" = 5 ] || fail "the import said \"$said\", and $late of its five words are left"
else
  echo "$said" | grep -q 'wird gerade von einem anderen Programm benutzt' ||
    fail "the import failed otherwise: $said"
  [ "$late" = 0 ] || fail "a refused import left $late words"
fi
[ "$(echo "$words" | grep -c ',word')" = 2000 ] || fail "words of the vocabulary are gone"
(cd "$work/vocab" && "$db" check) >/dev/null 2>"$work/check" || fail "check: $(cat "$work/check")"
echo "1 passed, 0 failed"
