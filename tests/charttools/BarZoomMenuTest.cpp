// The scroll bar's zoom menu: its items, its placement and its painting.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>

#include "charts/framework/MenuEx.h"
#include "charts/tools/BarZoomMenu.h"
#include "toolkit/Bitmap.h"

namespace vx {
namespace {

// Zoom list 0.001 .. 10 with the view at 1 and the default 0.3 inserted.
void ShowZoomList(TScrollBarModel& bar) {
    bar.SetAxisDimension("с");
    bar.SetLiveParams(false, false, 0, 0, 0, 0.001, 10, kBarNaN);
    bar.SetAxisLenDef(0.3);
    // The view comes last, and the tests build on it: from 1 the next longer entry is 2.
    bar.SetViewLen(1);
}

TEST(BarZoomMenuTest, ItemsFollowTheZoomList) {
    TScrollBarModel bar;
    ShowZoomList(bar);
    TBarZoomMenu menu(bar);
    menu.Rebuild();
    TMenuItem& items = menu.Menu().Items();
    // Fatal on a mismatch, because the loop uses one index for both the menu items and ZoomLens.
    ASSERT_EQ(items.Count(), static_cast<int>(bar.ZoomLens.size()));
    for (int i = 0; i < items.Count(); ++i) {
        const TMenuItem& it = *items.Items(i);
        EXPECT_EQ(it.Tag, i);
        EXPECT_TRUE(it.RadioItem());
        EXPECT_EQ(it.Checked(), i == bar.ZoomIndex) << i;
        EXPECT_EQ(it.Caption(), bar.FormatLength(true, bar.ZoomLens[static_cast<std::size_t>(i)]));
        EXPECT_NE(it.Hint.find("удерживая Ctrl"), std::string::npos);
    }
    EXPECT_EQ(items.Items(bar.ZoomDefIndex)->Caption(), "0,3 с");

    // Choosing an entry sets the view length; the caller takes the focus.
    int chosen = 0;
    menu.OnChosen = [&] { ++chosen; };
    // The index is read before the click moves the view, so this picks the entry after 1, which is
    // 2.
    items.Items(bar.ZoomIndex + 1)->Click();
    EXPECT_DOUBLE_EQ(bar.ViewLen, 2);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(bar.ZoomMenuDirty) << "the new view rebuilt the list";
    // The click leaves the list marked dirty, so the items are rebuilt before their check mark is
    // compared with the new ZoomIndex.
    menu.Rebuild();
    EXPECT_TRUE(menu.Menu().Items().Items(bar.ZoomIndex)->Checked());
    EXPECT_DOUBLE_EQ(bar.ZoomLens[static_cast<std::size_t>(bar.ZoomIndex)], 2);
}

TEST(BarZoomMenuTest, OpensDownwardOnlyWithoutRoomAbove) {
    struct Case {
        TRect button;
        int height;
        TPoint point;
        bool upward;
    } cases[] = {
        {{100, 500, 140, 518}, 300, {120, 500}, true},
        {{100, 305, 140, 323}, 300, {120, 323}, false},  // 305 < 300 + 2 x 3
        {{100, 306, 140, 324}, 300, {120, 306}, true},
    };
    // The point is the middle of the button, (100 + 140) / 2 = 120, on its top edge when the menu
    // opens upward and on its bottom edge otherwise. A top of 306 is the first that leaves room
    // for 300 pixels and both margins.
    for (const auto& c : cases) {
        const TZoomMenuPlacement p = PlaceZoomMenu(c.button, c.height);
        EXPECT_EQ(p.Point.X, c.point.X);
        EXPECT_EQ(p.Point.Y, c.point.Y) << c.button.Top;
        EXPECT_EQ(p.Upward, c.upward) << c.button.Top;
    }
    TScrollBarModel bar;
    ShowZoomList(bar);
    TBarZoomMenu menu(bar);
    // A 1-2-5 series from 0.001 to 10 has 13 lengths, and the inserted 0.3 makes 14.
    EXPECT_EQ(menu.EstimatedHeight(), 14 * menu.ItemHeight());
}

TEST(BarZoomMenuTest, PaintedEntries) {
    TScrollBarModel bar;
    bar.SetAxisDimension("с");
    bar.SetAxisLenNextEnable(true);
    bar.DeferAxisLen = true;
    // The range has to be wide enough for the list to contain gaps, which are NaN entries; the
    // last check needs at least one.
    bar.SetLiveParams(false, false, 0, 0, 0, 1e-9, 1e9, kBarNaN);
    bar.SetAxisLenDef(0.3);
    bar.SetViewLen(1);
    // With the deferral switched on above, 20 is expected as the next length, at ZoomNextIndex,
    // while the view set to 1 stays the current entry.
    bar.ChooseAxisLen(20);
    TBarZoomMenu menu(bar);
    menu.Rebuild();
    TMenuItem& items = menu.Menu().Items();
    ASSERT_GT(items.Count(), 10);

    // Measuring needs a canvas before the picture can exist, since its height is the sum of the
    // measured items.
    TBitmap probe(1, 1);
    std::vector<int> tops;
    int width = 0, height = 0;
    for (int i = 0; i < items.Count(); ++i) {
        int w = 0, h = 0;
        menu.MeasureItem(*items.Items(i), probe.Canvas(), w, h);
        EXPECT_EQ(w, kZoomMenuWidth);
        EXPECT_EQ(h, std::isnan(bar.ZoomLens[static_cast<std::size_t>(i)]) ? kZoomGapHeight
                                                                           : menu.ItemHeight());
        tops.push_back(height);
        width = w;
        height += h;
    }
    // The closing entry is the total height, so item i spans tops[i] to tops[i + 1] for the last
    // item too.
    tops.push_back(height);
    // Two past the current entry, because the direct neighbour must stay without highlight for its
    // own colour check.
    const int hot = bar.ZoomIndex + 2;  // the item under the cursor
    TBitmap picture(width, height);
    for (int i = 0; i < items.Count(); ++i)
        menu.DrawItem(*items.Items(i), picture.Canvas(),
                      TRect{0, tops[static_cast<std::size_t>(i)], width,
                            tops[static_cast<std::size_t>(i) + 1]},
                      i == hot);
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(picture.SaveToFile(std::string(VX_TEST_OUTPUT_DIR) + "/BarZoomMenu.png"));

    // Samples near the right edge at half the item's height, well away from the mark column on the
    // left.
    auto background = [&](int i) {
        return picture.Pixel(
            width - 3,
            (tops[static_cast<std::size_t>(i)] + tops[static_cast<std::size_t>(i) + 1]) / 2);
    };
    const int current = bar.ZoomIndex;
    EXPECT_EQ(background(current - 1), clZoomEntryBelow);
    EXPECT_EQ(background(current + 1), clZoomEntryAbove);
    // The default 0.3 is shorter than the view of 1, yet it keeps the plain background instead of
    // the colour for shorter entries.
    EXPECT_EQ(background(bar.ZoomDefIndex), MenuExLook().ItemBackground);
    EXPECT_EQ(background(hot), clMenuHighlightFill);
    EXPECT_NE(background(current), clZoomEntryBelow);
    EXPECT_NE(background(current), clZoomEntryAbove);
    // The current entry has its round mark, the next length its triangle, both filled.
    const int r = menu.ItemHeight();
    // The mark sits in a square as wide as an item is high, at the item's left end.
    auto markCentre = [&](int i) {
        return picture.Pixel(r / 2, tops[static_cast<std::size_t>(i)] + r / 2);
    };
    EXPECT_EQ(markCentre(current), clMenuCheckFill);
    // Fatal, because a negative index cast to size_t would read far outside ZoomLens.
    ASSERT_GE(bar.ZoomNextIndex, 0);
    EXPECT_DOUBLE_EQ(bar.ZoomLens[static_cast<std::size_t>(bar.ZoomNextIndex)], 20);
    EXPECT_EQ(markCentre(bar.ZoomNextIndex), clMenuCheckFill);
    // A gap is a line in the separator colour two pixels below its top.
    int gap = -1;
    // NaN compares unequal even to itself, hence isnan; with several gaps the last one is kept.
    for (std::size_t i = 0; i < bar.ZoomLens.size(); ++i)
        if (std::isnan(bar.ZoomLens[i])) gap = static_cast<int>(i);
    ASSERT_GE(gap, 0);
    EXPECT_EQ(picture.Pixel(r + 6, tops[static_cast<std::size_t>(gap)] + 2), clMenuSeparator);
}

}  // namespace
}  // namespace vx
