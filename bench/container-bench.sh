#!/bin/bash
# container-bench.sh [BUILD_DIR] [IMAGE_DIR] [WORK_DIR]
# The cost of reading a disk through a container: `keldrin-cli ls --all` of an Ext3 volume of
# 100000 small files and `keldrin-cli carve` of the 1 GiB carve image, each on the raw image, an E01
# (ewfacquire, fast deflate, 1.4 GiB segments) and a QCOW2 (qemu-img) of it. Prints the best of
# three runs each with the files in the page cache, as seconds, MB/s of the disk (carving reads it
# all; a listing reads only the metadata, so its MB/s is left out) and a multiple of the raw image's
# time. Needs ewf-tools, qemu-utils and e2fsprogs; builds the carve image with
# make-bench-images.sh when it is missing. Quote the figures with the load average it prints.
set -euo pipefail
build="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/default}"
images="${2:-/tmp/keldrin-bench-images}"
work="${3:-/tmp/keldrin-container-bench}"
tools="${KELDRIN_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/shared/tools}"
export LC_ALL=C.UTF-8
for tool in ewfacquire qemu-img mke2fs; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

carve="$(mkdir -p "$images" && cd "$images" && pwd)/carve-1g.img"
[ -f "$carve" ] || "$tools/make-bench-images.sh" "$images" carve >/dev/null
ninja -C "$build" -j2 keldrin-cli >/dev/null
cli="$(cd "$build" && pwd)/cli/keldrin-cli"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# The listing volume: many small files in folders of 500, made once.
listing="$work/ext3-100000.img"
if [ ! -f "$listing" ]; then
    tree="$work/tree"
    rm -rf "$tree" && mkdir -p "$tree"
    for d in $(seq 0 199); do
        mkdir "$tree/dir$d"
        for f in $(seq 0 499); do echo "file $d/$f" >"$tree/dir$d/file$f.txt"; done
    done
    rm -f "$listing.part"
    mke2fs -q -t ext3 -b 4096 -N 120000 -d "$tree" "$listing.part" 1G >/dev/null
    mv "$listing.part" "$listing"
    rm -rf "$tree"
fi

# The containers of an image, made once beside it in the work folder.
containers() {
    local raw="$1" base="$work/$(basename "${1%.img}")"
    [ -f "$base.E01" ] || ewfacquire -u -q -c fast -t "$base" "$raw" >/dev/null 2>&1 </dev/null
    [ -f "$base.qcow2" ] || qemu-img convert -q -f raw -O qcow2 "$raw" "$base.qcow2"
    echo "$raw $base.E01 $base.qcow2"
}

best_of_three() {
    local best=""
    for _ in 1 2 3; do
        rm -rf "$work/out"
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 </dev/null
        end=$(date +%s.%N)
        best=$(awk -v b="$best" -v s="$start" -v e="$end" 'BEGIN { d = e - s; print (b == "" || d < b ? d : b) }')
    done
    echo "$best"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-7s %-6s %8s %9s %7s\n' job source seconds MB/s "x raw"
for job in ls carve; do
    if [ "$job" = ls ]; then read -r -a files <<<"$(containers "$listing")"; else read -r -a files <<<"$(containers "$carve")"; fi
    bytes=$(stat -c %s "${files[0]}")
    raw_time=""
    for i in 0 1 2; do
        file="${files[$i]}"
        cat "$file"* >/dev/null  # into the page cache, segments and all
        if [ "$job" = ls ]; then
            t=$(best_of_three "$cli" ls --all "$file")
        else
            t=$(best_of_three "$cli" carve "$file" --out "$work/out")
        fi
        [ -n "$raw_time" ] || raw_time="$t"
        name=$(case $i in 0) echo raw ;; 1) echo E01 ;; 2) echo QCOW2 ;; esac)
        awk -v j="$job" -v n="$name" -v t="$t" -v b="$bytes" -v r="$raw_time" 'BEGIN {
            rate = j == "carve" ? sprintf("%9.1f", b / t / 1e6) : sprintf("%9s", "-")
            printf "%-7s %-6s %8.2f %s %7.2f\n", j, n, t, rate, t / r }'
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work/out"
