#!/bin/bash
# exfat-ls-bench.sh [WORKDIR] [FILES]
# Builds (once) an exFAT volume with FILES files (default 200000) in folders of 1000, a tenth of
# them deleted, with mkfs.exfat and exfat-fuse (through a loop device: needs root), then times
# `keldrin-cli ls --all` against The Sleuth Kit's `fls -r -p` on it and prints both times, their
# ratio and the peak memory of keldrin-cli per file. Needs exfatprogs, exfat-fuse, sleuthkit and
# GNU time. The image is not kept in the repo.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="${1:-/tmp/keldrin-bench}"
files="${2:-200000}"
cli="${KELDRIN_CLI:-$here/../build/default/cli/keldrin-cli}"
image="$work/exfat-$files.img"
mkdir -p "$work"

if [ ! -f "$image" ]; then
    echo "building $image ($files files) ..." >&2
    mnt="$(mktemp -d)"
    loop=""
    cleanup() {
        mountpoint -q "$mnt" && umount "$mnt"
        [ -n "$loop" ] && losetup -d "$loop"
        rmdir "$mnt"
    }
    trap cleanup EXIT
    rm -f "$image.part"
    # Small files of up to 3000 bytes in 4 KiB clusters, with room to spare.
    truncate -s $((files * 5 / 1024 + 256))M "$image.part"
    mkfs.exfat -c 4K -L BENCH "$image.part" >/dev/null
    loop="$(losetup -f --show "$image.part")"
    mount.exfat-fuse "$loop" "$mnt" >/dev/null 2>&1
    # 12-character names in folders of 1000; every tenth file deleted again.
    python3 - "$mnt" "$files" <<'PY'
import os, sys
root, total = sys.argv[1], int(sys.argv[2])
for i in range(total):
    d = os.path.join(root, "dir%05d" % (i // 1000))
    if i % 1000 == 0:
        os.mkdir(d)
    with open(os.path.join(d, "file%04d.dat" % (i % 1000)), "wb") as f:
        f.write(b"x" * (1 + i % 3000))
for i in range(0, total, 10):
    os.remove(os.path.join(root, "dir%05d" % (i // 1000), "file%04d.dat" % (i % 1000)))
PY
    umount "$mnt"
    losetup -d "$loop"
    loop=""
    mv "$image.part" "$image"
fi

"$here/ls-best-of.sh" "$image" "$files" 5 "$cli"
