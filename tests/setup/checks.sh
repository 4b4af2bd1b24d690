# shellcheck shell=bash disable=SC2034 # root, passed, failed and skipped are the sourcing script's
# Sourced by the checks in tests/setup: the clone's root, a WORK folder made afresh
# with a log beside it, and check(), which runs one check and counts it.
root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd -P)

# Usage: fresh_work DIR; sets work (DIR, absolute) and log (WORK.log, empty).
fresh_work() {
  rm -rf -- "$1"
  mkdir -p -- "$1"
  work=$(cd -- "$1" && pwd -P)
  log=$work.log
  : >"$log"
}

passed=0 failed=0
# Usage: check WHAT COMMAND...; the command's output goes to the log.
check() {
  local what=$1
  shift
  if "$@" >>"$log" 2>&1; then
    echo "ok - $what"
    passed=$((passed + 1))
  else
    echo "not ok - $what (see $log)"
    failed=$((failed + 1))
  fi
}

# A check that cannot run because its private server did not start: skipped, saying
# so, where a developer runs it; under make test (INPUTSYNTH_SERVERS_REQUIRED=1), a
# failure. Usage: server_missing WHAT
skipped=
server_missing() {
  if [ "${INPUTSYNTH_SERVERS_REQUIRED:-}" = 1 ]; then
    echo "not ok - $1 (make test needs that server)"
    failed=$((failed + 1))
  else
    echo "skipped - $1"
    skipped=$((${skipped:-0} + 1))
  fi
}

# The closing line that make test counts; fails when a check failed.
finish_checks() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
