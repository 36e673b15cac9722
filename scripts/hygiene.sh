# Sourced by ./test after the build: the sources must be formatted as
# .clang-format says and clean under .clang-tidy. Prints what is wrong and
# returns 1 then.

vok_hygiene() {
  local failed=0 files
  cd "$VOK_ROOT" || return 1
  mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
  if ! clang-format --dry-run --Werror "${files[@]}" >"$VOK_BUILD/clang-format.log" 2>&1; then
    echo "clang-format: these files differ from .clang-format (clang-format -i FILE mends them):"
    grep -o '^[^:]*' "$VOK_BUILD/clang-format.log" | sort -u | sed 's/^/  /'
    failed=1
  fi
  # Every source in the build's compile database, and through it every header.
  run-clang-tidy -p "$VOK_BUILD" -quiet -j "$(nproc)" "^$VOK_ROOT/" >"$VOK_BUILD/clang-tidy.log" 2>&1
  if grep -q -E 'warning:|error:' "$VOK_BUILD/clang-tidy.log"; then
    echo "clang-tidy:"
    grep -E 'warning:|error:' "$VOK_BUILD/clang-tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u | sed 's/^/  /'
    failed=1
  fi
  cd - >/dev/null || true
  [ "$failed" -eq 0 ] && echo "clang-format and clang-tidy: clean"
  return "$failed"
}
