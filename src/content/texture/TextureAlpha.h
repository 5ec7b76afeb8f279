#pragma once

// Whether a texture's file holds transparency. Our DDS loader gives every texture 32-bit
// colour, so the texture's format cannot tell; the answer comes from the file the texture was
// loaded from, read once per path and remembered. Main thread.

namespace irr::io {
class IFileSystem;
}
namespace irr::video {
class ITexture;
}

// A DDS file counts when its decoder keeps an alpha channel for it (an alpha mask, DXT3,
// DXT5, DXT1 with its transparent colour); any
// other texture, and one whose file cannot be read (a render target), by its colour format.
bool textureFileHasAlpha(irr::io::IFileSystem* files, irr::video::ITexture* texture);
// Forgets what was read, for files that changed on disk.
void forgetTextureAlpha();
