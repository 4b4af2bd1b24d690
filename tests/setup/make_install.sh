#!/usr/bin/env bash
# `make install` with a DESTDIR and a PREFIX that hold a blank, a quote and `$`: the
# files land exactly there, and nowhere that make or a shell would make of the text.
# Usage: make_install.sh WORK  (WORK is made afresh, inside a build)
set -uo pipefail
root=$(cd -- "$(dirname -- "$0")/../.." && pwd -P)
work=$1
rm -rf -- "$work"
mkdir -p -- "$work"
work=$(cd -- "$work" && pwd -P)
log=$work.log

stage="$work/stage it's \$HOME"
prefix="/opt/in it's \$PATH"
if (cd "$root" && env -u MAKEFLAGS make --no-print-directory install "DESTDIR=$stage" \
  "PREFIX=$prefix") >"$log" 2>&1 &&
  [ -x "$stage$prefix/bin/inputsynth-sim" ] && [ -f "$stage$prefix/share/man/man1/inputsynth-sim.1" ] &&
  [ "$(find "$work" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1 ]; then
  echo "ok - make install: DESTDIR and PREFIX as given"
  echo "1 passed, 0 failed"
else
  echo "not ok - make install: DESTDIR and PREFIX as given (see $log)"
  find "$work" -maxdepth 3 >>"$log"
  echo "0 passed, 1 failed"
  exit 1
fi
