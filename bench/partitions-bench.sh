#!/bin/bash
# partitions-bench.sh [BUILD_DIR] [WORK_DIR] [DISK_LOST_IMG]
# keldrin-cli partitions next to testdisk's quick search (partition_i386,analyze,search) over a
# 2 TiB sparse disk without a partition table holding four small volumes (FAT16 at sector 63 and
# ext2 at a cylinder start, as old tools placed them; NTFS and ext3 at 1 MiB boundaries far out on
# the disk), and over disk-lost.img when it is given or can be made with make-images.sh. Prints the
# time of each tool and the partitions each found. Needs mkfs.fat, mke2fs, mkntfs and testdisk.
# KELDRIN_BENCH_TIMEOUT (seconds) stops a tool that runs longer; its time is then marked ">" and
# its count is what its log holds by then.
set -euo pipefail
build="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/default}"
work="${2:-/tmp/keldrin-partitions-bench}"
lost="${3:-}"
tools="${KELDRIN_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/shared/tools}"
export LC_ALL=C.UTF-8
for t in mkfs.fat mke2fs mkntfs testdisk; do
    command -v "$t" >/dev/null || { echo "partitions-bench: needs $t" >&2; exit 1; }
done
ninja -C "$build" -j2 keldrin-cli >/dev/null
cli="$(cd "$build" && pwd)/cli/keldrin-cli"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# The 2 TiB disk: four 32 MiB volumes, each made in a file of its own and copied to its start.
disk="$work/disk-2t.img"
starts=(63 $((16065 * 1000)) $((2048 * 1048576)) $((2048 * 1572864 + 2048)))
if [ ! -f "$disk" ]; then
    truncate -s 2T "$disk"
    vol="$work/volume.img"
    make_volume() {  # kind start
        rm -f "$vol"
        truncate -s 32M "$vol"
        case "$1" in
            fat16) mkfs.fat -F 16 -n BENCH_FAT -h "$2" "$vol" >/dev/null ;;
            ext2) mke2fs -q -F -t ext2 -L bench_ext2 "$vol" ;;
            ntfs) mkntfs -q -F -Q -s 512 -p "$2" -H 255 -S 63 -L BENCH_NTFS "$vol" >/dev/null ;;
            ext3) mke2fs -q -F -t ext3 -L bench_ext3 "$vol" ;;
        esac
        dd if="$vol" of="$disk" bs=512 seek="$2" conv=notrunc,sparse status=none
    }
    make_volume fat16 "${starts[0]}"
    make_volume ext2 "${starts[1]}"
    make_volume ntfs "${starts[2]}"
    make_volume ext3 "${starts[3]}"
    rm -f "$vol"
fi

if [ -z "$lost" ]; then
    lost="$work/images/disk-lost.img"
    [ -f "$lost" ] || "$tools/make-images.sh" "$work/images" --only disk-mbr,disk-lost >/dev/null 2>&1 || true
fi

seconds() {  # command...: runs it, prints the wall time in seconds (">" when it was stopped)
    local t0 t1 status=0
    t0=$(date +%s.%N)
    timeout "${KELDRIN_BENCH_TIMEOUT:-0}" "$@" >"$work/out.txt" 2>/dev/null </dev/null || status=$?
    t1=$(date +%s.%N)
    [ "$status" = 124 ] && printf '>'
    printf '%.3f\n' "$(echo "$t1 - $t0" | bc)"
}

# testdisk: the partitions its searches listed, one per start (cylinder head sector).
testdisk_found() {
    grep -E '^     [^ ].* +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+( \[.*\])?$' "$work/testdisk.log" |
        sed -E 's/^     (.*[^ ]) +([0-9]+) +([0-9]+) +([0-9]+) +[0-9]+ +[0-9]+ +[0-9]+ +([0-9]+).*/\2\/\3\/\4 \5 \1/' |
        sort -u -k1,1 | sed 's/^/    /'
}

printf '%-16s %-10s %10s %7s\n' image tool seconds found
for image in "$disk" "$lost"; do
    [ -f "$image" ] || continue
    name=$(basename "$image")
    t=$(seconds "$cli" partitions "$image" --all)
    kfound=$(($(wc -l <"$work/out.txt") - 1))
    cp "$work/out.txt" "$work/keldrin-$name.tsv"
    printf '%-16s %-10s %10s %7d\n' "$name" keldrin "$t" "$kfound"
    (cd "$work" && rm -f testdisk.log && t=$(seconds testdisk /log /cmd "$image" partition_i386,analyze,search) &&
        printf '%-16s %-10s %10s %7d\n' "$name" testdisk "$t" "$(testdisk_found | wc -l)")
    echo "  keldrin-cli partitions:"
    sed 's/^/    /' "$work/keldrin-$name.tsv"
    echo "  testdisk (start C/H/S, sectors, type):"
    testdisk_found
done
