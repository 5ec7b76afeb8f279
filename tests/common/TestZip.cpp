/*
 * Builds zip archives and picture bytes in memory. makeZip writes each local header and its data
 * into one string while gathering the matching directory records in another, then joins them and
 * closes with the end record. repeatFirstRecord reads such an archive back and relies on that
 * layout, while deflatedZeros makes a stream that can serve as an entry's packed bytes. Zip
 * numbers go out low byte first, PNG and JPEG numbers high byte first.
 */
#include "common/TestZip.h"

#include <zlib.h>

namespace test {

namespace {

void put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x04034b50 comes out as the bytes 50 4b 03 04, which start a local header.
void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string rawDeflate(const std::string& data)
{
    z_stream stream{};
    // Negative window bits leave out the zlib header and checksum, since a zip entry holds a bare
    // deflate stream.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound is large enough for a single deflate call to finish the stream; the string is then
    // cut to the bytes written.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

std::string makeZip(const std::vector<ZipFile>& files)
{
    std::string out, directory;
    for (const ZipFile& file : files) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const bool deflated = file.method == 8;
        // Ready-made packed bytes win over the method, so an entry can carry a stream that does
        // not match its data.
        const std::string packed = !file.packed.empty() ? file.packed : deflated ? rawDeflate(file.data) : file.data;
        const std::uint32_t size = file.claimedSize ? file.claimedSize : static_cast<std::uint32_t>(file.data.size());
        // A stored entry has equal sizes, so a claim changes both: 10 bytes claimed as 99 give 99
        // and 99. A deflated entry keeps its true packed size and misstates only the unpacked one.
        const std::uint32_t compressed =
            file.claimedSize && !deflated ? file.claimedSize : static_cast<std::uint32_t>(packed.size());
        const auto crc = static_cast<std::uint32_t>(
            ::crc32(0L, reinterpret_cast<const Bytef*>(file.data.data()), static_cast<uInt>(file.data.size())));
        // Both headers share the fields from the version needed to the extra length; the directory
        // form adds the maker's version in front and the comment, disk, attribute and offset
        // fields behind. One writer keeps the two in agreement.
        auto header = [&](std::string& to, bool central) {
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(to, 20);
            put16(to, 20);
            put16(to, file.flags);
            put16(to, file.method);
            put32(to, 0);
            put32(to, crc);
            put32(to, compressed);
            put32(to, size);
            put16(to, static_cast<std::uint32_t>(file.name.size()));
            put16(to, 0);
            if (central) {
                put16(to, 0);
                put16(to, 0);
                put16(to, 0);
                put32(to, 0);
                // Taken before the local header was appended, so it points at that header and not
                // at the data.
                put32(to, offset);
            }
            to += file.name;
        };
        header(out, false);
        out += packed;
        header(directory, true);
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(files.size()));
    put16(out, static_cast<std::uint32_t>(files.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

std::string deflatedZeros(std::uint64_t size)
{
    auto pack = [](std::uint64_t count, int flush) {
        z_stream stream{};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        const std::string zeros(static_cast<std::size_t>(count), '\0');
        // The extra 16 bytes leave room for the marker a flush adds, which the bound for a
        // finished stream need not cover.
        std::string out(deflateBound(&stream, zeros.size()) + 16, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    };
    constexpr std::uint64_t kChunk = 1u << 20;
    // A full flush leaves the stream open and forgets earlier input, which is what allows the same
    // bytes to be repeated.
    const std::string chunk = pack(kChunk, Z_FULL_FLUSH);
    std::string out;
    for (std::uint64_t left = size; left >= kChunk; left -= kChunk)
        out += chunk;
    // The remainder carries the final block, so it is added even when empty. For 2,621,440 bytes
    // the loop adds two chunks and this packs the last 524,288.
    return out + pack(size % kChunk, Z_FINISH);
}

std::string repeatFirstRecord(const std::string& zip, int copies)
{
    auto le = [&zip](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(zip[at + static_cast<std::size_t>(i)]);
        return v;
    };
    // The end record is 22 bytes when the archive has no comment, so it is found by counting back
    // from the end.
    const std::size_t end = zip.size() - 22;
    const std::size_t directory = le(end + 16, 4);
    // A directory record is 46 fixed bytes followed by its name, extra field and comment, whose
    // lengths lie at 28, 30 and 32.
    const std::size_t recordSize = 46 + le(directory + 28, 2) + le(directory + 30, 2) + le(directory + 32, 2);
    const std::string record = zip.substr(directory, recordSize);
    std::string out = zip.substr(0, end);
    // The loop starts at 1 because the archive already holds one copy. Inserting at the
    // directory's start moves no local header, so the recorded offsets stay right.
    for (int i = 1; i < copies; ++i)
        out.insert(directory, record);
    std::string tail = zip.substr(end);
    const std::uint32_t count = le(end + 10, 2) + static_cast<std::uint32_t>(copies - 1);
    const std::uint32_t size = le(end + 12, 4) + static_cast<std::uint32_t>((copies - 1) * recordSize);
    // Both entry counts change together, for this disk and for the whole archive: 3 files with
    // copies at 4 give 6.
    tail[8] = tail[10] = static_cast<char>(count & 0xFF);
    tail[9] = tail[11] = static_cast<char>(count >> 8);
    for (int i = 0; i < 4; ++i)
        tail[12 + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return out + tail;
}

std::string pngPicture(std::uint32_t width, std::uint32_t height, std::uint8_t shade)
{
    auto be32 = [](std::string& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto chunk = [&be32](std::string& out, const char* type, const std::string& body) {
        be32(out, static_cast<std::uint32_t>(body.size()));
        // The checksum covers the type and the body but not the length before them.
        const std::string named = type + body;
        out += named;
        be32(out, static_cast<std::uint32_t>(
                      ::crc32(0L, reinterpret_cast<const Bytef*>(named.data()), static_cast<uInt>(named.size()))));
    };
    std::string header;
    be32(header, width);
    be32(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, not interlaced
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row opens with a filter byte, 0 for unfiltered, so 3 by 2 pixels make 2 * (1 + 9) =
        // 20 bytes.
        rows += '\0';
        for (std::uint32_t x = 0; x < width; ++x)
            rows += std::string{static_cast<char>(shade), '\0', '\0'};
    }
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf packedSize = static_cast<uLongf>(packed.size());
    // Unlike zip entries, PNG image data keeps the zlib wrapper, so the plain compress call fits.
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

std::string pngHeader(std::uint32_t width, std::uint32_t height)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    // The length says 13, but the output stops after width and height, 24 bytes in all.
    out += std::string("\0\0\0\x0dIHDR", 8);
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    return out;
}

std::string jpegHeader(std::uint32_t width, std::uint32_t height)
{
    // SOI, an APP0 segment to skip, then the frame.
    std::string out("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08", 13);
    // A JPEG frame gives height before width, 16 bits each, so larger values lose their upper
    // bits.
    for (std::uint32_t v : {height, width}) {
        out += static_cast<char>((v >> 8) & 0xFF);
        out += static_cast<char>(v & 0xFF);
    }
    // The zeros fill the frame to its stated length of 17: 2 for the length, 1 for precision, 4
    // for the dimensions and these 10.
    return out + std::string(10, '\0');
}

} // namespace test
