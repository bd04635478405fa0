// Helpers of the canvas tests: saving rendered pictures for review and reading pixels.
#pragma once

#include <filesystem>
#include <string>

#include "toolkit/Bitmap.h"

namespace vx::test {

// Saves the picture as <name>.png in the test output folder, for a reviewer to look at.
inline void SaveForReview(const TBitmap& bitmap, const std::string& name) {
    const std::filesystem::path dir = VX_TEST_OUTPUT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bitmap.SavePngFile((dir / (name + ".png")).string());
}

inline std::string OutputPath(const std::string& fileName) {
    const std::filesystem::path dir = VX_TEST_OUTPUT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / fileName).string();
}

// The smallest rectangle holding every pixel that differs from background.
inline TRect PaintedBounds(const TBitmap& b, TColor background) {
    TRect r{b.Width(), b.Height(), 0, 0};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != background) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.IsEmpty() ? TRect{} : r;
}

inline int CountPixels(const TBitmap& b, TColor color) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == color;
    return n;
}

}  // namespace vx::test
