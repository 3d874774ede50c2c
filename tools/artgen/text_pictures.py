#!/usr/bin/env python3
"""Draws every text of the game as a picture, per locale, so scenes can show words without a text renderer.

    text_pictures.py --styles styles.json --strings strings.json --locales locales.json --list
    text_pictures.py --styles styles.json --strings strings.json --locales locales.json \
                     --rsvg RSVG_CONVERT --svg-dir DIR --out-dir DIR [--jobs N] [--verbose]

--list prints the pictures it would write, one path a line relative to the out folder (the build reads this
list when it is configured). Otherwise each text of strings.json becomes <out-dir>/<locale>/<id>.png, and a text
with the {n} placeholder one <out-dir>/<locale>/<id>.<n>.png per number listed for it in styles.json. A picture is
cut to the text's own width and to a line's height for its size, so pictures of one style line up when centred.

Before rendering it checks with fontconfig that each locale's font is installed in bold and holds every letter
of that locale's texts (otherwise the renderer would quietly fall back to another font or draw empty boxes). A
text wider than its style's maxWidth is set smaller until it fits. Any failure names the file, the locale and
the id and exits with status 1; a picture that failed its check is removed so the next build tries again.
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
from xml.sax.saxutils import escape

sys.dont_write_bytecode = True  # keep the source tree clean of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngcheck  # noqa: E402

PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
NUMBER_KEY = "n"
# The line box around the baseline, in font sizes: room for accents above capitals and for descenders.
LINE_ABOVE, LINE_BELOW = 1.02, 0.30
# Attempts at setting a too-wide text smaller before giving up.
FIT_TRIES = 4
STYLE_FIELDS = {"size": (int, float), "fill": str, "outline": str, "outlineWidth": (int, float),
                "maxWidth": (int, float)}
COLOUR = re.compile(r"^#[0-9A-Fa-f]{6}$")


class TextError(Exception):
    pass


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise TextError(f"{path}: {e}")


def check_style(path, name, style):
    where = f"{path}: styles.{name}"
    if not isinstance(style, dict):
        raise TextError(f"{where}: expected an object")
    for key in style:
        if key not in STYLE_FIELDS:
            raise TextError(f"{where}: unknown field \"{key}\"")
    for key, kind in STYLE_FIELDS.items():
        if key == "outline" and key not in style:
            continue
        if key == "outlineWidth" and "outline" not in style:
            continue
        if key not in style:
            raise TextError(f"{where}: missing field \"{key}\"")
        if not isinstance(style[key], kind) or isinstance(style[key], bool):
            raise TextError(f"{where}.{key}: expected a {'number' if kind != str else 'colour'}")
    for key in ("fill", "outline"):
        if key in style and not COLOUR.match(style[key]):
            raise TextError(f"{where}.{key}: expected a colour \"#rrggbb\", got \"{style[key]}\"")
    if not 8 <= style["size"] <= 200:
        raise TextError(f"{where}.size: expected 8 to 200 px, got {style['size']}")
    if not 20 <= style["maxWidth"] <= 1920:
        raise TextError(f"{where}.maxWidth: expected 20 to 1920 px, got {style['maxWidth']}")
    if "outline" in style and not 0 < style["outlineWidth"] <= 40:
        raise TextError(f"{where}.outlineWidth: expected above 0 and at most 40 px, got {style['outlineWidth']}")


class Plan:
    """Every picture to draw: (locale, picture name, text, style, font), checked against the three tables."""

    def __init__(self, styles_path, strings_path, locales_path):
        styles, strings, locales = load_json(styles_path), load_json(strings_path), load_json(locales_path)
        try:
            self.codes = [entry["code"] for entry in locales["locales"]]
            fallback = locales["fallback"]
        except (KeyError, TypeError):
            raise TextError(f"{locales_path}: expected \"fallback\" and a list \"locales\" of objects with a \"code\"")
        table = strings.get("strings") if isinstance(strings, dict) else None
        if not isinstance(table, dict) or not isinstance(table.get(fallback), dict):
            raise TextError(f"{strings_path}: expected \"strings\" with the texts of the fallback locale \"{fallback}\"")
        if not isinstance(styles, dict):
            raise TextError(f"{styles_path}: expected an object")
        for key in styles:
            if key not in ("about", "fonts", "styles", "defaultStyle", "textStyles", "numbers"):
                raise TextError(f"{styles_path}: unknown field \"{key}\"")
        fonts, style_table = styles.get("fonts"), styles.get("styles")
        if not isinstance(fonts, dict) or not isinstance(fonts.get("*"), str):
            raise TextError(f"{styles_path}: fonts: expected an object of locale code to font with a \"*\" entry")
        for code, font in fonts.items():
            if code != "*" and code not in self.codes:
                raise TextError(f"{styles_path}: fonts.{code}: not a locale of {locales_path}")
            if not isinstance(font, str) or not font.strip():
                raise TextError(f"{styles_path}: fonts.{code}: expected a font family")
        if not isinstance(style_table, dict) or not style_table:
            raise TextError(f"{styles_path}: styles: expected an object of named styles")
        for name, style in style_table.items():
            check_style(styles_path, name, style)
        default = styles.get("defaultStyle")
        if default not in style_table:
            raise TextError(f"{styles_path}: defaultStyle: \"{default}\" is not a style")
        ids = list(table[fallback].keys())
        text_styles = styles.get("textStyles", {})
        numbers = styles.get("numbers", {})
        if not isinstance(text_styles, dict) or not isinstance(numbers, dict):
            raise TextError(f"{styles_path}: textStyles and numbers must be objects keyed by text id")
        for text_id, style in text_styles.items():
            if text_id not in ids:
                raise TextError(f"{styles_path}: textStyles.{text_id}: not an id of {strings_path}")
            if style not in style_table:
                raise TextError(f"{styles_path}: textStyles.{text_id}: \"{style}\" is not a style")
        for text_id, values in numbers.items():
            if text_id not in ids:
                raise TextError(f"{styles_path}: numbers.{text_id}: not an id of {strings_path}")
            if (not isinstance(values, list) or not values or
                    any(not isinstance(v, int) or isinstance(v, bool) or v < 0 for v in values)):
                raise TextError(f"{styles_path}: numbers.{text_id}: expected a list of whole numbers from 0")
        for text_id in ids:
            names = set(PLACEHOLDER.findall(table[fallback][text_id]))
            if names - {NUMBER_KEY}:
                raise TextError(f"{strings_path}: strings.{fallback}.{text_id}: only {{{NUMBER_KEY}}} can be drawn")
            if names and text_id not in numbers:
                raise TextError(f"{styles_path}: numbers.{text_id}: the text has {{{NUMBER_KEY}}}; list the numbers to draw")
            if not names and text_id in numbers:
                raise TextError(f"{styles_path}: numbers.{text_id}: the text has no {{{NUMBER_KEY}}}")

        self.pictures = []
        for code in self.codes:
            texts = table.get(code)
            if not isinstance(texts, dict):
                raise TextError(f"{strings_path}: strings.{code}: missing")
            font = fonts.get(code, fonts["*"])
            for text_id in ids:
                text = texts.get(text_id)
                if not isinstance(text, str) or not text.strip():
                    raise TextError(f"{strings_path}: strings.{code}.{text_id}: missing or empty")
                style = style_table[text_styles.get(text_id, default)]
                if text_id in numbers:
                    for n in numbers[text_id]:
                        shown = text.replace("{" + NUMBER_KEY + "}", str(n))
                        self.pictures.append((code, f"{text_id}.{n}", shown, style, font))
                else:
                    self.pictures.append((code, text_id, text, style, font))

    def outputs(self):
        return [f"{code}/{name}.png" for code, name, _, _, _ in self.pictures]


def font_charset(family):
    """The code points `family` holds in bold, from fontconfig; raises when it is not installed."""
    found = subprocess.run(["fc-list", "-f", "%{charset}\n", f"{family}:style=Bold"], capture_output=True,
                           text=True)
    if found.returncode != 0:
        raise TextError(f"fc-list failed: {found.stderr.strip()}")
    lines = [line for line in found.stdout.splitlines() if line.strip()]
    if not lines:
        raise TextError(f"font \"{family}\" in bold is not installed (run scripts/install-deps.sh)")
    ranges = []
    for part in lines[0].split():
        low, _, high = part.partition("-")
        ranges.append((int(low, 16), int(high or low, 16)))
    return ranges


def check_letters(plan, where_strings):
    charsets = {}
    for code, name, text, _, font in plan.pictures:
        if font not in charsets:
            charsets[font] = font_charset(font)
        for ch in sorted(set(text) - {" "}):
            if not any(low <= ord(ch) <= high for low, high in charsets[font]):
                raise TextError(f"{where_strings}: strings.{code}: \"{ch}\" (U+{ord(ch):04X}) of {name} is not in "
                                f"the font \"{font}\"")


def svg_of(code, text, style, font, size):
    """One text centred on a wide canvas, grouped with a clear bar that gives the picture a line's height."""
    width = int(style["maxWidth"] * 3 + 200)
    height = int(size * 2 + 80)
    baseline = round(size * (LINE_ABOVE + 0.2) + 20)
    pad = style.get("outlineWidth", 0) / 2 + 2
    top = baseline - size * LINE_ABOVE - pad
    bar_height = size * (LINE_ABOVE + LINE_BELOW) + 2 * pad
    outline = ""
    if "outline" in style:
        outline = (f' stroke="{style["outline"]}" stroke-width="{style["outlineWidth"]}" stroke-linejoin="round"'
                   f' paint-order="stroke"')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n'
            f'  <g id="text">\n'
            f'    <rect x="{width / 2 - 1}" y="{top:.2f}" width="2" height="{bar_height:.2f}" fill="#000000" '
            f'fill-opacity="0"/>\n'
            f'    <text x="{width / 2}" y="{baseline}" text-anchor="middle" xml:lang="{escape(code)}" '
            f'font-family="{escape(font, {chr(34): "&quot;"})}" font-weight="bold" font-size="{size:.2f}" '
            f'fill="{style["fill"]}"{outline}>{escape(text)}</text>\n'
            f'  </g>\n'
            f'</svg>\n')


def rasterize(rsvg, svg_path, png_path):
    done = subprocess.run([rsvg, "--format=png", "--export-id=text", f"--output={png_path}", svg_path],
                          capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(png_path):
        raise TextError(f"{svg_path}: rsvg-convert failed: {done.stderr.strip() or 'no output written'}")
    return pngcheck.read_size(png_path)


def draw(args, picture, where):
    code, name, text, style, font = picture
    svg_dir, out_dir = os.path.join(args.svg_dir, code), os.path.join(args.out_dir, code)
    os.makedirs(svg_dir, exist_ok=True)
    os.makedirs(out_dir, exist_ok=True)
    svg_path, png_path = os.path.join(svg_dir, name + ".svg"), os.path.join(out_dir, name + ".png")
    size = float(style["size"])
    try:
        for _ in range(FIT_TRIES):
            with open(svg_path, "w", encoding="utf-8") as f:
                f.write(svg_of(code, text, style, font, size))
            width, height = rasterize(args.rsvg, svg_path, png_path)
            if width < size * 0.3:
                raise TextError(f"{where}: strings.{code}.{name}: \"{text}\" rendered almost nothing in \"{font}\"")
            if width <= style["maxWidth"]:
                return f"Text/{code}/{name}: {width}x{height} at {size:.1f} px"
            # Width grows about linearly with the size; aim a little under the limit.
            size = size * style["maxWidth"] / width * 0.98
        raise TextError(f"{where}: strings.{code}.{name}: \"{text}\" does not fit in {style['maxWidth']} px")
    except (TextError, pngcheck.PngError, OSError):
        if os.path.exists(png_path):
            os.remove(png_path)
        raise


def render(args, plan):
    check_letters(plan, args.strings)
    jobs = max(1, min(args.jobs, len(plan.pictures)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(draw, args, picture, args.strings) for picture in plan.pictures]
        failures = []
        for future in futures:
            try:
                line = future.result()
                if args.verbose:
                    print(line)
            except (TextError, pngcheck.PngError, OSError) as e:
                failures.append(str(e))
    if failures:
        raise TextError("\n".join(failures))


def main():
    parser = argparse.ArgumentParser(description="Draw the game's texts as pictures, per locale.")
    parser.add_argument("--styles", required=True)
    parser.add_argument("--strings", required=True)
    parser.add_argument("--locales", required=True)
    parser.add_argument("--list", action="store_true", help="print the pictures it would write and stop")
    parser.add_argument("--rsvg")
    parser.add_argument("--svg-dir")
    parser.add_argument("--out-dir")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    try:
        plan = Plan(args.styles, args.strings, args.locales)
        if args.list:
            print("\n".join(plan.outputs()))
            return
        if not (args.rsvg and args.svg_dir and args.out_dir):
            raise TextError("--rsvg, --svg-dir and --out-dir are needed to draw (or --list)")
        render(args, plan)
    except (TextError, pngcheck.PngError, OSError) as e:
        print(f"text_pictures: {e}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
