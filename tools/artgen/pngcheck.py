"""Reads the PNGs rsvg-convert writes (8-bit RGB or RGBA, not interlaced) far enough to check them.

The art generators use it to refuse a picture that came out empty, cut off or at the wrong size, so a missing
font or a text that does not fit stops the build instead of shipping a broken picture.
"""

import struct
import zlib


class PngError(Exception):
    pass


def read_size(path):
    """Width and height from the header of the PNG at path."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise PngError(f"{path}: not a PNG file")
    return struct.unpack(">II", head[16:24])


def read_alpha(path):
    """(width, height, rows) where rows[y][x] is the alpha of that pixel (255 for RGB pictures)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise PngError(f"{path}: no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise PngError(f"{path}: expected 8-bit RGB or RGBA without interlacing")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise PngError(f"{path}: image data is {len(raw)} bytes, expected {height * (stride + 1)}")
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        _unfilter(kind, line, prev, channels, path)
        rows.append(bytes(line[channels - 1::channels]) if channels == 4 else bytes([255]) * width)
        prev = line
    return width, height, rows


def ink_box(rows, threshold=128):
    """(left, top, right, bottom, count) of the pixels whose alpha is at least threshold; None when there are none."""
    left = top = right = bottom = None
    count = 0
    for y, row in enumerate(rows):
        xs = [x for x, a in enumerate(row) if a >= threshold]
        if not xs:
            continue
        count += len(xs)
        left = xs[0] if left is None else min(left, xs[0])
        right = xs[-1] if right is None else max(right, xs[-1])
        top = y if top is None else top
        bottom = y
    return None if count == 0 else (left, top, right, bottom, count)


def _unfilter(kind, line, prev, bpp, path):
    if kind == 0:
        return
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        if kind == 1:
            line[i] = (line[i] + a) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + b) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
        elif kind == 4:
            c = prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        else:
            raise PngError(f"{path}: unknown row filter {kind}")
