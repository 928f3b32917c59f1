#!/usr/bin/python3
"""make-noise-image.py CORPUS OUT.img : corpus samples between noise and text instead of zeros.

Each sample starts on a sector after three sectors of noise and is followed at once by 1500 bytes
of noise or of text, then noise to the sector's end, as files lie among the remains of others on a
used disk. OUT.img.manifest.tsv gets offset, size and sha256 of what each file is: the sample, or
the part of it that its format makes the file (the length a RIFF or ASF header states, when more bytes follow).
"""
import hashlib, os, random, sys

# path under the corpus, the file's length when the format ends it before the sample does
SAMPLES = [
    ("exiftool/Canon.jpg", None), ("hachoir/formats/usa_railroad.jpg", None),
    ("hachoir/formats/jpeg.exif.photoshop.jpg", None), ("textract/jpg/standardized_text.jpg", None),
    ("exiftool/PNG.png", None), ("exiftool/GIF.gif", None), ("hachoir/formats/kde_haypo_corner.bmp", None),
    ("magika/basic/pdf/magika_test.pdf", None), ("exiftool/PDF2.pdf", None), ("textract/pdf/raw_text.pdf", None),
    ("magika/mitra/zip/filecomment.zip", None), ("exiftool/RIFF.wav", 208), ("mimetype/doc.doc", None),
    ("textract/xls/standardized_text.xls", None), ("mimetype/3gp.3gp", None), ("mimetype/asf.asf", 877327),
    ("mimetype/au.au", None), ("hachoir/formats/georgia.cab", None),
    ("hachoir/formats/grasslogo_vector.emf", None), ("mimetype/gz.gz", None),
    ("dftt/4-kwsrch-ext3/index.html", None), ("exiftool/ICO.ico", None),
    ("magika/mitra_candidates/lha.lzh", None), ("hachoir/formats/indiana.mid", None), ("mimetype/mdb.mdb", None),
    ("exiftool/QuickTime.mov", None), ("mimetype/mp3.mp3", None), ("mimetype/mp3.v1.notag.mp3", None),
    ("mimetype/mp3.v2.notag.mp3", None), ("mimetype/mp4.mp4", None), ("magika/basic/psd/MagikaTest.psd", None),
    ("exiftool/PSP.psp", None), ("hachoir/formats/hachoir-core.rar", None), ("mimetype/rtf.rtf", None),
    ("magika/basic/rtf/doc.rtf", None), ("textract/rtf/raw_text.rtf", None),
    ("hachoir/formats/claque-beignet.swf", None), ("mimetype/tiff.tiff", None),
]
TEXT = (b"Lorem ipsum dolor sit amet, {consectetur} adipiscing elit. 100% of it\r\n"
        b"%%EOF } ]]> </html> IEND trailer startxref 0 obj endobj\n")

def main():
    corpus, out = sys.argv[1], sys.argv[2]
    rnd = random.Random(11)
    image = bytearray()
    rows = []
    for i, (path, size) in enumerate(SAMPLES):
        data = open(os.path.join(corpus, path), "rb").read()
        image += rnd.randbytes(3 * 512)
        offset = len(image)
        image += data
        image += rnd.randbytes(1500) if i % 2 == 0 else (TEXT * 20)[:1500]
        image += rnd.randbytes(-len(image) % 512)
        file = data[:size] if size else data
        rows.append((offset, len(file), hashlib.sha256(file).hexdigest(), path))
    open(out, "wb").write(image)
    with open(out + ".manifest.tsv", "w") as m:
        m.write("offset\tsize\tsha256\tpath\n")
        for r in rows:
            m.write("%d\t%d\t%s\t%s\n" % r)

main()
