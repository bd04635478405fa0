// The ruler's part of a data file: what a save takes from the ruler comes back onto
// another ruler by an open, its band on the same stretch of signal under the file's view.
#include <gtest/gtest.h>

#include "charts/tools/RulerVtToolEx.h"
#include "oscilloscope/OscRulerFile.h"

namespace vx {
namespace {

TEST(OscRulerFile, ASavedRulerComesBackOntoAnotherRuler) {
    struct Case {
        const char* Name;
        bool Table;
        double ViewOffset, ViewScale;  // the view as fractions of the signal
    };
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
            a.AutotuneValues = {100, 300};
            a.AutotunePositions = {0.35, 0.5};
            a.SetScale(rsPiecewise);
        }
        const TRulerSave saved = RulerForSave(a);
        EXPECT_EQ(saved.ViewOffset, c.ViewOffset);
        EXPECT_EQ(saved.ViewScale, c.ViewScale);

        // The file keeps the positions relative to the view (the writer's mapping).
        TRulerBlock block = saved.Block;
        const auto relative = [&](double p) { return (p - c.ViewOffset) / c.ViewScale; };
        block.Record.StartPosition = relative(block.Record.StartPosition);
        block.Record.EndPosition = relative(block.Record.EndPosition);
        for (double& p : block.AutotunePositions) p = relative(p);
        TFileRuler file;
        file.Ruler = &block;
        file.DataStart = 0;
        file.DataEnd = 10;
        file.ViewStartFrac = c.ViewOffset;
        file.ViewLengthFrac = c.ViewScale;

        TRulerVtToolEx b;
        b.SetPositions(0.05, 0.1, false);
        ApplyFileRuler(b, file);
        const TRulerSave back = RulerForSave(b);
        EXPECT_NEAR(back.Block.Record.StartPosition, 0.3, 1e-12);
        EXPECT_NEAR(back.Block.Record.EndPosition, 0.6, 1e-12);
        ASSERT_EQ(back.Block.AutotunePositions.size(), saved.Block.AutotunePositions.size());
        for (std::size_t i = 0; i < back.Block.AutotunePositions.size(); ++i)
            EXPECT_NEAR(back.Block.AutotunePositions[i], saved.Block.AutotunePositions[i], 1e-12);
        TRulerRecord r = back.Block.Record;
        r.StartPosition = saved.Block.Record.StartPosition;
        r.EndPosition = saved.Block.Record.EndPosition;
        EXPECT_EQ(r, saved.Block.Record);
        EXPECT_EQ(back.Block.AutotuneValues, saved.Block.AutotuneValues);
        EXPECT_EQ(b.SigMin(), 0);
        EXPECT_EQ(b.SigMax(), 10);
        EXPECT_EQ(b.Piecewise(), c.Table);
    }
}

}  // namespace
}  // namespace vx
