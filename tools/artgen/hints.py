"""The hint shown in the bar under the game's view when the phone is held upright: a plaque for the words and a
phone turning on its side."""

import math

from svgkit import (CREAM, GOLD, GOLD_DEEP, LAV, LAV_DEEP, LAV_LIGHT, MINT_LIGHT, PINK_LIGHT, PLUM, PLUM_SOFT, WHITE,
                    circle, fmt, lin, panel, path, rrect_d, sparkle_d)

PLAQUE_W, PLAQUE_H = 1400, 240
ICON = 200


def plaque(w):
    defs, body = panel(PLAQUE_W, PLAQUE_H, CREAM, PINK_LIGHT, gid="hintG", radius=70, dashed=True, lift=10)
    w.write("UI/HintPlaque", PLAQUE_W, PLAQUE_H, body, defs)


def phone(cx, cy, long_side, short_side, turn, grad):
    """A phone centred on (cx, cy), turned by `turn` degrees (0: upright)."""
    x, y = cx - short_side / 2, cy - long_side / 2
    screen = 10
    parts = [
        path(rrect_d(x, y + 6, short_side, long_side, 18), fill=PLUM_SOFT, opacity=0.35),
        path(rrect_d(x, y, short_side, long_side, 18), fill="url(#%s)" % grad, stroke=PLUM, stroke_width=6),
        path(rrect_d(x + screen, y + 20, short_side - 2 * screen, long_side - 44, 8), fill=MINT_LIGHT, stroke=PLUM,
             stroke_width=4),
        path("M%s,%s H%s" % (fmt(cx - 10), fmt(y + 11), fmt(cx + 10)), stroke=PLUM, stroke_width=4,
             stroke_linecap="round"),
        circle(cx, y + long_side - 12, 5, fill=WHITE, stroke=PLUM, stroke_width=3),
        path("M%s,%s L%s,%s" % (fmt(x + screen + 10), fmt(y + 34), fmt(x + screen + 10), fmt(y + 64)), stroke=WHITE,
             stroke_width=6, stroke_linecap="round", opacity=0.85),
    ]
    return '<g transform="rotate(%s %s %s)">%s</g>' % (fmt(turn), fmt(cx), fmt(cy), "".join(parts))


def turn_icon(w):
    """The phone lying on its side, with a curved arrow that turns it there from upright."""
    c = ICON / 2
    defs = [lin("hintPhone", [(0, LAV_LIGHT), (1, LAV)])]
    body = [phone(c + 4, c + 26, 130, 76, 90, "hintPhone")]
    # The arrow: a quarter circle over the phone's left end, from upright (top) turning clockwise to the right.
    r = 70
    a0, a1 = math.radians(200), math.radians(300)
    x0, y0 = c + r * math.cos(a0), c + 8 + r * math.sin(a0)
    x1, y1 = c + r * math.cos(a1), c + 8 + r * math.sin(a1)
    arc = "M%s,%s A%s,%s 0 0 1 %s,%s" % tuple(fmt(v) for v in (x0, y0, r, r, x1, y1))
    body += [
        path(arc, fill="none", stroke=PLUM, stroke_width=22, stroke_linecap="round"),
        path(arc, fill="none", stroke=GOLD, stroke_width=12, stroke_linecap="round"),
    ]
    # The head, pointing along the arc at its end (clockwise: the tangent turns 90 degrees past the radius).
    t = a1 + math.pi / 2
    hx, hy = x1 + 14 * math.cos(t), y1 + 14 * math.sin(t)
    left = (x1 + 20 * math.cos(t + 2.4), y1 + 20 * math.sin(t + 2.4))
    right = (x1 + 20 * math.cos(t - 2.4), y1 + 20 * math.sin(t - 2.4))
    head = "M%s,%s L%s,%s L%s,%s Z" % tuple(fmt(v) for v in (hx, hy, *left, *right))
    body += [
        path(head, fill=GOLD, stroke=PLUM, stroke_width=6, stroke_linejoin="round"),
        path(sparkle_d(c + 74, c - 58, 14), fill=WHITE, stroke=PLUM, stroke_width=3, stroke_linejoin="round"),
        path(sparkle_d(c - 80, c + 62, 10), fill=GOLD_DEEP, stroke=PLUM, stroke_width=3, stroke_linejoin="round"),
    ]
    w.write("UI/IconTurnPhone", ICON, ICON, body, defs)


def generate(w):
    plaque(w)
    turn_icon(w)
