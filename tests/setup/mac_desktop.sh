#!/usr/bin/env bash
# The real inputsynth on this Mac's own desktop, run only when asked for by name
# (`make test-mac-desktop`, and the macOS CI job): it starts, answers "ready" and one
# "chk", writes nothing on standard error and exits 0. It posts no event, but its
# start-up check may raise the Accessibility prompt; "accessibility" may be false
# (a hosted Mac grants nothing). Usage: mac_desktop.sh PROGRAM WORK (WORK in a build)
set -uo pipefail
program=$1 work=$2
rm -rf -- "$work"
mkdir -p -- "$work"

passed=0 failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok - $what"
    passed=$((passed + 1))
  else
    echo "not ok - $what"
    failed=$((failed + 1))
  fi
}

# No `timeout` on a stock Mac: a watchdog of our own ends the program by its pid.
printf '{"t":"chk"}\n' | "$program" >"$work/out" 2>"$work/err" &
pid=$!
(sleep 30 && kill "$pid" 2>/dev/null) &
watchdog=$!
wait "$pid"
status=$?
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null

echo "inputsynth said (exit status $status):"
cat "$work/out"
check "exit status 0 at the end of input" test "$status" -eq 0
check "two lines on standard output" test "$(wc -l <"$work/out" | tr -d ' ')" -eq 2
check "\"ready\" first" grep -qE '^\{"t":"ready","accessibility":(true|false)\}$' <(head -n 1 "$work/out")
check "a \"status\" for the \"chk\"" grep -qE '^\{"t":"status","accessibility":(true|false)\}$' <(sed -n 2p "$work/out")
check "nothing on standard error" test ! -s "$work/err"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
