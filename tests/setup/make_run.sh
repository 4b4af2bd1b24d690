#!/usr/bin/env bash
# What `make run` starts (scripts/run) and what it says on standard error: the
# simulator when asked, without DISPLAY, with a display that is gone, or without a
# program for a real desktop; inputsynth on a live private Xvfb, on a private
# headless sway, Wayland first when both are there, and on a private headless KWin
# that grants it its fake input, the simulator where KWin grants it nothing (on
# macOS only the simulator).
# Usage: make_run.sh BUILD WORK  (WORK is made afresh, inside a build)
set -uo pipefail
# shellcheck source=tests/setup/checks.sh
. "$(dirname -- "$0")/checks.sh"
build=$(cd -- "$1" && pwd -P) || exit 2
fresh_work "$2"

sim_replies=$(printf '%s\n%s' '{"t":"ready","accessibility":true}' \
  '{"t":"status","accessibility":true}')
untrusted_replies=$(printf '%s\n%s' '{"t":"ready","accessibility":false}' \
  '{"t":"status","accessibility":false}')

# scripts/run in WORK on one "chk", under `env ${run_env[@]}`: its replies (unless
# REPLIES is "any") and the line that says what it started, with no terminal hint.
# Usage: starts BUILD SIM REPLIES WHAT [OPTIONS...]
# Where only a set DISPLAY matters, it names no display at all (no colon: Xlib would
# refuse it without connecting), so no other server on this machine can answer.
unused_display=(DISPLAY=no-display-here)
run_env=("${unused_display[@]}")
starts() {
  local dir=$1 sim=$2 replies=$3 what=$4
  shift 4
  local out
  out=$(cd "$work" && printf '{"t":"chk"}\n' |
    env "${run_env[@]}" "$root/scripts/run" "$dir" "$sim" "" "$@" 2>"$work/err")
  echo "replies: $out"
  echo "said: $(cat "$work/err")"
  { [ "$replies" = any ] || [ "$out" = "$replies" ]; } &&
    grep -qF "make run: $what" "$work/err" && ! grep -q "type one JSON" "$work/err"
}

# On macOS the real program would act on the user's own desktop: only the simulator
# is started here (make test-mac-desktop runs the real one).
if [ "$(uname -s)" = Darwin ]; then
  check "SIM=1 forces the simulator" \
    starts "$build" 1 "$sim_replies" "inputsynth-sim, the simulated desktop (SIM=1"
  check "options reach the program started" \
    starts "$build" 1 "$untrusted_replies" "inputsynth-sim" --trust no
  echo "skipped - on macOS, make run without SIM starts the real inputsynth (make test-mac-desktop)"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

run_env=("${unused_display[@]}")
check "SIM=1 forces the simulator" \
  starts "$build" 1 "$sim_replies" "inputsynth-sim, the simulated desktop (SIM=1"
run_env=(-u DISPLAY -u WAYLAND_DISPLAY)
check "no DISPLAY: the simulator, and why" \
  starts "$build" "" "$sim_replies" "inputsynth-sim, the simulated desktop (neither WAYLAND_DISPLAY nor DISPLAY is set)"
check "options reach the program started" \
  starts "$build" "" "$untrusted_replies" "inputsynth-sim" --trust no
# A press without a point, under LOG (empty or 1): what standard error shows.
press_said() {
  (cd "$work" && printf '{"t":"md","b":0}\n' |
    env "${unused_display[@]}" "$root/scripts/run" "$build" 1 "$1" >/dev/null 2>"$work/err")
  cat "$work/err"
  grep -q '"type":1,' "$work/err"
}
# Without LOG the point left out says nothing; with it, it says so.
quiet_default() { press_said "" && ! grep -q 'is absent' "$work/err"; }
logged_default() {
  press_said 1 && grep -q '"x" is absent' "$work/err" && grep -q 'its trace and --log' "$work/err"
}
check "without LOG=1 no --log" quiet_default
check "LOG=1 adds --log" logged_default
mkdir -p "$work/sim-only"
ln -s "$build/inputsynth-sim" "$work/sim-only/inputsynth-sim"
run_env=("${unused_display[@]}")
check "no inputsynth built: the simulator, and why" \
  starts "$work/sim-only" "" "$sim_replies" "inputsynth-sim, the simulated desktop (no inputsynth for a real desktop was built here)"

# The servers started here, by pid, stopped also when the script is cut short; each
# pid is forgotten once reaped, so that no other process can be hit.
xvfb='' sway='' kwin=''
stop() {
  [ -n "${!1}" ] || return 0
  kill "${!1}" 2>/dev/null
  wait "${!1}" 2>/dev/null
  printf -v "$1" ''
}
trap 'stop kwin; stop sway; stop xvfb' EXIT

# A private Xvfb: it picks its display and tells it on a pipe once it listens. It
# stays up for the Wayland cases, as the display beside the compositor.
xdisplay=
if [ -x "$build/inputsynth" ] && command -v Xvfb >/dev/null 2>&1; then
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -nolisten tcp 3>"$work/displayfd" </dev/null >/dev/null 2>&1 &
  # shellcheck disable=SC2034 # read by stop, through its name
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
    xdisplay=:$display
  else
    stop xvfb
    echo "not ok - Xvfb did not start"
    failed=$((failed + 1))
  fi
else
  server_missing "a live X display: no inputsynth for X11 or no Xvfb here"
fi

# A private headless sway, as tests/wayland starts one: sway refuses to run as root,
# so as root it runs as nobody, owning its runtime folder. Its config writes the
# socket's name into a FIFO once it serves (named relative to sway's working folder,
# which is the runtime folder, so that no quote in the clone's path can reach the
# config). Sets sway (its pid) and wayland (its socket), or fails.
start_sway() {
  local run=$work/sway drop=()
  mkdir -m 700 "$run" && mkfifo "$run/ready" || return 1
  printf '%s\n' 'xwayland disable' \
    "exec sh -c 'printf \"%s\\n\" \"\$WAYLAND_DISPLAY\" > ready'" >"$run/config"
  if [ "$(id -u)" -eq 0 ]; then
    id nobody >/dev/null 2>&1 || return 1
    chown -R nobody: "$run" || return 1
    drop=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  fi
  # Read and written here, so that opening it waits for no writer.
  exec 4<>"$run/ready"
  (cd "$run" && exec env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$run" \
    XDG_RUNTIME_DIR="$run" SWAYSOCK="$run/ipc.sock" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${drop[@]}" sway -c "$run/config" \
    </dev/null >"$run/log" 2>&1) &
  sway=$!
  # Up to 20 s, unless sway ends first.
  local tries=200
  until read -r -t 0.1 wayland <&4; do
    tries=$((tries - 1))
    { [ "$tries" -gt 0 ] && kill -0 "$sway" 2>/dev/null; } || break
  done
  exec 4<&-
  [ -n "$wayland" ] && [ -S "$run/$wayland" ]
}

# inputsynth names libwayland's calls only when it was built for Wayland.
wayland=
if [ -x "$build/inputsynth" ] && grep -qa wl_display_connect "$build/inputsynth" &&
  command -v sway >/dev/null 2>&1 && start_sway; then
  run=$work/sway
  run_env=(-u DISPLAY XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$wayland")
  check "a live Wayland compositor: inputsynth on it" \
    starts "$build" "" "$sim_replies" "inputsynth, on Wayland compositor $wayland"
  # Wayland has no cursor to read: moving from where the pointer was put is no failure.
  relative_quietly() {
    local said
    said=$(printf '%s\n' '{"t":"mv","x":10,"y":10}' '{"t":"rm","dx":5,"dy":5}' '{"t":"md","b":0}' \
      '{"t":"mu","b":0}' '{"t":"chk"}' | env -u DISPLAY XDG_RUNTIME_DIR="$run" \
      WAYLAND_DISPLAY="$wayland" "$build/inputsynth" --log 2>&1 >/dev/null)
    echo "said: $said"
    ! grep -q 'could not be created' <<<"$said"
  }
  check "on Wayland, --log: relative moves and presses at the cursor fail nothing" relative_quietly
  run_env=(-u DISPLAY XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$wayland-gone")
  check "a compositor that cannot be reached: the simulator, and why" \
    starts "$build" "" "$sim_replies" \
    "inputsynth-sim, the simulated desktop (Wayland compositor '$wayland-gone' cannot be reached"
  # Wayland comes first, as for the program itself, even with an X display beside it.
  if [ -n "$xdisplay" ]; then
    run_env=(DISPLAY="$xdisplay" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$wayland")
    check "a compositor and an X display: Wayland first" \
      starts "$build" "" "$sim_replies" "inputsynth, on Wayland compositor $wayland"
    run_env=(DISPLAY="$xdisplay" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$wayland-gone")
    check "a compositor that cannot be reached beside an X display: inputsynth on X" \
      starts "$build" "" "$sim_replies" "inputsynth, on X display $xdisplay"
  fi
  stop sway
else
  swaylog=${sway:+ (its log: $work/sway/log)}
  stop sway
  server_missing "a live Wayland compositor: no inputsynth for Wayland, no sway, or sway did not start here$swaylog"
fi

# A private headless KWin, as tests/kde starts one: a plain copy of kwin_wayland (the
# installed one carries a file capability that a container may refuse to run), its
# own folders, a desktop file that grants the build's inputsynth its fake input, and
# the XDG menu that KWin 6 finds grants by. Sets kwin (its pid), or fails.
start_kwin() {
  local run=$work/kwin home=$work/kwin/home program
  mkdir -m 700 "$run" && mkdir -p "$home/.config/menus" "$home/.local/share/applications" &&
    cp /usr/bin/kwin_wayland "$run/kwin_wayland" || return 1
  program=$(realpath "$build/inputsynth") || return 1
  printf '%s\n' '<Menu><Name>Applications</Name><DefaultAppDirs/><Include><All/></Include></Menu>' \
    >"$home/.config/menus/applications.menu"
  # Exec= as KWin splits it: the path in double quotes, a quote in it written as three.
  printf '%s\n' '[Desktop Entry]' Type=Application Name=inputsynth \
    "Exec=\"${program//\"/\"\"\"}\"" NoDisplay=true \
    X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_kwin_keystate \
    >"$home/.local/share/applications/inputsynth-make-run.desktop"
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$run" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_DATA_DIRS=/usr/local/share:/usr/share "$run/kwin_wayland" --virtual --width 1280 \
    --height 800 --socket kwin-make-run </dev/null >"$run/log" 2>&1 &
  kwin=$!
  local tries=200
  until [ -S "$run/kwin-make-run" ]; do
    tries=$((tries - 1))
    { [ "$tries" -gt 0 ] && kill -0 "$kwin" 2>/dev/null; } || return 1
    sleep 0.1
  done
}

# inputsynth names the fake input only when it was built for KDE.
if [ -x "$build/inputsynth" ] && grep -qa org_kde_kwin_fake_input "$build/inputsynth" &&
  [ -x /usr/bin/kwin_wayland ] && start_kwin; then
  run=$work/kwin
  run_env=(-u DISPLAY XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=kwin-make-run)
  check "a live KWin that grants its fake input: inputsynth on it" \
    starts "$build" "" "$sim_replies" "inputsynth, on KWin compositor kwin-make-run, through its fake input"
  # The same program under another path is one that no desktop file names.
  mkdir -p "$work/ungranted" && cp "$build/inputsynth" "$build/inputsynth-sim" "$work/ungranted/"
  check "a live KWin that grants this program nothing: the simulator, and why" \
    starts "$work/ungranted" "" "$sim_replies" \
    "inputsynth-sim, the simulated desktop (KWin compositor 'kwin-make-run' offers its fake input only to the programs that a desktop file names"
  stop kwin
else
  kwinlog=${kwin:+ (its log: $work/kwin/log)}
  stop kwin
  server_missing "a live KWin: no inputsynth for KDE, no kwin_wayland, or KWin did not start here$kwinlog"
fi

stop xvfb
echo "$passed passed, $failed failed${skipped:+, $skipped skipped}"
[ "$failed" -eq 0 ]
