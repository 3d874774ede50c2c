"""The main menu (the salon's shop front), its buttons and settings popup, and the stage selection: background,
the five theme cards, the stage button looks and their numbers."""

import math
import random

import polish
from svgkit import (CORAL_SET, CREAM, CREAM_DEEP, GOLD, GOLD_DEEP, GOLD_SET, LAV, LAV_DEEP, LAV_LIGHT, LAV_SET, MINT,
                    MINT_DEEP, MINT_LIGHT, MINT_SET, PINK, PINK_DEEP, PINK_LIGHT, PINK_SET, PLUM, PLUM_SOFT, SKY_SET,
                    WHITE, circle, ellipse, fmt, heart_d, icon, lin, panel, path, pill_button, rad, rect,
                    round_button, rrect_d, sparkle_d, star_d, stroke_icon)


def cloud(x, y, s, opacity=0.95):
    d = ("M%s,%s " % (fmt(x - 60 * s), fmt(y + 20 * s)) +
         "a30,30 0 0 1 %s,%s a40,40 0 0 1 %s,%s a34,34 0 0 1 %s,%s a26,26 0 0 1 %s,%s Z" % (
             fmt(30 * s), fmt(-36 * s), fmt(64 * s), fmt(-6 * s), fmt(50 * s), fmt(22 * s), fmt(-24 * s),
             fmt(20 * s)))
    return path(d, fill=WHITE, stroke=PLUM_SOFT, stroke_width=3, opacity=opacity, stroke_opacity=0.35)


def plant(x, y, s=1.0):
    """A potted plant whose pot's bottom centre is at (x, y)."""
    leaves = []
    for a, l in ((-60, 120), (-35, 150), (-10, 170), (15, 160), (40, 130), (65, 110)):
        r = math.radians(a - 90)
        tx, ty = x + l * s * math.cos(r), y - 110 * s + l * s * math.sin(r)
        mx, my = (x + tx) / 2, (y - 110 * s + ty) / 2
        nx, ny = -math.sin(r) * 26 * s, math.cos(r) * 26 * s
        leaves.append(path("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z" % tuple(fmt(v) for v in (
            x, y - 110 * s, mx + nx, my + ny, tx, ty, mx - nx, my - ny, x, y - 110 * s)),
            fill=MINT if a % 2 else MINT_DEEP, stroke=PLUM_SOFT, stroke_width=4, stroke_linejoin="round"))
    pot = path("M%s,%s H%s L%s,%s H%s Z" % tuple(fmt(v) for v in (
        x - 62 * s, y - 120 * s, x + 62 * s, x + 48 * s, y, x - 48 * s)), fill=PINK, stroke=PLUM_SOFT,
        stroke_width=4, stroke_linejoin="round")
    rim = path(rrect_d(x - 70 * s, y - 132 * s, 140 * s, 26 * s, 10 * s), fill=PINK_DEEP, stroke=PLUM_SOFT,
               stroke_width=4)
    return leaves + [pot, rim, path(heart_d(x, y - 60 * s, 14 * s), fill=WHITE, opacity=0.9)]


def shop_front(w):
    W, H = 1920, 1080
    defs = [lin("sky", [(0, "#CDEBFB"), (1, "#FDEFF5")]), lin("wall", [(0, "#FFF5E3"), (1, "#F9E3D0")]),
            lin("glass", [(0, "#EAF6FD"), (1, "#D6E4F7")]), lin("walk", [(0, "#EADFEA"), (1, "#D9CCDC")]),
            lin("door", [(0, "#F7A8C4"), (1, "#E9779F")])]
    body = [rect(0, 0, W, H, fill="url(#sky)")]
    body += [cloud(220, 140, 1.3), cloud(1700, 110, 1.1), cloud(980, 70, 0.8, 0.8)]
    # Neighbouring walls in soft lavender and mint, then the salon's own front.
    body += [rect(0, 260, 240, 640, fill=LAV_LIGHT, stroke=PLUM_SOFT, stroke_width=4),
             rect(1680, 260, 240, 640, fill=MINT_LIGHT, stroke=PLUM_SOFT, stroke_width=4)]
    for x in range(30, 230, 70):
        body.append(rect(x, 330, 40, 60, 8, fill=WHITE, stroke=PLUM_SOFT, stroke_width=3, opacity=0.8))
    for x in range(1710, 1910, 70):
        body.append(rect(x, 330, 40, 60, 8, fill=WHITE, stroke=PLUM_SOFT, stroke_width=3, opacity=0.8))
    body += [rect(220, 150, 1480, 760, fill="url(#wall)", stroke=PLUM_SOFT, stroke_width=5),
             rect(200, 130, 1520, 44, 12, fill=CREAM_DEEP, stroke=PLUM_SOFT, stroke_width=5)]
    # Sign board over the awning (blank: the logo goes there).
    body += [rect(640, 176, 640, 120, 26, fill=WHITE, stroke=PLUM_SOFT, stroke_width=5),
             rect(656, 192, 608, 88, 18, fill="none", stroke=PINK, stroke_width=4, stroke_dasharray="12 10")]
    for x in (620, 1300):
        body.append(path(heart_d(x, 236, 22), fill=PINK_DEEP, stroke=PLUM_SOFT, stroke_width=4))
    # The striped, scalloped awning.
    stripes = 16
    x0, x1, ay = 250, 1670, 320
    sw = (x1 - x0) / stripes
    for k in range(stripes):
        c = PINK if k % 2 == 0 else WHITE
        xa = x0 + k * sw
        body.append(path("M%s,%s L%s,%s L%s,%s A%s,%s 0 0 1 %s,%s Z" % tuple(fmt(v) for v in (
            xa + 20, ay, xa + sw + 20, ay, xa + sw, ay + 110, sw / 2, sw / 2.6, xa, ay + 110)), fill=c,
            stroke=PLUM_SOFT, stroke_width=4, stroke_linejoin="round"))
    body.append(path("M%s,%s H%s" % (x0 + 20, ay, x1 + 20), stroke=PLUM_SOFT, stroke_width=8,
                     stroke_linecap="round"))
    # Display windows with shelves of bottles, and the door between them.
    rng = random.Random(7)
    for wx in (300, 1140):
        body += [rect(wx, 470, 480, 360, 24, fill="url(#glass)", stroke=PLUM_SOFT, stroke_width=6),
                 path("M%d,490 L%d,810" % (wx + 330, wx + 250), stroke=WHITE, stroke_width=22, opacity=0.5),
                 path("M%d,490 L%d,700" % (wx + 400, wx + 350), stroke=WHITE, stroke_width=10, opacity=0.5)]
        for sy in (640, 800):
            body.append(rect(wx + 24, sy, 432, 14, 6, fill=CREAM, stroke=PLUM_SOFT, stroke_width=3))
            for k in range(6):
                stage = rng.randrange(5)
                idx = rng.randrange(10)
                defs_b, b = polish.bottle(stage + 1, idx + 1, polish.STAGES[stage][2][idx], polish.STAGES[stage][1])
                defs += [d.replace('id="', 'id="w%d%d%d' % (wx, sy, k)) for d in defs_b]
                b = [x.replace("url(#", "url(#w%d%d%d" % (wx, sy, k)) for x in b]
                body.append('<g transform="translate(%s,%s) scale(0.62)">%s</g>' % (
                    fmt(wx + 40 + k * 68), fmt(sy - 100), "".join(b)))
    body += [rect(820, 430, 280, 470, 30, fill="url(#door)", stroke=PLUM_SOFT, stroke_width=6),
             rect(850, 470, 220, 200, 90, fill="url(#glass)", stroke=PLUM_SOFT, stroke_width=5),
             path(heart_d(960, 570, 40), fill=PINK_LIGHT, stroke=PLUM_SOFT, stroke_width=4),
             rect(850, 700, 220, 160, 16, fill="none", stroke=PLUM_SOFT, stroke_width=4, opacity=0.6),
             circle(1064, 720, 12, fill=GOLD, stroke=PLUM_SOFT, stroke_width=4),
             rect(800, 890, 320, 24, 8, fill=CREAM_DEEP, stroke=PLUM_SOFT, stroke_width=4)]
    # Wall lamps with a warm glow.
    for lx in (250, 1670):
        defs.append(rad("glow%d" % lx, [(0, "#FFF6D8", 0.9), (1, "#FFF6D8", 0)]))
        body += [circle(lx, 420, 90, fill="url(#glow%d)" % lx),
                 path("M%d,350 V384" % lx, stroke=PLUM_SOFT, stroke_width=6, stroke_linecap="round"),
                 path("M%d,380 h-30 l-10,50 h80 l-10,-50 Z" % (lx + 15), fill=GOLD, stroke=PLUM_SOFT,
                      stroke_width=4, stroke_linejoin="round")]
    # Pavement and plants by the door.
    body += [rect(0, 900, W, 180, fill="url(#walk)"), path("M0,900 H1920", stroke=PLUM_SOFT, stroke_width=5)]
    for x in range(0, W, 160):
        body.append(path("M%d,900 L%d,1080" % (x, x - 60), stroke=WHITE, stroke_width=4, opacity=0.6))
    body.append(path("M0,990 H1920", stroke=WHITE, stroke_width=4, opacity=0.6))
    body += plant(700, 905, 1.0) + plant(1220, 905, 1.0)
    for x, y, r in ((120, 230, 16), (1800, 200, 14), (560, 90, 12), (1380, 60, 18)):
        body.append(path(sparkle_d(x, y, r), fill=WHITE, opacity=0.9))
    w.write("Menu/BG", W, H, body, defs)


def stage_room(w):
    W, H = 1920, 1080
    defs = [lin("wall", [(0, "#F2ECFD"), (1, "#E6DBFA")]), lin("floor", [(0, "#F6E6DA"), (1, "#FBEFE6")]),
            lin("curt", [(0, PINK), (0.5, PINK_LIGHT), (1, PINK)], x1=0, y1=0, x2=1, y2=0),
            rad("spot", [(0, WHITE, 0.8), (1, WHITE, 0)], cy=0.45, r=0.5)]
    body = [rect(0, 0, W, H, fill="url(#wall)")]
    for y in range(60, 820, 90):
        for x in range(60 + (y // 90 % 2) * 60, W, 120):
            body.append(circle(x, y, 6, fill=WHITE, opacity=0.8))
    body += [ellipse(960, 470, 620, 380, fill="url(#spot)"),
             rect(0, 820, W, 260, fill="url(#floor)"), path("M0,820 H1920", stroke=PLUM_SOFT, stroke_width=5)]
    for x in range(-200, W + 200, 160):
        body.append(path("M%d,820 L%d,1080" % (960 + (x - 960) * 0.6, x), stroke=CREAM_DEEP, stroke_width=4))
    # Bunting across the top.
    body.append(path("M0,40 Q480,140 960,60 Q1440,140 1920,40", fill="none", stroke=PLUM_SOFT, stroke_width=5))
    cols = (PINK, MINT, GOLD, LAV, "#9ED3F5")
    for k in range(24):
        t = (k + 0.5) / 24
        x = t * 1920
        seg = (t * 2) % 1
        y = 40 + 4 * seg * (1 - seg) * 80
        body.append(path("M%s,%s L%s,%s L%s,%s Z" % tuple(fmt(v) for v in (x - 28, y - 4, x + 28, y - 4, x, y + 56)),
                         fill=cols[k % 5], stroke=PLUM_SOFT, stroke_width=4, stroke_linejoin="round"))
    # Curtains at the sides.
    for side in (0, 1):
        x = 0 if side == 0 else 1920 - 260
        d = ("M%d,0 H%d C%d,300 %d,500 %d,820 H%d Z" % (x, x + 260, x + 200, x + 240, x + 140, x)) if side == 0 else \
            ("M%d,0 H%d V820 H%d C%d,500 %d,300 %d,0 Z" % (x, x + 260, x + 120, x + 20, x + 60, x))
        body.append(path(d, fill="url(#curt)", stroke=PLUM_SOFT, stroke_width=5))
        body.append(circle(x + (180 if side == 0 else 80), 520, 22, fill=GOLD, stroke=PLUM_SOFT, stroke_width=4))
    body.append(rect(0, 0, W, 26, fill=PINK_DEEP, stroke=PLUM_SOFT, stroke_width=4))
    for x, y, r in ((380, 260, 20), (1540, 300, 24), (300, 660, 14), (1620, 680, 16), (640, 180, 12),
                    (1280, 170, 14)):
        body.append(path(sparkle_d(x, y, r), fill=GOLD if r > 15 else WHITE, stroke=PLUM_SOFT, stroke_width=3))
    w.write("Menu/StageBG", W, H, body, defs)


THEME_SCENES = {
    # stage: (sky top, sky bottom, card rim)
    1: ("#FFE3EC", "#F7A8C4", "#E9779F"),
    2: ("#F1FBEF", "#CFF0DF", "#6CC7A6"),
    3: ("#DDF4FF", "#7CC8EE", "#3D8FC7"),
    4: ("#FFEFD8", "#F6C08A", "#D9822B"),
    5: ("#3B3A7A", "#1E1D4A", "#9A84D6"),
}


def theme_card(w, s):
    W, H = 600, 400
    top, bottom, rim = THEME_SCENES[s]
    defs = [lin("bg", [(0, top), (1, bottom)])]
    clip = '<clipPath id="cl"><path d="%s"/></clipPath>' % rrect_d(20, 20, 560, 352, 34)
    defs.append(clip)
    art = [rect(0, 0, W, H, fill="url(#bg)")]
    rng = random.Random(s)
    if s == 1:
        for k in range(14):
            art.append(path(heart_d(rng.uniform(30, 570), rng.uniform(40, 360), rng.uniform(10, 26)), fill=WHITE,
                            opacity=rng.uniform(0.35, 0.7)))
        art.append(path(heart_d(470, 150, 70), fill=PINK_DEEP, stroke=PLUM, stroke_width=5))
        art.append(path("M432,118 C438,102 452,96 466,100", fill="none", stroke=WHITE, stroke_width=8,
                        stroke_linecap="round"))
    elif s == 2:
        art.append(ellipse(300, 420, 420, 120, fill="#A6E4CC", stroke=PLUM_SOFT, stroke_width=4))
        for k in range(9):
            cx, cy = rng.uniform(40, 560), rng.uniform(50, 240)
            for a in range(5):
                r = math.radians(a * 72)
                art.append(circle(cx + 11 * math.cos(r), cy + 11 * math.sin(r), 9,
                                  fill=(PINK_LIGHT, "#FFF1C2", LAV_LIGHT)[k % 3], stroke=PLUM_SOFT, stroke_width=2))
            art.append(circle(cx, cy, 6, fill=GOLD))
        art.append(circle(500, 90, 44, fill="#FFE88C", stroke=GOLD_DEEP, stroke_width=4))
    elif s == 3:
        for k, y in enumerate((250, 290, 330)):
            d = "M0,%d " % y + " ".join("q37,%d 75,0" % (-26 if i % 2 == 0 else 26) for i in range(8)) + \
                " V400 H0 Z"
            art.append(path(d, fill=("#9ED3F5", "#5FA9DA", "#3D8FC7")[k], stroke=WHITE, stroke_width=4,
                            opacity=0.95))
        for k in range(10):
            x, y, r = rng.uniform(40, 560), rng.uniform(40, 220), rng.uniform(5, 14)
            art.append(circle(x, y, r, fill="none", stroke=WHITE, stroke_width=3, opacity=0.8))
        art.append(path(star_d(500, 110, 44, 20, rounded=0.3), fill="#F89C8C", stroke=PLUM, stroke_width=5))
    elif s == 4:
        maple = ("M0,-40 L6,-22 L16,-28 L14,-10 L30,-16 L24,-2 L38,2 L22,10 L26,20 L6,16 L4,40 L-4,40 L-6,16 "
                 "L-26,20 L-22,10 L-38,2 L-24,-2 L-30,-16 L-14,-10 L-16,-28 L-6,-22 Z")
        for k in range(11):
            art.append(path(maple, fill=("#DE6F24", "#F4C45A", "#B8442A")[k % 3], stroke=PLUM_SOFT, stroke_width=3,
                            transform="translate(%s,%s) rotate(%s) scale(%s)" % (
                                fmt(rng.uniform(30, 570)), fmt(rng.uniform(40, 340)), fmt(rng.uniform(-40, 40)),
                                fmt(rng.uniform(0.6, 1.2)))))
    elif s == 5:
        for k in range(40):
            art.append(circle(rng.uniform(20, 580), rng.uniform(20, 380), rng.choice((1.5, 2, 3)), fill=WHITE,
                              opacity=rng.uniform(0.5, 1)))
        for k in range(6):
            art.append(path(sparkle_d(rng.uniform(40, 560), rng.uniform(40, 300), rng.uniform(8, 16)),
                            fill="#FFF1C2"))
        art.append(path("M520,50 C480,54 452,86 452,124 C452,160 482,190 520,190 C540,190 556,182 568,168 "
                        "C526,176 494,146 496,106 C498,82 506,64 520,50 Z", fill=GOLD, stroke=PLUM, stroke_width=5))
    # Three of the stage's bottles, standing on a little shelf.
    art.append(rect(40, 328, 380, 16, 7, fill=CREAM, stroke=PLUM, stroke_width=4))
    theme, shape, colours = polish.STAGES[s - 1]
    for k, idx in enumerate((0, 3, 6)):
        d_b, b = polish.bottle(s, idx + 1, colours[idx], shape)
        defs += d_b
        art.append('<g transform="translate(%d,%d)">%s</g>' % (60 + k * 120, 170, "".join(b)))
    body = [path(rrect_d(6, 20, 588, 372, 44), fill=PLUM, opacity=0.3),
            path(rrect_d(6, 6, 588, 372, 44), fill=rim, stroke=PLUM, stroke_width=6),
            '<g clip-path="url(#cl)">%s</g>' % "".join(art),
            path(rrect_d(20, 20, 560, 352, 34), fill="none", stroke=PLUM, stroke_width=4),
            path(rrect_d(32, 32, 536, 328, 26), fill="none", stroke=WHITE, stroke_width=4, stroke_dasharray="14 12",
                 opacity=0.8),
            path("M60,13 H260", stroke=WHITE, stroke_width=5, stroke_linecap="round", opacity=0.8)]
    w.write("Menu/thema_B%d" % s, W, H, body, defs)


DIGITS = {
    1: "M20,26 L36,12 V88",
    2: "M12,32 C12,12 50,8 50,32 C50,52 14,68 12,88 H52",
    3: "M14,16 H48 L28,42 C48,40 54,56 52,68 C48,90 18,92 10,78",
    4: "M42,88 V12 L10,64 H56",
    5: "M48,14 H18 L14,46 C32,36 54,44 52,66 C50,90 20,92 10,78",
}


def stage_buttons(w):
    size = 160
    defs, body, cy = round_button(size, GOLD_SET, "", gid="g")
    body[-1] = "".join(path(sparkle_d(x, y, r), fill=WHITE, stroke=PLUM, stroke_width=3)
                       for x, y, r in ((132, 26, 16), (26, 132, 11)))
    body.insert(0, circle(80, 80, 78, fill="#FFF1C2", opacity=0.6))
    w.write("Menu/btnSelect", size, size, body, defs)
    defs = [rad("g", [(0, "#F4F0F8"), (1, "#D6CEE0")], cx=0.4, cy=0.3, r=0.75)]
    body = [circle(80, 86, 66, fill="#B9AEC8", stroke=PLUM_SOFT, stroke_width=6),
            circle(80, 80, 66, fill="url(#g)", stroke=PLUM_SOFT, stroke_width=6),
            path("M40,60 A46,46 0 0 1 70,34", fill="none", stroke=WHITE, stroke_width=8, stroke_linecap="round",
                 opacity=0.7)]
    w.write("Menu/btndisable", size, size, body, defs)
    for n, d in DIGITS.items():
        t = "translate(17,0)"
        body = [path(d, fill="none", stroke=PLUM, stroke_width=26, stroke_linecap="round", stroke_linejoin="round",
                     transform="translate(17,5)"),
                path(d, fill="none", stroke=PLUM, stroke_width=24, stroke_linecap="round", stroke_linejoin="round",
                     transform=t),
                path(d, fill="none", stroke=WHITE, stroke_width=12, stroke_linecap="round", stroke_linejoin="round",
                     transform=t)]
        w.write("Menu/Num%d" % n, 100, 100, body)


def menu_buttons(w):
    # The play sign is a picture of its own, so the label can sit beside it in every language.
    defs, body, cy = pill_button(420, 170, PINK_SET, "", gid="g")
    w.write("Menu/BtnStart", 420, 170, body[:-1], defs)
    sign = "M44,26 L110,60 L44,94 Z"
    w.write("Menu/BtnStartIcon", 120, 120,
            icon(sign, width=14) + path(sparkle_d(20, 18, 12), fill=WHITE, stroke=PLUM, stroke_width=3))

    def gear(cy):
        outer = star_d(75, cy, 44, 32, n=8, rot=-90, rounded=0.25)
        return (icon(outer, width=8) + circle(75, cy, 14, fill=GOLD_SET[1], stroke=PLUM, stroke_width=6))

    defs, body, cy = round_button(150, LAV_SET, "", gid="g")
    body[-1] = gear(cy)
    w.write("Menu/BtnSettings", 150, 150, body, defs)

    # Tall enough for the whole language list when it opens.
    defs, body = panel(900, 1000, WHITE, LAV_LIGHT, border=LAV, gid="pg", radius=60)
    body.append(path(rrect_d(250, 6, 400, 92, 18), fill=PINK, stroke=PLUM, stroke_width=6))
    body.append(path("M280,24 H420", stroke=WHITE, stroke_width=7, stroke_linecap="round", opacity=0.85))
    w.write("Menu/PanelSettings", 900, 1000, body, defs)

    # Volume slider pieces, larger than the salon's brush slider.
    body = [path(rrect_d(4, 10, 452, 30, 15), fill=PLUM_SOFT, opacity=0.25),
            path(rrect_d(4, 4, 452, 30, 15), fill=CREAM_DEEP, stroke=PLUM, stroke_width=5)]
    w.write("Menu/SliderTrack", 460, 44, body)
    defs = [lin("fg", [(0, MINT_LIGHT), (1, MINT_DEEP)])]
    body = [path(rrect_d(4, 4, 452, 30, 15), fill="url(#fg)", stroke=PLUM, stroke_width=5),
            path("M22,13 H200", stroke=WHITE, stroke_width=5, stroke_linecap="round", opacity=0.8)]
    w.write("Menu/SliderFill", 460, 44, body, defs)
    defs = [rad("hg", [(0, WHITE), (0.6, PINK_LIGHT), (1, PINK)], cx=0.4, cy=0.3, r=0.75)]
    body = [circle(36, 40, 27, fill=PINK_DEEP, stroke=PLUM, stroke_width=5),
            circle(36, 35, 27, fill="url(#hg)", stroke=PLUM, stroke_width=5),
            path(heart_d(36, 36, 10), fill=PINK_DEEP, stroke=PLUM, stroke_width=2.5),
            path("M19,27 A18,18 0 0 1 30,17", fill="none", stroke=WHITE, stroke_width=4, stroke_linecap="round")]
    w.write("Menu/SliderHandle", 72, 72, body, defs)

    note = "M34,66 m-12,0 a12,10 0 1 0 24,0 a12,10 0 1 0 -24,0 M46,66 V20 L72,14 V58 M72,58 m-12,0 a12,10 0 1 0 " \
           "24,0 a12,10 0 1 0 -24,0"
    w.write("Menu/IconMusic", 90, 90, [
        path(note, fill=PLUM, stroke=PLUM, stroke_width=14, stroke_linejoin="round", transform="translate(0,4)"),
        path(note, fill=PLUM, stroke=PLUM, stroke_width=12, stroke_linejoin="round"),
        path(note, fill=PINK, stroke=PINK, stroke_width=4, stroke_linejoin="round")])
    speaker = "M14,36 H30 L50,18 V72 L30,54 H14 Z"
    w.write("Menu/IconSound", 90, 90, [
        icon(speaker, width=10, fill=MINT),
        stroke_icon("M60,34 Q68,45 60,56 M70,26 Q84,45 70,64", 5, colour=MINT, lift=3)])
    w.write("Menu/IconMuted", 90, 90, [stroke_icon("M14,14 L76,76", 8, colour="#F89C8C", lift=3)])


def generate(w):
    shop_front(w)
    stage_room(w)
    for s in range(1, 6):
        theme_card(w, s)
    stage_buttons(w)
    menu_buttons(w)
