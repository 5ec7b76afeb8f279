#!/usr/bin/env python3
"""Writes Content/Models/Editor/Transparent.dds: a 4x4 uncompressed A8R8G8B8 texture, fully
transparent. The game checks for it to know it found the content folder, and the editor
visuals use it for invisible helpers."""
import struct
import sys
from pathlib import Path

def dds_header(width, height):
    DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH, DDSD_PIXELFORMAT = 0x1, 0x2, 0x4, 0x8, 0x1000
    DDPF_ALPHAPIXELS, DDPF_RGB = 0x1, 0x40
    DDSCAPS_TEXTURE = 0x1000
    pixel_format = struct.pack("<8I", 32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32,
                               0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header = struct.pack("<7I", 124, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT,
                         height, width, width * 4, 0, 0)
    header += b"\0" * 44 + pixel_format + struct.pack("<5I", DDSCAPS_TEXTURE, 0, 0, 0, 0)
    assert len(header) == 124
    return b"DDS " + header

def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Models" / "Editor" / "Transparent.dds"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(dds_header(4, 4) + b"\0" * (4 * 4 * 4))
    print(out)

if __name__ == "__main__":
    main()
