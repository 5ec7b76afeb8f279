#pragma once

// A workshop level's preview picture as a texture. Its bytes are walked whole first
// (checkWorkshopPicture) and then decoded by the one engine loader of the kind they are; no
// other loader of the engine sees them, and none is handed bytes it could fail on after sizing
// its pixels.

#include <path.h>

#include <string>

namespace irr {
namespace io {
class IFileSystem;
}
namespace video {
class IImage;
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace irr

// Decodes picture bytes with the engine's loader of their kind. Null, with reason, when the
// bytes are refused or the loader fails. The caller owns one reference.
irr::video::IImage* decodeWorkshopPicture(irr::video::IVideoDriver* driver, std::string bytes,
                                          const irr::io::path& name, std::string& reason);

// The texture of the picture at the path: the driver's own when it holds one of that name,
// else the file read through the file system (at most kWorkshopPictureCap bytes), decoded as
// above and added to the driver under the path. Null when there is no such file; null and one
// log line naming the path when it is refused.
irr::video::ITexture* loadWorkshopPreview(irr::video::IVideoDriver* driver, irr::io::IFileSystem* files,
                                          const irr::io::path& path);
