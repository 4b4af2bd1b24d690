#!/usr/bin/env bash
# `make install` with a DESTDIR and a PREFIX that hold a blank, a quote and `$`: the
# files land exactly there, and nowhere that make or a shell would make of the text.
# Usage: make_install.sh WORK  (WORK is made afresh, inside a build)
set -uo pipefail
# shellcheck source=tests/setup/checks.sh
. "$(dirname -- "$0")/checks.sh"
fresh_work "$1"

stage="$work/stage it's \$HOME"
prefix="/opt/in it's \$PATH"
installs_as_given() {
  (cd "$root" && env -u MAKEFLAGS make --no-print-directory install "DESTDIR=$stage" \
    "PREFIX=$prefix") || return 1
  find "$work" -maxdepth 6
  # The programs and pages there, and nothing else beside the stage.
  [ -x "$stage$prefix/bin/inputsynth-sim" ] &&
    [ -f "$stage$prefix/share/man/man1/inputsynth-sim.1" ] &&
    [ "$(find "$work" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1 ]
}
check "make install: DESTDIR and PREFIX as given" installs_as_given
finish_checks
