# Sourced by ./test and scripts/lint-all after the build: the sources must be
# formatted as .clang-format says and clean under .clang-tidy. Prints what is
# wrong and returns 1 then.
#
# vok_hygiene          clang-tidy reads what changed since .ci/lint-base
#                      (see scripts/lint_scope.py); clang-format every file.
# vok_hygiene all      clang-tidy reads every source of the build.

vok_hygiene() {
  local failed=0 files scope=() tidy_args=()
  cd "$VOK_ROOT" || return 1
  mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
  if ! clang-format --dry-run --Werror "${files[@]}" >"$VOK_BUILD/clang-format.log" 2>&1; then
    echo "clang-format: these files differ from .clang-format (clang-format -i FILE mends them):"
    grep -o '^[^:]*' "$VOK_BUILD/clang-format.log" | sort -u | sed 's/^/  /'
    failed=1
  fi
  if [ "${1:-}" = all ]; then
    scope=(ALL)
  else
    mapfile -t scope < <(python3 "$VOK_ROOT/scripts/lint_scope.py" "$VOK_ROOT" "$VOK_BUILD")
  fi
  if [ "${scope[0]:-}" = ALL ]; then
    # Every source in the build's compile database, and through it every header.
    tidy_args=("^$VOK_ROOT/")
    echo "clang-tidy: every source"
  else
    local s
    for s in "${scope[@]}"; do
      tidy_args+=("^$(printf '%s' "$s" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$")
    done
    echo "clang-tidy: ${#scope[@]} sources changed or include a changed header since $(cat .ci/lint-base)"
  fi
  : >"$VOK_BUILD/clang-tidy.log"
  if [ ${#tidy_args[@]} -gt 0 ]; then
    run-clang-tidy -p "$VOK_BUILD" -quiet -j "$(nproc)" "${tidy_args[@]}" >"$VOK_BUILD/clang-tidy.log" 2>&1
  fi
  if grep -q -E 'warning:|error:' "$VOK_BUILD/clang-tidy.log"; then
    echo "clang-tidy:"
    grep -E 'warning:|error:' "$VOK_BUILD/clang-tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u | sed 's/^/  /'
    failed=1
  fi
  # A crash of clang-tidy prints neither, and the file it read went unchecked.
  if grep -q 'Stack dump:' "$VOK_BUILD/clang-tidy.log"; then
    echo "clang-tidy crashed on:"
    grep -A1 '^Stack dump:' "$VOK_BUILD/clang-tidy.log" | grep -o '[^ ]*\.\(cpp\|h\)$' | sort -u | sed 's/^/  /'
    failed=1
  fi
  cd - >/dev/null || true
  [ "$failed" -eq 0 ] && echo "clang-format and clang-tidy: clean"
  return "$failed"
}
