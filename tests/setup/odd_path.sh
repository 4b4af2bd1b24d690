#!/usr/bin/env bash
# The copy of this clone that `make test` runs its suites in: under a path of a blank,
# a quote and `$`, beside folders where a path split at its blank, cut at its quote or
# with its `$x` expanded would land, and with a $HOME and a TMPDIR of its own beside it.
# Everything outside the copy is compared before and after, so that any write outside
# the clone fails `make test`.
#
# Usage: odd_path.sh prepare WORK    makes or refreshes the copy; prints its path
#        odd_path.sh outside WORK    what lies outside the copy, for comparing
#        odd_path.sh home WORK       the HOME of the run
#        odd_path.sh tmp WORK [PID]  its TMPDIR (below)
#        odd_path.sh files           the clone's files, each ending in a NUL
# WORK lies inside this clone (a build folder); the copy keeps its build folders from
# run to run, so only what changed is built again.
set -uo pipefail
action=$1 work=${2:-} pid=${3:-}
root=$(cd -- "$(dirname -- "$0")/../.." && pwd -P)
if [ "$action" != files ]; then
  work=$(mkdir -p -- "$work" && cd -- "$work" && pwd -P) || exit 1
fi

# Short names: the sockets of the servers that the tests start lie in the copy's build
# folder, and a socket's path has room for 107 bytes. A path cut at the blank ends in
# "a", one cut at the quote in "a b/", one with `$x` expanded makes "a b/'"; any file
# new outside the copy shows too.
clone="$work/a b/'\$x"
home="$work/home"
tmp="$work/tmp"
sentinels=("$work/a/keep" "$work/a b/keep" "$home/keep" "$tmp/keep")

# The files of the clone as git has them (tracked, and new ones not ignored); where the
# clone is no git checkout of its own (the copy lies in a build folder of one), every
# file but the build folders and the fetched sources.
files() {
  if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
    (cd "$root" && git ls-files -z -co --exclude-standard) |
      (cd "$root" && while IFS= read -r -d '' file; do
        [ -e "$file" ] && printf '%s\0' "$file"
      done)
  else
    (cd "$root" && find . \( -path './build*' -o -path ./.deps -o -path ./.git \) -prune -o \
      \( -type f -o -type l \) -print0)
  fi
}

prepare() {
  case $work/ in
    "$root"/*) ;;
    *)
      echo "odd_path: $work must lie inside this clone" >&2
      exit 2
      ;;
  esac
  # Everything but the copy is made afresh.
  local entry sentinel
  shopt -s dotglob nullglob
  for entry in "$work"/* "$work/a b"/*; do
    [ "$entry" = "$work/a b" ] || [ "$entry" = "$clone" ] || rm -rf -- "$entry"
  done
  shopt -u dotglob nullglob
  for sentinel in "${sentinels[@]}"; do
    mkdir -p -- "$(dirname -- "$sentinel")" && echo "$sentinel" >"$sentinel" || exit 1
  done
  mkdir -p -- "$clone" || exit 1
  # tar keeps each file's time, so that an unchanged file is not built again; files
  # gone from the clone go from the copy too (its build folders and .deps stay).
  files | (cd "$root" && tar --null -T - -cf -) | (cd "$clone" && tar -xf -) || exit 1
  files | tr '\0' '\n' | sed 's|^\./||' | LC_ALL=C sort >"$work/files"
  (cd "$clone" && find . \( -path './build*' -o -path ./.deps \) -prune -o \
    \( -type f -o -type l \) -print | sed 's|^\./||' | LC_ALL=C sort) |
    LC_ALL=C comm -23 - "$work/files" | (cd "$clone" && while IFS= read -r file; do
      rm -f -- "$file"
    done)
  printf '%s\n' "$clone"
}

# The TMPDIR of the run. Compilers print the names of their temporary files in the
# command lines that CMake's check of the compiler reads: a quote there (the clone's
# own path may hold one) left CMake with no library folder, and no library was found.
# Given the process PID whose working folder is the copy, the same folder by a path
# of plain characters, through that process's working folder in /proc, for as long
# as it runs; without /proc, its own path.
tmp_dir() {
  if [ -n "$pid" ] && [ -d "/proc/$pid/cwd" ]; then
    printf '/proc/%s/cwd/../../tmp\n' "$pid"
  else
    printf '%s\n' "$tmp"
  fi
}

# Every path outside the copy, each file with the checksum and size of its contents.
outside() {
  (cd -- "$work" && find . -path "./a b/'\$x" -prune -o -print | LC_ALL=C sort |
    while IFS= read -r path; do
      # A folder by its name alone: its time changes with every file that a compiler
      # makes and removes again in TMPDIR.
      if [ -d "$path" ]; then
        printf '%s/\n' "$path"
      else
        printf '%s %s\n' "$path" "$(cksum <"$path")"
      fi
    done)
}

case $action in
  prepare) prepare ;;
  outside) outside ;;
  home) printf '%s\n' "$home" ;;
  tmp) tmp_dir ;;
  files) files ;;
  *)
    echo "odd_path: unknown action $action" >&2
    exit 2
    ;;
esac
