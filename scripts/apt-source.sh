# shellcheck shell=bash disable=SC2154 # tool and without: set by the sourcing script
# What the scripts that fetch a Debian source package into .deps/ share: where the
# result may go, and an apt that reads this machine's sources as deb-src and writes
# its lists, caches and temporary files in a scratch folder. Sourced by a script that
# first sets `tool` (its name) and `without` (what the build does without the result).

refuse() {
  echo "$tool: $1" >&2
  exit 1
}
fallback() {
  echo "$tool: $1; $without" >&2
  exit 0
}

# Sets `deps` and `target`, the absolute path of DIR (argument 1, default .deps/NAME
# with NAME argument 2), or refuses: DIR must lie in the clone's .deps/, under a name
# other than RESERVED (argument 3, a pattern: the scratch folders' names).
choose_target() {
  local root dir name parent
  root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd -P) || refuse "cannot find the clone"
  deps=$root/.deps
  dir=${1:-$deps/$2}
  name=$(basename -- "$dir")
  # shellcheck disable=SC2254 # the reserved names are a pattern
  case $name in
    . | .. | "" | $3) refuse "'$dir' is not a folder name to create" ;;
  esac
  mkdir -p -- "$deps" || refuse "cannot create $deps"
  parent=$(cd -- "$(dirname -- "$dir")" 2>/dev/null && pwd -P) ||
    refuse "'$dir' is not in $deps (its folder does not exist)"
  case $parent/ in
    "$deps"/*) ;;
    *) refuse "'$dir' is outside $deps; it only ever writes there" ;;
  esac
  # shellcheck disable=SC2034 # for the sourcing script
  target=$parent/$name
}

# Sets `work`, a scratch folder in .deps/ removed when the script ends, and `apt`, the
# apt-get command that keeps to it.
apt_scratch() {
  local sources
  work=$(mktemp -d "$deps/.$tool.XXXXXX") || fallback "no scratch folder in $deps"
  trap 'rm -rf -- "$work"' EXIT
  mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/tmp"
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    sed 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$sources" >"$work/parts/$(basename "$sources")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/parts/system.list"
  fi
  # apt's temporary files (its key rings, the configuration it hands its methods) go in
  # the scratch folder too.
  apt=(env "TMPDIR=$work/tmp" apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User=root)
}

# Downloads the source package WANT (argument 1, e.g. name=version) into the scratch
# folder, its log in $work/log.
apt_download_source() {
  "${apt[@]}" update >"$work/log" 2>&1 || fallback "apt-get update of the source lists failed"
  (cd "$work" && "${apt[@]}" source --download-only "$1") >>"$work/log" 2>&1 ||
    fallback "apt-get source $1 failed"
}
