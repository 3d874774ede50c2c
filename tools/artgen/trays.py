"""The salon's work trays: the polish and bead panels, their slots, the brush-size panel and slider, the bead tools
(rotation, size, delete, colour palette), the tray-switch and finish buttons, the brush cursor's tip and the small
message bubble."""

import math

from svgkit import (CORAL_SET, CREAM, CREAM_DEEP, GOLD, GOLD_DEEP, GOLD_SET, LAV, LAV_DEEP, LAV_LIGHT, LAV_SET, MINT,
                    MINT_DEEP, MINT_LIGHT, MINT_SET, PINK, PINK_DEEP, PINK_LIGHT, PINK_SET, PLUM, PLUM_SOFT,
                    TINT_LINE, TINT_MID, TINT_SHADE, WHITE, circle, ellipse, fmt, heart_d, icon, lin, panel, path,
                    rad, rect, round_button, rrect_d, sparkle_d, star_d, stroke_icon)


def tray_panels(w):
    for name, top, bottom, rim in (("PanelManicure", "#FFF0F5", PINK_LIGHT, "#FBC3D6"),
                                   ("PanelBeads", "#F5F1FE", LAV_LIGHT, LAV)):
        defs, body = panel(440, 960, top, bottom, border=rim, gid="pg")
        # A scalloped ribbon across the top and small hearts in the corners.
        body.append(path(rrect_d(120, 10, 200, 34, 17), fill=WHITE, stroke=PLUM, stroke_width=5))
        body.append(path(heart_d(220, 27, 10), fill=PINK_DEEP, stroke=PLUM, stroke_width=3))
        for x, y in ((54, 870), (386, 870)):
            body.append(path(sparkle_d(x, y, 12), fill=GOLD, stroke=PLUM, stroke_width=2.5))
        w.write("MainGame/UI/" + name, 440, 960, body, defs)

    defs, body = panel(440, 200, "#F2FBF7", MINT_LIGHT, border=MINT, gid="pg", radius=40)
    w.write("MainGame/UI/PanelBrushSize", 440, 200, body, defs)
    defs, body = panel(440, 150, "#F5F1FE", LAV_LIGHT, border=LAV, gid="pg", radius=36, dashed=False)
    w.write("MainGame/UI/PanelTool", 440, 150, body, defs)
    defs, body = panel(460, 340, "#FFFFFF", CREAM, border=CREAM_DEEP, gid="pg", radius=44)
    w.write("MainGame/UI/PopupColor", 460, 340, body, defs)

    # Slots: a soft tile behind each bottle and each bead shape, and the gold frame of the chosen one.
    for name, sw, sh in (("SlotPolish", 140, 172), ("SlotBeads", 120, 120)):
        defs = [lin("sg", [(0, WHITE), (1, CREAM)])]
        body = [path(rrect_d(5, 9, sw - 10, sh - 14, 26), fill=PLUM_SOFT, opacity=0.25),
                path(rrect_d(5, 4, sw - 10, sh - 14, 26), fill="url(#sg)", stroke=PLUM_SOFT, stroke_width=4),
                path("M%s,16 H%s" % (fmt(30), fmt(sw * 0.5)), stroke=WHITE, stroke_width=5, stroke_linecap="round")]
        w.write("MainGame/UI/" + name, sw, sh, body, defs)
    body = [path(rrect_d(6, 6, 138, 170, 30), fill="none", stroke=PLUM, stroke_width=12),
            path(rrect_d(6, 6, 138, 170, 30), fill="none", stroke=GOLD, stroke_width=6),
            path("M30,8 H70", stroke="#FFF1C2", stroke_width=3, stroke_linecap="round")]
    for x, y, r in ((136, 16, 13), (16, 164, 10)):
        body.append(path(sparkle_d(x, y, r), fill=WHITE, stroke=PLUM, stroke_width=2.5))
    w.write("MainGame/UI/SlotSelect", 150, 182, body)


def slider(w):
    body = [path(rrect_d(4, 8, 312, 26, 13), fill=PLUM_SOFT, opacity=0.25),
            path(rrect_d(4, 4, 312, 26, 13), fill=CREAM_DEEP, stroke=PLUM, stroke_width=5),
            path("M20,12 H300", stroke=PLUM_SOFT, stroke_width=3, stroke_linecap="round", opacity=0.3)]
    w.write("MainGame/UI/SliderTrack", 320, 40, body)
    defs = [lin("fg", [(0, PINK_LIGHT), (1, PINK_DEEP)])]
    body = [path(rrect_d(4, 4, 312, 26, 13), fill="url(#fg)", stroke=PLUM, stroke_width=5),
            path("M20,12 H150", stroke=WHITE, stroke_width=4, stroke_linecap="round", opacity=0.8)]
    w.write("MainGame/UI/SliderFill", 320, 40, body, defs)
    defs = [rad("hg", [(0, WHITE), (0.6, "#FFF1C2"), (1, GOLD)], cx=0.4, cy=0.3, r=0.75)]
    body = [circle(32, 36, 24, fill=GOLD_DEEP, stroke=PLUM, stroke_width=5),
            circle(32, 31, 24, fill="url(#hg)", stroke=PLUM, stroke_width=5),
            path(heart_d(32, 32, 9), fill=PINK_DEEP, stroke=PLUM, stroke_width=2.5),
            path("M17,24 A16,16 0 0 1 27,15", fill="none", stroke=WHITE, stroke_width=4, stroke_linecap="round")]
    w.write("MainGame/UI/SliderHandle", 64, 64, body, defs)


def small_buttons(w):
    size = 96

    def btn(name, colours, make_icon):
        defs, body, cy = round_button(size, colours, "", gid="g")
        body[-1] = make_icon(cy)
        w.write("MainGame/UI/" + name, size, size, body, defs)

    btn("BtnPlus", MINT_SET, lambda cy: stroke_icon("M48,%s V%s M30,%s H66" % (fmt(cy - 18), fmt(cy + 18), fmt(cy)), 9, lift=3))
    btn("BtnMinus", CORAL_SET, lambda cy: stroke_icon("M30,%s H66" % fmt(cy), 9, lift=3))

    def rotate(cy, mirror):
        # An arc turning clockwise over the top with a filled arrow head at its end; the left button is the
        # mirror image.
        r, a0, a1 = 18, 170, 370
        cx, cyy = 46, cy + 3
        p = lambda a, rr=r: (cx + rr * math.cos(math.radians(a)), cyy + rr * math.sin(math.radians(a)))
        x0, y0 = p(a0)
        x1, y1 = p(a1)
        d = "M%s,%s A%s,%s 0 1 1 %s,%s" % tuple(fmt(v) for v in (x0, y0, r, r, x1, y1))
        a = math.radians(a1)
        tx, ty = -math.sin(a), math.cos(a)
        nx, ny = math.cos(a), math.sin(a)
        tip = (x1 + tx * 14, y1 + ty * 14)
        head = [(x1 + nx * 11, y1 + ny * 11), tip, (x1 - nx * 11, y1 - ny * 11)]
        hd = "M%s,%s L%s,%s L%s,%s Z" % tuple(fmt(v) for pt in head for v in pt)
        inner = stroke_icon(d, 7, lift=3) + icon(hd, width=6, lift=3)
        return '<g transform="translate(96,0) scale(-1,1)">%s</g>' % inner if mirror else inner

    btn("BtnRotateRight", LAV_SET, lambda cy: rotate(cy, False))
    btn("BtnRotateLeft", LAV_SET, lambda cy: rotate(cy, True))

    def size_icon(cy, bigger):
        # Two stars, small and big, with an arrow pointing to the size the button gives.
        left, right = (7, 15) if bigger else (15, 7)
        return (icon(star_d(26, cy + 4, left, left * 0.5), width=5, lift=2) +
                icon(star_d(70, cy + 4, right, right * 0.5), width=5, lift=2) +
                stroke_icon("M40,%s H54 M49,%s L54,%s L49,%s" % (fmt(cy + 4), fmt(cy - 1), fmt(cy + 4), fmt(cy + 9)),
                            4, lift=2))

    btn("BtnSizeUp", GOLD_SET, lambda cy: size_icon(cy, True))
    btn("BtnSizeDown", GOLD_SET, lambda cy: size_icon(cy, False))


def tool_icons(w):
    # Eraser: a pink and white block, tilted, with crumbs.
    body = [path("M28,82 H80", stroke=PLUM, stroke_width=5, stroke_linecap="round", opacity=0.2),
            '<g transform="rotate(-35 50 50)">',
            path(rrect_d(18, 32, 66, 36, 9), fill=WHITE, stroke=PLUM, stroke_width=5),
            path("M18,41 A9,9 0 0 1 27,32 H48 V68 H27 A9,9 0 0 1 18,59 Z", fill=PINK, stroke=PLUM, stroke_width=5,
                 stroke_linejoin="round"),
            path("M26,40 H42", stroke=WHITE, stroke_width=4, stroke_linecap="round", opacity=0.85),
            path("M56,40 H74", stroke=PINK_LIGHT, stroke_width=4, stroke_linecap="round"),
            "</g>",
            circle(80, 80, 3, fill=PINK_DEEP), circle(88, 72, 2.5, fill=PINK_DEEP), circle(72, 88, 2, fill=PINK_DEEP)]
    w.write("MainGame/UI/Eraser", 100, 100, body)

    # Trash can for the delete control.
    defs = [lin("tg", [(0, MINT_LIGHT), (1, MINT)], x1=0, y1=0, x2=1, y2=0)]
    body = [path("M30,112 H90", stroke=PLUM, stroke_width=6, stroke_linecap="round", opacity=0.2),
            path("M26,40 L32,104 Q33,110 39,110 H81 Q87,110 88,104 L94,40 Z", fill="url(#tg)", stroke=PLUM,
                 stroke_width=6, stroke_linejoin="round"),
            path("M46,52 L48,98 M60,52 V98 M74,52 L72,98", stroke=MINT_DEEP, stroke_width=5, stroke_linecap="round"),
            path("M35,50 L39,96", stroke=WHITE, stroke_width=4, stroke_linecap="round", opacity=0.8),
            path(rrect_d(16, 26, 88, 16, 8), fill=MINT, stroke=PLUM, stroke_width=6),
            path("M48,26 V18 Q48,14 52,14 H68 Q72,14 72,18 V26", fill="none", stroke=PLUM, stroke_width=6,
                 stroke_linejoin="round"),
            path("M26,31 H60", stroke=WHITE, stroke_width=4, stroke_linecap="round", opacity=0.8)]
    w.write("MainGame/UI/Garbage", 120, 120, body, defs)

    # The round palette swatch (tinted by the game) and the mark of the chosen colour.
    defs = [rad("cg", [(0, WHITE), (0.7, "#F6F6F6"), (1, TINT_MID)], cx=0.4, cy=0.35, r=0.7)]
    body = [circle(40, 43, 33, fill=TINT_SHADE), circle(40, 40, 33, fill="url(#cg)", stroke=TINT_LINE, stroke_width=4),
            path("M20,30 A22,22 0 0 1 34,18", fill="none", stroke=WHITE, stroke_width=5, stroke_linecap="round")]
    w.write("MainGame/UI/ColorSwatch", 80, 80, body, defs)
    body = [circle(48, 48, 42, fill="none", stroke=PLUM, stroke_width=10),
            circle(48, 48, 42, fill="none", stroke=WHITE, stroke_width=5),
            circle(78, 20, 14, fill=GOLD, stroke=PLUM, stroke_width=4),
            path("M71,20 L76,25 L85,15", fill="none", stroke=PLUM, stroke_width=4, stroke_linecap="round",
                 stroke_linejoin="round")]
    w.write("MainGame/UI/ColorSelect", 96, 96, body)

    # Brush-size preview: a white dot the game tints with the polish and scales with the slider.
    defs = [rad("dg", [(0, WHITE), (0.75, WHITE), (1, TINT_MID)], cx=0.42, cy=0.38, r=0.65)]
    body = [circle(24, 24, 20, fill="url(#dg)", stroke=TINT_LINE, stroke_width=3),
            circle(17, 16, 4, fill=WHITE)]
    w.write("MainGame/UI/ImageBrush", 48, 48, body, defs)

    # A little brush icon for the brush-size panel's label.
    body = ['<g transform="rotate(35 45 45)">',
            path(rrect_d(37, 6, 16, 40, 6), fill=GOLD, stroke=PLUM, stroke_width=5),
            path(rrect_d(35, 42, 20, 10, 3), fill=GOLD_DEEP, stroke=PLUM, stroke_width=5),
            path("M36,52 H54 C56,64 52,76 45,86 C38,76 34,64 36,52 Z", fill=PINK_DEEP, stroke=PLUM, stroke_width=5,
                 stroke_linejoin="round"),
            path("M41,58 C40,66 41,72 44,78", fill="none", stroke=WHITE, stroke_width=3, stroke_linecap="round"),
            path("M42,12 V36", stroke=WHITE, stroke_width=4, stroke_linecap="round", opacity=0.85),
            "</g>"]
    w.write("MainGame/UI/IconBrush", 90, 90, body)

    # The painting stamp: white, fully opaque in the middle and fading out towards the rim.
    defs = [rad("tip", [(0, WHITE, 1), (0.55, WHITE, 1), (0.8, WHITE, 0.55), (1, WHITE, 0)])]
    w.write("MainGame/BrushTip", 64, 64, [circle(32, 32, 32, fill="url(#tip)")], defs)


def big_buttons(w):
    size = 150

    def btn(name, colours, make_icon):
        defs, body, cy = round_button(size, colours, "", gid="g")
        body[-1] = make_icon(cy)
        w.write("MainGame/UI/" + name, size, size, body, defs)

    btn("BtnFinish", MINT_SET,
        lambda cy: stroke_icon("M46,%s L66,%s L104,%s" % (fmt(cy + 2), fmt(cy + 22), fmt(cy - 20)), 14))

    def gem(cy):
        top = cy - 22
        return (icon("M50,%s L100,%s L116,%s L75,%s L34,%s Z" % (fmt(top), fmt(top), fmt(top + 16), fmt(top + 54),
                                                                 fmt(top + 16)), width=8, fill=WHITE) +
                path("M34,%s H116 M62,%s L75,%s L88,%s" % (fmt(top + 16), fmt(top), fmt(top + 54), fmt(top)),
                     fill="none", stroke=LAV_DEEP, stroke_width=4, stroke_linejoin="round") +
                path(sparkle_d(108, top - 6, 12), fill=GOLD, stroke=PLUM, stroke_width=3))

    btn("BtnBeads", LAV_SET, gem)

    def bottle(cy):
        return (icon(rrect_d(48, cy - 6, 54, 44, 12), width=8, fill=WHITE) +
                path(rrect_d(54, cy + 2, 42, 30, 8), fill=PINK_DEEP) +
                icon(rrect_d(64, cy - 36, 22, 30, 5), width=8, fill=GOLD) +
                path("M58,%s V%s" % (fmt(cy + 6), fmt(cy + 24)), stroke=WHITE, stroke_width=4, stroke_linecap="round"))

    btn("BtnPolish", PINK_SET, bottle)


def message_bubble(w):
    defs = [lin("mg", [(0, WHITE), (1, CREAM)])]
    d = ("M60,12 H500 A48,48 0 0 1 548,60 V130 A48,48 0 0 1 500,178 H300 L270,210 L250,178 H60 "
         "A48,48 0 0 1 12,130 V60 A48,48 0 0 1 60,12 Z")
    body = [path(d, fill=PLUM_SOFT, opacity=0.25, transform="translate(0,6)"),
            path(d, fill="url(#mg)", stroke=PLUM, stroke_width=6, stroke_linejoin="round"),
            path("M50,34 H200", stroke=WHITE, stroke_width=6, stroke_linecap="round"),
            path(heart_d(520, 30, 14), fill=PINK_DEEP, stroke=PLUM, stroke_width=3.5),
            path(sparkle_d(36, 160, 12), fill=GOLD, stroke=PLUM, stroke_width=2.5)]
    w.write("MainGame/UI/MessageBubble", 560, 220, body, defs)


def caption_plate(w):
    # The salon's one-line caption sits on this pill at the top of the salon, over the shelf and between the
    # trays' top controls: a text of the "instruction" style (at most 760 px wide) fits inside with room to
    # spare at the rounded ends.
    defs = [lin("cp", [(0, WHITE), (1, CREAM)])]
    d = rrect_d(10, 8, 880, 96, 48)
    body = [path(d, fill=PLUM_SOFT, opacity=0.25, transform="translate(0,6)"),
            path(d, fill="url(#cp)", stroke=PLUM, stroke_width=6, stroke_linejoin="round"),
            path(heart_d(44, 56, 12), fill=PINK_DEEP, stroke=PLUM, stroke_width=3),
            path(heart_d(856, 56, 12), fill=PINK_DEEP, stroke=PLUM, stroke_width=3)]
    w.write("MainGame/UI/CaptionPlate", 900, 120, body, defs)


def generate(w):
    tray_panels(w)
    slider(w)
    small_buttons(w)
    tool_icons(w)
    big_buttons(w)
    message_bubble(w)
    caption_plate(w)
