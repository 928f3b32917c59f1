#!/usr/bin/env python3
"""Runs lupdate, as the update_translations target does, on a copy of the German .ts and fails when a
translated text of the .ts would be dropped or marked obsolete: the sign of a text the wizard shows
that lupdate no longer finds (not marked with Keldrin::tr or QT_TRANSLATE_NOOP("Keldrin", ...)).
Texts that lupdate finds and the .ts lacks are listed too, as a reminder to translate them.
Exits 77 (skipped) when lupdate is not installed."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIPPED = 77


def messages(ts_path):
    """(context, source) -> (translation, type) of every message of a .ts file."""
    found = {}
    for context in ET.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            found[(name, message.findtext("source"))] = (translation.text or "", translation.get("type"))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", default="", help="the lupdate program; empty when not installed")
    parser.add_argument("--ts", required=True, help="the committed .ts file")
    parser.add_argument("--sources", required=True, help="file listing the wizard's sources, one a line")
    parser.add_argument("--root", required=True, help="the repository root (include path)")
    args = parser.parse_args()

    if not args.lupdate or not os.access(args.lupdate, os.X_OK):
        print("lupdate is not installed (Qt 6 linguist tools): translation check skipped")
        return SKIPPED

    # The target's sources as CMake lists them; generated files and other folders are not scanned.
    ui = os.path.join(args.root, "ui") + os.sep
    with open(args.sources, encoding="utf-8") as listing:
        sources = [line.strip() for line in listing if line.strip()]
    sources = [s for s in sources if s.startswith(ui) and s.endswith((".cpp", ".h")) and os.path.isfile(s)]
    if not sources:
        print("no sources of the wizard listed in %s" % args.sources)
        return 1

    before = messages(args.ts)
    with tempfile.TemporaryDirectory() as work:
        ts_copy = os.path.join(work, os.path.basename(args.ts))
        shutil.copyfile(args.ts, ts_copy)
        listed = os.path.join(work, "sources.lst")
        with open(listed, "w", encoding="utf-8") as out:
            out.write("\n".join(sources) + "\n")
        run = subprocess.run([args.lupdate, "-silent", "-no-obsolete", "-locations", "none",
                              "-I", args.root, "@" + listed, "-ts", ts_copy],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print("lupdate failed (%d):\n%s%s" % (run.returncode, run.stdout, run.stderr))
            return 1
        after = messages(ts_copy)

    lost = sorted(key for key, (text, kind) in before.items()
                  if text and kind not in ("obsolete", "vanished")
                  and (key not in after or after[key][1] in ("obsolete", "vanished")))
    untranslated = sorted(key for key, (text, kind) in after.items() if key not in before)
    for context, source in untranslated:
        print("not yet translated: [%s] %r" % (context, source))
    for context, source in lost:
        print("lupdate would drop the translation of [%s] %r" % (context, source))
    if lost:
        print("%d of %d translated texts would be lost: mark them with Keldrin::tr(\"...\") or "
              "QT_TRANSLATE_NOOP(\"Keldrin\", \"...\"), or remove them from the .ts when the wizard no "
              "longer shows them" % (len(lost), len(before)))
        return 1
    print("lupdate keeps all %d translated texts" % len(before))
    return 0


if __name__ == "__main__":
    sys.exit(main())
