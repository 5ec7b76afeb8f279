#!/usr/bin/env python3
"""Writes the effect textures that the render pipeline and the object looks read, all under
Content/FX unless said otherwise:

    SphereJittered4.dds  4 x 4 offsets inside the unit sphere for the occlusion samples,
                         as colours (0.5 + v / 2), from a fixed seed
    RGBNoise.dds         64 x 64 independent noise in each channel, from a fixed seed
    ColorGradeLUT.png    the identity colour look-up: 16 slices of 16 x 16 side by side
                         (red across a slice, green down, blue by slice)
    WaterFoam.dds        64 x 64 white foam, its coverage in alpha: small flecks for rivers
    OceanFoam.dds        64 x 64 white foam in long crests across the texture, for open water
    BlorvinFlow0.dds     64 x 64 coat flow maps: the combing direction of each texel as
    BlorvinFlow1.dds     (0.5 + x / 2, 0.5 + y / 2) in red and green; 0 swirls down from a crown,
                         1 runs down with a wave
    FirstPersonFlow.dds  64 x 64 flow map of the player's own arms, in the same encoding:
                         combed from the shoulder down to the wrist, parting a little
                         either side of the arm's top line
    Content/Models/Editor/ZeroAlpha.dds
                         4 x 4 mid grey with alpha 0: "no flow, nothing on top" for water
    Content/Models/FX/SceneReflect_Forest.dds
    Content/Models/FX/SceneReflect_Clouds.dds
                         128 x 64 surroundings that water mirrors: sky above a tree line, and
                         sky with clouds

Every texture tiles across its edges. The same seed gives the same bytes, so the files only
change when this tool does.

    tools/content/make_fx_textures.py [REPO_ROOT]"""
import math
import random
import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402


def sphere_jittered(size=4, seed=4):
    rng = random.Random(seed)
    pixels = []
    for _ in range(size * size):
        while True:
            v = [rng.uniform(-1.0, 1.0) for _ in range(3)]
            length = sum(c * c for c in v) ** 0.5
            if 0.1 < length <= 1.0:
                break
        pixels.append(tuple(int(round((c * 0.5 + 0.5) * 255)) for c in v) + (255,))
    return write_dds.uncompressed(size, size, pixels)


def rgb_noise(size=64, seed=64):
    rng = random.Random(seed)
    pixels = [(rng.randrange(256), rng.randrange(256), rng.randrange(256), 255) for _ in range(size * size)]
    return write_dds.uncompressed(size, size, pixels)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def identity_lut(size=16):
    step = 255.0 / (size - 1)
    rows = []
    for g in range(size):
        row = []
        for b in range(size):
            for r in range(size):
                row += [int(round(r * step)), int(round(g * step)), int(round(b * step))]
        rows.append(row)
    return png(size * size, size, rows)


def tiling_noise(width, height, cells_x, cells_y, seed):
    """Smooth value noise in 0..1 that wraps at the edges: a lattice of cells_x x cells_y random
    values, blended with a smooth step."""
    rng = random.Random(seed)
    lattice = [[rng.random() for _ in range(cells_x)] for _ in range(cells_y)]

    def at(x, y):
        fx, fy = x * cells_x / width, y * cells_y / height
        x0, y0 = int(fx), int(fy)
        tx, ty = fx - x0, fy - y0
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        a = lattice[y0 % cells_y][x0 % cells_x]
        b = lattice[y0 % cells_y][(x0 + 1) % cells_x]
        c = lattice[(y0 + 1) % cells_y][x0 % cells_x]
        d = lattice[(y0 + 1) % cells_y][(x0 + 1) % cells_x]
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty

    return at


def foam(size, octaves, threshold, stretch, seed):
    layers = [tiling_noise(size, size, cells, cells * stretch, seed + i) for i, cells in enumerate(octaves)]
    pixels = []
    for y in range(size):
        for x in range(size):
            v = sum(layer(x, y) / (i + 1) for i, layer in enumerate(layers)) / sum(1 / (i + 1) for i in range(len(layers)))
            alpha = max(0.0, min(1.0, (v - threshold) / (1.0 - threshold) * 2.5))
            shade = int(round(225 + 30 * alpha))
            pixels.append((shade, shade, shade, int(round(alpha * 255))))
    return write_dds.uncompressed(size, size, pixels)


def flow_map(size, direction):
    pixels = []
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / size, (y + 0.5) / size
            dx, dy = direction(u, v)
            length = math.hypot(dx, dy) or 1.0
            dx, dy = dx / length, dy / length
            pixels.append((int(round((0.5 + dx / 2) * 255)), int(round((0.5 + dy / 2) * 255)), 128, 255))
    return write_dds.uncompressed(size, size, pixels)


def crown_swirl(u, v):
    # Away from the crown at the top middle, turning a little as it goes; wraps in u.
    return math.sin(2 * math.pi * u) * 0.6 + 0.25 * math.cos(2 * math.pi * v), 1.0


def wavy_fall(u, v):
    return 0.45 * math.sin(2 * math.pi * (2 * v + u)), 1.0


def arm_comb(u, v):
    # Down the arm (v), leaning away from the seam in the middle of u; wraps in u and v.
    return 0.3 * math.sin(2 * math.pi * u) + 0.1 * math.sin(2 * math.pi * v), 1.0


def zero_alpha(size=4):
    return write_dds.uncompressed(size, size, [(128, 128, 128, 0)] * (size * size))


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def forest_reflection(width=128, height=64, seed=7):
    sky_top, sky_low = (92, 150, 212), (190, 216, 236)
    leaves_far, leaves_near, ground = (52, 92, 60), (30, 64, 38), (40, 46, 30)
    ridge = tiling_noise(width, 1, 8, 1, seed)
    crowns = tiling_noise(width, 1, 32, 1, seed + 1)
    pixels = []
    for y in range(height):
        for x in range(width):
            line = height * (0.45 + 0.12 * ridge(x, 0) + 0.08 * crowns(x, 0))
            if y < line:
                colour = mix(sky_top, sky_low, y / line)
            elif y < height * 0.85:
                colour = mix(leaves_far, leaves_near, (y - line) / max(1.0, height * 0.85 - line))
            else:
                colour = ground
            pixels.append(colour + (255,))
    return write_dds.uncompressed(width, height, pixels, alpha=False)


def cloud_reflection(width=128, height=64, seed=11):
    sky_top, horizon, cloud = (70, 128, 200), (176, 206, 232), (246, 248, 252)
    layers = [tiling_noise(width, height, 8, 4, seed), tiling_noise(width, height, 16, 8, seed + 1)]
    pixels = []
    for y in range(height):
        for x in range(width):
            sky = mix(sky_top, horizon, y / (height - 1))
            density = 0.65 * layers[0](x, y) + 0.35 * layers[1](x, y)
            cover = max(0.0, min(1.0, (density - 0.5) * 3.0))
            pixels.append(mix(sky, cloud, cover) + (255,))
    return write_dds.uncompressed(width, height, pixels, alpha=False)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    content = root / "Content"
    files = {
        "FX/SphereJittered4.dds": sphere_jittered(),
        "FX/RGBNoise.dds": rgb_noise(),
        "FX/ColorGradeLUT.png": identity_lut(),
        "FX/WaterFoam.dds": foam(64, [4, 8, 16], 0.55, 1, seed=21),
        "FX/OceanFoam.dds": foam(64, [2, 4, 8], 0.5, 2, seed=31),
        "FX/BlorvinFlow0.dds": flow_map(64, crown_swirl),
        "FX/BlorvinFlow1.dds": flow_map(64, wavy_fall),
        "FX/FirstPersonFlow.dds": flow_map(64, arm_comb),
        "Models/Editor/ZeroAlpha.dds": zero_alpha(),
        "Models/FX/SceneReflect_Forest.dds": forest_reflection(),
        "Models/FX/SceneReflect_Clouds.dds": cloud_reflection(),
    }
    for name, data in files.items():
        path = content / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(path)


if __name__ == "__main__":
    main()
