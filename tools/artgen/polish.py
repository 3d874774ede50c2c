"""Polish bottles and brushes, five stages of ten, drawn from one colour table.

The table is also written as MainGame/Manicure/colors.json, so the colour a player sees in a bottle is the colour
the scene paints with.
"""

import json
import os
import random

from svgkit import (GOLD, GOLD_DEEP, PLUM, WHITE, circle, fmt, lin, path, poly_d, rrect_d, sparkle_d)

# Each stage: (theme, glass shape, ten colours as 0..255 RGB). Every polish is fully opaque.
STAGES = [
    ("Classic reds and pinks", "square", [
        (214, 28, 52),    # cherry red
        (160, 18, 42),    # wine
        (240, 66, 104),   # raspberry
        (247, 128, 158),  # rose
        (252, 184, 200),  # baby pink
        (236, 92, 78),    # coral red
        (128, 22, 58),    # burgundy
        (250, 214, 222),  # petal
        (226, 48, 138),   # fuchsia
        (244, 222, 208),  # nude
    ]),
    ("Pastel spring", "round", [
        (166, 228, 204),  # mint
        (199, 181, 240),  # lavender
        (255, 232, 140),  # butter
        (255, 196, 166),  # peach
        (160, 210, 246),  # sky
        (226, 170, 232),  # lilac
        (196, 226, 150),  # pistachio
        (250, 176, 196),  # blush
        (255, 214, 120),  # apricot
        (170, 178, 240),  # periwinkle
    ]),
    ("Ocean blues and teals", "drop", [
        (26, 48, 120),    # navy
        (40, 96, 210),    # cobalt
        (40, 200, 210),   # turquoise
        (18, 134, 140),   # teal
        (120, 226, 236),  # aqua
        (150, 230, 200),  # seafoam
        (60, 150, 230),   # cerulean
        (12, 84, 100),    # deep sea
        (200, 236, 252),  # ice
        (50, 180, 150),   # lagoon
    ]),
    ("Autumn warmth", "facet", [
        (222, 104, 34),   # pumpkin
        (170, 66, 36),    # rust
        (222, 170, 40),   # mustard
        (124, 128, 52),   # olive
        (120, 70, 46),    # chestnut
        (204, 110, 80),   # terracotta
        (124, 30, 44),    # maroon
        (246, 150, 40),   # amber
        (206, 150, 100),  # caramel
        (52, 102, 64),    # forest
    ]),
    ("Night glitter and metals", "slim", [
        (30, 34, 88),     # midnight
        (196, 202, 214),  # silver
        (226, 180, 70),   # gold
        (222, 150, 140),  # rose gold
        (120, 60, 190),   # violet
        (40, 32, 48),     # onyx
        (176, 116, 62),   # bronze
        (110, 36, 100),   # plum
        (20, 120, 96),    # emerald
        (220, 212, 248),  # starlight
    ]),
]

BOTTLE_W, BOTTLE_H = 110, 160
BRUSH_W, BRUSH_H = 60, 200


def hexc(rgb):
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(round(c)))) for c in rgb)


def mix(rgb, other, t):
    return tuple(a + (b - a) * t for a, b in zip(rgb, other))


def lighter(rgb, t):
    return mix(rgb, (255, 255, 255), t)


def darker(rgb, t):
    return mix(rgb, (0, 0, 0), t)


def luminance(rgb):
    return (0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]) / 255.0


def glass_d(shape):
    """The outline of the glass for a stage's bottle shape (the neck joins it at y 66)."""
    if shape == "square":
        return rrect_d(12, 64, 86, 90, 22)
    if shape == "round":
        return ("M38,68 C18,74 10,92 10,112 C10,138 30,154 55,154 C80,154 100,138 100,112 C100,92 92,74 72,68 Z")
    if shape == "drop":
        return ("M38,66 H72 C90,88 100,108 100,126 C100,146 84,154 55,154 C26,154 10,146 10,126 "
                "C10,108 20,88 38,66 Z")
    if shape == "facet":
        return poly_d([(30, 64), (80, 64), (100, 84), (100, 134), (80, 154), (30, 154), (10, 134), (10, 84)])
    if shape == "slim":
        return rrect_d(20, 62, 70, 92, 16)
    raise ValueError("unknown bottle shape %r" % shape)


def cap(x0, y0, w, h, gid):
    """A gold cap with ribs; (x0, y0) is its top-left corner."""
    body = [path(rrect_d(x0, y0, w, h, 9), fill="url(#%s)" % gid, stroke=PLUM, stroke_width=5)]
    for k in range(1, 4):
        x = x0 + w * k / 4.0
        body.append(path("M%s,%s V%s" % (fmt(x), fmt(y0 + 8), fmt(y0 + h - 8)), stroke=GOLD_DEEP, stroke_width=3,
                         stroke_linecap="round", opacity=0.7))
    body.append(path("M%s,%s V%s" % (fmt(x0 + 7), fmt(y0 + 10), fmt(y0 + h * 0.55)), stroke=WHITE, stroke_width=5,
                     stroke_linecap="round", opacity=0.85))
    return body


def cap_defs(gid):
    return lin(gid, [(0, "#FFE7A3"), (0.5, GOLD), (1, GOLD_DEEP)], x1=0, y1=0, x2=1, y2=0)


def glitter(rng, box, n, colours):
    x0, y0, x1, y1 = box
    out = []
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        out.append(circle(x, y, rng.choice((1.5, 2, 2.5)), fill=rng.choice(colours), opacity=0.9))
    return out


def bottle(stage, index, rgb, shape):
    gid = "polish%d_%d" % (stage, index)
    cid = "cap%d_%d" % (stage, index)
    defs = [
        lin(gid, [(0, hexc(lighter(rgb, 0.35))), (0.45, hexc(rgb)), (1, hexc(darker(rgb, 0.22)))]),
        cap_defs(cid),
    ]
    d = glass_d(shape)
    body = [
        # Soft shadow under the bottle.
        path("M22,156 H88", stroke=PLUM, stroke_width=6, stroke_linecap="round", opacity=0.18),
        path(d, fill="url(#%s)" % gid, stroke=PLUM, stroke_width=5, stroke_linejoin="round"),
    ]
    if stage == 5:
        rng = random.Random(stage * 100 + index)
        sparkle_colours = (WHITE, "#FFF1C2") if luminance(rgb) < 0.6 else (WHITE, "#8C7FB0")
        body += glitter(rng, (26, 82, 84, 146), 16, sparkle_colours)
        body.append(path(sparkle_d(72, 126, 9), fill=WHITE, opacity=0.95))
    # Glass: the air above the polish, a long gloss streak, a dot and a rim of light at the bottom.
    body += [
        path("M26,86 C24,104 24,124 28,140", fill="none", stroke=WHITE, stroke_width=8, stroke_linecap="round",
             opacity=0.75),
        circle(30, 77 if shape != "drop" else 80, 3.5, fill=WHITE, opacity=0.8),
        path("M62,146 C72,145 80,141 86,134", fill="none", stroke=WHITE, stroke_width=4, stroke_linecap="round",
             opacity=0.45),
    ]
    if stage == 1:
        # A little heart seal on the glass.
        body.append(path("M76,100 C72,96 66,99 68,104 C69,107 73,109 76,112 C79,109 83,107 84,104 C86,99 80,96 76,100 Z",
                         fill=WHITE, opacity=0.55))
    body.append(path(rrect_d(32, 54, 46, 14, 5), fill=GOLD_DEEP, stroke=PLUM, stroke_width=5))
    body += cap(36, 6, 38, 52, cid)
    return defs, body


def brush(stage, index, rgb):
    gid = "brush%d_%d" % (stage, index)
    cid = "bcap%d_%d" % (stage, index)
    defs = [
        lin(gid, [(0, hexc(lighter(rgb, 0.3))), (0.5, hexc(rgb)), (1, hexc(darker(rgb, 0.18)))], x1=0, y1=0, x2=1,
            y2=0),
        cap_defs(cid),
        lin("stem%d_%d" % (stage, index), [(0, "#F4F1F7"), (1, "#C9C1D3")], x1=0, y1=0, x2=1, y2=0),
    ]
    body = [
        path(rrect_d(25, 84, 10, 70, 4), fill="url(#stem%d_%d)" % (stage, index), stroke=PLUM, stroke_width=4),
        path("M18,146 H42 C45,162 41,182 30,196 C19,182 15,162 18,146 Z", fill="url(#%s)" % gid, stroke=PLUM,
             stroke_width=4.5, stroke_linejoin="round"),
        path("M23,153 C22,164 24,176 28,186", fill="none", stroke=WHITE, stroke_width=3.5, stroke_linecap="round",
             opacity=0.7),
    ]
    if stage == 5:
        rng = random.Random(stage * 1000 + index)
        body += glitter(rng, (22, 152, 38, 180), 6, (WHITE, "#FFF1C2"))
    body += cap_parts(cid)
    return defs, body


def cap_parts(cid):
    """The brush's cap and collar, at the same place in the cap picture and in every brush picture."""
    return [path(rrect_d(12, 74, 36, 14, 5), fill=GOLD_DEEP, stroke=PLUM, stroke_width=5)] + cap(14, 4, 32, 74, cid)


def colour_table():
    stages = []
    for s, (theme, _shape, colours) in enumerate(STAGES, start=1):
        stages.append({
            "stage": s,
            "theme": theme,
            "colors": [[round(c / 255.0, 4) for c in rgb] + [1.0] for rgb in colours],
        })
    return {"stages": stages}


def generate(w):
    for s, (_theme, shape, colours) in enumerate(STAGES, start=1):
        assert len(colours) == 10
        for i, rgb in enumerate(colours, start=1):
            defs, body = bottle(s, i, rgb, shape)
            w.write("MainGame/Manicure/nailpolish_%d_%d" % (s, i), BOTTLE_W, BOTTLE_H, body, defs)
            defs, body = brush(s, i, rgb)
            w.write("MainGame/Manicure/nailpolish_brush_%d_%d" % (s, i), BRUSH_W, BRUSH_H, body, defs)
    w.write("MainGame/Manicure/Cap", BRUSH_W, BRUSH_H, cap_parts("capG"), [cap_defs("capG")])
    out = os.path.join(w.art_dir, "MainGame/Manicure/colors.json")
    with open(out, "w", encoding="utf-8") as f:
        table = colour_table()
        # One stage per block and one colour per line keeps the file easy to read and to diff.
        f.write("{\n  \"stages\": [\n")
        blocks = []
        for st in table["stages"]:
            lines = ",\n".join("        " + json.dumps(c) for c in st["colors"])
            blocks.append("    {\n      \"stage\": %d,\n      \"theme\": %s,\n      \"colors\": [\n%s\n      ]\n    }"
                          % (st["stage"], json.dumps(st["theme"]), lines))
        f.write(",\n".join(blocks))
        f.write("\n  ]\n}\n")
    json.load(open(out, encoding="utf-8"))
