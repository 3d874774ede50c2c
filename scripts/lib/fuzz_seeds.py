"""Seeds and dictionaries for the fuzz targets (scripts/fuzz.sh): python3 scripts/lib/fuzz_seeds.py SEEDS DICTS.

Run from the repository's root. Writes SEEDS/TARGET/* (besides the shipped files fuzz.sh copies there) and
DICTS/TARGET.dict: the shipped action messages, preference files as the game writes them and damaged ones,
inputs at and past the readers' limits (nesting from 60 to 5 000 levels, entries of tens of kilobytes, long
scripts), pictures of every PNG colour type and depth, interlaced, with extra chunks and at the size limits;
each dictionary is fuzz/dictionaries/ plus the keys, type names and message words the shipped content uses.
"""
import glob
import json
import os
import struct
import sys
import zlib

seeds, dicts = sys.argv[1], sys.argv[2]


def seed(target, name, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(seeds, target, name), mode) as f:
        f.write(data)


# --- What the shipped content names -------------------------------------------------------------------------
messages, keys, types = set(), set(), set()


def walk(node):
    if isinstance(node, dict):
        if node.get("function") == "setActionInfo" and isinstance(node.get("string"), str):
            messages.add(node["string"])
        for k, v in node.items():
            keys.add(k)
            if k == "type" and isinstance(v, str):
                types.add(v)
            walk(v)
    elif isinstance(node, list):
        for v in node:
            walk(v)


for path in sorted(glob.glob("content/scenes/*.json") + glob.glob("content/animations/*.json")):
    with open(path) as f:
        walk(json.load(f))
for i, m in enumerate(sorted(messages)):
    seed("fuzz_action_message", "m%03d" % i, m)


def entry(text):
    """A dictionary line: printable ASCII as it is, anything else as \\xNN."""
    return '"' + "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else "\\x%02x" % ord(c) for c in text) + '"'


json_words = sorted('"%s":' % k for k in keys if len(k) < 40) + sorted('"%s"' % t for t in types if len(t) < 40)
message_words = sorted({w for m in messages for part in m.split("|") for w in part.split("/") if 0 < len(w) < 40})
for target, base, extra in [("fuzz_scene_file", "json", json_words), ("fuzz_animation_clip", "json", json_words),
                            ("fuzz_preferences", "json", ['"BGMMuted":', '"EffectMuted":', '"LanguageIdx":']),
                            ("fuzz_action_message", "action_message", message_words),
                            ("fuzz_script_input", "script_input", []), ("fuzz_png", "png", [])]:
    with open("fuzz/dictionaries/%s.dict" % base) as f:
        text = f.read()
    with open(os.path.join(dicts, target + ".dict"), "w") as f:
        f.write(text)
        f.writelines(entry(w) + "\n" for w in extra)


# --- JSON at and past the limits ----------------------------------------------------------------------------
def nested(depth, inner="1"):
    return "[" * depth + inner + "]" * depth


# Preferences: as the game writes them, damaged, kept entries 63 levels deep (kept) and 65 or 5 000 (refused),
# a wide entry of about 60 KB, a key given twice.
prefs = ['{"BGMMuted": 1, "EffectMuted": 0, "LanguageIdx": 2}\n', '{}\n', '{"A": "x", "B": 1.5}\n', '[1]\n',
         '{"X": %s, "BGMMuted": 1}' % nested(62), '{"X": %s}' % nested(64), '{"X": %s}' % nested(5000),
         '{"X": {"a": %s}}' % nested(61),
         '{"X": [%s], "LanguageIdx": 1}' % ",".join('{"k": [1, 2.5, "s"]}' for _ in range(3000)),
         '{"A": 1, "A": "twice", "\\u00e9": 2}']
for i, p in enumerate(prefs):
    seed("fuzz_preferences", "p%d.json" % i, p)

# Scenes and clips nested near the limit and past it, a scene of many objects, children inside children.
seed("fuzz_scene_file", "deep.json", '{"objects": [%s]}' % nested(60, "{}"))
seed("fuzz_scene_file", "too-deep.json", '{"objects": [%s]}' % nested(200, "{}"))
seed("fuzz_scene_file", "wide.json",
     json.dumps({"objects": [{"name": "O%d" % i, "position": [i, 0, 0]} for i in range(2000)]}))
seed("fuzz_scene_file", "children.json", '{"objects": [' + '{"name": "A", "children": [' * 20 + "]}" * 20 + "]}")
seed("fuzz_animation_clip", "deep.json", '{"name": "x", "curves": %s}' % nested(62))
seed("fuzz_animation_clip", "too-deep.json", '{"name": "x", "curves": %s}' % nested(3000))

# Scripts: every verb, screens fitting can and cannot make, and a long one.
seed("fuzz_script_input", "verbs.txt", "0 down 1 2\n1 move 3 4\n2 up 3 4\n3 tap 5 6\n4 back\n5 tap-object A\n"
     "6 resize 1080 2400\n7 resize 16384 1\n8 quit\n")
seed("fuzz_script_input", "long.txt", "".join("%d tap %d %d\n" % (i, i % 1920, i % 1080) for i in range(5000)))


# --- Pictures -----------------------------------------------------------------------------------------------
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(width, height, colour, depth, channels, interlace=0, extra=b"", idat_parts=1):
    bits = channels * depth

    def rows(w, h):
        stride = (w * bits + 7) // 8
        return b"".join(b"\0" + bytes((x * 37 + y * 11) % 256 for x in range(stride)) for y in range(h))

    if interlace:
        data = b""
        for x0, y0, dx, dy in ADAM7:
            w, h = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
            if w > 0 and h > 0:
                data += rows(w, h)
    else:
        data = rows(width, height)
    packed = zlib.compress(data)
    step = max(1, len(packed) // idat_parts)
    idats = b"".join(chunk(b"IDAT", packed[i:i + step]) for i in range(0, len(packed), step))
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    palette = chunk(b"PLTE", bytes(range(48))) if colour == 3 else b""
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra + palette + idats + chunk(b"IEND", b"")


pictures = {"rgba": (8, 8, 6, 8, 4), "rgb": (5, 3, 2, 8, 3), "grey": (7, 2, 0, 8, 1), "grey16": (3, 3, 0, 16, 1),
            "palette": (4, 4, 3, 8, 1), "greyalpha": (2, 5, 4, 8, 2), "rgba16": (3, 2, 6, 16, 4),
            "rgb16": (2, 2, 2, 16, 3), "greyalpha16": (2, 2, 4, 16, 2), "grey1": (9, 3, 0, 1, 1),
            "grey2": (5, 2, 0, 2, 1), "grey4": (3, 3, 0, 4, 1), "palette1": (9, 2, 3, 1, 1),
            "palette4": (5, 5, 3, 4, 1)}
for name, args in pictures.items():
    seed("fuzz_png", name + ".png", png(*args))
    seed("fuzz_png", name + "-interlaced.png", png(*args, interlace=1))
seed("fuzz_png", "chunks.png", png(6, 6, 2, 8, 3, extra=chunk(b"gAMA", struct.pack(">I", 45455)) +
                                  chunk(b"sRGB", b"\0") + chunk(b"tEXt", b"k\0v") + chunk(b"pHYs", bytes(9))))
seed("fuzz_png", "trns.png", png(4, 4, 2, 8, 3, extra=chunk(b"tRNS", bytes(6))))
seed("fuzz_png", "split-idat.png", png(32, 32, 6, 8, 4, idat_parts=16))
seed("fuzz_png", "large.png", png(256, 256, 6, 8, 4))
for name, (w, h) in {"wide-limit": (4096, 1), "too-wide": (4097, 1), "too-many-pixels": (4096, 4097),
                     "huge": (0x7FFFFFFF, 1)}.items():
    head = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    seed("fuzz_png", name + ".png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) +
         chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))
