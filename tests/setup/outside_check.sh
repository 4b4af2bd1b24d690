#!/usr/bin/env bash
# The check that ends `make test`, on suites of our own: one that writes nothing
# outside the copy passes, one that writes into HOME and beside the copy fails, and
# the diff it shows names both files. Usage: outside_check.sh WORK (made afresh)
set -uo pipefail
root=$(cd -- "$(dirname -- "$0")/../.." && pwd -P)
work=$1
rm -rf -- "$work"
mkdir -p -- "$work"
work=$(cd -- "$work" && pwd -P)

# A make of the suites: "quiet" writes inside the copy only, "leaky" outside too.
cat >"$work/make" <<'SUITES'
#!/bin/sh
echo "1 passed, 0 failed"
echo mine >"build-mine"
[ "$2" = leaky ] && echo leaked >"$HOME/leak" && echo leaked >"../q"
exit 0
SUITES
chmod +x "$work/make"

passed=0 failed=0
check() {
  if "${@:2}"; then
    echo "ok - $1"
    passed=$((passed + 1))
  else
    echo "not ok - $1 (see $work/*.out)"
    failed=$((failed + 1))
  fi
}
suites() { "$root/scripts/test-suites" --odd-path "$work/$1" "$work/$1-records" "$work/make" "$1" >"$work/$1.out" 2>&1; }
quiet_passes() { suites quiet && tail -n 1 "$work/quiet.out" | grep -qx '2 passed, 0 failed'; }
leaky_fails() {
  ! suites leaky && tail -n 1 "$work/leaky.out" | grep -qx '1 passed, 1 failed' &&
    grep -q '^> ./home/leak ' "$work/leaky-records/outside.diff" &&
    grep -q "^> ./a b/q " "$work/leaky-records/outside.diff"
}
check "nothing written outside the copy: the check passes" quiet_passes
check "a file written into HOME and one beside the copy: the check fails, naming both" leaky_fails
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
