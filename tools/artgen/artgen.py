#!/usr/bin/env python3
"""Writes the generated pictures under content/art (polishes, beads, trays, result, photo, menus, guest room, hints).

Usage, from the repository root:  python3 tools/artgen/artgen.py [--check] [GROUP...]
Groups: polish beads trays result menus room hints (default: all). Prints the names and sizes it wrote.
--check writes nothing under content/art: it generates into a scratch folder and lists every file that differs
from the committed one, so a hand edit of a generated picture is caught before the next run undoes it.
"""

import filecmp
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import svgkit  # noqa: E402

GROUPS = ["polish", "beads", "trays", "result", "menus", "room", "hints"]


def generate(art_dir, groups):
    w = svgkit.Writer(art_dir)
    for g in groups:
        __import__(g).generate(w)
    return w


def check(art_dir, groups):
    """Returns how many generated files differ from (or are missing in) art_dir, naming each."""
    with tempfile.TemporaryDirectory(prefix="artgen-check-") as scratch:
        generate(scratch, groups)
        differing = []
        for folder, _dirs, files in os.walk(scratch):
            for f in files:
                rel = os.path.relpath(os.path.join(folder, f), scratch)
                committed = os.path.join(art_dir, rel)
                if not os.path.isfile(committed):
                    differing.append("%s: not in content/art" % rel)
                elif not filecmp.cmp(os.path.join(folder, f), committed, shallow=False):
                    differing.append("%s: differs from what the generator writes" % rel)
    for line in sorted(differing):
        sys.stderr.write("artgen: content/art/%s\n" % line)
    if differing:
        sys.stderr.write("artgen: edit the generator and rerun it rather than the generated file\n")
    return len(differing)


def main(argv):
    args = argv[1:]
    checking = "--check" in args
    wanted = [a for a in args if a != "--check"] or GROUPS
    for g in wanted:
        if g not in GROUPS:
            sys.stderr.write("artgen: unknown group %r (groups: %s)\n" % (g, " ".join(GROUPS)))
            return 2
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    art_dir = os.path.join(root, "content", "art")
    if checking:
        return 1 if check(art_dir, wanted) else 0
    w = generate(art_dir, wanted)
    for name, width, height in w.written:
        print("%s %dx%d" % (name, width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
