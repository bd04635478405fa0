// The spectrum window's spectrogram points offscreen: added and deleted by a double click,
// their texts, boxes and backgrounds, their Z across the dB scale, the right-click dialog
// with its copies numbered by cylinder and its defaults, and the frequency axis' own areas
// and keys. Pictures go to test-output/.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analyses/spectrum/SgmAxis.h"
#include "analyses/spectrum/SgmPoint.h"
#include "analyses/spectrum/SgmPointSetup.h"
#include "analyses/spectrum/SpaWindow.h"
#include "analyses/spectrum/engine/SgmPoints.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "tests/analyses/spectrum/SpectrumWindowFixture.h"
#include "toolkit/QtBridge.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

// ---- Spectrogram points and the frequency axis ----

// The spectrogram page shown and painted once (the axes and the tools laid out).
void ShowSgmPage(TfmSpa& w) {
    w.pcFft->setCurrentWidget(w.tsSgm);
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.Calculating(); }, 60000));
    QApplication::processEvents();
    w.chSgm->grab();
}

QPoint Centre(const TRect& r) {
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

TEST_F(SpaForm, ADoubleClickAddsAPointWithItsTextsAndAnotherOnItDeletesIt) {
    Make();
    ShowSgmPage(*w);
    ASSERT_FALSE(w->Engine().Sgm.Empty());
    w->mrtxSgm1->SetVisible(false);
    w->mrtxSgm2->SetVisible(false);
    const TRect plot = w->chSgm->ChartRect();
    const QPoint at((plot.Left + 2 * plot.Right) / 3, (plot.Top + plot.Bottom) / 2);
    QTest::mouseDClick(w->chSgm, Qt::LeftButton, {}, at);
    ASSERT_EQ(w->SgmPointList.size(), 1u);
    TSgmPoint& p = *w->SgmPointList[0];
    EXPECT_NEAR(p.F.X, w->chSgm->BottomAxis()->CalcPosPoint(at.x()), 1e-9);
    EXPECT_NEAR(p.F.Y, w->chSgm->LeftAxis()->CalcPosPoint(at.y()), 1e-9);
    EXPECT_EQ(p.F.Format, 0);
    EXPECT_DOUBLE_EQ(p.F.Time, p.F.X);
    EXPECT_EQ(p.F.Z, SgmValueAt(w->Engine().Sgm, p.F.Y, p.F.X));
    const std::string text = p.LabelText();
    for (const char* part : {" X=", "; Y=", "; Z="})
        EXPECT_NE(text.find(part), std::string::npos) << text;

    // The circle is black round the default white, the text box above right of it.
    QImage img = Grab(w->chSgm);
    const TRect b = p.BoxRect;
    EXPECT_EQ(QPoint(b.Left + 4, b.Top + 4), at);
    EXPECT_EQ(img.pixelColor(b.Left + 4, b.Top + 4), QColor(Qt::white));
    int black = 0;
    for (int y = b.Top; y < b.Bottom; ++y)
        for (int x = b.Left; x < b.Right; ++x) black += img.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_GE(black, 12);
    EXPECT_EQ(p.TextRect.Left, b.Right);
    EXPECT_EQ(p.TextRect.Bottom, b.Top);
    EXPECT_GT(p.TextRect.Width(), 40);

    // The background from the spectrogram takes the cell's colour under the point.
    p.F.BgFromZ = true;
    w->chSgm->Invalidate();
    img = Grab(w->chSgm);
    const std::optional<std::uint32_t> cell = SgmColourAt(w->Engine().Sgm, p.F.Y, p.F.X);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(img.pixelColor(b.Left + 4, b.Top + 4), ToQColor(static_cast<TColor>(*cell)));
    // Each corner places the text box at its side of the circle.
    for (int corner = 0; corner < 4; ++corner) {
        p.F.Corner = static_cast<std::uint8_t>(corner);
        w->chSgm->Invalidate();
        Grab(w->chSgm);
        const bool right = corner == 1 || corner == 2, above = corner < 2;
        EXPECT_EQ(right ? p.TextRect.Left : p.TextRect.Right, right ? b.Right : b.Left) << corner;
        EXPECT_EQ(above ? p.TextRect.Bottom : p.TextRect.Top, above ? b.Top : b.Bottom) << corner;
    }
    SaveShot(*w, "spectrum-window-sgm-point.png");
    // Nothing shown and no remark: no text box.
    p.F.ShowX = p.F.ShowY = p.F.ShowZ = false;
    p.F.Remark.clear();
    w->chSgm->Invalidate();
    Grab(w->chSgm);
    EXPECT_TRUE(p.TextRect.IsEmpty());

    // On the point the double click deletes it; beside the plot it adds nothing.
    QTest::mouseDClick(w->chSgm, Qt::LeftButton, {}, QPoint(b.Left, b.Bottom));
    EXPECT_TRUE(w->SgmPointList.empty());
    QTest::mouseDClick(w->chSgm, Qt::LeftButton, {}, QPoint(plot.Left - 3, at.y()));
    EXPECT_TRUE(w->SgmPointList.empty());
}

// However the dB scale changes (its button, or settings that turn it on), a point's Z is read
// again from the spectrogram in the new scale.
TEST_F(SpaForm, ThePointsZFollowTheDbScaleFromTheButtonAndFromSettings) {
    Make();
    ShowSgmPage(*w);
    ASSERT_FALSE(w->Engine().Sgm.Empty());
    const TRect plot = w->chSgm->ChartRect();
    TSgmPoint* p = w->AddSgmPoint((plot.Left + 2 * plot.Right) / 3, (plot.Top + plot.Bottom) / 2,
                                  std::nan(""), std::nan(""));
    ASSERT_NE(p, nullptr);
    const double linear = p->F.Z;
    const auto zNow = [&] { return SgmValueAt(w->Engine().Sgm, p->F.Y, p->F.X); };
    ASSERT_FALSE(w->btYdB->Down());

    QTest::mouseClick(w->btYdB, Qt::LeftButton);
    ASSERT_TRUE(w->btYdB->Down());
    Settle();
    const double dB = p->F.Z;
    EXPECT_NE(dB, linear);
    EXPECT_EQ(dB, zNow());
    QTest::mouseClick(w->btYdB, Qt::LeftButton);
    Settle();
    EXPECT_EQ(p->F.Z, linear);

    // Settings (a workspace) that turn dB on.
    unit->Settings.Controls.YdB = true;
    w->ShowSettings();
    ASSERT_TRUE(w->btYdB->Down());
    Settle();
    EXPECT_EQ(p->F.Z, dB);
}

TEST_F(SpaForm, WithoutASpectrogramAPointHasNoZ) {
    haveOsc = false;
    Make();
    ShowSgmPage(*w);
    const TRect plot = w->chSgm->ChartRect();
    const QImage without = Grab(w->chSgm);
    QTest::mouseDClick(w->chSgm, Qt::LeftButton, {}, Centre(plot));
    ASSERT_EQ(w->SgmPointList.size(), 1u);
    TSgmPoint& p = *w->SgmPointList[0];
    EXPECT_TRUE(std::isnan(p.F.Z));
    EXPECT_EQ(p.LabelText().find("Z="), std::string::npos) << p.LabelText();
    EXPECT_NE(p.LabelText().find("Y="), std::string::npos);
    // The background from the spectrogram leaves the circle unfilled: the chart shows through
    // (its background, or a grid line where one crosses the circle).
    p.F.BgFromZ = true;
    w->chSgm->Invalidate();
    const QImage img = Grab(w->chSgm);
    EXPECT_EQ(img.pixelColor(p.BoxRect.Left + 4, p.BoxRect.Top + 4),
              without.pixelColor(p.BoxRect.Left + 4, p.BoxRect.Top + 4));
}

// The ruler over the record: 0..2880° (four cycles) between 0.2 s and 1.8 s, order 1-3-4-2.
void SetRuler(TSpaRuler& r) {
    r.Visible = true;
    r.StartTime = 0.2;
    r.EndTime = 1.8;
    r.StartPosition = 0.1;
    r.EndPosition = 0.9;
    r.Minimum = 0;
    r.Maximum = 2880;
    r.Order = "1-3-4-2";
}

TEST_F(SpaForm, TheRightClickDialogSetsThePointAndCopiesItNumberedByCylinder) {
    SetRuler(ruler);
    Make();
    QTest::mouseClick(w->btRuler, Qt::LeftButton);
    ASSERT_TRUE(w->btRuler->Down());
    Settle();
    ShowSgmPage(*w);
    ASSERT_FALSE(w->Engine().Sgm.Empty());
    ASSERT_EQ(w->cscbSgm->Model().AxisFormat(), afDegree);
    w->mrtxSgm1->SetVisible(false);
    w->mrtxSgm2->SetVisible(false);
    TSgmPoint* p = w->AddSgmPoint(0, 0, w->Engine().Sgm.BinFreqs[40], 1000);
    p->F.Remark = "пик";
    w->chSgm->Invalidate();
    Grab(w->chSgm);
    EXPECT_EQ(p->F.Format, kSpaFormatDegrees);
    EXPECT_NEAR(p->F.Time, 0.2 + 1.6 * 1000 / 2880, 1e-9);

    int dialogs = 0;
    onPointDialog = [&](TSgmPointSetupDialog& d) {
        ++dialogs;
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Настройка параметров точки"));
        EXPECT_EQ(d.seStep->text(), "180");
        EXPECT_TRUE(d.btCopy->toolTip().contains(QString::fromUtf8("удерживая Ctrl")));
        EXPECT_EQ(d.edRemark->text(), QString::fromUtf8("пик"));
        // A step out of range only beeps.
        d.seStep->setText("0");
        QTest::mouseClick(d.btCopy, Qt::LeftButton);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(w->SgmPointList.size(), 1u);
        // Blank: one firing interval; Ctrl numbers the point and its copies.
        d.seStep->clear();
        QTest::mouseClick(d.btCopy, Qt::LeftButton, Qt::ControlModifier);
        EXPECT_EQ(d.edRemark->text(), QString::fromUtf8("[1] пик"));
        QTest::mouseClick(d.cbShowZ, Qt::LeftButton);
        QTest::mouseClick(d.btOk, Qt::LeftButton);
    };
    QTest::mouseClick(w->chSgm, Qt::RightButton, {}, Centre(p->BoxRect));
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(p->F.Remark, "[1] пик");
    EXPECT_FALSE(p->F.ShowZ);
    const TScrollBarModel& bar = w->cscbSgm->Model();
    const TSgmCopyPlan plan =
        SgmCopyPoints(1000, 180, bar.DataMin, bar.DataMax, {1, 3, 4, 2}, true);
    ASSERT_GE(plan.Copies.size(), 4u);
    ASSERT_EQ(w->SgmPointList.size(), plan.Copies.size() + 1);
    std::vector<std::pair<double, std::string>> copies;
    for (const TSgmPoint* c : w->SgmPointList)
        if (c != p) copies.emplace_back(c->F.X, c->F.Remark);
    std::sort(copies.begin(), copies.end());
    const auto remarkAt = [&](double x) {
        for (const auto& [cx, r] : copies)
            if (std::abs(cx - x) < 1e-9) return r;
        return std::string("none");
    };
    EXPECT_EQ(remarkAt(1180), "[3] пик");
    EXPECT_EQ(remarkAt(1360), "[4] пик");
    EXPECT_EQ(remarkAt(820), "[2] пик");
    EXPECT_EQ(remarkAt(640), "[4] пик");
    for (const TSgmPoint* c : w->SgmPointList) {
        EXPECT_DOUBLE_EQ(c->F.Y, p->F.Y);
        if (c != p) {
            EXPECT_TRUE(c->F.ShowZ) << "copies take the defaults";
        }
    }
    SaveShot(*w, "spectrum-window-sgm-copies.png");

    // Back in time format every point's X follows from its time.
    QTest::mouseClick(w->btScreen, Qt::LeftButton);
    Settle();
    ASSERT_EQ(w->cscbSgm->Model().AxisFormat(), afNorm);
    EXPECT_EQ(p->F.Format, 0);
    EXPECT_NEAR(p->F.X, 0.2 + 1.6 * 1000 / 2880, 1e-9);
}

TEST_F(SpaForm, ThePointDialogsDefaultsAndApplyToAll) {
    Make();
    ShowSgmPage(*w);
    const TRect plot = w->chSgm->ChartRect();
    TSgmPoint* a = w->AddSgmPoint(plot.Left + 50, plot.Top + 50, std::nan(""), std::nan(""));
    TSgmPoint* b = w->AddSgmPoint(plot.Left + 150, plot.Top + 80, std::nan(""), std::nan(""));
    b->F.Remark = "b";
    Grab(w->chSgm);
    onPointDialog = [&](TSgmPointSetupDialog& d) {
        EXPECT_EQ(d.seStep->text(), "1");
        EXPECT_FALSE(d.btCopy->toolTip().contains("Ctrl"));
        d.cbCorner->setCurrentIndex(3);
        QTest::mouseClick(d.cbShowX, Qt::LeftButton);
        d.edRemark->setText(QString::fromUtf8("а"));
        QTest::mouseClick(d.btDefault, Qt::LeftButton);
        QTest::mouseClick(d.btAll, Qt::LeftButton);
        QTest::mouseClick(d.btCancel, Qt::LeftButton);
    };
    QTest::mouseClick(w->chSgm, Qt::RightButton, {}, Centre(a->BoxRect));
    EXPECT_EQ(unit->Settings.Points.TextCorner, 3);
    EXPECT_FALSE(unit->Settings.Points.VisibleX);
    EXPECT_EQ(a->F.Remark, "а");
    for (const TSgmPoint* p : {a, b}) {
        EXPECT_EQ(p->F.Corner, 3);
        EXPECT_FALSE(p->F.ShowX);
    }
    EXPECT_EQ(b->F.Remark, "b");
    // A new point takes the new defaults.
    TSgmPoint* c = w->AddSgmPoint(plot.Left + 100, plot.Top + 100, std::nan(""), std::nan(""));
    EXPECT_EQ(c->F.Corner, 3);
    // The delete button takes them all.
    QTest::mouseClick(w->btDelPoint, Qt::LeftButton);
    EXPECT_TRUE(w->SgmPointList.empty());
}

TEST_F(SpaForm, TheFrequencyAxisTakesOnlyItsOwnAreasAndKeys) {
    Make();
    ShowSgmPage(*w);
    auto& axis = static_cast<TSgmAxis&>(*w->actxSgm);
    EXPECT_FALSE(axis.Enabled);
    std::vector<TShortCut> reached;
    axis.OnShortCut = [&](TAxisControlToolEx*, TShortCut key, bool& disabled) {
        reached.push_back(key);
        disabled = true;  // recorded, not run
    };
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool reaches;
    } keys[] = {
        {Qt::Key_M, Qt::AltModifier, true},
        {Qt::Key_T, Qt::AltModifier, true},
        {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_Up, Qt::AltModifier, true},
        {Qt::Key_G, Qt::AltModifier, false},
        {Qt::Key_L, Qt::AltModifier, false},
        {Qt::Key_Up, Qt::NoModifier, false},
    };
    // The bar keeps the chart's own key handling off: the keys reach the chart's tools
    // through their list, as the window hands them on.
    for (const Key& k : keys) {
        reached.clear();
        TChartToolsEx::Of(*w->chSgm).ShortCut(ShortCutOfKey(k.key, static_cast<int>(k.mods)));
        EXPECT_EQ(!reached.empty(), k.reaches) << k.key << " " << int(k.mods);
    }
    EXPECT_FALSE(axis.Enabled);

    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(w->chSgm, Qt::LeftButton, {}, from);
        QTest::mouseMove(w->chSgm, to);
        QTest::mouseRelease(w->chSgm, Qt::LeftButton, {}, to);
        w->chSgm->grab();
    };
    const auto grip = [](const TRect& r) { return QPoint(r.Left + 1, (r.Top + r.Bottom) / 2); };
    const double start = axis.StartPosition(), end = axis.EndPosition();
    // The position handles pass: the axis is not moved or resized.
    drag(grip(axis.TopHandle), grip(axis.TopHandle) + QPoint(0, 40));
    drag(grip(axis.BodyHandle), grip(axis.BodyHandle) + QPoint(0, 40));
    EXPECT_EQ(axis.StartPosition(), start);
    EXPECT_EQ(axis.EndPosition(), end);
    EXPECT_TRUE(w->SgmPointList.empty());
    // The zero-shift handle shifts it, the scale handle scales it.
    const double shift = axis.Shift();
    drag(Centre(axis.ZeroHandle), Centre(axis.ZeroHandle) + QPoint(0, 30));
    EXPECT_NE(axis.Shift(), shift);
    const double scale = axis.Scale();
    const QPoint onScale(Centre(axis.ScaleHandle).x(),
                         (3 * axis.ScaleHandle.Top + axis.ScaleHandle.Bottom) / 4);
    drag(onScale, onScale + QPoint(0, 30));
    EXPECT_NE(axis.Scale(), scale);
    EXPECT_EQ(axis.StartPosition(), start);
    EXPECT_FALSE(axis.Enabled);
    SaveShot(*w->chSgm, "spectrum-window-sgm-axis.png");
}

}  // namespace
}  // namespace vx
