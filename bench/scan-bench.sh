#!/bin/bash
# scan-bench.sh [BUILD_DIR] [IMAGE_DIR]
# The full sector scan (`keldrin-cli scan`: every file-system analyser and the signature scan) next
# to `dd bs=1M` over the same image, both from the page cache: the 1 GiB NTFS, FAT32, Ext3 (4 KiB
# blocks, 256-byte inodes, many files) and carve bench images. Prints the best of three alternating
# runs of each and their MB/s. Builds the images with make-bench-images.sh when they are missing.
set -euo pipefail
build="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/default}"
images="${2:-/tmp/keldrin-bench-images}"
tools="${KELDRIN_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/shared/tools}"
mkdir -p "$images"
images="$(cd "$images" && pwd)"
ninja -C "$build" -j2 keldrin-cli >/dev/null
cli="$(cd "$build" && pwd)/cli/keldrin-cli"

pick() {  # the image make-bench-images.sh makes for a kind, made when missing
    local found
    found="$(find "$images" -maxdepth 1 -name "$2" | head -n 1)"
    if [ -z "$found" ]; then
        "$tools/make-bench-images.sh" "$images" "$1" >/dev/null
        found="$(find "$images" -maxdepth 1 -name "$2" | head -n 1)"
    fi
    echo "$found"
}

python3 - "$cli" "$(pick ntfs 'ntfs*.img')" "$(pick fat32 'fat32-1g.img')" "$(pick ext3 'ext3-1g.img')" \
    "$(pick carve 'carve-1g.img')" <<'PY'
import os, subprocess, sys, time
cli, images = sys.argv[1], sys.argv[2:]
print(f"{'image':<22} {'tool':<8} {'seconds':>8} {'MB/s':>8}")
for image in images:
    size = os.path.getsize(image)
    commands = {"dd": ["dd", f"if={image}", "of=/dev/null", "bs=1M"], "scan": [cli, "scan", image]}
    for command in commands.values():  # warm the page cache
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best = {name: float("inf") for name in commands}
    for _ in range(3):
        for name, command in commands.items():
            start = time.perf_counter()
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            best[name] = min(best[name], time.perf_counter() - start)
    for name, seconds in best.items():
        print(f"{os.path.basename(image):<22} {name:<8} {seconds:8.3f} {size / seconds / 1e6:8.0f}")
PY
