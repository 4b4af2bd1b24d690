#!/usr/bin/env bash
# scripts/configure, which makes every build folder of make from a preset of
# CMakePresets.json, in a copy of this clone: a new folder gets the preset's options
# in the folder named, not the preset's own; one that a preset configured is left
# as it is without options, configured again with them or when the presets change;
# a folder made without a preset keeps its generator; and the simdjson 4 build stops
# where its folder holds no source. Usage: presets.sh WORK (made afresh, inside a build)
set -uo pipefail
# shellcheck source=tests/setup/checks.sh
. "$(dirname -- "$0")/checks.sh"
fresh_work "$1"
clone=$work/clone
mkdir -p -- "$clone"
"$root/tests/setup/odd_path.sh" files | (cd "$root" && tar --null -T - -cf -) |
  (cd "$clone" && tar -xf -)

configure() { (cd "$clone" && scripts/configure "$@"); }
# Usage: cached DIR NAME; the value of cache entry NAME in DIR (of the copy).
cached() { sed -n "s/^$2:[A-Z]*=//p" "$clone/$1/CMakeCache.txt"; }
dir="out/rel ease"

new_folder() {
  configure release "$dir" && [ "$(cached "$dir" CMAKE_BUILD_TYPE)" = Release ] &&
    [ "$(cached "$dir" INPUTSYNTH_WERROR)" = ON ] && [ "$(cached "$dir" CMAKE_GENERATOR)" = Ninja ] &&
    [ ! -e "$clone/build-release" ]
}
# Without options and with the presets as they were, no configure runs (it would
# leave its log).
left_alone() { configure release "$dir" && [ ! -e "$clone/$dir/configure.log" ]; }
options_given() {
  configure release "$dir" -DINPUTSYNTH_X11=OFF && [ "$(cached "$dir" INPUTSYNTH_X11)" = OFF ] &&
    [ "$(cached "$dir" CMAKE_BUILD_TYPE)" = Release ]
}
presets_changed() {
  cmake -S "$clone" -B "$clone/$dir" -DINPUTSYNTH_WERROR=OFF && touch "$clone/CMakePresets.json" &&
    configure release "$dir" && [ "$(cached "$dir" INPUTSYNTH_WERROR)" = ON ]
}
other_generator() {
  (cd "$clone" && cmake -S . -B make-folder -G "Unix Makefiles" -DINPUTSYNTH_X11=OFF) &&
    configure release make-folder && [ "$(cached make-folder CMAKE_GENERATOR)" = "Unix Makefiles" ] &&
    [ "$(cached make-folder CMAKE_BUILD_TYPE)" = Release ]
}
# (CMake breaks the lines of its message.)
no_source() {
  local out
  mkdir -p "$work/empty"
  ! out=$(configure simdjson4 no-source "-DINPUTSYNTH_SIMDJSON_SOURCE=$work/empty" 2>&1) &&
    printf '%s\n' "$out" | tr -s ' \n' '  ' | grep -qF "no simdjson source in $work/empty"
}

if command -v ninja >/dev/null 2>&1; then
  check "a new folder: the preset's options, in the folder named" new_folder
  check "a folder a preset configured, without options: left as it is" left_alone
  check "options given: configured again, the preset's options kept" options_given
  check "the presets changed: configured again, the preset's options back" presets_changed
else
  echo "skipped - the Ninja folders of the presets: no ninja here"
fi
if command -v make >/dev/null 2>&1; then
  check "a folder made without a preset keeps its generator" other_generator
fi
check "simdjson4 where the folder holds no source: the configure stops, naming it" no_source
finish_checks
