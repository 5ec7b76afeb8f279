/*
 * Turns the bytes of a DDS file into a DecodedImage, or reports the image's size from the header
 * alone. Both entry points go through readHeader, which leaves the reader at the image data and
 * bounds both sides, so the size sums after it need no overflow checks. decodeDds then takes the
 * block path or the plain path by the pixel format's flags. Both fill one A8R8G8B8 word per pixel
 * and say whether alpha counts, which settles the output format. Each refusal logs one line and
 * returns false before the caller's output is touched.
 */
#include "content/texture/DdsDecoder.h"

#include "core/log/Log.h"
#include "core/util/ByteReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace {

constexpr std::uint32_t kMagic = 0x20534444; // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;

// Bits of PixelFormat::flags. They decide which of the other fields count: a mask can hold a value
// and still be ignored because its bit is clear.
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kAlphaOnly = 0x2;
constexpr std::uint32_t kFourCc = 0x4;
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kLuminance = 0x20000;

// The first character lands in the lowest byte, the same order as in kMagic, where 'D' (0x44) is
// lowest, so the result compares directly with a word read from the header.
constexpr std::uint32_t fourCc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16
           | static_cast<std::uint32_t>(d) << 24;
}

// With kFourCc set only fourCc is looked at; without it, bitCount and the masks describe the
// pixels.
struct PixelFormat
{
    std::uint32_t flags = 0;
    std::uint32_t fourCc = 0;
    std::uint32_t bitCount = 0;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
};

// Returns false in every case, so a caller can log and fail in one return statement. A null file
// name is printed as empty.
bool refuse(const char* fileName, const char* reason)
{
    logFormat("ERROR: Could not load DDS image %s: %s", fileName ? fileName : "", reason);
    return false;
}

// Working pixels are A8R8G8B8 words; the opaque form is made from them at the end.
void storeArgb(std::vector<std::uint32_t>& argb, irr::u32 width, irr::u32 x, irr::u32 y, std::uint32_t colour)
{
    argb[static_cast<std::size_t>(y) * width + x] = colour;
}

std::uint32_t expand565(std::uint16_t c)
{
    const std::uint32_t r = (c >> 11) & 0x1F;
    const std::uint32_t g = (c >> 5) & 0x3F;
    const std::uint32_t b = c & 0x1F;
    // The top bits of each channel are repeated in its low bits so that full scale stays full: red
    // 31 gives 248 | 7 = 255, where a bare shift would stop at 248. Red 16 gives 128 | 4 = 132.
    return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Weighted mean of two colours, channel by channel, rounded down; the result is always opaque. The
// weights must add up to div, or a channel could pass 255 and spill into the next one. 255 and 0
// with weights 2 and 1 over 3 give 170.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t wa, std::uint32_t wb, std::uint32_t div)
{
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t ca = (a >> shift) & 0xFF;
        const std::uint32_t cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

// A colour block; with fourColours clear (DXT1 with c0 <= c1) index 3 is transparent black.
// Returns whether a transparent texel was produced.
bool decodeColourBlock(const unsigned char* p, bool dxt1, std::array<std::uint32_t, 16>& texels)
{
    const std::uint16_t c0 = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    const std::uint16_t c1 = static_cast<std::uint16_t>(p[2] | p[3] << 8);
    std::array<std::uint32_t, 4> palette{expand565(c0), expand565(c1), 0, 0};
    // In DXT1 the order of the two end colours, compared as raw 16-bit values, selects the
    // palette. DXT3 and DXT5 keep four colours whatever the order, since their alpha is stored
    // apart.
    const bool fourColours = !dxt1 || c0 > c1;
    if (fourColours) {
        palette[2] = mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0;
    }
    bool transparent = false;
    const std::uint32_t bits = static_cast<std::uint32_t>(p[4]) | static_cast<std::uint32_t>(p[5]) << 8
                               | static_cast<std::uint32_t>(p[6]) << 16 | static_cast<std::uint32_t>(p[7]) << 24;
    for (int i = 0; i < 16; ++i) {
        // Two bits per texel, lowest bits first, row by row: texel 5 (second row, second column)
        // uses bits 10 and 11.
        const std::uint32_t index = (bits >> (2 * i)) & 3;
        texels[i] = palette[index];
        // Noted only when a texel really uses index 3, so a DXT1 block in three-colour mode
        // without such a texel still counts as opaque.
        transparent |= !fourColours && index == 3;
    }
    return transparent;
}

void applyExplicitAlpha(const unsigned char* p, std::array<std::uint32_t, 16>& texels)
{
    for (int i = 0; i < 16; ++i) {
        // Two texels share a byte, the even one in the low half. Multiplying by 17 spreads 0 to 15
        // evenly over 0 to 255: 8 becomes 136 and 15 becomes 255.
        const std::uint32_t nibble = (p[i / 2] >> ((i & 1) * 4)) & 0xF;
        texels[i] = (texels[i] & 0x00FFFFFFu) | (nibble * 17) << 24;
    }
}

void applyInterpolatedAlpha(const unsigned char* p, std::array<std::uint32_t, 16>& texels)
{
    std::array<std::uint32_t, 8> alpha{p[0], p[1]};
    // The order of the two end values selects the table: six steps between them, or four steps
    // plus exact 0 and 255. Equal values take the second form. With ends 255 and 0, entry 2 is 6 *
    // 255 / 7 = 218.
    if (alpha[0] > alpha[1]) {
        for (std::uint32_t i = 1; i < 7; ++i)
            alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
    } else {
        for (std::uint32_t i = 1; i < 5; ++i)
            alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // Sixteen 3-bit indices fill 48 bits and some straddle two bytes, so they are gathered in one
    // 64-bit word first, lowest byte first.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<std::uint64_t>(p[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        texels[i] = (texels[i] & 0x00FFFFFFu) | alpha[(bits >> (3 * i)) & 7] << 24;
}

bool decodeBlocks(ByteReader& in, const PixelFormat& pf, irr::u32 width, irr::u32 height, const char* fileName,
                  std::vector<std::uint32_t>& argb, bool& hasAlpha)
{
    const bool dxt1 = pf.fourCc == fourCc('D', 'X', 'T', '1');
    const bool dxt3 = pf.fourCc == fourCc('D', 'X', 'T', '3');
    const bool dxt5 = pf.fourCc == fourCc('D', 'X', 'T', '5');
    if (!dxt1 && !dxt3 && !dxt5)
        return refuse(fileName, "unsupported compression (only DXT1, DXT3 and DXT5)");
    const std::size_t blockBytes = dxt1 ? 8 : 16;
    // Rounded up, because a partly covered block is stored whole: a width of 5 takes 2 blocks.
    const irr::u32 blocksWide = (width + 3) / 4;
    const irr::u32 blocksHigh = (height + 3) / 4;
    const unsigned char* data = in.take(static_cast<std::size_t>(blocksWide) * blocksHigh * blockBytes);
    if (!data)
        return refuse(fileName, "file ends inside the image data");
    argb.assign(static_cast<std::size_t>(width) * height, 0);
    // DXT3 and DXT5 count as having alpha even if every texel turns out opaque; DXT1 starts as
    // opaque and changes with the first transparent texel.
    hasAlpha = !dxt1;
    std::array<std::uint32_t, 16> texels{};
    for (irr::u32 by = 0; by < blocksHigh; ++by) {
        for (irr::u32 bx = 0; bx < blocksWide; ++bx, data += blockBytes) {
            if (dxt1) {
                hasAlpha |= decodeColourBlock(data, true, texels);
            } else {
                // The alpha half comes first in the block and the colour half 8 bytes later.
                // Colours must be decoded first: they overwrite the whole texel, while the alpha
                // step replaces only its top byte.
                decodeColourBlock(data + 8, false, texels);
                if (dxt3)
                    applyExplicitAlpha(data, texels);
                else
                    applyInterpolatedAlpha(data, texels);
            }
            // Texels of edge blocks that lie beyond the image are dropped. At width 5, the second
            // block of a row stores only its first column.
            for (irr::u32 ty = 0; ty < 4 && by * 4 + ty < height; ++ty)
                for (irr::u32 tx = 0; tx < 4 && bx * 4 + tx < width; ++tx)
                    storeArgb(argb, width, bx * 4 + tx, by * 4 + ty, texels[ty * 4 + tx]);
        }
    }
    return true;
}

std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask, std::uint32_t fallback)
{
    // Must come before the shift: an empty mask has 32 trailing zeros, and its largest value of 0
    // would be divided by below.
    if (!mask)
        return fallback;
    const int shift = std::countr_zero(mask);
    const std::uint32_t maxValue = mask >> shift;
    // Scales the mask's range to 0..255 with rounding: 16 under a 5-bit mask gives (16 * 255 + 15)
    // / 31 = 132. The product is 64-bit because a mask may cover all 32 bits. The masked value
    // never exceeds maxValue, so the result never exceeds 255.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 + maxValue / 2)
                                      / maxValue);
}

bool decodeUncompressed(ByteReader& in, const PixelFormat& pf, irr::u32 width, irr::u32 height, const char* fileName,
                        std::vector<std::uint32_t>& argb, bool& hasAlpha)
{
    const std::uint32_t bits = pf.bitCount;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refuse(fileName, "unsupported bit count");
    const bool luminance = (pf.flags & kLuminance) != 0;
    const bool alphaOnly = (pf.flags & kAlphaOnly) != 0 && !(pf.flags & (kRgb | kLuminance));
    // The fourth mask counts only if the flags declare alpha; otherwise the pixels are opaque
    // whatever the mask holds.
    const std::uint32_t alphaMask = (pf.flags & (kAlphaPixels | kAlphaOnly)) ? pf.masks[3] : 0;
    if (!alphaOnly && !pf.masks[0] && !pf.masks[1] && !pf.masks[2])
        return refuse(fileName, "no colour channels");
    hasAlpha = alphaMask != 0;
    const std::size_t bytesPerPixel = bits / 8;
    // Rows are taken as following one another without padding; the header's pitch plays no part.
    const unsigned char* data = in.take(static_cast<std::size_t>(width) * height * bytesPerPixel);
    if (!data)
        return refuse(fileName, "file ends inside the image data");
    argb.assign(static_cast<std::size_t>(width) * height, 0);
    for (irr::u32 y = 0; y < height; ++y) {
        for (irr::u32 x = 0; x < width; ++x, data += bytesPerPixel) {
            std::uint32_t pixel = 0;
            // The lowest byte comes first, so mask bits 0 to 7 refer to the pixel's first byte at
            // every pixel size.
            for (std::size_t b = 0; b < bytesPerPixel; ++b)
                pixel |= static_cast<std::uint32_t>(data[b]) << (8 * b);
            std::uint32_t r, g, b;
            if (alphaOnly) {
                // A pixel that carries only alpha is given white as its colour.
                r = g = b = 255;
            } else if (luminance) {
                r = g = b = channel(pixel, pf.masks[0], 0);
            } else {
                r = channel(pixel, pf.masks[0], 0);
                g = channel(pixel, pf.masks[1], 0);
                b = channel(pixel, pf.masks[2], 0);
            }
            const std::uint32_t a = channel(pixel, alphaMask, 255);
            storeArgb(argb, width, x, y, a << 24 | r << 16 | g << 8 | b);
        }
    }
    return true;
}

} // namespace

namespace {

struct Header
{
    irr::u32 width = 0, height = 0;
    PixelFormat pf;
};

// Reads and checks the 128 bytes before the image data; false, with the decoder's log line.
bool readHeader(ByteReader& in, const char* fileName, Header& header)
{
    std::uint32_t magic = 0, headerSize = 0, flags = 0, height = 0, width = 0;
    in.u32(magic);
    in.u32(headerSize);
    in.u32(flags);
    // Height comes before width in the file.
    in.u32(height);
    in.u32(width);
    in.skip(4 + 4 + 4 + 44); // pitch, depth, mip count, reserved
    std::uint32_t pfSize = 0;
    PixelFormat& pf = header.pf;
    in.u32(pfSize);
    in.u32(pf.flags);
    in.u32(pf.fourCc);
    in.u32(pf.bitCount);
    for (std::uint32_t& mask : pf.masks)
        in.u32(mask);
    in.skip(20); // caps and reserved
    // One check for all the reads and skips above, which add up to 20 + 56 + 32 + 20 = 128 bytes.
    // It comes before the fields are judged, so that a cut-off file is reported as short and not
    // as having a bad field.
    if (in.failed())
        return refuse(fileName, "file shorter than its header");
    if (magic != kMagic)
        return refuse(fileName, "not a DDS file");
    if (headerSize != kHeaderSize || pfSize != kPixelFormatSize)
        return refuse(fileName, "bad header size");
    // Keeps every later size product small: 16384 * 16384 pixels of 4 bytes are 2^30 bytes. It
    // also rules out empty images, which lets imageBytes use 0 to mean a refused format.
    if (width == 0 || height == 0 || width > kDdsMaxSide || height > kDdsMaxSide)
        return refuse(fileName, "image size out of range");
    header.width = width;
    header.height = height;
    return true;
}

// The bytes of the first image that the header declares; 0 for a format the decoder refuses.
std::size_t imageBytes(const Header& header)
{
    const PixelFormat& pf = header.pf;
    if (pf.flags & kFourCc) {
        const bool dxt1 = pf.fourCc == fourCc('D', 'X', 'T', '1');
        if (!dxt1 && pf.fourCc != fourCc('D', 'X', 'T', '3') && pf.fourCc != fourCc('D', 'X', 'T', '5'))
            return 0;
        // Must agree with the count decodeBlocks takes: a 5 x 5 DXT1 image has 2 * 2 blocks of 8
        // bytes, 32 in all.
        return static_cast<std::size_t>((header.width + 3) / 4) * ((header.height + 3) / 4) * (dxt1 ? 8 : 16);
    }
    if (pf.bitCount != 8 && pf.bitCount != 16 && pf.bitCount != 24 && pf.bitCount != 32)
        return 0;
    return static_cast<std::size_t>(header.width) * header.height * (pf.bitCount / 8);
}

} // namespace

bool peekDdsImage(const void* header, std::size_t headerSize, std::uint64_t fileSize, const char* fileName,
                  irr::u32& width, irr::u32& height)
{
    ByteReader in(header, headerSize);
    Header read;
    if (!readHeader(in, fileName, read))
        return false;
    const std::size_t bytes = imageBytes(read);
    if (bytes == 0)
        return refuse(fileName, "unsupported pixel format");
    // The length is passed in separately because the buffer need hold only the header; the
    // reader's offset now stands at the first image byte.
    if (fileSize < in.offset() + static_cast<std::uint64_t>(bytes))
        return refuse(fileName, "file ends inside the image data");
    width = read.width;
    height = read.height;
    return true;
}

bool decodeDds(const void* data, std::size_t size, const char* fileName, DecodedImage& out)
{
    ByteReader in(data, size);
    Header header;
    if (!readHeader(in, fileName, header))
        return false;
    const irr::u32 width = header.width, height = header.height;
    const PixelFormat& pf = header.pf;

    // Sized only once the data behind it has been found, so a header alone allocates nothing.
    std::vector<std::uint32_t> argb;
    bool hasAlpha = false;
    const bool ok = (pf.flags & kFourCc) ? decodeBlocks(in, pf, width, height, fileName, argb, hasAlpha)
                                         : decodeUncompressed(in, pf, width, height, fileName, argb, hasAlpha);
    if (!ok)
        return false;

    out.width = width;
    out.height = height;
    if (hasAlpha) {
        out.format = irr::video::ECF_A8R8G8B8;
        // Written lowest byte first, which gives blue, green, red, alpha: 0x80FF0000 becomes 00 00
        // FF 80.
        out.pixels.resize(argb.size() * 4);
        for (std::size_t i = 0; i < argb.size(); ++i)
            for (int b = 0; b < 4; ++b)
                out.pixels[i * 4 + b] = static_cast<irr::u8>(argb[i] >> (8 * b));
    } else {
        out.format = irr::video::ECF_R8G8B8;
        // Dropping the top byte loses nothing here: without hasAlpha, each pixel's alpha is 255.
        out.pixels.resize(argb.size() * 3);
        for (std::size_t i = 0; i < argb.size(); ++i) {
            out.pixels[i * 3 + 0] = static_cast<irr::u8>(argb[i] >> 16);
            out.pixels[i * 3 + 1] = static_cast<irr::u8>(argb[i] >> 8);
            out.pixels[i * 3 + 2] = static_cast<irr::u8>(argb[i]);
        }
    }
    return true;
}
