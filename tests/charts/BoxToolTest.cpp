// Boxes on a real chart on the offscreen platform: mouse drags and clicks through the
// chart's input, the layout at each paint, the defaults, and a screenshot of stuck boxes.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "charts/framework/BoxToolEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/pack/LineSeries.h"
#include "tests/charts/ChartTestUtil.h"
#include "tests/charts/ToolTestUtil.h"
#include "toolkit/Menus.h"
#include "toolkit/Recording.h"

namespace vx {
namespace {

using tooltest::TChartFixture;
using tooltest::TLog;

QPoint Q(int x, int y) {
    return {x, y};
}

// A box at (left, top) on the fixture's chart, counting its paints.
TBoxToolEx* AddBox(TChart& chart, int left, int top, int* paints = nullptr) {
    // The place and the paint handler are set before the box joins the chart, so the first paint
    // already works with both. With a null counter no handler is installed.
    auto* box = new TBoxToolEx;
    box->SetLeftEx(left);
    box->SetTopEx(top);
    if (paints) box->OnAfterDrawRect = [paints](TCustomBoxToolEx*, TCanvas&, TRect&) { ++*paints; };
    box->SetParentChart(&chart);
    return box;
}

// Sends one press, one move and one release through the widget's own mouse events. The box keeps
// the offset at which it was grabbed, so its corner should travel by to - from before sticking and
// limits apply. Callers show the chart first, because the press has to meet a box that has been
// laid out.
void Drag(TChart* chart, QPoint from, QPoint to) {
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
}

TEST(BoxTool, MouseDragSticksToThePlotAndFollowsItsEdge) {
    TChartFixture f;
    TBoxToolEx* box = AddBox(*f.chart, 150, 100);
    ASSERT_TRUE(f.Show());
    const TRect plot = f.chart->ChartRect();
    ASSERT_FALSE(plot.IsEmpty());

    // The press lies 10 px inside the box, so the release asks for a left edge at plot.Left + 15 -
    // 10 = plot.Left + 5, which is near enough to be pulled onto the plot edge.
    Drag(f.chart.get(), Q(160, 110), Q(plot.Left + 15, 110));  // 5 px off the edge
    EXPECT_EQ(box->LeftEx, plot.Left);
    EXPECT_EQ(box->ChartSnap, esLeft);
    EXPECT_EQ(box->DragMode, dmNone);

    f.chart->resize(600, 420);
    // The box is laid out while the chart paints, so BoxRect shows the new place only after this
    // repaint, not after the resize alone.
    f.chart->repaint();
    EXPECT_EQ(box->BoxRect.Left, f.chart->ChartRect().Left);
    // The top edge stuck to nothing, so it keeps its distance from the plot's top. With the old
    // plot top at 10, for instance, the box would stay 90 px below the new one.
    EXPECT_EQ(box->BoxRect.Top, 100 - plot.Top + f.chart->ChartRect().Top);
}

// The box covers 100..120 both ways, and the pressed zone decides which edges follow the mouse.
// The corner drag of +30, +20 gives 150 and 140. The left edge dragged by +10 would leave a width
// of 10, so the minimum of 15 holds it at 120 - 15 = 105 while the right edge stays at 120.
TEST(BoxTool, MouseSizingFollowsTheGripTable) {
    struct TCase {
        const char* name;
        QPoint press, release;
        int minWidth;
        TRect box;
    } const cases[] = {
        {"bottom-right corner", Q(119, 119), Q(149, 139), 0, {100, 100, 150, 140}},
        {"left edge against the minimum keeps the right edge",
         Q(101, 110),
         Q(111, 110),
         15,
         {105, 100, 120, 120}},
        {"top-left corner", Q(102, 102), Q(92, 92), 0, {90, 90, 120, 120}},
    };
    for (const auto& c : cases) {
        TChartFixture f;
        TBoxToolEx* box = AddBox(*f.chart, 100, 100);
        // A zero sets no limit: the first case grows to 50 x 40 with four zeros here.
        box->SetConstraints({c.minWidth, 0, 0, 0});
        // Both handlers append to one string, so a single comparison checks that each fired
        // exactly once and in the right order.
        std::string events;
        box->OnSizeStart = [&](TCustomBoxToolEx*) { events += "start "; };
        box->OnSizeEnd = [&](TCustomBoxToolEx*) { events += "end"; };
        ASSERT_TRUE(f.Show());
        Drag(f.chart.get(), c.press, c.release);
        EXPECT_EQ(box->BoxRect, c.box) << c.name;
        EXPECT_EQ(events, "start end") << c.name;
    }
}

TEST(BoxTool, SizeOnlyLeavesTheInnerPressToOthers) {
    TChartFixture f;
    TLog log;
    TBoxToolEx* box = AddBox(*f.chart, 100, 100);
    box->EnabledMove = false;
    // The probe logs the mouse events that reach it, which shows whether the box kept a press to
    // itself or let it through.
    tooltest::AddProbe(*f.chart, "P", log);
    ASSERT_TRUE(f.Show());

    QTest::mouseClick(f.chart.get(), Qt::LeftButton, {}, Q(110, 110));  // inner part
    EXPECT_EQ(box->DragMode, dmNone);
    EXPECT_EQ(tooltest::Only(log, "P:m0"), TLog{"P:m0"});

    // Without clearing, the entry from the inner click would still be in the log and hide whether
    // the edge press was swallowed.
    log.clear();
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, Q(101, 110));  // left edge
    EXPECT_EQ(box->DragMode, dmSize);
    EXPECT_EQ(tooltest::Only(log, "P:m"), TLog{});
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, Q(101, 110));
    EXPECT_EQ(box->DragMode, dmNone);
}

TEST(BoxTool, HoverShowsTheZoneCursorAndGivesTheChartItsOwnBack) {
    TChartFixture f;
    AddBox(*f.chart, 100, 100);
    ASSERT_TRUE(f.Show());
    // Qt sets WA_SetCursor when a widget gets a cursor of its own and clears it on unsetCursor, so
    // a null image means the chart has none set. Zones are compared by the cursor's picture, since
    // cursors built from pixmaps all report the same shape.
    const auto hover = [&](int x, int y) {
        QTest::mouseMove(f.chart.get(), Q(x, y));
        return f.chart->testAttribute(Qt::WA_SetCursor) ? f.chart->cursor().pixmap().toImage()
                                                        : QImage();
    };
    // The four points fall in different zones of the 20 px box: 10 px in is the inner part, while
    // 1 and 19 px in lie in the bands along the edges.
    const QImage body = hover(110, 110);
    const QImage left = hover(101, 110);
    const QImage right = hover(119, 110);
    const QImage corner = hover(119, 119);
    EXPECT_FALSE(body.isNull());
    EXPECT_NE(body, left);
    EXPECT_EQ(left, right);  // both sides size west-east
    EXPECT_NE(left, corner);
    EXPECT_TRUE(hover(200, 200).isNull());  // off the box: the chart's own cursor
}

// The press alone must not fire the handler; the place of the release decides. RightPressed is
// cleared in both cases, so a press that ended outside cannot turn a later release into a click.
TEST(BoxTool, RightClickFiresOnlyWhenReleasedInside) {
    struct TCase {
        const char* name;
        QPoint release;
        int clicks;
    } const cases[] = {{"inside", Q(110, 110), 1}, {"released outside", Q(200, 200), 0}};
    for (const auto& c : cases) {
        TChartFixture f;
        TBoxToolEx* box = AddBox(*f.chart, 100, 100);
        int clicks = 0;
        box->OnRightClick = [&](TCustomBoxToolEx*, TShiftState, int, int) { ++clicks; };
        ASSERT_TRUE(f.Show());
        QTest::mousePress(f.chart.get(), Qt::RightButton, {}, Q(110, 110));
        EXPECT_TRUE(box->RightPressed) << c.name;
        QTest::mouseRelease(f.chart.get(), Qt::RightButton, {}, c.release);
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_FALSE(box->RightPressed) << c.name;
    }
}

TEST(BoxTool, RestoreDefaults) {
    TBoxToolEx lone;  // no chart: nothing to lay the defaults out against
    lone.SaveDefaults();
    lone.SetLeftEx(30);
    lone.RestoreDefaults();
    // The saved place was the one before SetLeftEx(30), so 30 shows that the restore left the box
    // as it was.
    EXPECT_EQ(lone.LeftEx, 30);

    TChartFixture f;
    int paints = 0;
    TBoxToolEx* box = AddBox(*f.chart, 50, 60, &paints);
    box->SaveDefaults();
    box->RestoreDefaults();  // before the chart was laid out
    // The flag makes the next layout take the position as it is, only clamped. Left set here, it
    // would affect the first paint of a box that had nothing restored.
    EXPECT_FALSE(box->PositionRestored);

    ASSERT_TRUE(f.Show());
    // A place, a size, a colour and a switch are changed, so the restore has to bring back each
    // kind of setting.
    box->SetLeftEx(200);
    box->SetSize(60, 30);
    box->SetBgColor(clRed);
    box->EnabledMove = false;
    // The setters above may have repainted the chart, so the count starts again here and covers
    // RestoreDefaults alone.
    paints = 0;
    box->RestoreDefaults();
    // Several properties come back, yet the chart is painted once, not once for each property.
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(box->PositionRestored);  // spent by the paint's layout
    EXPECT_EQ(box->BoxRect, (TRect{50, 60, 70, 80}));
    EXPECT_EQ(box->BgColor(), clInfoBk);
    EXPECT_TRUE(box->EnabledMove);
}

// A box whose size rule allows any size, as the axis parameter boxes and the ruler's
// satellites have.
class TUnlimitedBox : public TBoxToolEx {
protected:
    // Both sides pass through unchanged, so for this box only the layout's own limit is left to
    // hold the size.
    void ConstrainSize(int&, int&) override {}
};

// Sizes and places from data files, workspaces and the main configuration reach a box that
// is already laid out: whatever they are, the next paint lays it out without a place or size
// sum leaving the int range.
TEST(BoxTool, AbsurdSizesAndPlacesFromSettingsStayWithinTheLayoutsRange) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    const struct {
        const char* name;
        int left, top, width, height;
    } cases[] = {
        {"the largest width and height", 100, 80, kMax, kMax},
        {"the smallest width and height", 100, 80, kMin, kMin},
        {"the largest place", kMax, kMax, 40, 30},
        {"the smallest place with the largest size", kMin, kMin, kMax, kMax},
    };
    // Both kinds of box run through the same cases, because the limit on the sides must not depend
    // on what ConstrainSize does.
    for (const bool unlimited : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unlimited ? ", any size allowed" : ""));
            TChartFixture f;
            TBoxToolEx* box = unlimited ? new TUnlimitedBox : new TBoxToolEx;
            box->SetLeftEx(100);
            box->SetTopEx(80);
            box->SetParentChart(f.chart.get());
            ASSERT_TRUE(f.Show());
            // The first layout used an ordinary place, so these values meet a box that already has
            // a valid rectangle.
            box->SetLeftEx(c.left);
            box->SetTopEx(c.top);
            box->SetSize(c.width, c.height);
            f.chart->repaint();
            EXPECT_GE(box->Width, 0);
            EXPECT_LE(box->Width, kBoxMaxSide);
            EXPECT_GE(box->Height, 0);
            EXPECT_LE(box->Height, kBoxMaxSide);
            // Right and bottom are sums of a place and a size. Comparing the differences with
            // Width and Height shows that the rectangle agrees with the stored size after
            // limiting.
            EXPECT_EQ(box->BoxRect.Right - box->BoxRect.Left, box->Width);
            EXPECT_EQ(box->BoxRect.Bottom - box->BoxRect.Top, box->Height);
            // With the place within two largest sides of zero and the size within one, right and
            // bottom stay within three.
            EXPECT_LE(std::abs(box->BoxRect.Left), 2 * kBoxMaxSide);
            EXPECT_LE(std::abs(box->BoxRect.Top), 2 * kBoxMaxSide);
        }
    }
}

// The drag mode chooses the text: the box's own Hint at rest, its position while moving, its size
// while sizing. The mouse is pressed but not moved, so the numbers are still the initial 100, 100
// and 20 x 20.
TEST(BoxTool, HintsFollowTheDrag) {
    TChartFixture f;
    TBoxToolEx* box = AddBox(*f.chart, 100, 100);
    box->Hint = "Маркер";
    ASSERT_TRUE(f.Show());
    struct TCase {
        const char* name;
        QPoint press;
        std::string hint;
    } const cases[] = {
        {"resting", {}, "Маркер"},
        {"moving", Q(110, 110), "Горизонтальная позиция 100 px, вертикальная позиция 100 px"},
        {"sizing", Q(119, 110), "Ширина 20 px, высота 20 px"},
    };
    for (const auto& c : cases) {
        // A default QPoint is (0, 0), which isNull() reports as null; the resting case uses it to
        // mean no press.
        if (!c.press.isNull()) QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, c.press);
        std::string text;
        bool handled = false;
        // The same point is asked for in each case, so a different text can come only from the
        // drag in progress.
        box->GetHint(110, 110, text, handled);
        EXPECT_TRUE(handled) << c.name;
        EXPECT_EQ(text, c.hint) << c.name;
        // The cases share one box, so the drag has to end before the next press.
        if (!c.press.isNull()) QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, c.press);
    }
}

// ---- Grid box ----

TEST(GridBox, CountsScaleTheSizeAndBadIndicesAreRefused) {
    TGridBoxToolEx box;
    // One cell is 72 x 15, and the counts multiply it: three rows give 3 x 15 = 45 on the next
    // lines.
    EXPECT_EQ((TSize{box.Width, box.Height}), (TSize{72, 15}));
    EXPECT_TRUE(box.SetColRow(1, 3));
    EXPECT_EQ((TSize{box.Width, box.Height}), (TSize{72, 45}));
    // A count below one is refused as a whole. The valid 3 and 2 passed beside the zeros are not
    // taken either, as the unchanged 1 and 3 show.
    EXPECT_FALSE(box.SetColRow(0, 3));
    EXPECT_FALSE(box.SetColRow(2, 0));
    EXPECT_EQ(box.Col(), 1);
    EXPECT_EQ(box.Row(), 3);
    EXPECT_TRUE(box.SetCellText(0, 2, "x"));
    TGridBoxCell cell;
    // With one column and three rows the valid indices are column 0 and rows 0 to 2. The pairs are
    // the first index past each end and -1 on each side.
    for (auto [c, r] : {std::pair{1, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        EXPECT_FALSE(box.SetCellText(c, r, "y")) << c << "," << r;
        EXPECT_FALSE(box.SetCellHint(c, r, "y"));
        EXPECT_FALSE(box.SetCellFontColor(c, r, clRed));
        EXPECT_FALSE(box.GetCell(c, r, cell));
        EXPECT_FALSE(box.SetCell(c, r, cell));
    }
    box.SetColRow(2, 3);  // cells keep their content
    ASSERT_TRUE(box.GetCell(0, 2, cell));
    EXPECT_EQ(cell.Text, "x");
    EXPECT_EQ(cell.FontName, "Arial");
}

// The limits apply to a row, so three rows keep the box between 30 and 120 px. The bottom edge is
// at 145 and is gripped at 144: dragging to 110 asks for 45 - 34 = 11 and gets 30, 300 asks for
// 201 and gets 120, and 169 gives 45 + 25 = 70. The last height is not rounded to a multiple of
// the row count.
TEST(GridBox, RowsStayBetweenTenAndFortyPixels) {
    struct TCase {
        int dragTo;
        int height;
    } const cases[] = {{110, 30}, {300, 120}, {169, 70}};
    for (const auto& c : cases) {
        TGridBoxToolEx box;
        box.SetColRow(1, 3);
        box.LeftEx = 100;
        box.TopEx = 100;
        box.UpdateBounds(TRect{40, 10, 580, 370}, TRect{0, 0, 600, 400});
        ASSERT_EQ(box.HitTest(130, 144), brBottom);
        ASSERT_TRUE(box.BeginDrag(brBottom, 130, 144));
        box.DragTo(130, c.dragTo, 0, {0, 0, 600, 400}, {40, 10, 580, 370}, {0, 0, 600, 400});
        EXPECT_EQ(box.Height, c.height) << c.dragTo;
    }
}

// A drag has an upper limit, a width set by the program does not. The 72 px box gripped at 81 and
// dragged to 400 asks for 72 + 319 = 391. It is cut to 135, nine times the 15 px row, or to the
// plot's width when that is smaller, as with 100.
TEST(GridBox, WidthFollowsTheRowHeightAndThePlot) {
    struct TCase {
        int plotWidth;
        int dragged;
    } const cases[] = {{500, 135}, {100, 100}};
    for (const auto& c : cases) {
        TChart chart;
        chart.resize(600, 400);
        chart.SetChartRect({40, 10, 40 + c.plotWidth, 370});
        auto* box = new TGridBoxToolEx;
        box->SetParentChart(&chart);
        box->SetWidth(1);
        EXPECT_EQ(box->Width, 9);  // round (1.5 x 6)
        box->SetWidth(72);
        box->LeftEx = 10;
        box->TopEx = 100;
        box->UpdateBounds(chart.ChartRect(), {0, 0, 600, 400});
        ASSERT_TRUE(box->BeginDrag(box->HitTest(81, 107), 81, 107));
        box->DragTo(400, 107, 0, {0, 0, 600, 400}, chart.ChartRect(), {0, 0, 600, 400});
        EXPECT_EQ(box->Width, c.dragged) << c.plotWidth;
        // No release event arrives in this test, so the drag is ended by hand; the 300 set next is
        // then taken in full, even beside a plot 100 px wide.
        box->DragMode = dmNone;
        box->SetWidth(300);
        EXPECT_EQ(box->Width, 300) << c.plotWidth;
    }
}

// The character after an at sign is drawn on its own in Symbol, where D gives Δ, and the text
// around it stays in runs of the cell's font. An at sign with nothing after it is drawn as it
// stands.
TEST(GridBox, AtSignDrawsOneSymbolCharacter) {
    struct TCase {
        std::string text;
        std::vector<std::pair<std::string, std::string>> drawn;  // text, face
    } const cases[] = {
        {"d@Dt", {{"d", "Arial"}, {"Δ", "Symbol"}, {"t", "Arial"}}},
        {"@Dt1", {{"Δ", "Symbol"}, {"t1", "Arial"}}},
        {"ab@", {{"ab@", "Arial"}}},
    };
    for (const auto& c : cases) {
        TChart chart;
        chart.resize(400, 300);
        chart.SetChartRect({40, 10, 380, 270});
        auto* box = new TGridBoxToolEx;
        box->SetParentChart(&chart);
        box->SetCellText(0, 0, c.text);
        box->UpdateBounds(chart.ChartRect(), {0, 0, 400, 300});
        TRecordingCanvas canvas(400, 300);
        box->Draw(chart, canvas);
        std::vector<std::pair<std::string, std::string>> drawn;
        // Starting below zero lets the first part pass at any x from 0 on.
        int lastX = -1;
        for (const auto& r : canvas.Records()) {
            if (r.Kind != TRecordKind::Text) continue;
            drawn.emplace_back(r.Text, r.Font.Name);
            EXPECT_GT(r.Points[0].X, lastX) << c.text;  // each part right of the one before
            lastX = r.Points[0].X;
            // The expected size comes from the same height conversion with the same face, so the
            // check does not depend on a fixed point size.
            TFont cellFont;  // the cell height of one 15 px row
            cellFont.Name = r.Font.Name;
            cellFont.SetHeight(15);
            EXPECT_EQ(r.Font.Size, cellFont.Size) << c.text;
        }
        EXPECT_EQ(drawn, c.drawn) << c.text;
    }
}

// A 1 x 3 grid box placed by its first paint on a shown chart.
struct TGridFixture : TChartFixture {
    TGridBoxToolEx* box = new TGridBoxToolEx;
    int paints = 0;
    int clicks = 0;
    TGridFixture() {
        box->SetColRow(1, 3);
        box->OnAfterDrawRect = [this](TCustomBoxToolEx*, TCanvas&, TRect&) { ++paints; };
        box->SetParentChart(chart.get());
        TGridBoxCell cell;
        // The cell is read, changed and written back, so its text, font and other fields keep
        // their values and only the click handler is new.
        box->GetCell(0, 1, cell);
        cell.OnClick = [this](TCustomGridBoxToolEx*) { ++clicks; };
        box->SetCell(0, 1, cell);
    }
    // The middle of a row.
    QPoint RowCentre(int row) const {
        // The point is 30 px from the left and 7 px into a 15 px row, clear of the 4 px sizing
        // band even in the first and last rows. It holds only while the rows have their initial
        // height.
        return {box->BoxRect.Left + 30, box->BoxRect.Top + 15 * row + 7};
    }
};

TEST(GridBox, FirstPaintPlacesItInTheBottomRightCorner) {
    TGridFixture f;
    ASSERT_TRUE(f.Show());
    const TRect plot = f.chart->ChartRect();
    EXPECT_EQ(f.box->BoxRect, (TRect{plot.Right - 72, plot.Bottom - 45, plot.Right, plot.Bottom}));
    // The flag is spent by the first layout, so later paints do not pull the box back into the
    // corner.
    EXPECT_FALSE(f.box->PlaceAtCorner);
}

// A cell click comes out of a press that could have started a move: if the box was dragged, or
// moving is locked, the handler stays silent. The drag goes 30 px left, away from the plot edge
// the box starts on and far enough not to be pulled back, so the box shifts by exactly that much.
TEST(GridBox, ACellClickIsPressAndReleaseAtOnePoint) {
    struct TCase {
        const char* name;
        bool enabledMove;
        int moveBy;
        int clicks;
    } const cases[] = {
        {"one point", true, 0, 1},
        {"moved press only moves", true, -30, 0},
        {"move locked", false, 0, 0},
    };
    for (const auto& c : cases) {
        TGridFixture f;
        f.box->EnabledMove = c.enabledMove;
        ASSERT_TRUE(f.Show());
        const TRect before = f.box->BoxRect;
        const QPoint p = f.RowCentre(1);
        const QPoint to = p + QPoint(c.moveBy, 0);
        QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, p);
        if (c.moveBy) QTest::mouseMove(f.chart.get(), to);
        QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, to);
        EXPECT_EQ(f.clicks, c.clicks) << c.name;
        EXPECT_EQ(f.box->BoxRect.Left, before.Left + c.moveBy) << c.name;
    }
}

TEST(GridBox, RightClickOnACellOpensTheSharedMenu) {
    TGridFixture f;
    ASSERT_TRUE(f.Show());
    // Locking the box gives the lock item a state to show and proves that the menu still opens on
    // a box that cannot be moved.
    f.box->EnabledMove = false;
    // The leftmost pixel column belongs to the sizing band, not to a cell, so a right click there
    // must not open the menu.
    const QPoint frame(f.box->BoxRect.Left, f.RowCentre(0).y());
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, frame);
    // The menu is shared between boxes and may not exist yet, or may be left from an earlier test;
    // either is fine as long as it is not open.
    EXPECT_TRUE(GridBoxPopupMenu() == nullptr || !GridBoxPopupMenu()->PoppedUp());

    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, f.RowCentre(2));
    ASSERT_NE(GridBoxPopupMenu(), nullptr);
    EXPECT_TRUE(GridBoxPopupMenu()->PoppedUp());
    EXPECT_EQ(GridBoxPopupTarget(), f.box);
    // The lock item shows the state of the box it was opened for.
    EXPECT_TRUE(GridBoxPopupMenu()->Items().Items(0)->Checked());
    // Anchors chosen by hand: the bottom-right pair is shown.
    const TMenuItem* anchors = GridBoxPopupMenu()->Items().Items(4);
    EXPECT_TRUE(anchors->Items(2)->Enabled());
    EXPECT_FALSE(anchors->Items(2)->Checked());
    EXPECT_TRUE(anchors->Items(4)->Checked());
    EXPECT_TRUE(anchors->Items(5)->Checked());
    // Closed here so that the last check can tell whether the click on the cell with its own menu
    // opened the shared one again.
    GridBoxPopupMenu()->ClosePopup();

    // A cell with a menu of its own opens that one instead.
    TPopupMenu cellMenu;
    cellMenu.Items().Add("Копировать");
    TGridBoxCell cell;
    f.box->GetCell(0, 0, cell);
    cell.PopupMenu = &cellMenu;
    f.box->SetCell(0, 0, cell);
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, f.RowCentre(0));
    EXPECT_TRUE(cellMenu.PoppedUp());
    EXPECT_FALSE(GridBoxPopupMenu()->PoppedUp());
    cellMenu.ClosePopup();
}

// A code either flips one switch, named by a member pointer, or flips one anchor bit, or does
// nothing. A null flag skips the switch check, and an anchor mask of 0 means that the anchors must
// stay as they were, as with 0x600 and 0x406, which change neither.
TEST(GridBox, MenuCommandsToggleTheirSwitches) {
    struct TCase {
        int code;
        bool TBoxGeometry::*flag;
        TAnchors anchors;
    } const cases[] = {
        {0x000, &TBoxGeometry::EnabledMove, 0},
        {0x100, &TBoxGeometry::EnabledSize, 0},
        {0x400, &TBoxGeometry::AutoAnchors, 0},
        {0x500, &TBoxGeometry::SnapToBounds, 0},
        {0x501, &TBoxGeometry::SnapToChartRect, 0},
        {0x402, nullptr, akLeft},
        {0x405, nullptr, akBottom},
        {0x600, nullptr, 0},
        {0x406, nullptr, 0},
    };
    // An untouched box supplies the initial values, so the table needs to say only what a command
    // flips, not what it flips to.
    const TGridBoxToolEx before;
    for (const auto& c : cases) {
        TGridBoxToolEx box;
        box.MenuCommand(c.code);
        if (c.flag) {
            EXPECT_NE(box.*c.flag, before.*c.flag) << c.code;
        }
        EXPECT_EQ(box.Anchors, before.Anchors ^ c.anchors) << c.code;
        EXPECT_TRUE(box.Visible());
    }
    // Hiding has its own box because the loop expects each of its boxes to stay visible.
    TGridBoxToolEx box;
    box.MenuCommand(0x200);
    EXPECT_FALSE(box.Visible());
}

// The cases share one box and their order matters. The second sets the text the first has already
// set, so nothing changes and nothing is painted. The colour case needs cell (0, 2) still empty,
// which ends with the last case. A hint is not drawn, so it costs no paint.
TEST(GridBox, OneRepaintPerUpdateBracket) {
    TGridFixture f;
    ASSERT_TRUE(f.Show());
    struct TCase {
        const char* name;
        std::function<void(TGridBoxToolEx&)> change;
        int paints;
    } const cases[] = {
        {"bracket",
         [](TGridBoxToolEx& b) {
             b.BeginUpdate();
             b.SetCellText(0, 0, "t1 = 0,10 с");
             b.SetCellText(0, 1, "t2 = 0,25 с");
             b.SetCellFontColor(0, 1, clRed);
             b.EndUpdate();
         },
         1},
        {"bracket without a change",
         [](TGridBoxToolEx& b) {
             b.BeginUpdate();
             b.SetCellText(0, 0, "t1 = 0,10 с");
             b.EndUpdate();
         },
         0},
        {"hint", [](TGridBoxToolEx& b) { b.SetCellHint(0, 0, "Время"); }, 0},
        {"colour of an empty cell", [](TGridBoxToolEx& b) { b.SetCellFontColor(0, 2, clRed); }, 0},
        {"text", [](TGridBoxToolEx& b) { b.SetCellText(0, 2, "@Dt"); }, 1},
    };
    for (const auto& c : cases) {
        f.paints = 0;
        c.change(*f.box);
        // The count is read straight after the change, with no event processing between, so the
        // repaint has to happen inside the call itself.
        EXPECT_EQ(f.paints, c.paints) << c.name;
    }
}

TEST(BoxTool, ScreenshotOfStuckBoxes) {
    TChartFixture f(420, 300);
    auto* signal = f.chart->AddSeries<TLineSeries>();
    signal->SetColor(clGreen);
    // A decaying sine over x from 0 to 1 gives the boxes something to lie on in the picture.
    for (int i = 0; i <= 200; ++i)
        signal->AddXY(i * 0.005, std::sin(i * 0.06) * std::exp(-i * 0.01));
    TBoxToolEx* left = AddBox(*f.chart, 120, 80);
    TBoxToolEx* right = AddBox(*f.chart, 200, 60);
    right->SetSize(60, 30);
    right->SetBgColor(0xC0E0FF);
    right->SetRectColor(clNavy);
    TBoxToolEx* corner = AddBox(*f.chart, 150, 150);
    corner->SetBgTransparency(50);
    corner->SetRectColor(clGreen);
    auto* grid = new TGridBoxToolEx;
    grid->SetColRow(1, 3);
    grid->SetParentChart(f.chart.get());
    grid->BeginUpdate();
    grid->SetCellText(0, 0, "t1 = 0,10 с");
    grid->SetCellText(0, 1, "t2 = 0,25 с");
    grid->SetCellText(0, 2, "@Dt = 0,15 с");
    grid->SetCellFontColor(0, 2, clRed);
    grid->EndUpdate();
    ASSERT_TRUE(f.Show());
    const TRect plot = f.chart->ChartRect();
    // Gripped 10 px in, the box is released with its left edge 6 px inside the plot and is pulled
    // onto it.
    Drag(f.chart.get(), Q(130, 90), Q(plot.Left + 16, 90));
    // The 60 x 30 box is gripped at its centre, so the release asks for a right edge at plot.Right
    // + 4 and a top at plot.Top + 3; both edges stick at once.
    Drag(f.chart.get(), Q(230, 75), Q(plot.Right - 26, plot.Top + 18));
    // The left edge is asked to go to 6 - 10 = -4 and ends at 0, the edge of the chart itself and
    // not of the plot.
    Drag(f.chart.get(), Q(160, 160), Q(6, 160));
    EXPECT_EQ(left->BoxRect.Left, plot.Left);
    EXPECT_EQ(right->BoxRect.Right, plot.Right);
    EXPECT_EQ(right->BoxRect.Top, plot.Top);
    EXPECT_EQ(corner->BoxRect.Left, 0);

    f.chart->resize(560, 360);
    f.chart->repaint();
    const TRect plot2 = f.chart->ChartRect();
    EXPECT_EQ(left->BoxRect.Left, plot2.Left);
    EXPECT_EQ(right->BoxRect.Right, plot2.Right);
    // The grid box was never dragged: the first paint put it in the corner, and its right and
    // bottom anchors carry it to the new one.
    EXPECT_EQ(grid->BoxRect.BottomRight(), plot2.BottomRight());
    charttest::SaveOutput(f.chart->ShownImage(), "box_tools_stuck.png");
}

}  // namespace
}  // namespace vx
