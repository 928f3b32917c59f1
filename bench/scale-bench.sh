#!/bin/bash
# scale-bench.sh [WORKDIR]
# Speed at scale, side by side and alternating (best of RUNS, page cache warm), with the load
# average: `ls --all` against `fls -r -p` and resident memory per file on a large NTFS, ext3 and
# FAT32 volume; `recover --all` against `tsk_recover -e` on the NTFS one, into tmpfs and into a
# folder of WORKDIR's file system; `carve --list` and `ls --all` through a read-only loop device
# against the image file and against `dd bs=4M` of the device.
# Sizes: NTFS_FILES (default 1000000), EXT3_FILES (1000000), FAT_FILES (200000); the images are
# built once by the ntfs-, ext3- and fat-ls-bench.sh scripts and reused. CARVE_IMAGE (the 1 GiB
# carve image of make-bench-images.sh by default) is the loop device's backing file.
# Needs root (loop devices, ntfs-3g), sleuthkit, GNU time, and the packages of those scripts.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="${1:-/tmp/keldrin-bench}"
runs="${RUNS:-3}"
cli="${KELDRIN_CLI:-$here/../build/default/cli/keldrin-cli}"
ntfs_files="${NTFS_FILES:-1000000}"
ext3_files="${EXT3_FILES:-1000000}"
fat_files="${FAT_FILES:-200000}"
carve_image="${CARVE_IMAGE:-/tmp/keldrin-bench-images/carve-1g.img}"
mkdir -p "$work"
export KELDRIN_CLI="$cli"

load() { cut -d' ' -f1-3 /proc/loadavg; }
seconds() {  # command...; prints the seconds it took
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

echo "== listing (load $(load))"
"$here/ntfs-ls-bench.sh" "$work" "$ntfs_files"
"$here/ext3-ls-bench.sh" "$work" "$ext3_files"
"$here/fat-ls-bench.sh" "$work" "$fat_files"

ntfs_image="$work/ntfs-$ntfs_files.img"
recover_into() {  # FOLDER: keldrin-cli recover --all against tsk_recover -e, alternating
    local dest="$1" k="" t="" s
    for _ in $(seq "$runs"); do
        rm -rf "$dest/k" && mkdir -p "$dest/k" && sync
        s=$(seconds "$cli" recover "$ntfs_image" --all --out "$dest/k")
        k=$(min "$k" "$s")
        rm -rf "$dest/t" && mkdir -p "$dest/t" && sync
        s=$(seconds tsk_recover -e "$ntfs_image" "$dest/t")
        t=$(min "$t" "$s")
    done
    rm -rf "$dest/k" "$dest/t"
    printf '%-26s keldrin %7.2f s   tsk_recover -e %7.2f s   %5.2fx\n' "$dest" "$k" "$t" "$(echo "$t / $k" | bc -l)"
}
echo
echo "== recover --all of $ntfs_files NTFS files (load $(load))"
recover_into "$(mktemp -d /dev/shm/keldrin-bench.XXXXXX)"
recover_into "$(mktemp -d "$work/recover.XXXXXX")"

echo
echo "== through a read-only loop device (load $(load))"
loop="$(losetup -f --show -r "$carve_image")"
ntfs_loop="$(losetup -f --show -r "$ntfs_image")"
trap 'losetup -d "$loop" "$ntfs_loop" 2>/dev/null || true' EXIT
dd_best="" dev_best="" img_best="" lsdev_best="" lsimg_best=""
for _ in $(seq "$runs"); do
    dd_best=$(min "$dd_best" "$(seconds dd if="$loop" of=/dev/null bs=4M)")
    dev_best=$(min "$dev_best" "$(seconds "$cli" carve "$loop" --list)")
    img_best=$(min "$img_best" "$(seconds "$cli" carve "$carve_image" --list)")
    lsdev_best=$(min "$lsdev_best" "$(seconds "$cli" ls "$ntfs_loop" --all)")
    lsimg_best=$(min "$lsimg_best" "$(seconds "$cli" ls "$ntfs_image" --all)")
done
bytes=$(stat -c %s "$carve_image")
mbs() { echo "$bytes / 1000000 / $1" | bc -l; }
printf 'dd bs=4M of the device   %7.2f s %8.0f MB/s\n' "$dd_best" "$(mbs "$dd_best")"
printf 'carve through the device %7.2f s %8.0f MB/s   %3.0f%% of dd\n' "$dev_best" "$(mbs "$dev_best")" \
    "$(echo "100 * $dd_best / $dev_best" | bc -l)"
printf 'carve of the image file  %7.2f s %8.0f MB/s\n' "$img_best" "$(mbs "$img_best")"
printf 'ls --all through device  %7.2f s   image file %7.2f s   %+4.0f%%\n' "$lsdev_best" "$lsimg_best" \
    "$(echo "100 * ($lsdev_best - $lsimg_best) / $lsimg_best" | bc -l)"
echo "load average $(load)"
