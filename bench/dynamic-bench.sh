#!/bin/bash
# dynamic-bench.sh [BUILD_DIR] [SET_DIR]
# Reads each volume of the corpus's ten-disk dynamic set (libldm/ldm-2003r2.tar.xz, unpacked into
# SET_DIR when it is not there) end to end through its volume device (DynamicReadBench, 1 MiB
# requests), next to dd of the same member extents (bs=1M, sector offsets from the database); then
# the RAID-5 volume again with one of its disks left out, read through parity. Everything is read
# from the page cache (the images are read once first), so the figures are the devices' own cost.
# Prints MB/s of volume data; the best of RUNS (default 3) runs counts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/default}"
set_dir="${2:-/tmp/keldrin-dynamic-bench}"
corpus="${KELDRIN_CORPUS_DIR:-$root/../shared/corpus}"
export RUNS="${RUNS:-3}" LC_ALL=C

if [ ! -f "$set_dir/ldm-2003r2-raid5-1.img" ]; then
    mkdir -p "$set_dir"
    tar -xSJf "$corpus/libldm/ldm-2003r2.tar.xz" -C "$set_dir"
fi
ninja -C "$build" -j2 DynamicReadBench >/dev/null
bench="$build/bench/DynamicReadBench"
images=("$set_dir"/ldm-2003r2-*.img)
cat "${images[@]}" >/dev/null

echo "== through the volume devices"
"$bench" "${images[@]}"

echo "== dd of the member extents"
declare -A seconds bytes
while read -r name path first count; do
    start=$(date +%s.%N)
    for _ in $(seq "$RUNS"); do
        dd if="$path" of=/dev/null bs=1M iflag=skip_bytes,count_bytes skip=$((first * 512)) count=$((count * 512)) 2>/dev/null
    done
    end=$(date +%s.%N)
    seconds[$name]=$(echo "${seconds[$name]:-0} + ($end - $start) / $RUNS" | bc -l)
    bytes[$name]=$(( ${bytes[$name]:-0} + count * 512 ))
done < <("$bench" --extents "${images[@]}")
for name in "${!seconds[@]}"; do
    printf "%-10s %8.1f MB %8.3f s %8.1f MB/s (members' bytes)\n" "$name" "$(echo "${bytes[$name]} / 1000000" | bc -l)" \
        "${seconds[$name]}" "$(echo "${bytes[$name]} / 1000000 / ${seconds[$name]}" | bc -l)"
done | sort

echo "== RAID-5 without ldm-2003r2-raid5-2.img (read through parity)"
without=()
for image in "${images[@]}"; do
    [ "$(basename "$image")" = ldm-2003r2-raid5-2.img ] || without+=("$image")
done
"$bench" "${without[@]}" | grep RAID-5
