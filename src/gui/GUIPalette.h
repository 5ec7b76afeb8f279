#pragma once

// The named colours the menus and dialog boxes are drawn in (ARGB).

#include <irrTypes.h>

namespace palette {

constexpr irr::u32 kWhite = 0xFFFFFFFF;
constexpr irr::u32 kGrey2 = 0xFF3C3C3C;
constexpr irr::u32 kGrey3 = 0xFF646464;
constexpr irr::u32 kGrey4 = 0xFFA0A0A0;
constexpr irr::u32 kGrey5 = 0xFFD2D2D2;
constexpr irr::u32 kGrey6 = 0xFFDCDCDC;
constexpr irr::u32 kOrange = 0xFFDB7512;
constexpr irr::u32 kLightBlue = 0xFF62A7CF;
constexpr irr::u32 kBlue = 0xFF2986BC;
constexpr irr::u32 kDarkBlue = 0xFF0D4C85;

} // namespace palette
