#!/bin/bash
# fat-complete-bench.sh [WORKDIR] [FILES]
# The FAT complete build (the tree made from what the sector scan found) against the quick build
# (the tree read through the FAT) of the same FAT32 volume with FILES files (default 200000; the
# volume is the one fat-ls-bench.sh builds, made here when missing). Both times are the builds'
# own, as they write them to the detailed log, so the scan itself is left out; best of three.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="${1:-/tmp/keldrin-fat-bench}"
files="${2:-200000}"
cli="${KELDRIN_CLI:-$here/../build/default/cli/keldrin-cli}"
image="$work/fat32-$files.img"
[ -f "$image" ] || "$here/fat-ls-bench.sh" "$work" "$files" >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# The milliseconds of the build's "... directory tree used N millseconds!" line.
build_ms() {  # kind args...
    local kind="$1"
    shift
    rm -f "$home/Ostrevan.log"
    KELDRIN_HOME="$home" "$cli" --trace "$@" >/dev/null 2>&1
    sed -n "s/.*FAT $kind Build directory tree used \([0-9]*\) millseconds.*/\1/p" "$home/Ostrevan.log" | tail -n 1
}

best() {  # kind args...
    local b="" t
    for _ in 1 2 3; do
        t="$(build_ms "$@")"
        [ -n "$t" ] || { echo "no build time in the log" >&2; exit 1; }
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b="$t"; fi
    done
    echo "$b"
}

quick="$(best Quick ls "$image" --all)"
complete="$(best Complete ls "$image" --scan --all)"
entries="$("$cli" ls "$image" --all | wc -l)"
echo "$(basename "$image"): $entries entries; quick build ${quick} ms, complete build ${complete} ms"
