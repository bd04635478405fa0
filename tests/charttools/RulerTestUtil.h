// Helpers of the ruler tests: a shown chart on a manual clock, a tool that logs its
// paints, and the screenshot folder.
#pragma once

#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "tests/charts/ToolTestUtil.h"
#include "toolkit/Bitmap.h"

namespace vx::rulertest {

using TLog = std::vector<std::string>;

using tooltest::TChartFixture;

// A light tool writing "name:draw" at each paint of the tool layer.
inline TChartCustomToolEx* AddPaintProbe(TChart& chart, const std::string& name, TLog& log) {
    auto* t = new TChartCustomToolEx;
    t->OnToolDraw = [&log, name](TChart&, TCanvas&) { log.push_back(name + ":draw"); };
    t->SetParentChart(&chart);
    return t;
}

inline void SaveOutput(const TBitmap& bmp, const std::string& name) {
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    bmp.SavePngFile(std::string(VX_TEST_OUTPUT_DIR) + "/" + name);
}

}  // namespace vx::rulertest
