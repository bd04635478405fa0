// The pictures of the catalogue windows, drawn here and registered under their resource
// names on first use: the menus' setup and default entries, the select dialogs' check
// marks and the editors' button glyphs (two-glyph pictures carry the disabled look second).
// The background of every picture is its bottom-left colour, which is not drawn.
#pragma once

#include "toolkit/Bitmap.h"

namespace vx {

inline constexpr const char* kPmSensorSetup = "PM_SENSOR_SETUP";
inline constexpr const char* kPmOptionDefault = "PM_OPTION_DEFAULT";
inline constexpr const char* kPmSensorCheck = "PM_SENSOR_CHECK";
inline constexpr const char* kPmSensorUncheck = "PM_SENSOR_UNCHECK";

// Registers every picture once (later calls do nothing).
void RegisterCataloguePictures();
// The registered picture of that name (registering first); empty when unknown.
TBitmap CataloguePicture(const char* name);

}  // namespace vx
