"""The result: its frame, the camera and next buttons, confetti and sparkles; the exit confirmation and its buttons;
the photo panel with save, share, time-lapse and close, and the camera flash."""

from svgkit import (CORAL_SET, CREAM, CREAM_DEEP, GOLD, GOLD_DEEP, GOLD_SET, LAV, LAV_DEEP, LAV_LIGHT, MINT,
                    MINT_DEEP, MINT_SET, PINK, PINK_DEEP, PINK_LIGHT, PINK_SET, PLUM, PLUM_SOFT, SKY_SET, WHITE,
                    circle, ellipse, fmt, heart_d, icon, lin, panel, path, round_button, rrect_d, sparkle_d,
                    star_d, stroke_icon)


def ribbon(cx, y, w, h, colour=PINK, deep=PINK_DEEP):
    """A banner with folded tails; its face is left blank for a localized title."""
    x0, x1 = cx - w / 2, cx + w / 2
    tail = 60
    # The tails sit lower than the face, each with a notch cut into its outer end.
    body = [
        path("M%s,%s H%s V%s H%s L%s,%s Z" % tuple(fmt(v) for v in (
            x0 - tail, y + 24, x0 + 20, y + h + 24, x0 - tail, x0 - tail + 24, y + 24 + h / 2)),
            fill=deep, stroke=PLUM, stroke_width=6, stroke_linejoin="round"),
        path("M%s,%s H%s V%s H%s L%s,%s Z" % tuple(fmt(v) for v in (
            x1 + tail, y + 24, x1 - 20, y + h + 24, x1 + tail, x1 + tail - 24, y + 24 + h / 2)),
            fill=deep, stroke=PLUM, stroke_width=6, stroke_linejoin="round"),
    ]
    body += [path(rrect_d(x0, y, w, h, 18), fill=colour, stroke=PLUM, stroke_width=6),
             path("M%s,%s H%s" % (fmt(x0 + 30), fmt(y + 16), fmt(x0 + w * 0.4)), stroke=WHITE, stroke_width=7,
                  stroke_linecap="round", opacity=0.85),
             path(rrect_d(x0 + 12, y + 12, w - 24, h - 24, 10), fill="none", stroke=WHITE, stroke_width=3,
                  stroke_dasharray="10 9", opacity=0.8)]
    return body


def frame_ring(w, h, x, y, iw, ih, outer_r, inner_r):
    """An outer rounded rectangle with an inner one cut out (even-odd), as one path."""
    return rrect_d(0, 0, w, h, outer_r) + " " + rrect_d(x, y, iw, ih, inner_r)


def result_panel(w):
    W, H = 1200, 1000
    win = (90, 150, 1020, 760)
    defs = [lin("fr", [(0, "#FFE3EE"), (1, PINK)]), lin("fr2", [(0, WHITE), (1, CREAM)])]
    body = [
        path(frame_ring(W - 12, H - 22, win[0] - 6, win[1] - 6, win[2], win[3], 70, 40), fill=PLUM_SOFT,
             opacity=0.3, fill_rule="evenodd", transform="translate(6,14)"),
        path(frame_ring(W - 12, H - 22, win[0] - 6, win[1] - 6, win[2], win[3], 70, 40), fill="url(#fr)",
             stroke=PLUM, stroke_width=6, fill_rule="evenodd", transform="translate(6,6)"),
        path(rrect_d(win[0] - 22, win[1] - 22, win[2] + 44, win[3] + 44, 54), fill="none", stroke=WHITE,
             stroke_width=5, stroke_dasharray="16 12", stroke_linecap="round", opacity=0.9),
        path(rrect_d(win[0], win[1], win[2], win[3], 40), fill="none", stroke=PLUM, stroke_width=6),
        path(rrect_d(win[0] + 8, win[1] + 8, win[2] - 16, win[3] - 16, 34), fill="none", stroke=CREAM,
             stroke_width=6, opacity=0.9),
    ]
    body += ribbon(W / 2, 26, 560, 110)
    for x, y, r, c in ((46, 110, 22, GOLD), (1154, 110, 22, GOLD), (46, 940, 18, WHITE), (1154, 940, 18, WHITE),
                       (250, 60, 14, WHITE), (950, 60, 14, WHITE)):
        body.append(path(sparkle_d(x, y, r), fill=c, stroke=PLUM, stroke_width=3, stroke_linejoin="round"))
    for x in (250, 600, 950):
        body.append(path(heart_d(x, 956, 16), fill=PINK_DEEP, stroke=PLUM, stroke_width=4))
    w.write("MainGame/Result/PanelResult", W, H, body, defs)


def buttons(w):
    def btn(name, size, colours, make_icon):
        defs, body, cy = round_button(size, colours, "", gid="g")
        body[-1] = make_icon(cy)
        w.write(name, size, size, body, defs)

    def camera(cy):
        return (icon(rrect_d(62, cy - 36, 36, 20, 5), width=6, fill=WHITE) +
                icon(rrect_d(40, cy - 24, 90, 62, 14), width=8, fill=WHITE) +
                circle(85, cy + 7, 20, fill=SKY_SET[1], stroke=PLUM, stroke_width=6) +
                circle(85, cy + 7, 9, fill=PLUM) + circle(80, cy + 2, 4, fill=WHITE) +
                circle(118, cy - 12, 5, fill=PINK_DEEP))

    btn("MainGame/Result/ButtonCamera", 170, SKY_SET, camera)

    def forward(cy):
        d = "M66,%s L112,%s L66,%s Z" % (fmt(cy - 30), fmt(cy), fmt(cy + 30))
        return icon(d, width=12) + icon(rrect_d(46, cy - 30, 12, 60, 5), width=10)

    btn("MainGame/Result/ButtonMenu", 170, GOLD_SET, forward)

    def check(cy, s=1.0):
        return stroke_icon("M%s,%s L%s,%s L%s,%s" % tuple(fmt(v) for v in (
            90 - 36 * s, cy + 2 * s, 90 - 12 * s, cy + 26 * s, 90 + 34 * s, cy - 24 * s)), 16)

    def cross(c, cy, a):
        return stroke_icon("M%s,%s L%s,%s M%s,%s L%s,%s" % tuple(fmt(v) for v in (
            c - a, cy - a, c + a, cy + a, c + a, cy - a, c - a, cy + a)), 14 if a > 20 else 10)

    btn("UI/BtnConfirm", 180, MINT_SET, check)
    btn("UI/BtnCancel", 180, CORAL_SET, lambda cy: cross(90, cy, 28))
    btn("UI/BtnClose", 110, CORAL_SET, lambda cy: cross(55, cy, 16))

    def save(cy):
        return (stroke_icon("M75,%s V%s M58,%s L75,%s L92,%s" % tuple(fmt(v) for v in (
            cy - 34, cy + 6, cy - 10, cy + 8, cy - 10)), 10) +
            stroke_icon("M42,%s V%s H108 V%s" % (fmt(cy + 10), fmt(cy + 30), fmt(cy + 10)), 10))

    btn("Photo/BtnSave", 150, MINT_SET, save)

    def share(cy):
        a, b, c = (52, cy), (98, cy - 26), (98, cy + 26)
        return (stroke_icon("M%s,%s L%s,%s M%s,%s L%s,%s" % tuple(fmt(v) for v in (*a, *b, *a, *c)), 7) +
                "".join(icon("M%s,%s m-13,0 a13,13 0 1 0 26,0 a13,13 0 1 0 -26,0 Z" % (fmt(x), fmt(y)), width=6)
                        for x, y in (a, b, c)))

    btn("Photo/BtnShare", 150, (LAV_LIGHT, LAV, LAV_DEEP), share)

    def timelapse(cy):
        # A strip of film with a play mark: the manicure played back.
        holes = "".join(circle(x, y, 3.5, fill=PLUM) for x in (52, 67, 82, 97) for y in (cy - 24, cy + 24))
        return (icon(rrect_d(40, cy - 34, 70, 68, 10), width=7, fill=WHITE) + holes +
                icon("M64,%s L92,%s L64,%s Z" % (fmt(cy - 13), fmt(cy), fmt(cy + 13)), width=5, fill=PINK_DEEP))

    btn("Photo/BtnTimelapse", 150, SKY_SET, timelapse)


def confetti(w):
    pieces = [
        ("Confetti1", 24, 40, lambda: [path(rrect_d(4, 4, 16, 32, 3), fill=PINK_DEEP, stroke=PLUM, stroke_width=3),
                                       path("M8,8 V20", stroke=WHITE, stroke_width=2.5, stroke_linecap="round")]),
        ("Confetti2", 24, 40, lambda: [path(rrect_d(4, 4, 16, 32, 3), fill=MINT_DEEP, stroke=PLUM, stroke_width=3),
                                       path("M8,8 V20", stroke=WHITE, stroke_width=2.5, stroke_linecap="round")]),
        ("Confetti3", 32, 32, lambda: [circle(16, 16, 12, fill=LAV, stroke=PLUM, stroke_width=3),
                                       circle(12, 12, 3, fill=WHITE)]),
        ("Confetti4", 36, 34, lambda: [path("M18,4 L32,30 H4 Z", fill=GOLD, stroke=PLUM, stroke_width=3,
                                            stroke_linejoin="round")]),
        ("Confetti5", 48, 28, lambda: [path("M6,16 Q13,4 20,14 T34,14 T44,10", fill="none", stroke=PLUM,
                                            stroke_width=9, stroke_linecap="round"),
                                       path("M6,16 Q13,4 20,14 T34,14 T44,10", fill="none", stroke="#F89C8C",
                                            stroke_width=4.5, stroke_linecap="round")]),
        ("Confetti6", 40, 40, lambda: [path(heart_d(20, 20, 15), fill=PINK, stroke=PLUM, stroke_width=3)]),
        ("Sparkle", 80, 80, lambda: [path(sparkle_d(40, 40, 36), fill=GOLD, stroke=PLUM, stroke_width=4,
                                          stroke_linejoin="round"),
                                     path(sparkle_d(40, 40, 18), fill="#FFF1C2")]),
        ("SparkleSmall", 40, 40, lambda: [path(sparkle_d(20, 20, 17), fill=WHITE, stroke=PLUM, stroke_width=3,
                                               stroke_linejoin="round")]),
        ("Star", 64, 64, lambda: [path(star_d(32, 34, 28, 13, rounded=0.2), fill=GOLD, stroke=PLUM, stroke_width=4),
                                  path("M24,26 L28,19", stroke=WHITE, stroke_width=4, stroke_linecap="round")]),
        ("Heart", 64, 60, lambda: [path(heart_d(32, 30, 26), fill=PINK_DEEP, stroke=PLUM, stroke_width=4),
                                   path("M16,22 C17,16 22,13 27,14", fill="none", stroke=WHITE, stroke_width=4,
                                        stroke_linecap="round")]),
    ]
    for name, pw, ph, make in pieces:
        w.write("MainGame/Result/" + name, pw, ph, make())


def exit_panel(w):
    defs, body = panel(900, 560, WHITE, CREAM, border=PINK, gid="pg", radius=60)
    body += ribbon(450, 6, 420, 92)[2:]  # only the banner face: the panel's top is the ribbon's ground
    body.append(path(heart_d(450, 470, 22), fill=PINK_DEEP, stroke=PLUM, stroke_width=4))
    for x in (380, 520):
        body.append(path(sparkle_d(x, 470, 12), fill=GOLD, stroke=PLUM, stroke_width=3))
    w.write("UI/PanelExit", 900, 560, body, defs)


def photo(w):
    W, H = 1160, 800
    win = (76, 64, 1008, 567)  # the photo's place: a 1920 x 1080 frame at 0.525
    defs = [lin("pf", [(0, WHITE), (1, "#F7F2FA")])]
    body = [
        path(rrect_d(6, 18, W - 12, H - 24, 30) + " " + rrect_d(*win, 10), fill=PLUM_SOFT, opacity=0.3,
             fill_rule="evenodd"),
        path(rrect_d(6, 6, W - 12, H - 24, 30) + " " + rrect_d(*win, 10), fill="url(#pf)", stroke=PLUM,
             stroke_width=6, fill_rule="evenodd"),
        path(rrect_d(*win, 10), fill="none", stroke=PLUM, stroke_width=5),
    ]
    # Washi tape on the two top corners and a row of small hearts on the wide bottom margin.
    for x, y, a, c in ((70, 40, -32, PINK), (1090, 40, 32, MINT)):
        body.append(path(rrect_d(-70, -20, 140, 40, 4), fill=c, stroke=PLUM, stroke_width=4, opacity=0.92,
                         transform="translate(%d,%d) rotate(%d)" % (x, y, a)))
    for k, x in enumerate(range(440, 760, 80)):
        body.append(path(heart_d(x, 700, 14), fill=(PINK_DEEP, LAV_DEEP, MINT_DEEP, GOLD)[k], stroke=PLUM,
                         stroke_width=3.5))
    w.write("Photo/PanelPhoto", W, H, body, defs)


def generate(w):
    result_panel(w)
    buttons(w)
    confetti(w)
    exit_panel(w)
    photo(w)
