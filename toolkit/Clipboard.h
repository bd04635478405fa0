// The clipboard in the program's terms: Unicode text, a bitmap, and SVG where a metafile
// would go.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/Bitmap.h"

namespace vx {

// utf8 is put on the clipboard as Unicode text.
void SetClipboardText(std::string_view utf8);
std::string ClipboardText();
void SetClipboardBitmap(const TBitmap& bitmap);
// An SVG document (UTF-8) under the image/svg+xml type.
void SetClipboardSvg(std::string_view svg);
// The SVG document on the clipboard; empty when none.
std::string ClipboardSvg();

}  // namespace vx
