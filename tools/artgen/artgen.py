#!/usr/bin/env python3
"""Writes the generated pictures under content/art (polishes, beads, trays, result, photo, menus, guest room, hints).

Usage, from the repository root:  python3 tools/artgen/artgen.py [GROUP...]
Groups: polish beads trays result menus room hints (default: all). Prints the names and sizes it wrote.
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import svgkit  # noqa: E402

GROUPS = ["polish", "beads", "trays", "result", "menus", "room", "hints"]


def main(argv):
    wanted = argv[1:] or GROUPS
    for g in wanted:
        if g not in GROUPS:
            sys.stderr.write("artgen: unknown group %r (groups: %s)\n" % (g, " ".join(GROUPS)))
            return 2
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    w = svgkit.Writer(os.path.join(root, "content", "art"))
    for g in wanted:
        __import__(g).generate(w)
    for name, width, height in w.written:
        print("%s %dx%d" % (name, width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
