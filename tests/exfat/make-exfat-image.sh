#!/bin/bash
# Builds an exFAT test volume with mkfs.exfat and writes it through exfat-fuse (the kernel here has
# no exFAT driver): folders, contiguous and fragmented files, names in several scripts, and
# deletions. Usage: make-exfat-image.sh IMAGE [SIZE_MIB] [CLUSTER] [SECTOR]
# SECTOR (512 or 4096) is the loop device's sector size, which mkfs.exfat takes for the volume's.
# Needs root (loop device). The content of the files kept after deletion is written next to the
# image as IMAGE.deleted/<name> so that a test can compare recovered files byte for byte.
set -euo pipefail
image=$1
size=${2:-64}
cluster=${3:-4K}
sector=${4:-512}
for tool in mkfs.exfat mount.exfat-fuse losetup; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 77; }
done
[ "$(id -u)" = 0 ] || { echo "needs root" >&2; exit 77; }

mnt=$(mktemp -d)
loop=""
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  [ -n "$loop" ] && losetup -d "$loop"
  rmdir "$mnt"
}
trap cleanup EXIT

rm -f "$image"
truncate -s "${size}M" "$image"
# Another process may take the free loop device between the look-up and the claim: try again.
for attempt in 1 2 3 4 5; do
  loop=$(losetup --sector-size "$sector" -f --show "$image" 2>/dev/null) && break
  sleep 1
done
[ -n "$loop" ] || { echo "no loop device" >&2; exit 77; }
mkfs.exfat -c "$cluster" -L "Prüfung" "$loop" >/dev/null
mount.exfat-fuse "$loop" "$mnt" >/dev/null 2>&1

saved="$image.deleted"
rm -rf "$saved"
mkdir -p "$saved"
# Deterministic content: the same image every run.
gen() { python3 -c "import sys,hashlib
n=int(sys.argv[2]); seed=sys.argv[1].encode(); out=bytearray(); i=0
while len(out)<n: out+=hashlib.sha256(seed+str(i).encode()).digest(); i+=1
sys.stdout.buffer.write(bytes(out[:n]))" "$1" "$2"; }

mkdir -p "$mnt/docs/deep/deeper" "$mnt/Фото" "$mnt/日本語フォルダ" "$mnt/gone"
gen small 100 >"$mnt/docs/small.txt"
gen empty 0 >"$mnt/docs/empty.txt"
gen big 300000 >"$mnt/docs/deep/deeper/big.bin"
gen photo 70000 >"$mnt/Фото/снимок.jpg"
gen jp 5000 >"$mnt/日本語フォルダ/ファイル.txt"
gen greek 1234 >"$mnt/Ελληνικά.txt"
gen emoji 42 >"$mnt/emoji-😀.dat"
gen long 999 >"$mnt/a name that is longer than forty-five characters to need several name entries.txt"
# Interleaved appends make fragmented (chained) files.
for i in $(seq 1 6); do
  gen "frag1-$i" 8192 >>"$mnt/frag1.bin"
  gen "frag2-$i" 8192 >>"$mnt/frag2.bin"
done
# Deleted contiguous files, their content kept for the comparison.
for f in "docs/deleted.txt:3000" "Фото/удалён.jpg:45000" "gone/inside.bin:20000" "löschen ä.bin:9000"; do
  name=${f%%:*}; n=${f##*:}
  gen "del-$name" "$n" >"$mnt/$name"
done
# A deleted fragmented file: recovered as far as its chain holds.
for i in $(seq 1 4); do
  gen "fragdel-$i" 8192 >>"$mnt/fragdel.bin"
  gen "fill-$i" 8192 >>"$mnt/filler.bin"
done
sync
for name in "docs/deleted.txt" "Фото/удалён.jpg" "gone/inside.bin" "löschen ä.bin"; do
  cp "$mnt/$name" "$saved/$(basename "$name")"
  rm "$mnt/$name"
done
rm "$mnt/fragdel.bin"
rmdir "$mnt/gone"
sync
