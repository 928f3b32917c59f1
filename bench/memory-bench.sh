#!/bin/bash
# memory-bench.sh [BUILD_DIR] [WORK_DIR] [SECONDS]
# Peak resident memory and speed of keldrin-cli carve (--list, so that nothing is written) and scan
# over a sparse image of 1 TiB and an image of 8 GiB: eight copies of the 1 GiB carve image of
# make-bench-images.sh (or random bytes when it is missing) if the disk has 20 GB free, else a
# sparse one. A pass that takes longer than SECONDS (60 by default) is interrupted as a user would
# with Ctrl-C, and its MB/s are taken over what it had scanned: its progress line (drawn on the
# terminal script(1) gives it) shows the time spent and the time left, whose ratio is the part
# done. The 8 GiB image is read into the page cache first. KELDRIN_CLI runs
# another keldrin-cli (a former build, say) instead of building BUILD_DIR's; KELDRIN_BENCH_SIZES
# ("8g 1t" by default) picks the images. The images stay in WORK_DIR for the next run: remove it
# afterwards.
set -euo pipefail
build="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/default}"
work="${2:-/tmp/keldrin-memory-bench}"
limit="${3:-60}"
images="${KELDRIN_BENCH_IMAGES:-/tmp/keldrin-bench-images}"
export LC_ALL=C.UTF-8 TERM="${TERM:-xterm}"

if [ -n "${KELDRIN_CLI:-}" ]; then
    cli="$KELDRIN_CLI"
else
    ninja -C "$build" -j2 keldrin-cli >/dev/null
    cli="$(cd "$build" && pwd)/cli/keldrin-cli"
fi
mkdir -p "$work"
work="$(cd "$work" && pwd)"

huge="$work/sparse-1t.img"
[ -f "$huge" ] || truncate -s 1T "$huge"
eight="$work/data-8g.img"
if [ ! -f "$eight" ] && [ ! -f "$work/sparse-8g.img" ]; then
    free=$(df --output=avail -B1 "$work" | tail -1)
    if [ "$free" -lt 20000000000 ]; then
        truncate -s 8G "$work/sparse-8g.img"
    elif [ -f "$images/carve-1g.img" ] && [ "$(stat -c %s "$images/carve-1g.img")" -eq 1073741824 ]; then
        for _ in 1 2 3 4 5 6 7 8; do cat "$images/carve-1g.img"; done >"$eight.part"
        mv "$eight.part" "$eight"
    else
        head -c 8G /dev/zero | openssl enc -aes-128-ctr -pass pass:keldrin -nosalt -pbkdf2 2>/dev/null |
            head -c 8G >"$eight.part"
        mv "$eight.part" "$eight"
    fi
fi
[ -f "$eight" ] || eight="$work/sparse-8g.img"

# One pass of "$@" over image: prints seconds, bytes scanned, MB/s, peak resident MB and how it ended.
run() {
    local image="$1" size log rusage start end status spent scanned
    shift
    size=$(stat -c %s "$image")
    log="$work/run.log"
    rusage="$work/run.time"
    start=$(date +%s.%N)
    status=0
    script -qec "/usr/bin/time -v -o '$rusage' timeout -s INT $limit '$cli' $* '$image' >/dev/null" \
        /dev/null >"$log" 2>&1 </dev/null || status=$?
    end=$(date +%s.%N)
    # "Scan 00:01:02, left 01:40:00": the last one before the stop.
    spent=$(tr '\r' '\n' <"$log" | grep -o '^Scan [0-9:]*, left [0-9:]*' | tail -1 || true)
    if [ "$status" -eq 0 ]; then
        scanned=$size
        how=whole
    else
        scanned=$(echo "$spent" | awk -v s="$size" -F'[ :,]+' '
            { e = $2 * 3600 + $3 * 60 + $4; l = $6 * 3600 + $7 * 60 + $8 }
            END { printf "%.0f", (e + l > 0 ? s * e / (e + l) : 0) }')
        how=$(awk -v b="$scanned" -v s="$size" 'BEGIN { printf "stopped at %.1f%%", 100 * b / s }')
    fi
    awk -v s="$start" -v e="$end" -v b="$scanned" -v how="$how" \
        -v kb="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$rusage")" \
        'BEGIN { d = e - s; printf "%8.1f %10.1f %8.0f %10.0f  %s\n", d, b / 1e9, b / 1e6 / d, kb / 1024, how }'
}

printf '%-15s %-7s %8s %10s %8s %10s  %s\n' image command seconds "GB read" MB/s "peak MB" pass
for which in ${KELDRIN_BENCH_SIZES:-8g 1t}; do
    image=$([ "$which" = 1t ] && echo "$huge" || echo "$eight")
    # A data image is read from the page cache, as carve-bench.sh reads its image.
    [ "$image" = "$work/data-8g.img" ] && dd if="$image" of=/dev/null bs=1M 2>/dev/null
    printf '%-15s %-7s %s\n' "$(basename "$image" .img)" carve "$(run "$image" carve --list)"
    printf '%-15s %-7s %s\n' "$(basename "$image" .img)" scan "$(run "$image" scan)"
done
