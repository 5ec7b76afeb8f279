#!/usr/bin/env python3
"""Writes the small files that seed and replay the workshop fuzz targets.

fuzz/seeds/workshop_picture: preview pictures drawn here byte by byte, each a flat grey image
whose blocks hold no coefficients but their DC term: a baseline JPEG of one scan, a JPEG whose
three components come in three scans, a progressive JPEG, and two PNGs (grey, and an
interlaced paletted one).

fuzz/regressions/workshop_picture: pictures that passed the old header check yet made the
engine's loaders read outside the bytes or fail after sizing their pixels: eleven bytes of a
JPEG frame header, a JPEG cut before its end marker, a JPEG with a second scan after its only
one, a JPEG whose comment runs past the end.

fuzz/regressions/workshop_archive: archives the directory check once let through: a settings
file inflating to 4 MiB from a few kilobytes, and three records naming the bytes of one entry.

Run from the repository root:

    python3 tools/content/make_fuzz_workshop.py
"""
import os
import struct
import zlib

SEEDS = os.path.join("fuzz", "seeds", "workshop_picture")
PICTURE_REGRESSIONS = os.path.join("fuzz", "regressions", "workshop_picture")
ARCHIVE_REGRESSIONS = os.path.join("fuzz", "regressions", "workshop_archive")


def segment(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body


def one_code_table(table_class, table_id):
    """A Huffman table of a single one-bit code for the symbol 0 (DC: size 0; AC: end of block)."""
    return segment(0xC4, bytes([table_class << 4 | table_id]) + bytes([1] + [0] * 15) + b"\x00")


def jpeg(frame_marker, components, scans):
    out = b"\xff\xd8"
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += segment(0xDB, b"\x00" + b"\x01" * 64)
    frame = struct.pack(">BHHB", 8, 8, 8, len(components))
    for c in components:
        frame += bytes([c, 0x11, 0])
    out += segment(frame_marker, frame)
    out += one_code_table(0, 0) + one_code_table(1, 0)
    for ids, start, end, data in scans:
        body = bytes([len(ids)]) + b"".join(bytes([c, 0x00]) for c in ids) + bytes([start, end, 0])
        out += segment(0xDA, body) + data
    return out + b"\xff\xd9"


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, colour, raw, interlace=0, palette=None):
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, interlace))
    if palette:
        out += png_chunk(b"PLTE", palette)
    out += png_chunk(b"IDAT", zlib.compress(raw, 9))
    return out + png_chunk(b"IEND", b"")


def adam7_rows(width, height, pixel):
    """The filtered rows of an interlaced image whose samples are one byte each."""
    raw = b""
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        w = (width - x0 + dx - 1) // dx if width > x0 else 0
        h = (height - y0 + dy - 1) // dy if height > y0 else 0
        if w and h:
            raw += (b"\x00" + bytes([pixel]) * w) * h
    return raw


def zip_entry(name, packed, size, method, offset):
    crc = 0
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, crc, len(packed), size, len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0, crc, len(packed), size,
                          len(name), 0, 0, 0, 0, 0, offset) + name
    return local, central


def zip_archive(records, body):
    """records: (name, offset of its local header, packed size, size, method) over the body."""
    directory = b""
    for name, offset, packed, size, method in records:
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0, 0, packed, size,
                                 len(name), 0, 0, 0, 0, 0, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(records), len(records), len(directory), len(body), 0)
    return body + directory + end


def raw_deflate(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    one_block = b"\x3f"  # DC size 0, then end of block; padded with ones
    baseline = jpeg(0xC0, [1], [([1], 0, 63, one_block)])
    write(SEEDS, "grey.jpg", baseline)
    write(SEEDS, "scans.jpg", jpeg(0xC0, [1, 2, 3], [([c], 0, 63, one_block) for c in (1, 2, 3)]))
    write(SEEDS, "progressive.jpg", jpeg(0xC2, [1], [([1], 0, 0, b"\x7f"), ([1], 1, 63, b"\x7f")]))
    write(SEEDS, "grey.png", png(4, 4, 0, b"\x00\x80\x80\x80\x80" * 4))
    write(SEEDS, "interlaced.png", png(5, 5, 3, adam7_rows(5, 5, 1), 1, b"\x00\x00\x00\xff\x80\x00"))

    write(PICTURE_REGRESSIONS, "frame-header-only.jpg", b"\xff\xd8\xff\xc0\x00\x11\x08\x00\x10\x00\x10")
    write(PICTURE_REGRESSIONS, "cut-before-end.jpg", baseline[:-2])
    second_scan = segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + one_block
    write(PICTURE_REGRESSIONS, "scan-after-only-scan.jpg", baseline[:-2] + second_scan + b"\xff\xd9")
    write(PICTURE_REGRESSIONS, "comment-past-end.jpg", baseline[:2] + b"\xff\xfe\x7f\xff" + baseline[2:])

    settings = raw_deflate(b"<a/>" + b" " * (4 << 20))
    local, _ = zip_entry(b"WorkshopSettings.xml", settings, 4 + (4 << 20), 8, 0)
    write(ARCHIVE_REGRESSIONS, "settings-bomb.zip",
          zip_archive([(b"WorkshopSettings.xml", 0, len(settings), 4 + (4 << 20), 8)], local + settings))
    level = raw_deflate(b"\x00" * (1 << 20))
    local, _ = zip_entry(b"L.irr", level, 1 << 20, 8, 0)
    write(ARCHIVE_REGRESSIONS, "shared-bytes.zip",
          zip_archive([(name, 0, len(level), 1 << 20, 8) for name in (b"L.irr", b"M.irr", b"N.irr")], local + level))


if __name__ == "__main__":
    main()
