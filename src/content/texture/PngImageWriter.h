#pragma once

#include <IImageWriter.h>

namespace irr::video {
class IVideoDriver;
}

// The engine's writer for ".png" files, in place of its own: the same pixels (RGBA where the
// image has alpha, RGB where it has none), deflated at zlib's fastest level after a plain
// per-row filter. The engine's writer deflates at the default level with the adaptive filter
// choice, which costs a frame's worth of time on a screenshot for a file a fifth smaller.
class PngImageWriter : public irr::video::IImageWriter
{
public:
    bool isAWriteableFileExtension(const irr::io::path& filename) const override;
    bool writeImage(irr::io::IWriteFile* file, irr::video::IImage* image, irr::u32 param = 0) const override;
};

// Creates the writer and hands it to the driver, which keeps the only reference and asks it
// before its own writers.
void registerPngImageWriter(irr::video::IVideoDriver* driver);
