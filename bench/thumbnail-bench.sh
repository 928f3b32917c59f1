#!/bin/bash
# thumbnail-bench.sh [BUILD_DIR] [WORK_DIR]
# Thumbnails of 1,000 JPEG files (800 x 600, made with python3-pil) in a folder "jpegs" of a FAT32
# image, shown in the file list's thumbnail view: time to the first screen of pictures, time for all
# of them paging one screen at a time, and the longest pause of the event loop. Makes the image in
# WORK_DIR once (mkfs.fat and mcopy); prints the figures with the load average.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/default}"
work="${2:-/tmp/keldrin-thumbnail-bench}"
count="${COUNT:-1000}"
image="$work/jpegs-$count.img"
export LC_ALL=C.UTF-8

if [ ! -f "$image" ]; then
    mkdir -p "$work/jpegs"
    /usr/bin/python3 - "$work/jpegs" "$count" <<'PY'
import os, random, sys
from PIL import Image, ImageDraw
out, count = sys.argv[1], int(sys.argv[2])
random.seed(7)
for i in range(count):
    picture = Image.new("RGB", (800, 600), (random.randrange(256), random.randrange(256), random.randrange(256)))
    draw = ImageDraw.Draw(picture)
    for _ in range(40):
        x, y = random.randrange(800), random.randrange(600)
        colour = (random.randrange(256), random.randrange(256), random.randrange(256))
        draw.ellipse((x, y, x + random.randrange(20, 300), y + random.randrange(20, 300)), fill=colour)
    picture.save(os.path.join(out, "photo%04d.jpg" % i), quality=85)
PY
    size_kb=$(( $(du -sk "$work/jpegs" | cut -f1) * 2 + 65536 ))
    rm -f "$image.tmp"
    mkfs.fat -F 32 -C "$image.tmp" "$size_kb" >/dev/null
    mmd -i "$image.tmp" ::/jpegs
    mcopy -i "$image.tmp" "$work"/jpegs/*.jpg ::/jpegs/
    mv "$image.tmp" "$image"
    rm -rf "$work/jpegs"
fi
ninja -C "$build" -j2 ThumbnailBench >/dev/null
# The image in the page cache, as a volume that was just listed would be.
cat "$image" >/dev/null
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$build/bench/ThumbnailBench" "$image" jpegs 2> >(grep -v propagateSizeHints >&2)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
