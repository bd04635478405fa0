// Named pictures in place of the program's bitmap and cursor resources: each unit draws its
// own pictures (PNG data of ours) and registers them under the resource names the program
// uses when it starts. See-through pixels of cursor pictures carry the picture's
// transparent colour (by default the colour of its bottom-left pixel).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/Bitmap.h"
#include "toolkit/Geometry.h"

namespace vx {

struct TNamedPicture {
    TBitmap Picture;
    TPoint HotSpot;  // the active point when the picture serves as a cursor
};

// Registers or replaces a picture; names are matched without regard to ASCII case.
void RegisterPicture(std::string_view name, TBitmap picture, TPoint hotSpot = {});
// From PNG data (the program's own resources); false, and nothing registered, when it cannot be
// read.
bool RegisterPicture(std::string_view name, std::span<const std::uint8_t> data,
                     TPoint hotSpot = {});
// nullptr when no picture has that name.
const TNamedPicture* FindPicture(std::string_view name);

}  // namespace vx
