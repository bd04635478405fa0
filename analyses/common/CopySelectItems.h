// The main window's three copy-the-selection items (bitmap, metafile, text) as a window's
// chart selection enables them.
#pragma once

namespace vx {

struct TCopySelectItems {
    bool Bitmap = false, Metafile = false, Text = false;
    bool operator==(const TCopySelectItems&) const = default;
};

}  // namespace vx
