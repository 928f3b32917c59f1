#!/usr/bin/env python3
"""Renders every page and dialog of scripts/screenshots in German and fails on a text left in English:
a text that the German .ts translates differently, one of Qt's own English button texts, or a text
with an English word, unless it is a name (of a program, file system, file, path or number).
Exits 77 (skipped) when the tool is not built or the sample image is missing."""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIPPED = 77

# Qt's own texts, as its widgets show them in English (their German comes from qtbase_de).
QT_ENGLISH = {
    "Yes", "No", "Cancel", "Open", "Save", "Close", "Apply", "Reset", "Help", "Discard", "Abort",
    "Retry", "Ignore", "Yes to All", "No to All", "Save All", "Restore Defaults", "Don't Save",
    "Close without Saving", "Show Details...", "Hide Details...",
}

# Words that are English and not German; a text holding one is English wherever it comes from.
ENGLISH_WORDS = {
    "the", "and", "of", "to", "is", "are", "please", "select", "selected", "file", "files", "folder",
    "folders", "recover", "recovery", "recovered", "found", "cancel", "yes", "no", "open", "save",
    "close", "next", "back", "help", "home", "search", "searching", "type", "types", "size", "deleted",
    "lost", "disk", "disks", "drive", "with", "for", "from", "this", "not", "can", "will", "you",
    "your", "all", "none", "free", "read", "write", "settings", "unknown", "error", "finish", "quick",
    "full", "complete", "previous", "properties", "value", "path", "sector", "sectors",
    "bytes", "graphics", "documents", "archives", "other", "device", "devices", "partitions",
    "state", "created", "modified", "accessed", "attributes", "what", "which",
    "would", "like", "only", "use", "check", "copy", "building", "reading", "time",
    "remaining", "elapsed", "stop", "exit", "now", "running", "has", "been", "there", "here",
    "valid", "invalid",
}

# Names that are the same in every language; a text made of these and numbers passes.
NAMES = {
    "Keldrin", "Pagelook", "LibreOffice", "NTFS", "FAT", "FAT12", "FAT16", "FAT32", "EXT2", "EXT3",
    "EXT4", "exFAT", "RAW", "UNKNOWN", "OK", "KB", "MB", "GB", "TB", "Byte", "RAID5", "RAID-5",
    "SAMPLE", "CP850", "CP437", "UTF-8", "MFT", "$MFT", "Partnote", "Root",
}


def strip_mnemonic(text):
    return re.sub(r"&(.)", r"\1", text).strip()


def german_sources(ts_path):
    """The English texts the .ts turns into something else, mnemonics removed; a text that is also
    the German of another ("Archive") is left out."""
    sources, translations = set(), set()
    for message in ET.parse(ts_path).getroot().iter("message"):
        source = strip_mnemonic(message.findtext("source") or "").replace("\n", "\\n")
        translation = strip_mnemonic(message.findtext("translation") or "").replace("\n", "\\n")
        translations.add(translation)
        if translation and translation != source:
            sources.add(source)
    return sources - translations


def is_name_word(word):
    return word in NAMES or not word.isalpha()


def english_reason(text, sources, names):
    """Why text reads as English, or None."""
    plain = strip_mnemonic(text)
    if plain in names:
        return None
    if plain in sources:
        return "an English text the translation changes"
    if plain in QT_ENGLISH:
        return "Qt's English"
    for token in re.split(r"\s+", plain):
        # A file name, path or address is a name, whatever words it holds.
        if re.search(r"[./\\_$@+]", token.strip("()[]{}.,;:!?\"'\u201e\u201c")):
            continue
        for word in re.findall(r"[A-Za-z]+(?:'[a-z]+)?", token):
            if word.lower() in ENGLISH_WORDS and word not in names:
                return "the English word \"%s\"" % word
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True, help="keldrin_screenshots")
    parser.add_argument("--ts", required=True, help="the German .ts")
    parser.add_argument("--sample", required=True, help="samples/sample-ntfs.img.gz")
    parser.add_argument("--manifest", required=True, help="the sample's manifest: its names pass")
    parser.add_argument("--keep", help="a folder to leave the pictures and texts in")
    args = parser.parse_args()
    if not os.access(args.tool, os.X_OK) or not os.path.isfile(args.sample):
        print("keldrin_screenshots or the sample image is missing: skipped")
        return SKIPPED

    sources = german_sources(args.ts)
    names = set(NAMES)
    with open(args.manifest, encoding="utf-8") as manifest:
        for line in manifest:
            for part in line.split("\t")[0].split("/"):
                if part:
                    names.add(part)
    # The rule itself, on texts whose answer is known.
    assert english_reason("&Cancel", sources, names), "Qt's Cancel passed"
    assert english_reason("Select files to save, please.", sources, names), "our English passed"
    assert english_reason("Recover RAW files only", sources, names), "English words passed"
    assert not english_reason("Abbrechen", sources, names)
    assert not english_reason("1 NTFS/Data/old-prices.csv", sources, names)
    assert not english_reason("3,67 KB (3.755 Byte)", sources, names)

    work = tempfile.mkdtemp(prefix="keldrin-german-screens-")
    try:
        image = os.path.join(work, "sample-ntfs.img")
        with gzip.open(args.sample) as packed, open(image, "wb") as unpacked:
            shutil.copyfileobj(packed, unpacked)
        out = args.keep or os.path.join(work, "shots")
        texts_path = os.path.join(out, "texts.tsv")
        os.makedirs(out, exist_ok=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", KELDRIN_LANGUAGE="Deutsch",
                   KELDRIN_HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"), KELDRIN_SCREENSHOT_TEXTS=texts_path)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        run = subprocess.run([args.tool, out, image], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=300, text=True)
        if run.returncode != 0:
            print(run.stdout)
            print("keldrin_screenshots failed: %d" % run.returncode)
            return 1
        pictures = {name[:-4] for name in os.listdir(out) if name.endswith(".png")}
        seen, left = set(), []
        with open(texts_path, encoding="utf-8") as texts:
            for line in texts:
                picture, _, text = line.rstrip("\n").partition("\t")
                seen.add(picture)
                reason = english_reason(text, sources, names)
                if reason:
                    left.append("%s: \"%s\" (%s)" % (picture, text, reason))
        unread = sorted(pictures - seen)
        if unread:
            print("pictures without texts: " + ", ".join(unread))
            return 1
        for line in sorted(set(left)):
            print(line)
        print("%d pictures read, %d texts left in English" % (len(pictures), len(set(left))))
        return 1 if left else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
