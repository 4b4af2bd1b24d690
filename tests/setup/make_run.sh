#!/usr/bin/env bash
# What `make run` starts (scripts/run) and what it says on standard error: the
# simulator when asked, without DISPLAY, with a display that is gone, or without a
# program for a real desktop; inputsynth on a live private Xvfb (on macOS, always).
# Usage: make_run.sh BUILD WORK  (WORK is made afresh, inside a build)
set -uo pipefail
root=$(cd -- "$(dirname -- "$0")/../.." && pwd -P)
build=$(cd -- "$1" && pwd -P) || exit 2
work=$2
rm -rf -- "$work"
mkdir -p -- "$work"
work=$(cd -- "$work" && pwd -P)
log=$work.log
: >"$log"

passed=0 failed=0 skipped=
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

sim_replies=$(printf '%s\n%s' '{"t":"ready","accessibility":true}' \
  '{"t":"status","accessibility":true}')
untrusted_replies=$(printf '%s\n%s' '{"t":"ready","accessibility":false}' \
  '{"t":"status","accessibility":false}')

# scripts/run in WORK on one "chk", under `env ${run_env[@]}`: its replies (unless
# REPLIES is "any") and the line that says what it started, with no terminal hint.
# Usage: starts BUILD SIM REPLIES WHAT [OPTIONS...]
run_env=(DISPLAY=:0)
starts() {
  local dir=$1 sim=$2 replies=$3 what=$4
  shift 4
  local out
  out=$(cd "$work" && printf '{"t":"chk"}\n' |
    env "${run_env[@]}" "$root/scripts/run" "$dir" "$sim" "$@" 2>"$work/err")
  echo "replies: $out"
  echo "said: $(cat "$work/err")"
  { [ "$replies" = any ] || [ "$out" = "$replies" ]; } &&
    grep -qF "make run: $what" "$work/err" && ! grep -q "type one JSON" "$work/err"
}

if [ "$(uname -s)" = Darwin ]; then
  check "on macOS the real program" starts "$build" "" any "inputsynth, the real program"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

run_env=(DISPLAY=:0)
check "SIM=1 forces the simulator" \
  starts "$build" 1 "$sim_replies" "inputsynth-sim, the simulated desktop (SIM=1"
run_env=(-u DISPLAY -u WAYLAND_DISPLAY)
check "no DISPLAY: the simulator, and why" \
  starts "$build" "" "$sim_replies" "inputsynth-sim, the simulated desktop (neither WAYLAND_DISPLAY nor DISPLAY is set)"
check "options reach the program started" \
  starts "$build" "" "$untrusted_replies" "inputsynth-sim" --trust no
mkdir -p "$work/sim-only"
ln -s "$build/inputsynth-sim" "$work/sim-only/inputsynth-sim"
run_env=(DISPLAY=:0)
check "no inputsynth built: the simulator, and why" \
  starts "$work/sim-only" "" "$sim_replies" "inputsynth-sim, the simulated desktop (no inputsynth for a real desktop was built here)"

# A private Xvfb: it picks its display and tells it on a pipe once it listens.
if [ -x "$build/inputsynth" ] && command -v Xvfb >/dev/null 2>&1; then
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -nolisten tcp 3>"$work/displayfd" </dev/null >/dev/null 2>&1 &
  xvfb=$!
  display=$(timeout 20 head -n 1 "$work/displayfd")
  if [ -n "$display" ]; then
    run_env=(-u WAYLAND_DISPLAY DISPLAY=":$display")
    check "a live X display: inputsynth on it" \
      starts "$build" "" "$sim_replies" "inputsynth, on X display :$display"
    # A screen that the server lacks: it cannot be opened, as a server that is gone,
    # without a display number that another server might take meanwhile.
    run_env=(-u WAYLAND_DISPLAY DISPLAY=":$display.7")
    check "a display that cannot be opened: the simulator, and why" \
      starts "$build" "" "$sim_replies" \
      "inputsynth-sim, the simulated desktop (X display ':$display.7' cannot be reached"
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null
  else
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    echo "not ok - Xvfb did not start"
    failed=$((failed + 1))
  fi
else
  echo "skipped - a live X display: no inputsynth for X11 or no Xvfb here"
  skipped=1
fi

echo "$passed passed, $failed failed${skipped:+, $skipped skipped}"
[ "$failed" -eq 0 ]
