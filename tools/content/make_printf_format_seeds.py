#!/usr/bin/env python3
"""Writes the seeds of the printf_format fuzz target: a number format as a level gives a data
binding, after the number it is tried with.

Each seed is eight bytes of a little-endian double (its first four bytes also serve as the
integer) followed by the format text in UTF-16LE. The formats cover an integer and a real
conversion with flags, width and precision, "%%", refused conversions, a '*' and two
conversions. Run from the repository root:

    python3 tools/content/make_printf_format_seeds.py
"""
import os
import struct

OUT = os.path.join("fuzz", "seeds", "printf_format")

SEEDS = {
    "count": "Example count, %d",
    "real": "[%08.3f] left",
    "percent": "100%% of %x%%",
    "refused": "%s and %n",
    "star": "%*.*f",
    "two": "%d of %d",
    "wide": "t\u00e9t\u00e9 %+.2e",
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, text in sorted(SEEDS.items()):
        with open(os.path.join(OUT, name + ".bin"), "wb") as f:
            f.write(struct.pack("<d", 65.4) + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
