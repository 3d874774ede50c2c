#!/usr/bin/env python3
"""Draws the 42 frames of the studio logo that opens the game, as SVG.

    splash_frames.py --out-dir DIR

writes DIR/00.svg .. DIR/41.svg (800 x 600, transparent). The build rasterizes them to Sprites/Splash/00 .. 41,
which the splash shows one every 1/30 s. The animation: a drop of pink polish falls and splashes, a heart swells
from the splash, six petals open behind it, sparkles pop, and the studio name "Petal Pixel" builds itself letter by
letter out of rounded pixels. The last frame is the finished logo, held while the splash waits and fades.

Every frame is a pure function of its number, so the output is the same on every run.
"""

import argparse
import math
import os

WIDTH, HEIGHT = 800, 600
FRAMES = 42
CENTRE = (400, 240)

PLUM = "#4A2545"
PINK, PINK_DEEP, PINK_LIGHT = "#F7A8C4", "#E9779F", "#FDDCE7"
LAVENDER, LAVENDER_DEEP = "#C7B5F0", "#9A84D6"
MINT, GOLD, WHITE = "#A6E4CC", "#F4C45A", "#FFFFFF"

# 5 x 7 pixel letters of the studio name; '#' is a lit pixel.
GLYPHS = {
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "x": [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
}
STUDIO = "Petal Pixel"
CELL = 12           # pixel size of one letter cell
LETTER_TOP = 466    # y of the letters' top row
LETTER_FIRST = 24   # frame in which the first letter starts to appear
LETTER_POP = 4      # frames a letter takes to pop in

HEART = ("M0,78 C-40,48 -118,4 -118,-46 C-118,-92 -80,-116 -50,-116 C-24,-116 -8,-100 0,-82 "
         "C8,-100 24,-116 50,-116 C80,-116 118,-92 118,-46 C118,4 40,48 0,78 Z")
SPARK = "M0,-30 C4,-8 8,-4 30,0 C8,4 4,8 0,30 C-4,8 -8,4 -30,0 C-8,-4 -4,-8 0,-30 Z"


def clamp01(x):
    return max(0.0, min(1.0, x))


def progress(frame, start, end):
    """0 before start, 1 from end on, linear in between."""
    return clamp01((frame - start) / (end - start))


def ease_out_back(t, overshoot=1.9):
    t -= 1
    return 1 + t * t * ((overshoot + 1) * t + overshoot)


def ease_out(t):
    return 1 - (1 - t) ** 3


def drop(frame):
    """The falling drop, frames 0..10, landing on the heart's centre in frame 11."""
    if frame > 10:
        return ""
    t = frame / 11
    y = -10 + (CENTRE[1] + 10) * t * t
    stretch = 1 + 0.35 * t
    return (f'<g transform="translate({CENTRE[0]},{y:.1f}) scale({1 / stretch ** 0.5:.3f},{stretch:.3f})">'
            f'<path d="M0,-34 C10,-16 24,0 24,14 C24,28 13,38 0,38 C-13,38 -24,28 -24,14 C-24,0 -10,-16 0,-34 Z" '
            f'fill="{PINK_DEEP}" stroke="{PLUM}" stroke-width="5" stroke-linejoin="round"/>'
            f'<ellipse cx="-9" cy="12" rx="5" ry="9" fill="{WHITE}" opacity="0.8"/></g>')


def splash(frame):
    """Droplets thrown out by the impact, frames 11..22, and the flattened puddle of frame 11."""
    parts = []
    if frame == 11:
        parts.append(f'<ellipse cx="{CENTRE[0]}" cy="{CENTRE[1] + 20}" rx="46" ry="16" fill="{PINK_DEEP}" '
                     f'stroke="{PLUM}" stroke-width="5"/>')
    t = progress(frame, 11, 22)
    if 0 < t < 1:
        for k in range(8):
            angle = math.radians(-90 + (k - 3.5) * 24)
            reach = 60 + 150 * ease_out(t)
            x = CENTRE[0] + reach * math.cos(angle) * 1.3
            y = CENTRE[1] + 20 + reach * math.sin(angle) + 260 * t * t
            r = 13 * (1 - t) + 2
            colour = PINK_DEEP if k % 2 == 0 else PINK
            parts.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r:.1f}" fill="{colour}" stroke="{PLUM}" '
                         f'stroke-width="3" opacity="{1 - t * t:.2f}"/>')
    return "".join(parts)


def petals(frame):
    """Six petals that open behind the heart, frames 16..28."""
    t = progress(frame, 16, 28)
    if t == 0:
        return ""
    grow = ease_out_back(t, 1.4)
    colours = [LAVENDER, MINT, PINK_LIGHT, LAVENDER, MINT, PINK_LIGHT]
    parts = []
    for k in range(6):
        angle = k * 60 - 60 * (1 - ease_out(t))
        parts.append(f'<g transform="translate({CENTRE[0]},{CENTRE[1] - 8}) rotate({angle:.1f}) scale({grow:.3f})">'
                     f'<path d="M0,-50 C56,-84 64,-180 0,-214 C-64,-180 -56,-84 0,-50 Z" fill="{colours[k]}" '
                     f'stroke="{PLUM}" stroke-width="5" stroke-linejoin="round"/>'
                     f'<path d="M0,-90 L0,-180" stroke="{WHITE}" stroke-width="6" stroke-linecap="round" '
                     f'opacity="0.7"/></g>')
    return "".join(parts)


def ring(frame):
    """A thin ring that runs out from the heart as it lands, frames 20..30."""
    t = progress(frame, 20, 30)
    if not 0 < t < 1:
        return ""
    return (f'<circle cx="{CENTRE[0]}" cy="{CENTRE[1]}" r="{120 + 160 * ease_out(t):.1f}" fill="none" '
            f'stroke="{GOLD}" stroke-width="{8 * (1 - t) + 1:.1f}" opacity="{1 - t:.2f}"/>')


def heart(frame):
    """The heart swelling from the splash, frames 12..24, then resting with a slow breath."""
    t = progress(frame, 12, 24)
    if t == 0:
        return ""
    scale = ease_out_back(t) if frame <= 24 else 1 + 0.02 * math.sin((frame - 24) * 0.6)
    return (f'<g transform="translate({CENTRE[0]},{CENTRE[1]}) scale({scale:.3f})">'
            f'<path d="{HEART}" fill="{WHITE}" stroke="{WHITE}" stroke-width="26" stroke-linejoin="round"/>'
            f'<path d="{HEART}" fill="{PINK_DEEP}" stroke="{PLUM}" stroke-width="7" stroke-linejoin="round"/>'
            f'<path d="M-86,-48 C-86,-78 -64,-94 -44,-92" fill="none" stroke="{WHITE}" stroke-width="12" '
            f'stroke-linecap="round" opacity="0.85"/>'
            f'<circle cx="-92" cy="-20" r="7" fill="{WHITE}" opacity="0.85"/>'
            f'<path d="M-30,-10 C-30,-30 0,-34 0,-14 C0,-34 30,-30 30,-10 C30,10 0,28 0,36 C0,28 -30,10 -30,-10 Z" '
            f'fill="{PINK}" opacity="0.9"/></g>')


def sparkles(frame):
    """Four sparkles that pop around the logo, frames 24..34, and a glint on the heart at the end."""
    spots = [(190, 120, 1.3, 24), (620, 96, 1.0, 26), (640, 330, 1.4, 28), (170, 350, 0.9, 30)]
    parts = []
    for x, y, size, start in spots:
        t = progress(frame, start, start + 6)
        if t == 0:
            continue
        s = size * (ease_out_back(t, 2.4) if t < 1 else 0.85 + 0.15 * math.cos((frame - start - 6) * 0.9))
        parts.append(f'<use xlink:href="#spark" transform="translate({x},{y}) scale({s:.3f})" fill="{GOLD}" '
                     f'stroke="{PLUM}" stroke-width="{4 / max(size, 0.1):.1f}"/>')
    t = progress(frame, 36, 41)
    if 0 < t:
        s = math.sin(math.pi * min(t, 0.999)) * 0.9 + 0.1
        parts.append(f'<use xlink:href="#spark" transform="translate({CENTRE[0] - 70},{CENTRE[1] - 70}) '
                     f'scale({s:.3f})" fill="{WHITE}"/>')
    return "".join(parts)


def letters(frame):
    """The studio name, one letter popping in per frame from frame 24."""
    widths = [3 if ch == " " else 6 for ch in STUDIO]
    total = (sum(widths) - 1) * CELL
    x = (WIDTH - total) / 2
    parts, shown = [], 0
    for ch, w in zip(STUDIO, widths):
        if ch == " ":
            x += w * CELL
            continue
        t = progress(frame, LETTER_FIRST + shown, LETTER_FIRST + shown + LETTER_POP)
        shown += 1
        if t > 0:
            scale = ease_out_back(t, 2.2)
            cx, cy = x + 2.5 * CELL, LETTER_TOP + 3.5 * CELL
            colour = PINK_DEEP if shown <= 5 else LAVENDER_DEEP
            cells = []
            for row, line in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(line):
                    if bit == "#":
                        cells.append(f'<rect x="{x + col * CELL - cx:.1f}" y="{LETTER_TOP + row * CELL - cy:.1f}" '
                                     f'width="{CELL}" height="{CELL}" rx="3"/>')
            body = "".join(cells)
            parts.append(f'<g transform="translate({cx:.1f},{cy:.1f}) scale({scale:.3f})">'
                         f'<g fill="{WHITE}" stroke="{WHITE}" stroke-width="12" stroke-linejoin="round">{body}</g>'
                         f'<g fill="{colour}" stroke="{PLUM}" stroke-width="2.5">{body}</g></g>')
        x += w * CELL
    return "".join(parts)


def frame_svg(frame):
    body = (petals(frame) + ring(frame) + splash(frame) + heart(frame) + drop(frame) + sparkles(frame)
            + letters(frame))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}">\n'
            f'<!-- Petal Pixel studio logo, frame {frame:02d} of {FRAMES}: drawn by tools/artgen/splash_frames.py -->\n'
            f'<defs><path id="spark" d="{SPARK}"/></defs>\n{body}\n</svg>\n')


def main():
    parser = argparse.ArgumentParser(description="Write the splash logo frames as SVG.")
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    for frame in range(FRAMES):
        path = os.path.join(args.out_dir, f"{frame:02d}.svg")
        with open(path, "w", encoding="utf-8") as f:
            f.write(frame_svg(frame))


if __name__ == "__main__":
    main()
