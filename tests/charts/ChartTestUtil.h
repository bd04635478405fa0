// Helpers of the chart tests: drawing a chart into a bitmap and saving it for a look.
#pragma once

#include <filesystem>
#include <string>

#include "charts/pack/Chart.h"
#include "toolkit/Bitmap.h"

namespace vx::charttest {

inline TBitmap Render(TChart& chart, int width, int height) {
    TBitmap bmp(width, height, clWhite);
    chart.Draw(bmp.Canvas(), bmp.BoundsRect());
    bmp.Canvas().Backend().Flush();
    return bmp;
}

inline void SaveOutput(const TBitmap& bmp, const std::string& name) {
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    bmp.SavePngFile(std::string(VX_TEST_OUTPUT_DIR) + "/" + name);
}

}  // namespace vx::charttest
