#!/usr/bin/env python3
"""Lays pictures out on one contact sheet, to look at a group of them at once.

Usage: python3 tools/artgen/preview.py OUT.png [--cols N] [--scale S] [--bg COLOUR] [--tint R,G,B] SVG...
--tint multiplies every picture by a colour (components 0..1), the way the game tints beads and swatches.
The sheet is rasterized with rsvg-convert; the pictures are embedded, so nothing is written beside them.
"""

import argparse
import base64
import re
import subprocess
import sys
import tempfile


def main(argv):
    ap = argparse.ArgumentParser(prog="preview.py")
    ap.add_argument("out")
    ap.add_argument("svgs", nargs="+")
    ap.add_argument("--cols", type=int, default=6)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--bg", default="#B8AEC4")
    ap.add_argument("--tint")
    a = ap.parse_args(argv[1:])
    items = []
    for f in a.svgs:
        try:
            text = open(f, encoding="utf-8").read()
        except OSError as e:
            sys.stderr.write("preview: cannot read %s: %s\n" % (f, e.strerror))
            return 1
        m = re.search(r'<svg[^>]*\bwidth="(\d+)"[^>]*\bheight="(\d+)"', text)
        if not m:
            sys.stderr.write("preview: %s has no width/height on its <svg>\n" % f)
            return 1
        items.append((text, int(m.group(1)) * a.scale, int(m.group(2)) * a.scale))
    cw = max(w for _, w, _ in items) + 10
    ch = max(h for _, _, h in items) + 10
    rows = (len(items) + a.cols - 1) // a.cols
    width, height = int(cw * min(a.cols, len(items))), int(ch * rows)
    body = []
    flt = ""
    if a.tint:
        try:
            r, g, b = (float(v) for v in a.tint.split(","))
        except ValueError:
            sys.stderr.write("preview: --tint wants R,G,B with components 0..1, not %r\n" % a.tint)
            return 2
        body.append('<filter id="t"><feColorMatrix type="matrix" values="%g 0 0 0 0 0 %g 0 0 0 0 0 %g 0 0 0 0 0 1 0"/>'
                    '</filter>' % (r, g, b))
        flt = ' filter="url(#t)"'
    body.append('<rect width="%d" height="%d" fill="%s"/>' % (width, height, a.bg))
    for k, (text, w, h) in enumerate(items):
        x = (k % a.cols) * cw + (cw - w) / 2
        y = (k // a.cols) * ch + (ch - h) / 2
        body.append('<image%s x="%g" y="%g" width="%g" height="%g" href="data:image/svg+xml;base64,%s"/>' % (
            flt, x, y, w, h, base64.b64encode(text.encode("utf-8")).decode("ascii")))
    with tempfile.NamedTemporaryFile("w", suffix=".svg", encoding="utf-8") as sheet:
        sheet.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">%s</svg>' % (
            width, height, "".join(body)))
        sheet.flush()
        return subprocess.call(["rsvg-convert", "--format=png", "--output=" + a.out, sheet.name])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
