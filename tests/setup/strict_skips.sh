#!/usr/bin/env bash
# A desktop suite whose private server cannot start: Xvfb off the PATH. Run alone,
# its tests skip, saying why, and the run passes; run by make test's runner
# (scripts/test-suites), each of them fails, and so does make test.
# Usage: strict_skips.sh BUILD WORK  (WORK is made afresh, inside a build)
set -uo pipefail
# shellcheck source=tests/setup/checks.sh
. "$(dirname -- "$0")/checks.sh"
build=$(cd -- "$1" && pwd -P) || exit 2
fresh_work "$2"
if [ ! -x "$build/x11_tests" ]; then
  echo "skipped - no X11 tests in this build (on macOS there are none)"
  finish_checks
  exit
fi

# Every program of PATH but Xvfb: a folder of links for each folder of it.
without=
index=0
IFS=: read -r -a folders <<<"$PATH"
for folder in "${folders[@]}"; do
  [ -d "$folder" ] || continue
  index=$((index + 1))
  mkdir -p "$work/path/$index"
  ln -s "$folder"/* "$work/path/$index/" 2>/dev/null
  rm -f "$work/path/$index/Xvfb"
  without=${without:+$without:}$work/path/$index
done

# The tests of one X11 fixture, as a suite of make test: its runner calls "MAKE SUITE",
# here a script that runs them (ctest would write over the build's record of its
# last run).
printf '#!/usr/bin/env bash\nexec %q --gtest_filter="X11Stop.*"\n' "$build/x11_tests" >"$work/x11-stop"
chmod +x "$work/x11-stop"

alone() {
  local out status
  out=$(env -u INPUTSYNTH_SERVERS_REQUIRED PATH="$without" "$work/x11-stop" 2>&1)
  status=$?
  printf '%s\n' "$out"
  [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \] [1-9][0-9]* tests\?, listed below:$' <<<"$out" &&
    grep -q 'Xvfb is not installed' <<<"$out"
}
check "without Xvfb, run alone: the tests skip, saying why, and pass" alone

under_make_test() {
  local out status last
  out=$(cd "$root" && PATH="$without" scripts/test-suites "$work/records" "$work/x11-stop" x11-stop 2>&1)
  status=$?
  printf '%s\n' "$out"
  last=$(tail -n 1 <<<"$out")
  [ "$status" -ne 0 ] && [[ $last == "0 passed, "* ]] && [ "$last" != "0 passed, 0 failed" ] &&
    grep -q "make test needs this test's server" "$work/records/x11-stop.log"
}
check "without Xvfb, under make test: every one of them fails, and make test" under_make_test

finish_checks
