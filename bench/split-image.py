#!/usr/bin/python3
"""split-image.py make OUT.img [CORPUS] | score OUT.img LISTING OUT_DIR : files in two pieces.

make: 40 PNGs made here (half with 8 KiB image-data chunks, half with one) and the corpus JPEGs
over 6000 bytes, each after a few sectors of noise. Of every five files three are cut on a sector
boundary with 1 to 2000 sectors of noise or zeros between the pieces, one keeps only its first
piece (its rest is lost) and one stays whole; files of under 3 sectors stay whole.
OUT.img.truth lists kind, how it was laid down, start sector, first piece in sectors, gap in
sectors, length and sha256 of each.

score: reads `keldrin-cli carve OUT.img --list` (LISTING) and the files it wrote to OUT_DIR and
counts, for each kind and layout, the files that came back byte for byte, and the false joins (a
file listed with two starts whose bytes are no file's).
"""
import hashlib, os, random, struct, sys, zlib


def make(out, corpus):
    rnd = random.Random(2026)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    def png(width, height, chunked):
        rows = b"".join(b"\0" + bytes(rnd.getrandbits(8) if rnd.random() < 0.5 else (x * y) & 255
                                      for x in range(width * 3)) for y in range(height))
        data = zlib.compress(rows, 6)
        out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
        step = 8192 if chunked else len(data)
        for i in range(0, len(data), step):
            out += chunk(b"IDAT", data[i:i + step])
        return out + chunk(b"IEND", b"")

    def noise(n):
        return bytes(rnd.getrandbits(8) for _ in range(n)) if rnd.random() < 0.7 else b"\0" * n

    jpegs = []
    for root, _, names in sorted(os.walk(corpus)):
        for name in sorted(names):
            if name.lower().endswith((".jpg", ".jpeg")):
                data = open(os.path.join(root, name), "rb").read()
                if len(data) > 6000 and data[:2] == b"\xff\xd8":
                    jpegs.append(data)
    files = [("png", png(rnd.randint(30, 250), rnd.randint(20, 200), i % 2 == 0)) for i in range(40)]
    files += [("jpg", data) for data in jpegs[:12]]
    image = bytearray(noise(4096))
    truth = []
    for n, (kind, data) in enumerate(files):
        image += noise(rnd.randint(1, 6) * 512)
        image += noise(-len(image) % 512)
        start = len(image) // 512
        sectors = (len(data) + 511) // 512
        mode = "whole" if n % 5 == 4 or sectors < 3 else "orphan" if n % 5 == 3 else "split"
        first = gap = 0
        if mode == "whole":
            image += data
        else:
            first, gap = rnd.randint(1, sectors - 1), rnd.randint(1, 2000)
            image += data[:first * 512] + noise(gap * 512)
            if mode == "split":
                image += data[first * 512:]
        truth.append((kind, mode, start, first, gap, len(data), hashlib.sha256(data).hexdigest()))
        image += noise(rnd.randint(0, 900))
        image += noise(-len(image) % 512)
    image += noise(8192)
    open(out, "wb").write(image)
    with open(out + ".truth", "w") as t:
        for row in truth:
            t.write("\t".join(str(v) for v in row) + "\n")


def score(image, listing, out_dir):
    listed = {}
    for line in open(listing, encoding="utf-8"):
        cols = line.rstrip("\n").split("\t")
        if len(cols) == 4 and cols[0] in ("whole", "truncated", "unchecked"):
            starts = cols[2].split(",")
            listed[int(starts[0])] = (starts, cols[3])
    known = set()
    counts = {}
    rows = [line.rstrip("\n").split("\t") for line in open(image + ".truth") if line.strip()]
    for kind, mode, start, first, gap, size, digest in rows:
        known.add(digest)
        c = counts.setdefault(f"{kind} {mode}", [0, 0])
        c[0] += 1
        entry = listed.get(int(start))
        if entry:
            path = os.path.join(out_dir, "Raw Files", entry[1])
            if os.path.exists(path) and hashlib.sha256(open(path, "rb").read()).hexdigest() == digest:
                c[1] += 1
    false_joins = 0
    for starts, path in listed.values():
        full = os.path.join(out_dir, "Raw Files", path)
        if len(starts) == 2 and hashlib.sha256(open(full, "rb").read()).hexdigest() not in known:
            false_joins += 1
    for key in sorted(counts):
        print(f"{key}: {counts[key][0]} files, {counts[key][1]} back byte for byte")
    print(f"false joins: {false_joins}")


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "make":
        here = os.path.dirname(os.path.abspath(__file__))
        make(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else os.path.join(here, "../../shared/corpus"))
    elif len(sys.argv) == 5 and sys.argv[1] == "score":
        score(*sys.argv[2:5])
    else:
        sys.exit(__doc__)
