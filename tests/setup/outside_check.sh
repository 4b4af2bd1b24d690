#!/usr/bin/env bash
# The check that ends `make test`, on suites of our own: one that writes nothing
# outside the copy passes, one that writes into HOME and beside the copy fails, and
# the diff it shows names both files. Usage: outside_check.sh WORK (made afresh)
set -uo pipefail
# shellcheck source=tests/setup/checks.sh
. "$(dirname -- "$0")/checks.sh"
fresh_work "$1"

# A make of the suites: "quiet" writes inside the copy only, "leaky" outside too.
cat >"$work/make" <<'SUITES'
#!/bin/sh
echo "1 passed, 0 failed"
echo mine >"build-mine"
[ "$2" = leaky ] && echo leaked >"$HOME/leak" && echo leaked >"../q"
exit 0
SUITES
chmod +x "$work/make"

suites() { "$root/scripts/test-suites" --odd-path "$work/$1" "$work/$1-records" "$work/make" "$1" >"$work/$1.out" 2>&1; }
quiet_passes() { suites quiet && tail -n 1 "$work/quiet.out" | grep -qx '2 passed, 0 failed'; }
leaky_fails() {
  ! suites leaky && tail -n 1 "$work/leaky.out" | grep -qx '1 passed, 1 failed' &&
    grep -q '^> ./home/leak ' "$work/leaky-records/outside.diff" &&
    grep -q "^> ./a b/q " "$work/leaky-records/outside.diff"
}
check "nothing written outside the copy: the check passes" quiet_passes
check "a file written into HOME and one beside the copy: the check fails, naming both" leaky_fails
finish_checks
