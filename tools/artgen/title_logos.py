#!/usr/bin/env python3
"""Renders the title logo in every title language from one SVG template.

    title_logos.py --rsvg RSVG_CONVERT --titles titles.json --template T_1.svg.in --svg-dir DIR --out-dir DIR

For each entry of titles.json it writes <svg-dir>/<code>/T_1.svg and rasterizes it to <out-dir>/<code>/T_1.png.
Before rendering it checks with fontconfig that the entry's font is installed and holds every letter of the text
(otherwise the renderer would quietly fall back to another font or draw empty boxes). After rendering it checks
that the picture has the template's size and that the text alone came out as ink that fits inside the plaque.
Any failure names the file and the entry and exits with status 1.
"""

import argparse
import json
import os
import re
import subprocess
import sys
from xml.sax.saxutils import escape

sys.dont_write_bytecode = True  # keep the source tree clean of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngcheck  # noqa: E402

# The plaque's inside, in template pixels: the filled text must stay within it.
PLAQUE = (140, 115, 960, 365)
# Share of the plaque a real title covers at least; an empty or tiny result means the text did not render.
MIN_INK_SHARE = 0.04
# The ink check renders at this zoom: exact enough for the bounds, and fast to read back.
CHECK_ZOOM = 0.25

FIELDS = {"code": str, "lang": str, "text": str, "font": str, "size": (int, float), "spacing": (int, float),
          "baseline": (int, float)}


class LogoError(Exception):
    pass


def load_logos(path):
    try:
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
    except (OSError, ValueError) as e:
        raise LogoError(f"{path}: {e}")
    logos = doc.get("logos") if isinstance(doc, dict) else None
    if not isinstance(logos, list) or not logos:
        raise LogoError(f"{path}: expected an object with a non-empty list \"logos\"")
    seen = set()
    for i, logo in enumerate(logos):
        where = f"{path}: logos[{i}]"
        if not isinstance(logo, dict):
            raise LogoError(f"{where}: expected an object")
        for key in logo:
            if key not in FIELDS and key != "about":
                raise LogoError(f"{where}: unknown field \"{key}\"")
        for key, kind in FIELDS.items():
            if key not in logo:
                raise LogoError(f"{where}: missing field \"{key}\"")
            if not isinstance(logo[key], kind) or isinstance(logo[key], bool):
                raise LogoError(f"{where}.{key}: expected a {'number' if kind != str else 'text'}")
        if not logo["code"].isalnum() or logo["code"] in seen:
            raise LogoError(f"{where}.code: \"{logo['code']}\" must be letters and digits and appear once")
        if not logo["text"].strip():
            raise LogoError(f"{where}.text: empty")
        if not 10 <= logo["size"] <= 400:
            raise LogoError(f"{where}.size: expected 10 to 400 px, got {logo['size']}")
        seen.add(logo["code"])
    return logos


def check_font(logo, where):
    family = logo["font"]
    found = subprocess.run(["fc-list", f"{family}:style=Bold", "family"], capture_output=True, text=True)
    if found.returncode != 0:
        raise LogoError(f"fc-list failed: {found.stderr.strip()}")
    if not found.stdout.strip():
        raise LogoError(f"{where}.font: \"{family}\" in bold is not installed (run scripts/install-deps.sh)")
    for ch in sorted(set(logo["text"]) - {" "}):
        held = subprocess.run(["fc-list", f"{family}:style=Bold:charset={ord(ch):x}", "family"],
                              capture_output=True, text=True)
        if not held.stdout.strip():
            raise LogoError(f"{where}.text: \"{ch}\" (U+{ord(ch):04X}) is not in the font \"{family}\"")


def fill(template, logo, text_only):
    svg = template
    for key in FIELDS:
        value = logo[key]
        svg = svg.replace(f"@{key.upper()}@", escape(str(value), {'"': "&quot;"}))
    left = re.search(r"@[A-Z_]+@", svg)
    if left:
        raise LogoError(f"template: unknown field {left.group(0)}")
    if text_only:
        # Only the filled text, so the check sees the letters themselves.
        body_start = svg.index("</defs>") + len("</defs>")
        svg = svg[:body_start] + '\n  <use xlink:href="#title" fill="#000000"/>\n</svg>\n'
    return svg


def rasterize(rsvg, svg_path, png_path, zoom=None):
    args = [rsvg, "--format=png", f"--output={png_path}"]
    if zoom is not None:
        args.append(f"--zoom={zoom}")
    done = subprocess.run(args + [svg_path], capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(png_path):
        raise LogoError(f"{svg_path}: rsvg-convert failed: {done.stderr.strip() or 'no output written'}")


def template_size(template):
    w = re.search(r'<svg[^>]*\swidth="(\d+)"', template)
    h = re.search(r'<svg[^>]*\sheight="(\d+)"', template)
    if not w or not h:
        raise LogoError("template: the <svg> element needs integer width and height")
    return int(w.group(1)), int(h.group(1))


def render(args):
    logos = load_logos(args.titles)
    with open(args.template, encoding="utf-8") as f:
        template = f.read()
    size = template_size(template)
    for i, logo in enumerate(logos):
        where = f"{args.titles}: logos[{i}] ({logo['code']})"
        check_font(logo, where)
        svg_dir = os.path.join(args.svg_dir, logo["code"])
        out_dir = os.path.join(args.out_dir, logo["code"])
        os.makedirs(svg_dir, exist_ok=True)
        os.makedirs(out_dir, exist_ok=True)
        svg_path, ink_svg = os.path.join(svg_dir, "T_1.svg"), os.path.join(svg_dir, "T_1.ink.svg")
        png_path, ink_png = os.path.join(out_dir, "T_1.png"), os.path.join(svg_dir, "T_1.ink.png")
        with open(svg_path, "w", encoding="utf-8") as f:
            f.write(fill(template, logo, text_only=False))
        with open(ink_svg, "w", encoding="utf-8") as f:
            f.write(fill(template, logo, text_only=True))
        try:
            check_picture(args, logo, where, size, svg_path, png_path, ink_svg, ink_png)
        except (LogoError, pngcheck.PngError):
            # A picture that failed its check must not stay behind looking built.
            if os.path.exists(png_path):
                os.remove(png_path)
            raise


def check_picture(args, logo, where, size, svg_path, png_path, ink_svg, ink_png):
    """Rasterizes one logo, then its text alone at low zoom, and checks size, ink and fit."""
    rasterize(args.rsvg, svg_path, png_path)
    got = pngcheck.read_size(png_path)
    if got != size:
        raise LogoError(f"{png_path}: came out {got[0]}x{got[1]}, expected {size[0]}x{size[1]}")
    rasterize(args.rsvg, ink_svg, ink_png, CHECK_ZOOM)
    _, _, rows = pngcheck.read_alpha(ink_png)
    box = pngcheck.ink_box(rows)
    plaque = [v * CHECK_ZOOM for v in PLAQUE]
    area = (plaque[2] - plaque[0]) * (plaque[3] - plaque[1])
    if box is None or box[4] < MIN_INK_SHARE * area:
        raise LogoError(f"{where}: the text \"{logo['text']}\" rendered almost nothing in \"{logo['font']}\"")
    left, top, right, bottom = (v / CHECK_ZOOM for v in box[:4])
    if left < PLAQUE[0] or right > PLAQUE[2] or top < PLAQUE[1] or bottom > PLAQUE[3]:
        raise LogoError(
            f"{where}: the text spans x {left:.0f}..{right:.0f}, y {top:.0f}..{bottom:.0f}, outside the plaque "
            f"x {PLAQUE[0]}..{PLAQUE[2]}, y {PLAQUE[1]}..{PLAQUE[3]}: change size or baseline")
    if args.verbose:
        print(f"Title/{logo['code']}/T_1: text x {left:.0f}..{right:.0f}, y {top:.0f}..{bottom:.0f}")


def main():
    parser = argparse.ArgumentParser(description="Render the title logos from titles.json and the template.")
    parser.add_argument("--rsvg", required=True)
    parser.add_argument("--titles", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--svg-dir", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    try:
        render(args)
    except (LogoError, pngcheck.PngError, OSError) as e:
        print(f"title_logos: {e}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
