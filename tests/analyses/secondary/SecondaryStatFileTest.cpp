// The statistics side against a saved data file: Calc on a generated record, the same
// record saved by the program's writer and read back into a fresh side, Calc again: the
// bars, histories and pie hold the same values and draw the same pixels.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analyses/secondary/SecStatSide.h"
#include "charts/pack/Chart.h"
#include "tests/analyses/secondary/SecondaryFileCalc.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using TFileCalc = test::TSecFileCalc;

std::unique_ptr<TSecStatSide> Side(const TSecAnalysis& a, TManualTimers& timers) {
    auto side = std::make_unique<TSecStatSide>(nullptr, timers);
    side->resize(420, 760);
    side->show();
    QApplication::processEvents();
    side->SetAnalysis(&a);
    return side;
}

TEST(SecStatFile, ASavedRecordReopenedGivesTheSameStatistics) {
    const std::vector<std::string_view> preset{
        "secondary", "--sim", "--signal 0=secondary", "--rate", "1000000", "--seconds", "4"};
    TFileCalc first;
    ASSERT_EQ(first.Run(preset), "");
    ASSERT_GT(first.A->Engine().Prm.Results.FrameCount, 10);

    // Saved by the program's writer, read back as a file.
    const std::string bytes = first.SavedBytes();
    ASSERT_FALSE(bytes.empty());
    test::TempDir dir;
    const std::string path = dir / "вторичка.vx4";
    test::TempDir::WriteBytes(path, bytes);
    TFileCalc again;
    ASSERT_EQ(again.Run({"secondary", path}), "");

    TManualTimers timers;
    const auto a = Side(*first.A, timers);
    const auto b = Side(*again.A, timers);
    for (int p = 0; p < kSecStatPanels; ++p) {
        SCOPED_TRACE(p);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < a->BarChart(p)->Series(k)->Count(); ++j)
                EXPECT_EQ(a->BarChart(p)->Series(k)->YValues.Value(j),
                          b->BarChart(p)->Series(k)->YValues.Value(j));
        for (int s = 0; s <= kSecSlots; ++s) {
            const TChartSeries* x = a->LineChart(p)->Series(s);
            const TChartSeries* y = b->LineChart(p)->Series(s);
            ASSERT_EQ(x->Count(), y->Count()) << s;
            for (int i = 0; i < x->Count(); ++i) {
                EXPECT_EQ(x->XValues.Value(i), y->XValues.Value(i));
                EXPECT_EQ(x->YValues.Value(i), y->YValues.Value(i));
            }
        }
    }
    EXPECT_GT(a->LineChart(0)->Series(0)->Count(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a->PieChart()->Series(0)->YValues.Value(i),
                  b->PieChart()->Series(0)->YValues.Value(i));
    // The same pixels: bars, then histories.
    for (bool lines : {false, true}) {
        a->SetLineChart(lines);
        b->SetLineChart(lines);
        QApplication::processEvents();
        for (int p = 0; p < kSecStatPanels; ++p) {
            QWidget* wa = lines ? static_cast<QWidget*>(a->LineChart(p)) : a->BarChart(p);
            QWidget* wb = lines ? static_cast<QWidget*>(b->LineChart(p)) : b->BarChart(p);
            EXPECT_EQ(wa->grab().toImage(), wb->grab().toImage())
                << p << (lines ? " lines" : " bars");
        }
    }
}

}  // namespace
}  // namespace vx
