#pragma once

#include <IImageLoader.h>

namespace irr::io {
class IFileSystem;
}
namespace irr::video {
class IVideoDriver;
}

struct DecodedImage;

// The engine's image loader for ".dds" files (the engine has none). Registered with the video
// driver at start-up, which then owns it; it makes its images through that driver, so it
// never outlives the driver it points to.
class DdsImageLoader : public irr::video::IImageLoader
{
public:
    explicit DdsImageLoader(irr::video::IVideoDriver* driver) : m_driver(driver) {}

    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    bool isALoadableFileFormat(irr::io::IReadFile* file) const override;
    // Safe on a job thread: it reads the file, decodes it and makes a plain image.
    irr::video::IImage* loadImage(irr::io::IReadFile* file) const override;

    // A plain engine image holding decoded pixels, or null.
    static irr::video::IImage* createImage(irr::video::IVideoDriver* driver, const DecodedImage& decoded);

private:
    irr::video::IVideoDriver* m_driver;
};

// Creates the loader and hands it to the driver, which keeps the only reference; when the
// game's current device owns the driver, also guards its file system's ".dds" files.
void registerDdsImageLoader(irr::video::IVideoDriver* driver);
// The driver guesses at a file no loader of its extension reads by handing it to every other
// loader, and some of the engine's read far past a short file. A ".dds" file our loader
// refuses is refused: opened through the file system, it reads as zeros once refused, which no
// other loader takes for an image. Adds, in front of the file system's archives, the one
// archive that does this (once per file system).
void guardDdsFiles(irr::io::IFileSystem* fileSystem);
