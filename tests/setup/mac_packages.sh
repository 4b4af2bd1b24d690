#!/usr/bin/env bash
# scripts/need-packages as a Mac sees it (uname says Darwin), with no Homebrew: the
# packages of the Linux desktops and their test clients are left out without a word;
# cmake, ninja, simdjson and googletest installed another way are enough; what is
# missing is named before Homebrew is asked for. Usage: mac_packages.sh WORK
set -uo pipefail
# shellcheck source=tests/setup/checks.sh
. "$(dirname -- "$0")/checks.sh"
fresh_work "$1"

# A PATH of nothing but a uname that says Darwin and the commands a case gives.
mkdir -p "$work/bin" "$work/prefix/include/gtest"
printf '#!/bin/sh\necho Darwin\n' >"$work/bin/uname"
printf '#!/bin/sh\nexit 0\n' >"$work/cmake-stub"
chmod +x "$work/bin/uname" "$work/cmake-stub"
: >"$work/prefix/include/gtest/gtest.h"

# Usage: needs STATUS SAID COMMANDS PACKAGES...: need-packages exits with STATUS and
# its standard error is SAID ("" for nothing; else a text it holds), with COMMANDS
# (blank-separated) on PATH.
needs() {
  local status=$1 said=$2 commands=$3 out got
  shift 3
  rm -f "$work/bin/cmake" "$work/bin/ninja"
  for command in $commands; do cp "$work/cmake-stub" "$work/bin/$command"; done
  out=$(PATH="$work/bin" CMAKE_PREFIX_PATH="$work/prefix" /bin/bash "$root/scripts/need-packages" "$@" 2>&1)
  got=$?
  echo "status $got, said: $out"
  [ "$got" -eq "$status" ] || return 1
  if [ -z "$said" ]; then [ -z "$out" ]; else [[ $out == *"$said"* ]]; fi
}

check "the X11 and client packages: nothing to do, nothing said" \
  needs 0 "" "" libx11-dev xvfb xterm x11-xkb-utils xkb-data openbox python3-gi \
  gir1.2-gtk-3.0 python3-pyqt5 qtwayland5 python3-tk
# simdjson's header is made here, googletest's is there already.
simdjson_there() {
  : >"$work/prefix/include/simdjson.h" &&
    needs 0 "" "cmake ninja" cmake ninja-build g++ libsimdjson-dev libgtest-dev libgmock-dev xterm
}
check "no Homebrew, and the build's own packages there: nothing said" simdjson_there
no_simdjson() {
  rm -f "$work/prefix/include/simdjson.h" &&
    needs 1 "missing: simdjson; Homebrew is not installed" "cmake ninja" cmake ninja-build \
      libsimdjson-dev libgtest-dev
}
check "no Homebrew and no simdjson: simdjson named, then Homebrew" no_simdjson
check "no Homebrew and no ninja: ninja named" \
  needs 1 "missing: ninja;" "cmake" cmake ninja-build libgtest-dev

finish_checks
