#pragma once

#include <dimension2d.h>

// The size of the X screen the game's window opens on, 0 x 0 without a display. The engine of
// this platform is built without the X extensions it would ask, so it reports no desktop size.
irr::core::dimension2du readDesktopSize();
