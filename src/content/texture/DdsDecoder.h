#pragma once

#include <SColor.h>
#include <irrTypes.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The first image of a DDS file, decoded to one of the engine's colour formats: A8R8G8B8
// (4 bytes per pixel as the engine lays it out, blue first) when the file can hold
// transparency, R8G8B8 (red first) when it cannot, so that opaque files report an opaque
// format. Further mip levels, cube faces and volume slices are ignored.
struct DecodedImage
{
    irr::video::ECOLOR_FORMAT format = irr::video::ECF_A8R8G8B8;
    irr::u32 width = 0;
    irr::u32 height = 0;
    std::vector<irr::u8> pixels;
};

// Largest side accepted, so that a header cannot make us allocate more than its data backs.
constexpr irr::u32 kDdsMaxSide = 16384;

// Decodes uncompressed (8, 16, 24 and 32 bits per pixel by channel masks, luminance and alpha
// only) and DXT1/3/5 files. False, with one log line naming the file, for anything else or
// for a file shorter than its header promises.
bool decodeDds(const void* data, std::size_t size, const char* fileName, DecodedImage& out);

// The bytes before a DDS file's image data: enough for peekDdsImage to read.
constexpr std::size_t kDdsHeaderBytes = 128;
// The size of a file's first image, from its header and the file's length alone, under the
// decoder's own checks: false, with the decoder's log line, for a header it refuses or a file
// too short for the image declared. What is made of that size before decoding (a stand-in
// texture) is then never larger than what the file's data backs.
bool peekDdsImage(const void* header, std::size_t headerSize, std::uint64_t fileSize, const char* fileName,
                  irr::u32& width, irr::u32& height);
