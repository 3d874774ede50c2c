"""The guest lounge, where the guest shows her hand: furniture on both sides, an arch behind the middle where the
guest stands (x 660..1260 stays free of furniture)."""

import math
import random

import polish
from menus import plant
from svgkit import (CREAM, CREAM_DEEP, GOLD, GOLD_DEEP, LAV, LAV_DEEP, LAV_LIGHT, MINT, MINT_DEEP, MINT_LIGHT, PINK,
                    PINK_DEEP, PINK_LIGHT, PLUM_SOFT, WHITE, circle, ellipse, fmt, heart_d, lin, path, rad, rect,
                    rrect_d, sparkle_d)

W, H = 1920, 1080
FLOOR = 800


def wall(defs):
    defs += [lin("wall", [(0, "#FFEFE8"), (1, "#FBE0D8")]), lin("wains", [(0, LAV_LIGHT), (1, "#DCD0F5")]),
             lin("floor", [(0, "#E9C9A8"), (1, "#F3DCC3")]), rad("arch", [(0, "#FFF8F2"), (1, "#FCE3EA")],
                                                                  cy=0.4, r=0.7)]
    body = [rect(0, 0, W, H, fill="url(#wall)")]
    # Wallpaper: a small four-petal flower in a half-drop repeat.
    for row, y in enumerate(range(50, 600, 110)):
        for x in range(40 + (row % 2) * 70, W, 140):
            for a in range(4):
                r = math.radians(a * 90 + 45)
                body.append(circle(x + 7 * math.cos(r), y + 7 * math.sin(r), 5, fill="#F9CFD9", opacity=0.8))
            body.append(circle(x, y, 3, fill=WHITE, opacity=0.9))
    body += [rect(0, 600, W, FLOOR - 600, fill="url(#wains)"),
             path("M0,600 H1920", stroke=PLUM_SOFT, stroke_width=5),
             rect(0, 586, W, 18, fill=CREAM, stroke=PLUM_SOFT, stroke_width=4)]
    for x in range(30, W, 240):
        body.append(rect(x, 626, 190, 150, 14, fill="none", stroke=WHITE, stroke_width=4, opacity=0.8))
    body += [rect(0, FLOOR, W, H - FLOOR, fill="url(#floor)"), path("M0,%d H1920" % FLOOR, stroke=PLUM_SOFT,
                                                                      stroke_width=5)]
    for y in range(FLOOR + 56, H, 56):
        body.append(path("M0,%d H1920" % y, stroke="#DDB795", stroke_width=3))
    rng = random.Random(3)
    for k, y in enumerate(range(FLOOR, H, 56)):
        for x in range(rng.randrange(0, 200), W, 300):
            body.append(path("M%d,%d V%d" % (x, y, min(H, y + 56)), stroke="#DDB795", stroke_width=3))
    return body


def arch(body):
    """The pale arch behind the guest, with a scalloped trim and a heart at its top."""
    d = "M700,%d V330 A260,260 0 0 1 1220,330 V%d Z" % (FLOOR, FLOOR)
    body += [path(d, fill="url(#arch)", stroke=PLUM_SOFT, stroke_width=6),
             path("M730,%d V334 A230,230 0 0 1 1190,334 V%d" % (FLOOR, FLOOR), fill="none", stroke=PINK,
                  stroke_width=5, stroke_dasharray="16 12", stroke_linecap="round"),
             path(heart_d(960, 100, 26), fill=PINK_DEEP, stroke=PLUM_SOFT, stroke_width=4)]
    for x, y, r in ((820, 190, 14), (1100, 190, 14), (760, 420, 10), (1160, 420, 10)):
        body.append(path(sparkle_d(x, y, r), fill=GOLD, stroke=PLUM_SOFT, stroke_width=2.5))
    # A soft round rug in front of the arch.
    body += [ellipse(960, 930, 430, 90, fill=PINK, stroke=PLUM_SOFT, stroke_width=5),
             ellipse(960, 930, 380, 70, fill="none", stroke=WHITE, stroke_width=5, stroke_dasharray="18 12"),
             ellipse(960, 930, 300, 48, fill=PINK_LIGHT, opacity=0.7)]


def window_side(body, defs):
    defs += [lin("sky", [(0, "#CDEBFB"), (1, "#FDEFF5")]),
             lin("curt", [(0, MINT), (0.5, MINT_LIGHT), (1, MINT)], x1=0, y1=0, x2=1, y2=0)]
    body += [rect(120, 130, 380, 400, 190, fill="url(#sky)", stroke=PLUM_SOFT, stroke_width=8),
             path("M310,130 V530 M120,330 H500", stroke=CREAM, stroke_width=14),
             path("M310,130 V530 M120,330 H500", stroke=PLUM_SOFT, stroke_width=3, opacity=0.5),
             path("M150,480 C170,420 190,380 230,350", fill="none", stroke=WHITE, stroke_width=10, opacity=0.5,
                  stroke_linecap="round"),
             ellipse(230, 260, 46, 20, fill=WHITE, opacity=0.9), ellipse(400, 420, 40, 16, fill=WHITE, opacity=0.9),
             rect(96, 526, 428, 26, 10, fill=CREAM, stroke=PLUM_SOFT, stroke_width=4)]
    for side, x0 in ((0, 70), (1, 450)):
        d = ("M%d,100 H%d C%d,260 %d,420 %d,560 H%d Z" % (x0, x0 + 100, x0 + 60, x0 + 100, x0 + 60, x0)) if side == 0 \
            else ("M%d,100 H%d V560 H%d C%d,420 %d,260 %d,100 Z" % (x0, x0 + 100, x0 + 40, x0, x0 + 40, x0))
        body.append(path(d, fill="url(#curt)", stroke=PLUM_SOFT, stroke_width=5))
    body.append(rect(50, 88, 520, 20, 10, fill=GOLD, stroke=PLUM_SOFT, stroke_width=4))
    # Side table with a teapot and cups, and a plant.
    body += [rect(160, 660, 300, 22, 10, fill=CREAM, stroke=PLUM_SOFT, stroke_width=5),
             path("M190,682 L176,880 M430,682 L444,880", stroke=PLUM_SOFT, stroke_width=10, stroke_linecap="round"),
             path("M190,682 L176,880 M430,682 L444,880", stroke=CREAM_DEEP, stroke_width=5, stroke_linecap="round"),
             path("M240,660 C232,610 260,590 290,590 C320,590 348,610 340,660 Z", fill=WHITE, stroke=PLUM_SOFT,
                  stroke_width=5),
             path("M340,618 C364,606 372,590 378,584", fill="none", stroke=PLUM_SOFT, stroke_width=6,
                  stroke_linecap="round"),
             path("M242,616 C226,612 222,636 240,642", fill="none", stroke=PLUM_SOFT, stroke_width=6),
             circle(290, 584, 9, fill=PINK, stroke=PLUM_SOFT, stroke_width=4),
             path(heart_d(290, 628, 12), fill=PINK),
             path("M380,660 V634 H420 V660 Z", fill=LAV_LIGHT, stroke=PLUM_SOFT, stroke_width=4),
             path("M420,640 C432,640 432,654 420,654", fill="none", stroke=PLUM_SOFT, stroke_width=4)]
    body += plant(560, 920, 1.1)


def shelf_side(body, defs):
    # Wall shelves of polishes.
    for k, y in enumerate((250, 420)):
        body.append(rect(1400, y, 420, 20, 8, fill=CREAM, stroke=PLUM_SOFT, stroke_width=5))
        body.append(path("M1430,%d L1450,%d M1790,%d L1770,%d" % (y + 20, y + 56, y + 20, y + 56),
                         stroke=PLUM_SOFT, stroke_width=5, stroke_linecap="round"))
        for j in range(6):
            s = (k * 3 + j) % 5
            idx = (j * 3 + k) % 10
            d_b, b = polish.bottle(s + 1, idx + 1, polish.STAGES[s][2][idx], polish.STAGES[s][1])
            pre = "r%d%d" % (k, j)
            defs += [d.replace('id="', 'id="' + pre) for d in d_b]
            b = [x.replace("url(#", "url(#" + pre) for x in b]
            body.append('<g transform="translate(%d,%d) scale(0.58)">%s</g>' % (1420 + j * 66, y - 92, "".join(b)))
    # A floor lamp and an armchair.
    defs.append(rad("lampglow", [(0, "#FFF6D8", 0.85), (1, "#FFF6D8", 0)]))
    body += [circle(1340, 470, 150, fill="url(#lampglow)"),
             path("M1340,520 V900", stroke=PLUM_SOFT, stroke_width=10, stroke_linecap="round"),
             path("M1340,520 V900", stroke=GOLD, stroke_width=4, stroke_linecap="round"),
             ellipse(1340, 904, 60, 14, fill=GOLD, stroke=PLUM_SOFT, stroke_width=5),
             path("M1280,520 L1300,420 H1380 L1400,520 Z", fill=PINK_LIGHT, stroke=PLUM_SOFT, stroke_width=5,
                  stroke_linejoin="round"),
             path("M1296,500 H1384", stroke=PINK, stroke_width=6)]
    defs.append(lin("chair", [(0, LAV), (1, LAV_DEEP)]))
    body += [path(rrect_d(1500, 560, 300, 260, 110), fill="url(#chair)", stroke=PLUM_SOFT, stroke_width=6),
             path(rrect_d(1540, 600, 220, 200, 80), fill=LAV_LIGHT, stroke=PLUM_SOFT, stroke_width=4, opacity=0.7),
             path(rrect_d(1480, 760, 340, 110, 40), fill=LAV, stroke=PLUM_SOFT, stroke_width=6),
             path(rrect_d(1456, 700, 76, 180, 36), fill=LAV_DEEP, stroke=PLUM_SOFT, stroke_width=6),
             path(rrect_d(1768, 700, 76, 180, 36), fill=LAV_DEEP, stroke=PLUM_SOFT, stroke_width=6),
             path("M1500,880 V930 M1800,880 V930", stroke=GOLD_DEEP, stroke_width=14, stroke_linecap="round"),
             circle(1650, 660, 6, fill=GOLD), circle(1600, 700, 6, fill=GOLD), circle(1700, 700, 6, fill=GOLD),
             path(heart_d(1650, 800, 24), fill=PINK, stroke=PLUM_SOFT, stroke_width=4)]


def lights(body):
    """A string of little bulbs along the top."""
    body.append(path("M0,36 Q480,110 960,40 Q1440,110 1920,36", fill="none", stroke=PLUM_SOFT, stroke_width=4))
    cols = (GOLD, PINK, MINT, LAV)
    for k in range(28):
        t = (k + 0.5) / 28
        seg = (t * 2) % 1
        x = t * 1920
        y = 36 + 4 * seg * (1 - seg) * 54 + 6
        body += [circle(x, y + 12, 16, fill="#FFF6D8", opacity=0.6),
                 ellipse(x, y + 12, 9, 12, fill=cols[k % 4], stroke=PLUM_SOFT, stroke_width=3),
                 circle(x - 3, y + 8, 2.5, fill=WHITE)]


def generate(w):
    defs = []
    body = wall(defs)
    arch(body)
    window_side(body, defs)
    shelf_side(body, defs)
    lights(body)
    w.write("Guest/Room", W, H, body, defs)
