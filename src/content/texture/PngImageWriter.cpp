/*
 * Writes an engine image to an open file as a PNG. writeImage copies the pixels out as RGB or
 * RGBA, filters each row, deflates all rows in one go and only then starts writing, so a failed
 * compression leaves the file untouched. writeChunk frames each part with its length and checksum,
 * using put32 for the numbers. A failed write ends the sequence and returns false, with what was
 * already written left in the file.
 */
#include "content/texture/PngImageWriter.h"

#include <IImage.h>
#include <IVideoDriver.h>
#include <IWriteFile.h>
#include <coreutil.h>

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

// Appends the highest byte first, the order PNG uses for its numbers: 258 becomes 0, 0, 1, 2.
void put32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// A chunk: its length, its type and data, and the CRC of the two.
bool writeChunk(irr::io::IWriteFile* file, const char* type, const unsigned char* data, std::size_t size)
{
    std::vector<unsigned char> head;
    put32(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // Skipped for an empty chunk: given a null buffer, zlib's crc32 returns its start value, which
    // would lose the checksum of the type that IEND needs.
    if (size > 0)
        crc = crc32(crc, data, static_cast<uInt>(size));
    std::vector<unsigned char> tail;
    put32(tail, static_cast<std::uint32_t>(crc));
    return file->write(head.data(), head.size()) == static_cast<irr::s32>(head.size())
           && (size == 0 || file->write(data, size) == static_cast<irr::s32>(size))
           && file->write(tail.data(), tail.size()) == static_cast<irr::s32>(tail.size());
}

} // namespace

bool PngImageWriter::isAWriteableFileExtension(const irr::io::path& filename) const
{
    return irr::core::hasFileExtension(filename, "png");
}

bool PngImageWriter::writeImage(irr::io::IWriteFile* file, irr::video::IImage* image, irr::u32) const
{
    if (!file || !image)
        return false;
    const irr::core::dimension2du size = image->getDimension();
    if (size.Width == 0 || size.Height == 0)
        return false;
    // The engine's writer keeps alpha for the formats that have it.
    const irr::video::ECOLOR_FORMAT format = image->getColorFormat();
    const bool alpha = format == irr::video::ECF_A8R8G8B8 || format == irr::video::ECF_A1R5G5B5;
    const std::size_t channels = alpha ? 4 : 3;
    // One extra byte for the filter type: a row of 10 pixels with alpha takes 41 bytes.
    const std::size_t rowBytes = 1 + channels * size.Width;

    // Each row starts with its filter, "Sub": a byte less the one a pixel before it.
    std::vector<unsigned char> rows(rowBytes * size.Height);
    std::vector<unsigned char> pixels(channels * size.Width);
    for (irr::u32 y = 0; y < size.Height; ++y) {
        for (irr::u32 x = 0; x < size.Width; ++x) {
            const irr::video::SColor c = image->getPixel(x, y);
            unsigned char* p = &pixels[channels * x];
            p[0] = static_cast<unsigned char>(c.getRed());
            p[1] = static_cast<unsigned char>(c.getGreen());
            p[2] = static_cast<unsigned char>(c.getBlue());
            if (alpha)
                p[3] = static_cast<unsigned char>(c.getAlpha());
        }
        unsigned char* row = &rows[rowBytes * y];
        row[0] = 1;
        // Differences are taken from the unfiltered copy, since the row itself already holds
        // differences. The first pixel has no left neighbour and subtracts 0. Results wrap modulo
        // 256, which a reader undoes by adding: 10 after 250 is stored as 16.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            row[1 + i] = static_cast<unsigned char>(pixels[i] - (i >= channels ? pixels[i - channels] : 0));
    }
    // Starts as the worst-case size for the buffer; compress2 replaces it with the real length,
    // which is what goes into IDAT, not packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_SPEED) != Z_OK)
        return false;

    std::vector<unsigned char> header;
    put32(header, size.Width);
    put32(header, size.Height);
    // 8 bits a channel; truecolour with or without alpha; deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, static_cast<unsigned char>(alpha ? 6 : 2), 0, 0, 0});
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return file->write(kSignature, sizeof(kSignature)) == static_cast<irr::s32>(sizeof(kSignature))
           && writeChunk(file, "IHDR", header.data(), header.size())
           && writeChunk(file, "IDAT", packed.data(), packedSize) && writeChunk(file, "IEND", nullptr, 0);
}

void registerPngImageWriter(irr::video::IVideoDriver* driver)
{
    if (!driver)
        return;
    auto* writer = new PngImageWriter();
    driver->addExternalImageWriter(writer);
    writer->drop(); // the driver keeps the only reference
}
