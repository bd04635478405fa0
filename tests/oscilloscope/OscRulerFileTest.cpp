// The ruler's part of a data file: what a save takes from the ruler comes back onto
// another ruler by an open, its band on the same stretch of signal under the file's view.
#include <gtest/gtest.h>

#include <cmath>

#include "charts/tools/RulerImageBox.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerVtToolEx.h"
#include "oscilloscope/files/OscRulerFile.h"
#include "oscilloscope/files/OscRulerFileParts.h"

namespace vx {
namespace {

// Takes the settings of one ruler through RulerForSave, a hand-made version of the file's form and
// ApplyFileRuler onto a second ruler, then saves that one as well and compares the two saves.
TEST(OscRulerFile, ASavedRulerComesBackOntoAnotherRuler) {
    struct Case {
        const char* Name;
        bool Table;
        double ViewOffset, ViewScale;  // the view as fractions of the signal
    };
    // With the whole signal in view the conversion to relative positions changes nothing; the
    // second case, a view from 0.2 to 0.7, shows whether it is undone correctly.
    const Case cases[] = {
        {"continuous, whole signal in view", false, 0, 1},
        {"autotune table, zoomed view", true, 0.2, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRulerVtToolEx a;
        a.SetSignalView(0, 10, c.ViewOffset, c.ViewScale);
        a.SetVisible(true);
        a.SetRange(-90, 630);
        a.SetCylinderMarking(cmTotal);
        a.SetCylinderOrder("1-5-3-6-2-4");
        a.SetValveTimeAngleAt(5, 33);
        a.SetCylinderVisible(2, true);
        a.SetCylinderVisible(0, false);
        a.SetValveTimeMarking(1, true);
        a.SetDeadPointVisible(true);
        a.SetValveTimeArrow(true);
        a.SetRangeOverlap(true);
        a.SetVisibleMarkerBox(false);
        a.SetPositions(0.3, 0.6, false);
        if (c.Table) {
            // Value and position are paired by index: 100 sits at 0.35 and 300 at 0.5, both
            // between the ruler's ends at 0.3 and 0.6.
            a.AutotuneValues = {100, 300};
            a.AutotunePositions = {0.35, 0.5};
            a.SetScale(rsPiecewise);
        }
        const TRulerSave saved = RulerForSave(a);
        EXPECT_EQ(saved.ViewOffset, c.ViewOffset);
        EXPECT_EQ(saved.ViewScale, c.ViewScale);

        // The file keeps the positions relative to the view (the writer's mapping).
        TRulerBlock block = saved.Block;
        // In the zoomed case 0.3 becomes (0.3 - 0.2) / 0.5 = 0.2, 0.6 becomes 0.8, and the
        // autotune positions 0.35 and 0.5 become 0.3 and 0.6.
        const auto relative = [&](double p) { return (p - c.ViewOffset) / c.ViewScale; };
        block.Record.StartPosition = relative(block.Record.StartPosition);
        block.Record.EndPosition = relative(block.Record.EndPosition);
        for (double& p : block.AutotunePositions) p = relative(p);
        TFileRuler file;
        // Only a pointer is kept, so block has to live until the ruler has been applied.
        file.Ruler = &block;
        file.DataStart = 0;
        file.DataEnd = 10;
        // These two let the open reverse the mapping: 0.2 * 0.5 + 0.2 gives 0.3 again.
        file.ViewStartFrac = c.ViewOffset;
        file.ViewLengthFrac = c.ViewScale;

        TRulerVtToolEx b;
        // Starts away from the saved 0.3 and 0.6, so positions that were not taken over fail the
        // checks.
        b.SetPositions(0.05, 0.1, false);
        ApplyFileRuler(b, file);
        const TRulerSave back = RulerForSave(b);
        // Near and not equal, since dividing by the view length and multiplying again may round.
        EXPECT_NEAR(back.Block.Record.StartPosition, 0.3, 1e-12);
        EXPECT_NEAR(back.Block.Record.EndPosition, 0.6, 1e-12);
        ASSERT_EQ(back.Block.AutotunePositions.size(), saved.Block.AutotunePositions.size());
        for (std::size_t i = 0; i < back.Block.AutotunePositions.size(); ++i)
            EXPECT_NEAR(back.Block.AutotunePositions[i], saved.Block.AutotunePositions[i], 1e-12);
        // The positions were checked with a tolerance above; putting the saved ones in lets the
        // rest of the record be compared exactly in one go.
        TRulerRecord r = back.Block.Record;
        r.StartPosition = saved.Block.Record.StartPosition;
        r.EndPosition = saved.Block.Record.EndPosition;
        EXPECT_EQ(r, saved.Block.Record);
        EXPECT_EQ(back.Block.AutotuneValues, saved.Block.AutotuneValues);
        // The second ruler was given no signal range of its own, so 0 and 10 come from DataStart
        // and DataEnd.
        EXPECT_EQ(b.SigMin(), 0);
        EXPECT_EQ(b.SigMax(), 10);
        EXPECT_EQ(b.Piecewise(), c.Table);
    }
}

// The reader's box-place rule on a chart of the given size (the window uses its reader's).
TRulerApplyEnv PlaceEnv(TChartExtent chart) {
    TRulerApplyEnv env;
    env.Chart = chart;
    // The chart size is captured by value, because the function object outlives this call.
    env.RestoreBoxPlace = [chart](TCustomBoxToolEx& box, const TBoxPlace& p) {
        // A -1 in either coordinate means no stored place, and the box then stays where it is;
        // size and flags below are set all the same.
        if (p.Left != -1.0 && p.Top != -1.0) {
            // Fractions of the chart become pixels: 0.4 on a width of 2000 gives 800. Rounding to
            // nearest keeps a product just under a whole pixel from losing one.
            box.SetLeftEx(static_cast<int>(std::lround(p.Left * chart.Width)));
            box.SetTopEx(static_cast<int>(std::lround(p.Top * chart.Height)));
        }
        box.SetSize(p.Width, p.Height);
        box.EnabledMove = p.EnabledMove != 0;
        box.SnapToPoint = p.SnapToPoint != 0;
    };
    return env;
}

// A ruler with two points, moved boxes, the ranges and crank pattern and an autotune strip.
void Dress(TRulerVtToolEx& a) {
    a.SetVisible(true);
    a.SetLeftEx(100);
    a.SetTopEx(50);
    a.SetSize(300, 40);
    // The points differ in place, value, remark and channel, so a mix-up of their order would
    // show.
    for (int i = 0; i < 2; ++i) {
        auto* p = new TRulerPoint(&a);
        a.AddPoint(p);
        p->Left = 200 + 100 * i;
        p->Top = 150;
        p->RulerValue = 10.5 + i;
        p->AxisValue = 2.25;
        p->ShowRelAngle = true;
        p->ShowRemark = i == 1;
        // One point refers to channel 3 and the other to none, which is why the open is expected
        // to ask for just one axis.
        p->AxisChannel = i == 0 ? 3 : -1;
        p->Remark = "ВМТ";
        p->TextCorner = 2;
        p->Color = clRed;
        p->ColorAsAxis = false;
        p->Filled = false;
        p->Tag = 1;
        p->DesignInfo = 0x00100020;
    }
    a.MarkerBox()->SetLeftEx(40);
    a.MarkerBox()->SetTopEx(20);
    // SetAlign belongs to the derived box, hence the cast; the vertical setting is expected back
    // as 1.
    dynamic_cast<TRulerMarkerBox*>(a.MarkerBox())->SetAlign(baVertical);
    a.TableBox()->SetLeftEx(400);
    a.TableBox()->SetTopEx(300);
    a.TableBox()->EnabledMove = false;
    a.SetVisibleTableBox(true);
    a.SetRangeValid(true);
    a.SetRpmCyl(true);
    a.SetSparkAngle(12.5);
    auto* phase = dynamic_cast<TRulerPhaseBox*>(a.PhaseBox());
    phase->SetPositions(-90, 450);
    phase->SetVisibleDp(true);
    phase->SetVisibleName(false);
    phase->SetSnapSides(esTop);
    phase->SetBgTransparency(30);
    a.SetVisiblePhaseBox(true);
    auto* image = dynamic_cast<TRulerImageBox*>(a.ImageBox());
    image->SetPositions(0, 720);
    image->SetSmooth(true);
    image->SetTransparency(40);
    image->SnapToPoint = true;
    a.SetAutotuneCaption("Датчик давления");
    a.SetAutotuneButtons(0x0F);
    // All four buttons pressed, more than an open restores, so the filtering can be seen.
    a.SetAutotuneButtonsDown(0x0F);
}

// Unlike the test before, this one also takes the points, the boxes and the autotune strip along,
// with their places stored as fractions of the chart, and opens them on a chart of another size.
TEST(OscRulerFile, PointsBoxesAndAutotuneComeBackOntoAnotherRuler) {
    const TChartExtent saveChart{1000, 600};
    TRulerVtToolEx a;
    Dress(a);
    // The values the window keeps beside the ruler; of these, 4 valves, 36 teeth, channel 5 and
    // type 4 are checked by name after the open.
    const TRulerWindowValues values{4, 36, 1, 9, 5, std::uint8_t{4}};
    TRulerSave saved = RulerForSave(a);
    // RulerForSave has no chart to measure against, so the places are added in this second step as
    // fractions of the given size.
    AddRulerPlaces(saved, a, saveChart);
    const TBoxPlace table = TableBoxForSave(a, saveChart);
    const TRulerBoxes boxes = RulerBoxesForSave(a, values, saveChart);
    TAutotune autotune = AutotuneForSave(a, values);
    autotune.Param = 7;  // no autotune here sets it, but a file may carry it
    // Fatal, because the checks below index into the points.
    ASSERT_EQ(saved.Block.Points.size(), 2u);
    EXPECT_EQ(saved.Block.Points[0].Left, 0.2);
    EXPECT_EQ(saved.Block.Points[0].Channel, 3);
    // 400 of 1000 across and 300 of 600 down.
    EXPECT_EQ(table.Left, 0.4);
    EXPECT_EQ(table.Top, 0.5);
    EXPECT_EQ(boxes.PhaseStart, -90);
    EXPECT_EQ(autotune.Caption, "Датчик давления");

    // Onto a ruler of a chart twice as large: the places scale, the rest is as saved.
    const TChartExtent openChart{2000, 1200};
    TFileRuler file;
    // The file view points at these locals and copies none of them, so they must stay alive until
    // both apply calls are done.
    file.Ruler = &saved.Block;
    file.TableBox = &table;
    file.Boxes = &boxes;
    file.Autotune = &autotune;
    file.DataEnd = 10;
    TRulerVtToolEx b;
    TRulerApplyEnv env = PlaceEnv(openChart);
    std::vector<int> axesAsked;
    // Notes each channel asked for and has no axis to offer, so the points must also come back
    // without one.
    env.ChannelAxis = [&](int ch) -> TAxisControlToolEx* {
        axesAsked.push_back(ch);
        return nullptr;
    };
    TRulerWindowValues back;
    // The ruler itself goes first and its points, boxes and strip follow, the same order as in the
    // last test.
    ApplyFileRuler(b, file);
    EXPECT_TRUE(ApplyFileRulerParts(b, file, back, env));
    EXPECT_EQ(axesAsked, std::vector<int>{3});

    ASSERT_EQ(b.Points.size(), 2u);
    // 200 of 1000 is 0.2, and 0.2 of 2000 is 400; for the height, 150 of 600 is 0.25, and 0.25 of
    // 1200 is 300.
    EXPECT_EQ(b.Points[0]->Left, 400);
    EXPECT_EQ(b.Points[0]->Top, 300);
    EXPECT_TRUE(b.Points[0]->Visible());
    TRulerSave again = RulerForSave(b);
    // Measured against the larger chart, the doubled pixels give the same fractions, so the two
    // saves can be compared exactly.
    AddRulerPlaces(again, b, openChart);
    EXPECT_EQ(again.Block.Points, saved.Block.Points);
    EXPECT_EQ(again.Block.Record.RulerBox, saved.Block.Record.RulerBox);
    EXPECT_EQ(again.Block.Record.MarkerBox, saved.Block.Record.MarkerBox);
    EXPECT_EQ(again.Block.Record.MarkerBoxAlign, 1);
    EXPECT_EQ(TableBoxForSave(b, openChart), table);
    EXPECT_EQ(b.TableBox()->LeftEx, 800);
    EXPECT_FALSE(b.TableBox()->EnabledMove);
    EXPECT_EQ(RulerBoxesForSave(b, back, openChart), boxes);
    EXPECT_EQ(back.ValveCount, 4);
    EXPECT_EQ(back.ToothCount, 36);
    EXPECT_EQ(back.AutotuneChannel, 5);
    EXPECT_EQ(back.AutotuneType, std::uint8_t{4});
    EXPECT_EQ(b.AutotuneCaption, "Датчик давления");
    EXPECT_EQ(b.AutotuneButtons, 0x0F);
    EXPECT_EQ(b.AutotuneButtonsDown, 0x06);  // only scale and lock stay pressed
    TAutotune autotuneAgain = AutotuneForSave(b, back);
    EXPECT_EQ(autotuneAgain.Param, 7);
    // The mask went out as 0x0F and came back reduced to 0x06, so it is evened out before the rest
    // is compared.
    autotuneAgain.PressedMask = autotune.PressedMask;
    EXPECT_EQ(autotuneAgain, autotune);
}

// The three tooth values stand or fall together: one zero among them keeps the window's own 60, 2
// and 20, though 58 and 14 would be usable alone. The valve count does not depend on them and is
// still taken, while the false result reports the refused pattern.
TEST(OscRulerFile, ACrankPatternWithAZeroIsNotTakenOver) {
    TRulerBlock block;
    TRulerBoxes boxes;
    boxes.ValveCount = 3;
    boxes.ToothCount = 58;
    boxes.ToothSkip = 0;
    boxes.ToothTdp = 14;
    TFileRuler file;
    file.Ruler = &block;
    file.Boxes = &boxes;
    TRulerVtToolEx r;
    TRulerWindowValues v;
    EXPECT_FALSE(ApplyFileRulerParts(r, file, v, PlaceEnv({100, 100})));
    EXPECT_EQ(v.ValveCount, 3);
    EXPECT_EQ(v.ToothCount, 60);
    EXPECT_EQ(v.ToothSkip, 2);
    EXPECT_EQ(v.ToothTdp, 20);
}

// The reader's block rules: 130 to 132 only after a 129, nothing without rmOscRuler; what
// a file does not bring stays reset (no points, continuous scale, no strip) or as it was.
TEST(OscRulerFile, BlocksOutsideTheRulesLeaveTheRulerReset) {
    struct Case {
        const char* Name;
        std::vector<std::int16_t> Tags;
        TReadDataFileSet Parts;
        // Which of the four blocks SelectRulerBlocks is expected to hand on.
        bool Ruler, Table, Boxes, Autotune;
    };
    const TReadDataFileSet all = kDefaultReadDataFileSet;
    // rmOscRuler is a bit number, so it is shifted into a mask before that one part is cleared.
    const auto without = static_cast<TReadDataFileSet>(all & ~(1u << rmOscRuler));
    // In the second case 130 and 132 come before the 129 and are dropped, while 131 after it still
    // counts.
    const Case cases[] = {
        {"all after the ruler", {1, 80, 129, 130, 131, 132}, all, true, true, true, true},
        {"boxes before the ruler", {1, 80, 130, 132, 129, 131}, all, true, false, true, false},
        {"no ruler block", {1, 80, 130, 131, 132}, all, false, false, false, false},
        {"ruler without its boxes", {1, 80, 129}, all, true, false, false, false},
        {"without rmOscRuler", {1, 80, 129, 130, 131, 132}, without, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDataFileContent content;
        // The content below is the same in each case; the tags and the requested parts alone
        // decide what is handed on.
        content.Tags = c.Tags;
        content.Ruler.Points.resize(1);
        content.Autotune.Caption = "Метки";
        const TFileRuler f = SelectRulerBlocks(content, c.Parts);
        EXPECT_EQ(f.Ruler != nullptr, c.Ruler);
        EXPECT_EQ(f.TableBox != nullptr, c.Table);
        EXPECT_EQ(f.Boxes != nullptr, c.Boxes);
        EXPECT_EQ(f.Autotune != nullptr, c.Autotune);

        // A ruler that had points, a table and a strip before the open.
        TRulerVtToolEx r;
        Dress(r);
        // Gives the ruler a piecewise scale, so the reset has something to turn back to
        // continuous.
        r.AutotuneValues = {0, 720};
        r.AutotunePositions = {0.1, 0.9};
        r.SetScale(rsPiecewise);
        // Read before the reset, to show that without a table block neither the reset nor the open
        // moves the box.
        const int tableLeft = r.TableBox()->LeftEx;
        // Done in each case, even when nothing is applied afterwards; otherwise the two points and
        // the caption from Dress would remain.
        ResetFileRuler(r);
        TRulerWindowValues v;
        if (f.Ruler != nullptr) {
            ApplyFileRuler(r, f);
            ApplyFileRulerParts(r, f, v, PlaceEnv({1000, 600}));
        }
        // One point comes from the file; with no ruler block the two old ones are gone and none
        // replace them.
        EXPECT_EQ(r.Points.size(), c.Ruler ? 1u : 0u);
        // Holds in all the cases, since the content brings no autotune table.
        EXPECT_FALSE(r.Piecewise());
        EXPECT_EQ(r.AutotuneCaption, c.Autotune ? "Метки" : "");
        if (!c.Table) {
            EXPECT_EQ(r.TableBox()->LeftEx, tableLeft);
        }
    }
}

}  // namespace
}  // namespace vx
