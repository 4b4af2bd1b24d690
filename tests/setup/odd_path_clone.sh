#!/usr/bin/env bash
# A copy of this clone under a path of blanks, a quote and `$`, beside folders that a
# badly quoted path would hit: the copy builds, passes its tests, runs and cleans, the
# fetch script refuses every target outside its .deps/, and nothing outside the copy
# changes. Usage: odd_path_clone.sh WORK [JOBS]  (WORK is made afresh, inside a build)
set -uo pipefail
# shellcheck source=tests/setup/checks.sh
. "$(dirname -- "$0")/checks.sh"
work=$1 jobs=${2:-2}

case $(cd -- "$(dirname -- "$work")" 2>/dev/null && pwd -P)/ in
  "$root"/*) ;;
  *)
    echo "odd_path_clone: $work must lie inside this clone" >&2
    exit 2
    ;;
esac
fresh_work "$work"

# Where an unquoted or re-expanded path would land: the words before a blank, the
# text before `$`, and the folders beside the copy.
clone="$work/decoy project/it's \$x/inputsynth"
sentinels=("$work/decoy/keep" "$work/decoy project/keep" "$work/it's/keep" "$work/sentinel/keep")

for sentinel in "${sentinels[@]}"; do
  mkdir -p -- "$(dirname -- "$sentinel")" && echo "$sentinel" >"$sentinel"
done
mkdir -p -- "$clone"
# The files of the clone, and the simdjson source already fetched, so that no download
# is needed.
"$root/tests/setup/odd_path.sh" files | (cd "$root" && tar --null -T - -cf -) |
  (cd "$clone" && tar -xf -)
if [ -f "$root/.deps/simdjson/singleheader/simdjson.cpp" ]; then
  mkdir -p "$clone/.deps" && cp -R "$root/.deps/simdjson" "$clone/.deps/"
fi
if [ -d "$root/.deps/wlr-protocols" ]; then
  mkdir -p "$clone/.deps" && cp -R "$root/.deps/wlr-protocols" "$clone/.deps/"
fi

outside() {
  find "$work" -path "$clone" -prune -o -print | LC_ALL=C sort
  cat -- "${sentinels[@]}"
}
before=$(outside)

# The copy's make must not inherit this make's options or folders.
nested() { (cd "$clone" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL x= "$@"); }
targets="inputsynth-sim process_tests fuzz_replay"

# Usage: refuses_beside FETCH-SCRIPT (and the same for the other two).
refuses_beside() { ! "$clone/scripts/$1" "$work/decoy" && [ -f "$work/decoy/keep" ]; }
refuses_way_out() { ! "$clone/scripts/$1" "$clone/.deps/../.." && [ -f "$clone/Makefile" ]; }
leaves_foreign() {
  mkdir -p "$clone/.deps/other" && echo mine >"$clone/.deps/other/keep" &&
    ! "$clone/scripts/$1" "$clone/.deps/other" &&
    [ "$(cat "$clone/.deps/other/keep")" = mine ]
}
carries_simdjson() {
  grep -qF "$clone/.deps/simdjson/singleheader/simdjson.cpp" "$clone/build/compile_commands.json"
}
answers_chk() {
  local out expected
  out=$(printf '{"t":"chk"}\n' | nested make -s run SIM=1 JOBS="$jobs" 2>/dev/null) &&
    expected=$(printf '%s\n%s' '{"t":"ready","accessibility":true}' \
      '{"t":"status","accessibility":true}') &&
    [ "$out" = "$expected" ]
}
# make test from the copy with one suite, which configures a build (and builds only
# ninja's list of targets) in make test's own copy of it, beneath the copy's blank,
# quote and `$`: CMake finds GTest there (else the suite fails) and X11 (on Linux).
# Before, make test's TMPDIR held that path and CMake found no library at all.
inner="$clone/build/odd/a b/'\$x"
make_test_finds_libraries() {
  local out
  mkdir -p "$inner" && { [ ! -d "$clone/.deps" ] || cp -R "$clone/.deps" "$inner/"; } || return 1
  out=$(nested make test TEST_SUITES=build-tests BUILD_TARGETS=help JOBS="$jobs")
  printf '%s\n' "$out"
  [ "$(printf '%s\n' "$out" | tail -n 1)" = "2 passed, 0 failed" ] &&
    { [ "$(uname -s)" = Darwin ] || grep -q '^X11_X11_LIB:FILEPATH=/' "$inner/build/CMakeCache.txt"; }
}

# What `make run` built first, in a build folder of its own: the programs it may start,
# and none of the tests.
built_only_programs() {
  [ -x "$clone/build/inputsynth-sim" ] && [ ! -e "$clone/build/unit_tests" ] &&
    [ ! -e "$clone/build/process_tests" ] && [ ! -e "$clone/build/fuzz_replay" ]
}
cleans() {
  nested make clean && [ ! -e "$clone/build" ] && [ -f "$clone/Makefile" ] &&
    [ -f "$clone/.deps/other/keep" ]
}

for fetch in fetch-simdjson fetch-wlr-protocols; do
  check "$fetch refuses a folder beside the clone" refuses_beside "$fetch"
  check "$fetch refuses a way out of .deps" refuses_way_out "$fetch"
  check "$fetch leaves a folder it did not make" leaves_foreign "$fetch"
done
check "make run SIM=1 answers a chk" answers_chk
check "make run built only the programs" built_only_programs
check "make build" nested make build JOBS="$jobs" BUILD_TARGETS="$targets"
# Where simdjson's source could be fetched (Debian), the copy builds it in.
if [ -f "$root/.deps/simdjson/singleheader/simdjson.cpp" ]; then
  check "the programs carry the fetched simdjson" carries_simdjson
fi
check "make test from the copy: CMake finds GTest and X11" make_test_finds_libraries
check "make test-main (process tests and the corpus replay)" \
  nested make test-main JOBS="$jobs" BUILD_TARGETS="$targets" CTEST_ARGS="-E _NOT_BUILT"
check "make clean removes the build" cleans
check "nothing outside the clone changed" test "$(outside)" = "$before"

finish_checks
