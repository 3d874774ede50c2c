"""Bead shapes, six per stage, in white and greys: the game multiplies them with a palette colour, so white takes
the colour as it is and the grey shading keeps the bead looking round after the tint."""

import json
import math
import os

from svgkit import (TINT_LINE, TINT_MID, TINT_SHADE, WHITE, circle, ellipse, fmt, heart_d, path, poly_d, rad,
                    regular, rrect_d, sparkle_d, star_d)

SIZE = 64
C = SIZE / 2


def shade_defs():
    return [rad("b", [(0, WHITE), (0.55, "#F4F4F4"), (1, TINT_SHADE)], cx=0.38, cy=0.32, r=0.75),
            rad("p", [(0, WHITE), (0.45, "#F7F7F7"), (0.85, TINT_MID), (1, TINT_SHADE)], cx=0.36, cy=0.3, r=0.72)]


def solid(d, width=3):
    return path(d, fill="url(#b)", stroke=TINT_LINE, stroke_width=width, stroke_linejoin="round")


def shine(x, y, r=4.5):
    return circle(x, y, r, fill=WHITE, opacity=0.95)


def streak(d, width=3.5):
    return path(d, fill="none", stroke=WHITE, stroke_width=width, stroke_linecap="round", opacity=0.95)


def facets(centre, ring, colours):
    """Triangles from a centre to consecutive ring points, shaded in turn."""
    out = []
    for k in range(len(ring)):
        a, b = ring[k], ring[(k + 1) % len(ring)]
        out.append(path(poly_d([centre, a, b]), fill=colours[k % len(colours)], stroke="none"))
    return out


# ---- stage 1: classic ---------------------------------------------------------------------------------------


def round_gem():
    outer = regular(C, C, 28, 16, rot=-90)
    table = regular(C, C, 15, 8, rot=-90 + 22.5)
    body = [path(poly_d(outer), fill=TINT_MID, stroke=TINT_LINE, stroke_width=3, stroke_linejoin="round")]
    shades = ["#FFFFFF", "#EDEDED", "#D6D6D6", "#E6E6E6", "#C9C9C9", "#DCDCDC", "#F2F2F2", "#E0E0E0"]
    for k in range(8):
        a, b = table[k], table[(k + 1) % 8]
        o = outer[(2 * k + 1) % 16], outer[(2 * k + 2) % 16], outer[(2 * k + 3) % 16]
        body.append(path(poly_d([a, o[0], o[1], o[2], b]), fill=shades[k], stroke=TINT_SHADE, stroke_width=1))
    body.append(path(poly_d(table), fill="url(#b)", stroke=TINT_SHADE, stroke_width=1.5))
    body.append(path(poly_d(outer), fill="none", stroke=TINT_LINE, stroke_width=3, stroke_linejoin="round"))
    body.append(path(sparkle_d(24, 22, 8), fill=WHITE))
    return body


def heart():
    return [solid(heart_d(C, C + 1, 27)), streak("M14,22 C15,16 20,13 25,14"), shine(17, 30, 3)]


def pearl():
    return [circle(C, C, 26, fill="url(#p)", stroke=TINT_LINE, stroke_width=3),
            ellipse(23, 22, 7, 5, fill=WHITE, opacity=0.95, transform="rotate(-35 23 22)"),
            path("M38,52 C45,50 50,45 52,38", fill="none", stroke=WHITE, stroke_width=3, stroke_linecap="round",
                 opacity=0.6)]


def square_gem():
    o = [(6, 6), (58, 6), (58, 58), (6, 58)]
    t = [(18, 18), (46, 18), (46, 46), (18, 46)]
    body = [path(poly_d([o[0], o[1], t[1], t[0]]), fill="#FFFFFF"),
            path(poly_d([o[1], o[2], t[2], t[1]]), fill="#D2D2D2"),
            path(poly_d([o[2], o[3], t[3], t[2]]), fill="#C2C2C2"),
            path(poly_d([o[3], o[0], t[0], t[3]]), fill="#EAEAEA"),
            path(poly_d(t), fill="url(#b)", stroke=TINT_SHADE, stroke_width=1.5)]
    for a, b in zip(o, t):
        body.append(path("M%s,%s L%s,%s" % (fmt(a[0]), fmt(a[1]), fmt(b[0]), fmt(b[1])), stroke=TINT_SHADE,
                         stroke_width=1.5))
    body += [path(rrect_d(6, 6, 52, 52, 5), fill="none", stroke=TINT_LINE, stroke_width=3),
             path(sparkle_d(24, 25, 7), fill=WHITE)]
    return body


def star():
    return [solid(star_d(C, C + 2, 29, 13, rounded=0.18)), streak("M22,26 L27,20"), shine(31, 28, 2.5)]


def bow():
    left = "M31,32 C24,22 10,14 6,20 C2,26 2,40 6,46 C10,52 24,42 31,32 Z"
    right = "M33,32 C40,22 54,14 58,20 C62,26 62,40 58,46 C54,52 40,42 33,32 Z"
    return [solid("M28,34 L20,58 L27,55 L31,60 L32,36 Z"), solid("M36,34 L44,58 L37,55 L33,60 L32,36 Z"),
            solid(left), solid(right),
            path("M15,26 C12,32 12,38 15,42", fill="none", stroke=TINT_SHADE, stroke_width=2.5,
                 stroke_linecap="round"),
            path("M49,26 C52,32 52,38 49,42", fill="none", stroke=TINT_SHADE, stroke_width=2.5,
                 stroke_linecap="round"),
            circle(C, 32, 7.5, fill="url(#p)", stroke=TINT_LINE, stroke_width=3),
            streak("M10,24 C12,21 15,20 18,21", 3), shine(30, 29, 2)]


# ---- stage 2: spring ----------------------------------------------------------------------------------------


def petals(n, r_out, r_petal, centre_r, rot=-90, notch=False):
    body = []
    for k in range(n):
        a = math.radians(rot + k * 360.0 / n)
        x, y = C + r_out * math.cos(a), C + r_out * math.sin(a)
        if notch:
            # A cherry-blossom petal: a rounded drop with a small notch at its tip.
            deg = rot + k * 360.0 / n + 90
            d = ("M0,4 C-10,-4 -12,-16 -6,-22 L0,-18 L6,-22 C12,-16 10,-4 0,4 Z")
            body.append(path(d, fill="url(#b)", stroke=TINT_LINE, stroke_width=2.5, stroke_linejoin="round",
                             transform="translate(%s,%s) rotate(%s) scale(1.25)" % (fmt(C), fmt(C), fmt(deg))))
        else:
            body.append(circle(x, y, r_petal, fill="url(#b)", stroke=TINT_LINE, stroke_width=2.5))
    body.append(circle(C, C, centre_r, fill=TINT_MID, stroke=TINT_LINE, stroke_width=2.5))
    body.append(circle(C - centre_r * 0.3, C - centre_r * 0.35, centre_r * 0.35, fill=WHITE, opacity=0.9))
    return body


def daisy():
    return petals(8, 18, 10, 10)


def sakura():
    return petals(5, 0, 0, 8, rot=-90, notch=True)


def butterfly():
    return [solid("M30,30 C22,10 6,6 5,16 C4,26 14,32 30,33 Z"), solid("M34,30 C42,10 58,6 59,16 C60,26 50,32 34,33 Z"),
            solid("M30,34 C16,36 8,44 12,52 C16,58 26,50 30,38 Z"), solid("M34,34 C48,36 56,44 52,52 C48,58 38,50 34,38 Z"),
            ellipse(C, 34, 4, 14, fill=TINT_MID, stroke=TINT_LINE, stroke_width=2.5),
            path("M30,21 C28,14 24,10 20,9 M34,21 C36,14 40,10 44,9", fill="none", stroke=TINT_LINE, stroke_width=2.5,
                 stroke_linecap="round"),
            circle(17, 19, 4, fill=TINT_SHADE, opacity=0.6), circle(47, 19, 4, fill=TINT_SHADE, opacity=0.6),
            streak("M11,15 C12,12 15,11 18,12", 3)]


def leaf():
    return [solid("M8,56 C6,30 22,8 56,6 C58,36 40,58 8,56 Z"),
            path("M12,52 C24,40 36,28 48,14 M24,42 L22,30 M32,34 L40,34 M38,26 L36,18", fill="none", stroke=TINT_SHADE,
                 stroke_width=2.5, stroke_linecap="round"),
            streak("M16,36 C18,26 26,17 36,13")]


def teardrop():
    outer = "M32,4 C42,18 54,30 54,42 C54,54 44,60 32,60 C20,60 10,54 10,42 C10,30 22,18 32,4 Z"
    return [path(outer, fill="url(#p)", stroke=TINT_LINE, stroke_width=3, stroke_linejoin="round"),
            path("M32,16 L44,40 L32,52 L20,40 Z", fill="#F4F4F4", stroke=TINT_SHADE, stroke_width=1.5),
            path("M32,16 L20,40 L32,52 Z", fill=WHITE, opacity=0.8),
            streak("M20,34 C21,28 24,23 27,19", 3)]


def tulip():
    return [path("M32,40 V60", stroke=TINT_LINE, stroke_width=7, stroke_linecap="round"),
            path("M32,40 V60", stroke=TINT_MID, stroke_width=3, stroke_linecap="round"),
            solid("M32,58 C24,54 14,50 12,40 C22,40 30,46 32,58 Z", 2.5),
            solid("M12,12 L22,20 L32,8 L42,20 L52,12 C54,30 48,42 32,44 C16,42 10,30 12,12 Z"),
            path("M22,20 C22,30 26,38 32,44 M42,20 C42,30 38,38 32,44", fill="none", stroke=TINT_SHADE,
                 stroke_width=2), streak("M17,20 C17,27 19,32 22,36", 3)]


# ---- stage 3: ocean -----------------------------------------------------------------------------------------


def shell():
    d = "M32,58 L24,52 C10,46 4,34 6,24 C10,12 22,6 32,6 C42,6 54,12 58,24 C60,34 54,46 40,52 Z"
    ribs = "".join("M32,54 L%s,%s " % (fmt(32 + 26 * math.cos(math.radians(a))), fmt(30 + 24 * math.sin(math.radians(a))))
                   for a in (-160, -130, -105, -75, -50, -20))
    return [solid(d), path(ribs, fill="none", stroke=TINT_SHADE, stroke_width=2.5, stroke_linecap="round"),
            path("M24,52 H40 L36,60 H28 Z", fill=TINT_MID, stroke=TINT_LINE, stroke_width=2.5, stroke_linejoin="round"),
            streak("M14,22 C17,15 23,11 29,10")]


def starfish():
    body = [solid(star_d(C, C + 2, 29, 12, rounded=0.3))]
    for k in range(5):
        a = math.radians(-90 + k * 72)
        for t in (9, 16):
            body.append(circle(C + t * math.cos(a), C + 2 + t * math.sin(a), 2, fill=TINT_SHADE))
    body += [circle(C, C + 2, 3, fill=TINT_SHADE), streak("M24,24 L29,16", 3)]
    return body


def fish():
    return [solid("M40,32 L58,18 C56,26 56,38 58,46 Z"),
            solid("M6,32 C12,18 26,12 40,18 C46,22 48,28 48,32 C48,36 46,42 40,46 C26,52 12,46 6,32 Z"),
            path("M30,18 C26,26 26,38 30,46", fill="none", stroke=TINT_SHADE, stroke_width=2.5,
                 stroke_linecap="round"),
            circle(16, 29, 3.5, fill=TINT_LINE), circle(15, 28, 1.2, fill=WHITE),
            streak("M18,19 C22,17 26,16 30,16", 3)]


def bubbles():
    body = []
    for cx, cy, r in ((24, 38, 18), (46, 20, 12), (48, 48, 9)):
        body += [circle(cx, cy, r, fill="url(#p)", stroke=TINT_LINE, stroke_width=2.5),
                 path("M%s,%s A%s,%s 0 0 1 %s,%s" % tuple(fmt(v) for v in (cx - r * 0.6, cy - r * 0.1, r * 0.62, r * 0.62,
                                                                         cx - r * 0.1, cy - r * 0.6)),
                      fill="none", stroke=WHITE, stroke_width=max(2, r / 5), stroke_linecap="round")]
    return body


def wave():
    d = ("M4,56 C4,34 16,14 36,10 C50,8 60,18 58,30 C56,40 44,42 40,34 C38,30 42,26 46,28 "
         "C44,22 36,22 32,28 C26,38 32,54 48,56 Z")
    return [solid(d), path("M12,50 C12,36 20,24 32,18", fill="none", stroke=TINT_SHADE, stroke_width=2.5,
                           stroke_linecap="round"), streak("M14,36 C17,26 24,18 34,15")]


def anchor():
    d = ("M29,16 h6 v8 h10 v6 h-10 v20 C42,49 47,44 49,38 l-4,-2 l10,-6 l2,12 l-4,-2 "
         "C49,50 41,57 32,57 C23,57 15,50 12,40 l-4,2 l2,-12 l10,6 l-4,2 C17,44 22,49 29,50 v-20 h-10 v-6 h10 Z")
    return [circle(C, 11, 7, fill="none", stroke=TINT_LINE, stroke_width=8),
            circle(C, 11, 7, fill="none", stroke="#F2F2F2", stroke_width=3.5),
            solid(d, 2.5), streak("M31,30 V44", 2.5)]


# ---- stage 4: autumn ----------------------------------------------------------------------------------------


def maple():
    d = ("M32,4 L37,16 L44,12 L42,26 L54,20 L50,30 L60,34 L48,40 L50,48 L36,44 L34,60 L30,60 L28,44 "
         "L14,48 L16,40 L4,34 L14,30 L10,20 L22,26 L20,12 L27,16 Z")
    return [solid(d, 2.5), path("M32,58 V18 M32,42 L16,32 M32,42 L48,32 M32,30 L22,20 M32,30 L42,20", fill="none",
                                stroke=TINT_SHADE, stroke_width=2, stroke_linecap="round"),
            streak("M18,30 L24,24", 3)]


def acorn():
    return [solid("M14,30 C14,46 22,58 32,60 C42,58 50,46 50,30 Z"),
            path("M10,30 C10,18 20,12 32,12 C44,12 54,18 54,30 Z", fill=TINT_MID, stroke=TINT_LINE, stroke_width=3,
                 stroke_linejoin="round"),
            path("M16,22 L48,22 M14,27 L50,27 M22,16 L42,16", stroke=TINT_SHADE, stroke_width=2),
            path("M32,12 C32,8 34,5 38,4", fill="none", stroke=TINT_LINE, stroke_width=4, stroke_linecap="round"),
            streak("M21,38 C22,45 25,50 28,53")]


def mushroom():
    return [solid("M22,34 C20,46 20,54 24,58 H40 C44,54 44,46 42,34 Z"),
            solid("M4,36 C4,18 18,6 32,6 C46,6 60,18 60,36 C50,40 14,40 4,36 Z"),
            circle(20, 20, 5, fill=TINT_SHADE), circle(40, 16, 4, fill=TINT_SHADE), circle(48, 28, 4, fill=TINT_SHADE),
            circle(28, 30, 3.5, fill=TINT_SHADE), streak("M12,24 C14,18 18,14 23,12")]


def cabochon():
    return [ellipse(C, C, 22, 29, fill="url(#p)", stroke=TINT_LINE, stroke_width=3),
            ellipse(C, C, 15, 21, fill="none", stroke=WHITE, stroke_width=2, opacity=0.7),
            ellipse(25, 19, 5, 8, fill=WHITE, opacity=0.95, transform="rotate(25 25 19)")]


def pumpkin():
    return [path("M32,14 C32,8 35,5 40,4", fill="none", stroke=TINT_LINE, stroke_width=5, stroke_linecap="round"),
            solid("M32,16 C14,10 4,22 4,36 C4,52 18,60 32,56 C46,60 60,52 60,36 C60,22 50,10 32,16 Z"),
            path("M32,17 C24,24 24,48 32,56 C40,48 40,24 32,17 Z", fill="#F6F6F6", stroke=TINT_SHADE, stroke_width=2),
            path("M18,16 C12,26 12,46 20,56 M46,16 C52,26 52,46 44,56", fill="none", stroke=TINT_SHADE,
                 stroke_width=2), streak("M10,30 C11,25 13,22 16,20")]


def berries():
    body = [path("M32,12 C28,6 22,4 16,6 C20,10 26,12 32,12 Z", fill=TINT_MID, stroke=TINT_LINE, stroke_width=2.5)]
    for cx, cy, r in ((22, 26, 12), (42, 26, 12), (32, 44, 13)):
        body += [circle(cx, cy, r, fill="url(#p)", stroke=TINT_LINE, stroke_width=2.5),
                 circle(cx - r * 0.35, cy - r * 0.35, r * 0.25, fill=WHITE, opacity=0.95)]
    return body


# ---- stage 5: night -----------------------------------------------------------------------------------------


def moon():
    return [solid("M40,4 C22,6 8,20 8,36 C8,50 20,60 36,60 C46,60 54,56 58,48 C40,52 26,40 28,22 C28,14 32,8 40,4 Z"),
            circle(20, 42, 3, fill=TINT_SHADE), circle(30, 50, 2.2, fill=TINT_SHADE),
            streak("M16,26 C18,18 23,13 29,10")]


def round_star():
    return [solid(star_d(C, C + 2, 30, 15, rounded=0.32)), circle(22, 30, 2.5, fill=TINT_LINE),
            circle(42, 30, 2.5, fill=TINT_LINE), path("M27,38 Q32,42 37,38", fill="none", stroke=TINT_LINE,
                                                        stroke_width=2.5, stroke_linecap="round"),
            streak("M24,22 L28,15", 3)]


def sparkle():
    return [path(sparkle_d(C, C, 30, 0.2), fill="url(#b)", stroke=TINT_LINE, stroke_width=3, stroke_linejoin="round"),
            path(sparkle_d(50, 12, 8, 0.2), fill=WHITE, stroke=TINT_LINE, stroke_width=2),
            path("M32,10 L32,26 M10,32 L26,32", stroke=WHITE, stroke_width=3, stroke_linecap="round")]


def marquise():
    outer = "M32,3 C46,14 52,24 52,32 C52,40 46,50 32,61 C18,50 12,40 12,32 C12,24 18,14 32,3 Z"
    return [path(outer, fill=TINT_MID, stroke=TINT_LINE, stroke_width=3, stroke_linejoin="round"),
            path("M32,6 L42,32 L32,58 Z", fill="#D0D0D0"), path("M32,6 L22,32 L32,58 Z", fill=WHITE),
            path("M14,32 H50", stroke=TINT_SHADE, stroke_width=1.5),
            path("M32,18 L38,32 L32,46 L26,32 Z", fill="url(#b)", stroke=TINT_SHADE, stroke_width=1.5),
            path(outer, fill="none", stroke=TINT_LINE, stroke_width=3, stroke_linejoin="round"),
            path(sparkle_d(24, 22, 6), fill=WHITE)]


def rhinestone():
    ring = regular(C, C, 27, 8, rot=-90 + 22.5)
    inner = regular(C, C, 14, 8, rot=-90 + 22.5)
    body = [path(poly_d(ring), fill=TINT_MID, stroke=TINT_LINE, stroke_width=3, stroke_linejoin="round")]
    shades = ["#FFFFFF", "#E4E4E4", "#CCCCCC", "#D8D8D8", "#C4C4C4", "#DADADA", "#F0F0F0", "#FAFAFA"]
    for k in range(8):
        body.append(path(poly_d([inner[k], ring[k], ring[(k + 1) % 8], inner[(k + 1) % 8]]), fill=shades[k]))
    body += [path(poly_d(inner), fill="url(#b)", stroke=TINT_SHADE, stroke_width=1.5),
             path(poly_d(ring), fill="none", stroke=TINT_LINE, stroke_width=3, stroke_linejoin="round"),
             path(sparkle_d(40, 24, 7), fill=WHITE)]
    return body


def planet():
    # The ring's back half goes behind the ball, its front half over it.
    ring = dict(transform="rotate(-18 32 32)", fill="none")
    front = "M5,32 A27,8 0 0 0 59,32"
    return [ellipse(C, C, 27, 8, stroke=TINT_LINE, stroke_width=7, **ring),
            ellipse(C, C, 27, 8, stroke="#E6E6E6", stroke_width=3, **ring),
            circle(C, C, 19, fill="url(#p)", stroke=TINT_LINE, stroke_width=3),
            path("M14,28 C22,34 42,34 50,28", fill="none", stroke=TINT_SHADE, stroke_width=2.5),
            path(front, stroke=TINT_LINE, stroke_width=7, stroke_linecap="round", **ring),
            path(front, stroke="#F4F4F4", stroke_width=3, stroke_linecap="round", **ring),
            circle(25, 24, 4, fill=WHITE, opacity=0.95)]


STAGES = [
    [round_gem, heart, pearl, square_gem, star, bow],
    [daisy, sakura, butterfly, leaf, teardrop, tulip],
    [shell, starfish, fish, bubbles, wave, anchor],
    [maple, acorn, mushroom, cabochon, pumpkin, berries],
    [moon, round_star, sparkle, marquise, rhinestone, planet],
]


# A twelve-colour bead palette that reads well on these shapes (bright, since the tint only darkens), in the
# order of the palette buttons Color1..Color12. Written as MainGame/Beads/colors.json for the scene to use.
PALETTE = [
    (255, 255, 255),  # pearl white
    (255, 168, 196),  # pink
    (240, 70, 96),    # red
    (255, 150, 120),  # coral
    (255, 196, 80),   # gold
    (255, 236, 130),  # lemon
    (150, 230, 190),  # mint
    (70, 200, 190),   # teal
    (140, 200, 250),  # sky
    (90, 130, 240),   # blue
    (200, 170, 250),  # lavender
    (160, 100, 220),  # violet
]


def generate(w):
    out = os.path.join(w.art_dir, "MainGame/Beads/colors.json")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", encoding="utf-8") as f:
        f.write("{\n  \"colors\": [\n%s\n  ]\n}\n" % ",\n".join(
            "    " + json.dumps([round(c / 255.0, 4) for c in rgb] + [1.0]) for rgb in PALETTE))
    json.load(open(out, encoding="utf-8"))
    for s, shapes in enumerate(STAGES, start=1):
        assert len(shapes) == 6
        for i, shape in enumerate(shapes, start=1):
            w.write("MainGame/Beads/Thema_Biz_%d_%d" % (s, i), SIZE, SIZE, shape(), shade_defs())
