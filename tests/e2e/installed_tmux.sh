#!/usr/bin/env bash
# Installs into a temporary prefix, makes the prefix and the vocabulary
# directory read-only, and runs the installed trainer (through its link in
# bin/) as a user who cannot write either: it starts, keeps a changed setting
# in the user's own copy under ~/.config/voktaris/ and offers it the next
# time, and the installation stays as it was. Then a copy of the
# installation with a cut help file: the read message on the console as it
# was, one line and an empty line, exit code 1, before any terminal is used.
set -euo pipefail
build=$1
cmake=${2:-cmake}
. "$(dirname "$0")/tmux_lib.sh"
e2e_begin install
chmod 755 "$work"

prefix=$work/prefix
home=$work/home
vocab=$work/vocab
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
mkdir -p "$home" "$vocab"
# Root writes whatever the permission bits say: run the trainer as nobody.
as=()
if [ "$(id -u)" = 0 ]; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534:65534 "$home"
fi
chmod -R a+rX,a-w "$prefix" "$vocab"
for dir in "$prefix/libexec/voktaris" "$vocab"; do
  if "${as[@]}" sh -c "touch '$dir/probe'" 2>/dev/null; then
    fail "$dir can be written: the test would prove nothing"
  fi
done

start() {
  start_session "cd '$vocab' && ${as[*]} env -u XDG_CONFIG_HOME HOME='$home' TERM=xterm-256color LANG=C.UTF-8 '$prefix/bin/voktaris'; echo \"exit \$?\""
}

start
keys E
wait_for "Abfragereihenfolge"
keys Enter
wait_for "Zufällig, jede Vokabel einmal"
keys Down Enter
wait_gone "Zufällig, jede Vokabel einmal"
keys Escape
wait_gone "Geschwindigkeit der Sprache"
keys Escape
wait_for "exit 0"

copy=$home/.config/voktaris/CONFIG.HLP
[ -f "$copy" ] || fail "no per-user copy $copy"
cmp -s "$prefix/libexec/voktaris/VOKTARIS.HLP" "$build/bin/VOKTARIS.HLP" ||
  fail "the installed help file changed"
[ -z "$(ls -A "$vocab")" ] || fail "files left in the vocabulary directory: $(ls -A "$vocab")"

start
keys E
wait_for "Abfragereihenfolge"
keys Enter
wait_for "Zufällig, jede Vokabel einmal"
row 23 | grep -qF "wiederkehren" || fail "the setting of the per-user copy is not in force"
keys Escape
wait_gone "Zufällig, jede Vokabel einmal"
keys Escape
wait_gone "Geschwindigkeit der Sprache"
keys Escape
wait_for "exit 0"

# A cut help file: the message stands on the console, no terminal is needed.
cut=$work/cut
mkdir -p "$cut"
cp "$prefix/libexec/voktaris/voktaris" "$prefix/libexec/voktaris/VOKTARIS.BIN" "$cut/"
head -c 8000 "$prefix/libexec/voktaris/VOKTARIS.HLP" >"$cut/VOKTARIS.HLP"
set +e
out=$(cd "$vocab" && "$cut/voktaris" </dev/null 2>&1; echo "rc=$?")
set -e
expected=$(printf 'Fehler beim Lesen in der Datei VOKTARIS.HLP!\n\nrc=1')
[ "$out" = "$expected" ] || fail "cut help file gave: $out"
echo "1 passed, 0 failed"
