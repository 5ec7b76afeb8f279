#pragma once

#include <SColor.h>

// Whether the engine's colour format carries an alpha channel. Stock Irrlicht 1.8 has no
// compressed formats: our DDS loader decodes to A8R8G8B8, so a format alone cannot tell
// whether a texture's file had alpha (the texture registry's record of the file does).
inline bool colorFormatHasAlpha(irr::video::ECOLOR_FORMAT format)
{
    return format == irr::video::ECF_A1R5G5B5 || format == irr::video::ECF_A8R8G8B8
           || format == irr::video::ECF_A16B16G16R16F || format == irr::video::ECF_A32B32G32R32F;
}
