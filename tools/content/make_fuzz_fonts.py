#!/usr/bin/env python3
"""Writes the small TrueType fonts that seed the truetype_font fuzz target.

Each font holds only the tables FreeType needs to lay out and rasterise text (head, hhea, maxp,
OS/2, cmap, loca, glyf, hmtx, name, post) and a handful of glyphs drawn here from straight-line
outlines: a box, a wedge, a bar, a glyph of two contours, and a composite glyph. The variants
differ in what the fuzzer can start from: short or long glyph offsets, a format 4 or a format 12
character map, and an empty glyph. Run from the repository root:

    python3 tools/content/make_fuzz_fonts.py
"""
import os
import struct

OUT = os.path.join("fuzz", "seeds", "truetype_font")
UNITS = 1000


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def simple_glyph(contours):
    """A glyph of straight on-curve contours, each a list of (x, y) points."""
    points = [p for c in contours for p in c]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    out += bytes([0x01] * len(points))  # every point on the curve, two-byte deltas
    last = 0
    for x, _ in points:
        out += struct.pack(">h", x - last)
        last = x
    last = 0
    for _, y in points:
        out += struct.pack(">h", y - last)
        last = y
    return out


def composite_glyph(parts, bounds):
    """A glyph made of other glyphs, each (index, dx, dy)."""
    out = struct.pack(">hhhhh", -1, *bounds)
    for n, (index, dx, dy) in enumerate(parts):
        flags = 0x0001 | 0x0002  # word arguments, x and y offsets
        if n + 1 < len(parts):
            flags |= 0x0020  # more components follow
        out += struct.pack(">HHhh", flags, index, dx, dy)
    return out


def glyphs():
    box = simple_glyph([[(50, 0), (50, 700), (550, 700), (550, 0)]])
    wedge = simple_glyph([[(0, 700), (300, 0), (600, 700), (450, 700), (300, 300), (150, 700)]])
    bar = simple_glyph([[(250, 0), (250, 700), (350, 700), (350, 0)]])
    ring = simple_glyph([[(50, 0), (50, 700), (550, 700), (550, 0)], [(150, 100), (450, 100), (450, 600), (150, 600)]])
    pair = composite_glyph([(3, 0, 0), (3, 300, 0)], (250, 0, 650, 700))
    # .notdef (a box), then the drawn glyphs; glyph 6 is empty (a space).
    return [box, box, wedge, bar, ring, pair, b""]


def cmap_format4(mapping):
    codes = sorted(mapping)
    segments = [(c, c, mapping[c]) for c in codes] + [(0xFFFF, 0xFFFF, 0)]
    n = len(segments)
    search = 2 * (1 << (n.bit_length() - 1))
    body = struct.pack(">HHHH", 2 * n, search, (search // 2).bit_length() - 1, 2 * n - search)
    body += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    body += b"".join(struct.pack(">H", s[0]) for s in segments)
    # Each delta added to a code gives its glyph, modulo 65536.
    body += b"".join(struct.pack(">H", (s[2] - s[0]) & 0xFFFF) for s in segments[:-1]) + struct.pack(">H", 1)
    body += b"\0\0" * n
    sub = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HH", 0, 1) + struct.pack(">HHI", 3, 1, 12) + sub


def cmap_format12(mapping):
    groups = b"".join(struct.pack(">III", c, c, mapping[c]) for c in sorted(mapping))
    sub = struct.pack(">HHIII", 12, 0, 16 + len(groups), 0, len(groups) // 12) + groups
    return struct.pack(">HH", 0, 1) + struct.pack(">HHI", 3, 10, 12) + sub


def name_table(family):
    records, strings = b"", b""
    for name_id, text in ((1, family), (2, "Regular"), (4, family + " Regular"), (6, family.replace(" ", ""))):
        encoded = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), len(strings))
        strings += encoded
    return struct.pack(">HHH", 0, 4, 6 + len(records)) + records + strings


def font(family, long_offsets, cmap_format, mapping):
    shapes = glyphs()
    glyf, offsets = b"", []
    for g in shapes:
        offsets.append(len(glyf))
        glyf += g + b"\0" * (-len(g) % 4)
    offsets.append(len(glyf))
    if long_offsets:
        loca = b"".join(struct.pack(">I", o) for o in offsets)
    else:
        loca = b"".join(struct.pack(">H", o // 2) for o in offsets)
    count = len(shapes)
    advances = [600, 600, 600, 600, 600, 650, 300]
    hmtx = b"".join(struct.pack(">Hh", advances[i], 0) for i in range(count))
    head = struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS, 0, 0,
                       0, 0, 650, 700, 0, 8, 2, 1 if long_offsets else 0, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 650, 0, 0, 650, 1, 0, 0, 0, 0, 0, 0, 0, count)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, count, 12, 2, 8, 2, 2, 0, 0, 0, 0, 0, 0, 2, 1)
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 4, 600, 400, 5, 0, 650, 700, 0, 140, 650, 700, 0, 480, 50, 250, 0)
    os2 += bytes(10) + struct.pack(">IIII", 1, 0, 0, 0) + b"MKIT" + struct.pack(">HHH", 0x40, 0x20, 0x7A)
    os2 += struct.pack(">hhhHH", 800, -200, 0, 800, 200) + struct.pack(">II", 1, 0)
    os2 += struct.pack(">hhHHH", 500, 700, 0, 0x20, 2)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    cmap = cmap_format4(mapping) if cmap_format == 4 else cmap_format12(mapping)
    tables = {b"OS/2": os2, b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp, b"name": name_table(family), b"post": post}
    tags = sorted(tables)
    n = len(tags)
    search = 16 * (1 << (n.bit_length() - 1))
    directory = struct.pack(">IHHHH", 0x00010000, n, search, (search // 16).bit_length() - 1, n * 16 - search)
    offset = 12 + 16 * n
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    whole = directory + body
    # The head table's adjustment makes the whole file sum to the magic number.
    adjustment = (0xB1B0AFBA - checksum(whole)) & 0xFFFFFFFF
    at = whole.index(head) + 8
    return whole[:at] + struct.pack(">I", adjustment) + whole[at + 4:]


def main():
    os.makedirs(OUT, exist_ok=True)
    latin = {ord("A"): 1, ord("V"): 2, ord("T"): 3, ord("o"): 4, ord("H"): 5, ord(" "): 6, ord("_"): 3}
    wide = dict(latin)
    wide.update({0x0416: 4, 0x03C9: 2, 0x3400: 5, 0x1F332: 1})
    variants = (("Box Short", False, 4, latin), ("Box Long", True, 4, latin), ("Box Wide", False, 12, wide))
    for family, long_offsets, cmap_format, mapping in variants:
        path = os.path.join(OUT, family.replace(" ", "") + ".ttf")
        with open(path, "wb") as f:
            f.write(font(family, long_offsets, cmap_format, mapping))
        print(path)


if __name__ == "__main__":
    main()
