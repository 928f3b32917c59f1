#!/bin/bash
# image-bench.sh [BUILD_DIR] [IMAGE_DIR] [WORK_DIR]
# Imaging the 1 GiB mixed image (carve-1g.img) with keldrin-cli image create: zlib level 1 next to
# pigz -1 -p 2 and gzip -1, no compression next to dd; then keldrin-cli scan of the .kdi image next
# to the scan of the raw one. Every run starts with the source in the page cache and writes to
# WORK_DIR; the best of RUNS (default 2) runs counts. Prints seconds, MB/s of source and output size.
# Builds the image with make-bench-images.sh when it is missing; pigz is left out when not installed.
set -euo pipefail
build="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/default}"
images="${2:-/tmp/keldrin-bench-images}"
work="${3:-/tmp/keldrin-image-bench}"
runs="${RUNS:-2}"
image="$(mkdir -p "$images" && cd "$images" && pwd)/carve-1g.img"
tools="${KELDRIN_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/shared/tools}"
export LC_ALL=C.UTF-8

if [ ! -f "$image" ]; then
    "$tools/make-bench-images.sh" "$images" carve >/dev/null
fi
ninja -C "$build" -j2 keldrin-cli >/dev/null
cli="$(cd "$build" && pwd)/cli/keldrin-cli"
image_bytes=$(stat -c %s "$image")
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# Runs one way of imaging into $work/NAME*; its output size is the bytes of those files.
run() {
    rm -rf "${work:?}/$1" && mkdir -p "$work/$1"
    case "$1" in
        keldrin-zlib1) "$cli" image create "$image" "$work/$1/img.kdi" --compress zlib --level 1 2>/dev/null ;;
        pigz-1-p2) pigz -1 -p 2 -c "$image" >"$work/$1/img.gz" ;;
        gzip-1) gzip -1 -c "$image" >"$work/$1/img.gz" ;;
        keldrin-none) "$cli" image create "$image" "$work/$1/img.kdi" --compress none 2>/dev/null ;;
        dd) dd if="$image" of="$work/$1/img.raw" bs=1M conv=fsync 2>/dev/null ;;
        scan-raw) "$cli" scan "$image" >/dev/null 2>&1 ;;
        scan-kdi) "$cli" scan "$work/keldrin-zlib1/img.kdi" >/dev/null 2>&1 ;;
    esac
}

names=(keldrin-zlib1)
command -v pigz >/dev/null && names+=(pigz-1-p2)
names+=(gzip-1 keldrin-none dd scan-raw scan-kdi)

declare -A best size
dd if="$image" of=/dev/null bs=1M 2>/dev/null
for _ in $(seq "$runs"); do
    for name in "${names[@]}"; do
        sync
        start=$(date +%s.%N)
        run "$name"
        [ "$name" = keldrin-none ] && sync  # dd's conv=fsync counts its write-back; so does ours
        end=$(date +%s.%N)
        best[$name]=$(awk -v b="${best[$name]:-}" -v s="$start" -v e="$end" \
            'BEGIN { d = e - s; print (b == "" || d < b ? d : b) }')
        if [ -d "$work/$name" ]; then size[$name]=$(du -sb "$work/$name" | cut -f1); else size[$name]=-; fi
    done
done

echo "source: $image ($image_bytes bytes); best of $runs; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-14s %8s %9s %14s\n' run seconds MB/s "output bytes"
for name in "${names[@]}"; do
    printf '%-14s %8.2f %9.1f %14s\n' "$name" "${best[$name]}" \
        "$(awk -v b="$image_bytes" -v s="${best[$name]}" 'BEGIN { print b / 1e6 / s }')" "${size[$name]}"
done
