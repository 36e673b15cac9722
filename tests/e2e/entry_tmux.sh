#!/usr/bin/env bash
# The entry screen of the real program in tmux: in an empty directory the
# new-table dialogue, three word pairs in two units, back to the menu and
# out; voktaris-db export reads them back. Then a word is entered and the
# program killed with SIGKILL at once: the word is in the table, which
# voktaris-db check finds sound. Last, words typed fast after the question
# on Esc and after the refusal of Esc in insert mode.
set -euo pipefail
bin=$1
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin entry

# A copy of the program with its help file, a configuration directory of
# its own, and an empty vocabulary directory.
mkdir -p "$work/bin" "$work/vocab" "$work/config"
cp "$bin/voktaris" "$bin/VOKTARIS.HLP" "$bin/VOKTARIS.BIN" "$work/bin/"
db="$bin/voktaris-db"

# Types a text, then Return, and waits until the hint row shows `hint`.
field() {
  type_text "$1"
  keys Enter
  wait_for "$2"
}

start() { start_voktaris "XDG_CONFIG_HOME='$work/config'"; }

english="Das englische Wort oder die englische Wendung eintippen."
german="Die deutsche Bedeutung eintippen."
unit="Die Lerneinheit von 0 bis 9999"

# --- three pairs in two units ------------------------------------------------
start
keys N
wait_for "eine neue Datenbank"
keys j
wait_for "$english"
expect_row 1 "│Englisch                         Deutsch                            Nr.   Unit│"
field house "$german"
field Haus "$unit"
field 1 "$english"
field cat "$german"
field Katze "$unit"
field 2 "$english"
field dog "$german"
field Hund "$unit"
expect_row 5 "│dog                            │ Hund                           │     3 │    2│"
keys F3
wait_for "Fallbezogene Hilfe"
keys Escape
for _ in $(seq 1 200); do
  pane | grep -qF "Fallbezogene" || break
  sleep 0.05
done

expected="unit,english,german
1,house,Haus
2,cat,Katze
2,dog,Hund"
got=$(cd "$work/vocab" && "$db" export)
[ "$got" = "$expected" ] || fail "export after leaving: $got"

# --- killed right after a confirmed entry -------------------------------------
start
keys N
wait_for "$english"
field mouse "$german"
shell=$(tmux -L "$sock" list-panes -t vok -F '#{pane_pid}')
pid=$(pgrep -P "$shell" -x voktaris) || fail "no voktaris under the pane"
kill -KILL "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done

got=$(cd "$work/vocab" && "$db" export)
echo "$got" | grep -qx "0,mouse," || fail "the word entered before the kill is missing: $got"
[ "$(echo "$got" | wc -l)" = 5 ] || fail "export after the kill: $got"
(cd "$work/vocab" && "$db" check) >/dev/null 2>"$work/check" ||
  fail "check after the kill: $(cat "$work/check")"
# --- keys typed fast after a question and after a refusal ---------------------
# Once the first letter was lost: "olf" for "Wolf", "bc" for "abc".
start
keys N
wait_for "$english"
field wolf "$german"
keys Escape
wait_for "Soll der letzte Datensatz gelöscht werden?"
keys n
wait_for "$german"
type_text "Wolf"
keys Enter
wait_for "$unit"
keys F3
wait_for "Fallbezogene Hilfe"
keys V
wait_for "$english"
keys F5  # on the first word by unit: mouse, unit 0
wait_for "$english"
keys Escape
wait_for "Das Beenden mit ESCAPE ist im Einfügemodus nicht möglich!"
type_text "abc"
keys Enter
wait_for "$german"
field xyz "$unit"
keys F3
wait_for "Fallbezogene Hilfe"
keys Escape
for _ in $(seq 1 200); do
  pane | grep -qF "Fallbezogene" || break
  sleep 0.05
done
got=$(cd "$work/vocab" && "$db" export)
echo "$got" | grep -qx "0,wolf,Wolf" || fail "the word after the question: $got"
echo "$got" | grep -qx "0,abc,xyz" || fail "the word after the refusal: $got"
echo "1 passed, 0 failed"
