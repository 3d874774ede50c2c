"""Small helpers for writing the game's flat vector pictures.

Every picture is one SVG whose width/height equal its viewBox; the build rasterizes it at that size. The look is
the salon's: dark plum outlines, soft gradients, a white gloss streak and dot, and a darker copy of a button's body
a few pixels lower as its "thickness".
"""

import math
import os

PLUM = "#4A2545"
PLUM_SOFT = "#6E4468"
PINK = "#F7A8C4"
PINK_DEEP = "#E9779F"
PINK_LIGHT = "#FDDCE7"
LAV = "#C7B5F0"
LAV_DEEP = "#9A84D6"
LAV_LIGHT = "#E9E1FB"
MINT = "#A6E4CC"
MINT_DEEP = "#6CC7A6"
MINT_LIGHT = "#D9F5EA"
CREAM = "#FFF5E3"
CREAM_DEEP = "#F6E2C0"
GOLD = "#F4C45A"
GOLD_DEEP = "#D99A2B"
WHITE = "#FFFFFF"

# Greys for pictures the game tints by multiplying with a colour: white takes the colour as it is, the greys
# give darker shades of it.
TINT_LIGHT = "#FFFFFF"
TINT_MID = "#E2E2E2"
TINT_SHADE = "#BDBDBD"
TINT_LINE = "#8C8C8C"


def fmt(v):
    """A number as short SVG text."""
    if isinstance(v, str):
        return v
    r = round(v, 2)
    if r == int(r):
        return str(int(r))
    return ("%.2f" % r).rstrip("0").rstrip(".")


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), fmt(v)))
    return " ".join(out)


def el(tag, **kw):
    return "<%s %s/>" % (tag, attrs(**kw))


def path(d, **kw):
    return el("path", d=d, **kw)


def circle(cx, cy, r, **kw):
    return el("circle", cx=cx, cy=cy, r=r, **kw)


def ellipse(cx, cy, rx, ry, **kw):
    return el("ellipse", cx=cx, cy=cy, rx=rx, ry=ry, **kw)


def rect(x, y, w, h, rx=0, **kw):
    return el("rect", x=x, y=y, width=w, height=h, rx=rx if rx else None, **kw)


def group(body, **kw):
    return "<g %s>%s</g>" % (attrs(**kw), "".join(body) if isinstance(body, list) else body)


def lin(gid, stops, x1=0, y1=0, x2=0, y2=1):
    """A linear gradient; stops are (offset, colour) or (offset, colour, opacity)."""
    s = "".join(_stop(st) for st in stops)
    return '<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>' % (
        gid, fmt(x1), fmt(y1), fmt(x2), fmt(y2), s)


def rad(gid, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    s = "".join(_stop(st) for st in stops)
    extra = ""
    if fx is not None:
        extra = ' fx="%s" fy="%s"' % (fmt(fx), fmt(fy))
    return '<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>' % (
        gid, fmt(cx), fmt(cy), fmt(r), extra, s)


def _stop(st):
    if len(st) == 3:
        return '<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (fmt(st[0]), st[1], fmt(st[2]))
    return '<stop offset="%s" stop-color="%s"/>' % (fmt(st[0]), st[1])


def svg(w, h, body, defs=()):
    d = "<defs>%s</defs>" % "".join(defs) if defs else ""
    return '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s%s</svg>\n' % (
        w, h, w, h, d, "".join(body))


# ---- shapes -------------------------------------------------------------------------------------------------


def rrect_d(x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    return "M%s,%s H%s A%s,%s 0 0 1 %s,%s V%s A%s,%s 0 0 1 %s,%s H%s A%s,%s 0 0 1 %s,%s V%s A%s,%s 0 0 1 %s,%s Z" % tuple(
        fmt(v) for v in (x + r, y, x + w - r, r, r, x + w, y + r, y + h - r, r, r, x + w - r, y + h, x + r, r, r, x,
                         y + h - r, y + r, r, r, x + r, y))


def star_d(cx, cy, ro, ri, n=5, rot=-90, rounded=0.0):
    """A star with n points; rot is the angle of the first point in degrees (-90 points up)."""
    pts = []
    for k in range(2 * n):
        a = math.radians(rot + k * 180.0 / n)
        r = ro if k % 2 == 0 else ri
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    if rounded <= 0:
        return "M" + " L".join("%s,%s" % (fmt(x), fmt(y)) for x, y in pts) + " Z"
    # Rounded corners: each corner becomes a quadratic curve through the corner point.
    out = []
    m = len(pts)
    for k in range(m):
        p0 = pts[k - 1]
        p1 = pts[k]
        p2 = pts[(k + 1) % m]
        a = (p1[0] + (p0[0] - p1[0]) * rounded, p1[1] + (p0[1] - p1[1]) * rounded)
        b = (p1[0] + (p2[0] - p1[0]) * rounded, p1[1] + (p2[1] - p1[1]) * rounded)
        out.append(("M" if k == 0 else "L") + "%s,%s Q%s,%s %s,%s" % tuple(fmt(v) for v in (*a, *p1, *b)))
    return " ".join(out) + " Z"


def sparkle_d(cx, cy, r, k=0.16):
    """A four-pointed twinkle like the ones on the existing art."""
    q = r * k
    return "M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z" % tuple(fmt(v) for v in (
        cx, cy - r, cx + q, cy - q, cx + r, cy, cx + q, cy + q, cx, cy + r, cx - q, cy + q, cx - r, cy, cx - q,
        cy - q, cx, cy - r))


def heart_d(cx, cy, s):
    """A heart of width about 2s centred on (cx, cy)."""
    p = lambda x, y: "%s,%s" % (fmt(cx + x * s), fmt(cy + y * s))
    return "M%s C%s %s %s C%s %s %s C%s %s %s C%s %s %s Z" % (
        p(0, 0.95), p(-0.2, 0.75), p(-1.0, 0.3), p(-1.0, -0.25), p(-1.0, -0.8), p(-0.3, -1.0), p(0, -0.5),
        p(0.3, -1.0), p(1.0, -0.8), p(1.0, -0.25), p(1.0, 0.3), p(0.2, 0.75), p(0, 0.95))


def poly_d(pts):
    return "M" + " L".join("%s,%s" % (fmt(x), fmt(y)) for x, y in pts) + " Z"


def regular(cx, cy, r, n, rot=-90):
    return [(cx + r * math.cos(math.radians(rot + k * 360.0 / n)), cy + r * math.sin(math.radians(rot + k * 360.0 / n)))
            for k in range(n)]


def gloss_arc(cx, cy, r, a0=200, a1=250, width=8, opacity=0.85):
    """The white gloss arc on the upper left of a round body."""
    x0, y0 = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
    x1, y1 = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
    return path("M%s,%s A%s,%s 0 0 1 %s,%s" % tuple(fmt(v) for v in (x0, y0, r, r, x1, y1)), fill="none", stroke=WHITE,
                stroke_width=width, stroke_linecap="round", opacity=opacity)


# ---- buttons and panels -------------------------------------------------------------------------------------

# Button colour sets: (light, main, deep) like the existing round buttons.
PINK_SET = (PINK_LIGHT, PINK, "#D86A93")
MINT_SET = (MINT_LIGHT, MINT, MINT_DEEP)
LAV_SET = (LAV_LIGHT, LAV, LAV_DEEP)
GOLD_SET = ("#FFF1C2", GOLD, GOLD_DEEP)
CORAL_SET = ("#FFE0D6", "#F89C8C", "#DE6F62")
SKY_SET = ("#DDF1FF", "#9ED3F5", "#5FA9DA")


def round_button(size, colours, icon, gid="btnG", lift=None):
    """A round button of `size` px with its thickness below and `icon` (SVG text) drawn on top."""
    light, main, deep = colours
    r = size / 2 - 9
    c = size / 2
    lift = lift if lift is not None else max(4, size * 0.047)
    cy = c - lift / 2
    defs = [rad(gid, [(0, light), (0.7, main), (1, main)], cx=0.4, cy=0.3, r=0.75)]
    body = [
        circle(c, cy + lift, r, fill=deep, stroke=PLUM, stroke_width=6),
        circle(c, cy, r, fill="url(#%s)" % gid, stroke=PLUM, stroke_width=6),
        gloss_arc(c, cy, r * 0.72, 195, 255, width=max(5, size * 0.06)),
        circle(c - r * 0.68, cy - r * 0.05, max(3, size * 0.03), fill=WHITE, opacity=0.85),
        icon,
    ]
    return defs, body, cy


def pill_button(w, h, colours, icon, gid="pillG"):
    light, main, deep = colours
    lift = 8
    hh = h - 6 - lift
    defs = [lin(gid, [(0, light), (1, main)])]
    body = [
        path(rrect_d(6, 3 + lift, w - 12, hh, hh / 2), fill=deep, stroke=PLUM, stroke_width=6),
        path(rrect_d(6, 3, w - 12, hh, hh / 2), fill="url(#%s)" % gid, stroke=PLUM, stroke_width=6),
        path("M%s,%s H%s" % (fmt(hh * 0.55), fmt(3 + hh * 0.22), fmt(w * 0.45)), stroke=WHITE, stroke_width=8,
             stroke_linecap="round", opacity=0.75),
        circle(w * 0.45 + 16, 3 + hh * 0.22, 4, fill=WHITE, opacity=0.75),
        icon,
    ]
    return defs, body, 3 + hh / 2


def icon(d, width=12, lift=4, fill=WHITE, linecap="round"):
    """An icon shape: plum shadow, plum outline, then the fill (the way the existing buttons draw arrows)."""
    return "".join([
        path(d, fill=PLUM, stroke=PLUM, stroke_width=width + 2, stroke_linejoin="round", stroke_linecap=linecap,
             transform="translate(0,%s)" % fmt(lift)),
        path(d, fill=PLUM, stroke=PLUM, stroke_width=width, stroke_linejoin="round", stroke_linecap=linecap),
        path(d, fill=fill, stroke=fill, stroke_width=2, stroke_linejoin="round", stroke_linecap=linecap),
    ])


def stroke_icon(d, width=14, colour=WHITE, lift=4):
    """A line icon (open path): plum under-stroke and shadow, then the coloured stroke."""
    return "".join([
        path(d, fill="none", stroke=PLUM, stroke_width=width + 12, stroke_linecap="round", stroke_linejoin="round",
             transform="translate(0,%s)" % fmt(lift)),
        path(d, fill="none", stroke=PLUM, stroke_width=width + 10, stroke_linecap="round", stroke_linejoin="round"),
        path(d, fill="none", stroke=colour, stroke_width=width, stroke_linecap="round", stroke_linejoin="round"),
    ])


def panel(w, h, top, bottom, border=CREAM, gid="panelG", radius=48, dashed=True, lift=10):
    """A rounded tray panel: plum outline, a cream rim, a gradient face and a dashed stitch line."""
    defs = [lin(gid, [(0, top), (1, bottom)])]
    x, y, pw, ph = 5, 4, w - 10, h - 8 - lift
    body = [
        path(rrect_d(x, y + lift, pw, ph, radius), fill=PLUM_SOFT, opacity=0.35),
        path(rrect_d(x, y, pw, ph, radius), fill=border, stroke=PLUM, stroke_width=6),
        path(rrect_d(x + 16, y + 16, pw - 32, ph - 32, radius - 14), fill="url(#%s)" % gid, stroke=PLUM_SOFT,
             stroke_width=3, stroke_opacity=0.55),
    ]
    if dashed:
        body.append(path(rrect_d(x + 30, y + 30, pw - 60, ph - 60, radius - 26), fill="none", stroke=WHITE,
                         stroke_width=4, stroke_dasharray="14 12", stroke_linecap="round", opacity=0.85))
    body.append(path("M%s,%s H%s" % (fmt(x + radius), fmt(y + 9), fmt(x + pw * 0.42)), stroke=WHITE, stroke_width=5,
                     stroke_linecap="round", opacity=0.9))
    return defs, body


# ---- output -------------------------------------------------------------------------------------------------


class Writer:
    """Writes pictures under content/art and remembers their names and sizes for the README list."""

    def __init__(self, art_dir):
        self.art_dir = art_dir
        self.written = []

    def write(self, name, w, h, body, defs=()):
        p = os.path.join(self.art_dir, name + ".svg")
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w", encoding="utf-8") as f:
            f.write(svg(w, h, body, defs))
        self.written.append((name, w, h))
