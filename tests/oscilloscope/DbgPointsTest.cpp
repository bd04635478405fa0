/*
 * Checks how debug marks are laid out, kept in a list and painted. The first two tests call the
 * layout function alone with points near the edges of a plot at 10..210 by 10..110. The third test
 * works on the mark list through its keys, and the last one paints a list into a bitmap and reads
 * single pixels back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "oscilloscope/panel/DbgPoints.h"
#include "toolkit/Bitmap.h"

namespace vx {
namespace {

const TRect kPlot{10, 10, 210, 110};

TEST(DbgPointsTest, CircleTouchingTheBorderIsNotDrawn) {
    // A circle covers nine pixels each way, from X - 4 up to but not including X + 5. At X = 15 it
    // starts at 11 and is drawn; at 14 it would start at 10, the plot's own edge, and is dropped.
    // At the right an end of 210 (X = 205) still passes and 211 does not.
    struct Case {
        int X, Y;
        bool Drawn;
    };
    const Case cases[] = {{15, 50, true},  {14, 50, false},  {205, 50, true},  {206, 50, false},
                          {100, 15, true}, {100, 14, false}, {100, 105, true}, {100, 106, false}};
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        const auto l = LayoutDbgPoint(c.X, c.Y, kPlot, false, 0, 0, 0);
        EXPECT_EQ(l.has_value(), c.Drawn);
        if (l) {
            EXPECT_EQ(l->Circle, (TRect{c.X - 4, c.Y - 4, c.X + 5, c.Y + 5}));
        }
    }
}

// Corners run clockwise: 0 above left, 1 above right, 2 below right, 3 below left. Each axis flips
// on its own. At X = 30 a left label would start at -10, so it moves to 39..79; at Y = 20 an upper
// one would start at 6, so it moves to 29..43. The box is two pixels taller than the text.
TEST(DbgPointsTest, LabelTurnsToStayInsideThePlot) {
    struct Case {
        const char* Name;
        int X, Y;
        std::uint8_t Asked, Drawn;
        TRect Label;
    };
    // A label 40 x 12.
    const Case cases[] = {
        {"above left", 100, 60, 0, 0, {60, 46, 100, 60}},
        {"above left at the left border", 30, 60, 0, 1, {39, 46, 79, 60}},
        {"below left at the left border", 30, 60, 3, 2, {39, 69, 79, 83}},
        {"above right at the right border", 180, 60, 1, 0, {140, 46, 180, 60}},
        {"above right at the top", 100, 20, 1, 2, {109, 29, 149, 43}},
        {"below left at the bottom", 100, 95, 3, 0, {60, 81, 100, 95}},
        {"above left in the top left corner", 30, 20, 0, 2, {39, 29, 79, 43}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto l = LayoutDbgPoint(c.X, c.Y, kPlot, true, 40, 12, c.Asked);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Corner, c.Drawn);
        EXPECT_EQ(l->Label, c.Label);
    }
}

TEST(DbgPointsTest, KeysClearAndHideTheirOwnMarks) {
    TDbgPoints p;
    EXPECT_FALSE(p.Clear(-1));  // nothing to clear
    EXPECT_TRUE(p.Add(0, "a", true, 1, 0, clRed, 1, 0.1));
    p.Add(1, "b", true, 2, 0, clRed, 2, 0.2);
    p.Add(2, "c", true, 1, 0, clRed, 3, 0.3);
    p.Add(3, "d", true, 3, 0, clRed, 4, 0.4);
    EXPECT_FALSE(p.Clear(7));             // no mark of that key: no repaint
    EXPECT_TRUE(p.SetVisible(7, false));  // hiding always repaints
    // Key 2 belongs to "b" alone, so the mark at index 1 is the one hidden.
    EXPECT_TRUE(p.SetVisible(2, false));
    EXPECT_FALSE(p.Points()[1].Visible);
    // Key 1 is shared by "a" and "c", so both go at once; -1 further down clears whatever is left.
    EXPECT_TRUE(p.Clear(1));
    ASSERT_EQ(p.Points().size(), 2u);
    EXPECT_EQ(p.Points()[0].Text, "b");  // the order kept
    EXPECT_EQ(p.Points()[1].Text, "d");
    EXPECT_TRUE(p.Clear(-1));
    EXPECT_TRUE(p.Points().empty());
}

TEST(DbgPointsTest, DrawsVisibleMarksOnTheirChannelsAxes) {
    TBitmap bmp(220, 120, clWhite);
    TDbgPoints p;
    // Time 0..1 over the plot's width; channel c's value v at 100 - v - 10 c.
    p.Add(0, "УОЗ", true, 1, 1, clRed, 30, 0.25);
    p.Add(1, "", true, 1, 0, kDbgChartColor, 30, 0.5);
    p.Add(0, "", false, 2, 0, clBlue, 50, 0.75);  // hidden
    p.Add(0, "", true, 2, 0, clBlue, 50, 0.999);  // touches the right border
    // These stand in for the chart's axes. The first mark lands at x = 10 + 0.25 * 200 = 60 and y
    // = 100 - 30 = 70, the pixel tested below.
    const auto toX = [](double t) { return 10 + static_cast<int>(t * 200); };
    const auto toY = [](std::uint8_t c, double v) { return 100 - static_cast<int>(v) - 10 * c; };
    p.Draw(bmp.Canvas(), kPlot, clYellow, toX, toY);
    bmp.Canvas().Backend().Flush();
    EXPECT_EQ(bmp.Pixel(60, 70), clRed);
    EXPECT_EQ(bmp.Pixel(110, 60), clYellow);  // the chart's colour
    EXPECT_EQ(bmp.Pixel(160, 50), clWhite);   // hidden
    EXPECT_EQ(bmp.Pixel(209, 50), clWhite);   // not drawn at all
    // The label of the mark at (60, 70) starts at x = 69 and ends at y = 70, so this pixel lies
    // inside its box.
    EXPECT_NE(bmp.Pixel(72, 60), clWhite);    // the label box above right
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    bmp.SavePngFile(std::string(VX_TEST_OUTPUT_DIR) + "/osc_dbg_points.png");
}

}  // namespace
}  // namespace vx
