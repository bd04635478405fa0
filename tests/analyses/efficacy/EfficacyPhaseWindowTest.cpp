// A phase window offscreen over stub phase data: the picture's pixels on the screen (the
// pulse's degree in the top colour of the map, the rest in its bottom colour), the cached
// picture kept over repaints and rebuilt for a new view or size, the cylinder bands in the
// left margin and the cursor read-out.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/efficacy/CyfPhase.h"
#include "analyses/efficacy/CyfPhasePoint.h"
#include "analyses/efficacy/PhasePointSetup.h"
#include "analyses/efficacy/PhasePointSetupModel.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "platform/IniFile.h"
#include "tests/analyses/efficacy/EfficacyPhaseFixture.h"
#include "toolkit/ColorEdit.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"

namespace vx {
namespace {

QRgb Rgb(std::uint32_t rrggbb) {
    return 0xFF000000u | rrggbb;
}

class PhaseWindow : public ::testing::Test {
protected:
    // Outlive the window: it holds the data while it shows them.
    std::shared_ptr<TCyfPhaseData> data = std::make_shared<TCyfPhaseData>(test::OneWindow());
    TCyfSeries rpm;
    std::unique_ptr<TfmCyfPhase> w;

    void SetUp() override {
        test::PhaseStub s(10, 9);  // four cycles from 0.0005 s, a pulse on degree 30
        ASSERT_TRUE(s.Build(*data));
        ASSERT_EQ(data->Cycles, 4);
        w = std::make_unique<TfmCyfPhase>(0);
        w->resize(900, 600);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->Update(data, rpm, true);
        w->cscbMain->Model().SetView(data->CycleTime[0], data->CycleTime[4]);
        QApplication::processEvents();
    }
    QImage Shot(const char* name) {
        const QImage img = w->chMain->grab().toImage();
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        img.save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
        return img;
    }
};

TEST_F(PhaseWindow, ThePulseDegreeIsTheTopColourOfEveryCycleAndTheRestTheBottom) {
    const QImage img = Shot("phase-window.png");
    TChart& c = *w->chMain;
    const TRect plot = c.ChartRect();
    ASSERT_GT(plot.Right - plot.Left, 100);
    TChartAxis& phase = *c.LeftAxis();
    const int pulse = (phase.CalcYPosValue(30) + phase.CalcYPosValue(31)) / 2;
    const int quiet = (phase.CalcYPosValue(400) + phase.CalcYPosValue(401)) / 2;
    const int width = plot.Right - plot.Left;
    // One probe in the middle of each cycle's columns.
    for (int cycle = 0; cycle < 4; ++cycle) {
        const int x = plot.Left + 1 + (2 * cycle + 1) * (width - 1) / 8;
        EXPECT_EQ(img.pixel(x, pulse), Rgb(kPhaseColourHi)) << cycle;
        EXPECT_EQ(img.pixel(x, quiet), Rgb(kPhaseColourLo)) << cycle;
    }
    // The band strip left of the plot: cylinder 1 at the bottom, cylinder 2 on top.
    const int strip = c.ChartBounds().Left + 3 + 2;
    const QColor first = CylinderQColor(1), last = CylinderQColor(2);
    EXPECT_EQ(img.pixel(strip, phase.CalcYPosValue(20)), first.rgb());
    EXPECT_EQ(img.pixel(strip, phase.CalcYPosValue(700)), last.rgb());
}

TEST_F(PhaseWindow, TheCachedPictureIsRebuiltOnlyForANewViewSizeOrData) {
    Shot("phase-window-cache.png");
    const int built = w->PictureBuilds();
    ASSERT_GE(built, 1);
    // A repaint of the chart alone (a tool, a marker) copies the cached picture.
    for (int i = 0; i < 3; ++i) {
        w->chMain->Invalidate();
        w->chMain->grab();
    }
    EXPECT_EQ(w->PictureBuilds(), built);
    // A new size rebuilds it (the scroll bar refits its view to the new width on the way),
    // and the repaints after it copy again.
    w->resize(700, 500);
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        w->chMain->grab();
        QApplication::processEvents();
    }
    const int resized = w->PictureBuilds();
    EXPECT_GT(resized, built);
    for (int i = 0; i < 3; ++i) w->chMain->grab();
    EXPECT_EQ(w->PictureBuilds(), resized);
    // The same data again, within the drawn range, change nothing.
    w->Update(data, rpm, true);
    w->chMain->grab();
    EXPECT_EQ(w->PictureBuilds(), resized);
    // A new view rebuilds it once.
    w->cscbMain->Model().SetView(data->CycleTime[1], data->CycleTime[3]);
    w->chMain->grab();
    w->chMain->grab();
    EXPECT_EQ(w->PictureBuilds(), resized + 1);
    // Cleared: no picture at all.
    w->Clear();
    w->chMain->grab();
    EXPECT_EQ(w->Cycles(), 0);
    EXPECT_EQ(w->PictureBuilds(), resized + 1);
}

TEST_F(PhaseWindow, TheCursorReadOutShowsTimeAngleValueAndRpm) {
    w->SetConversion(2, 1, "бар");
    TChart& c = *w->chMain;
    c.grab();
    const int x = c.BottomAxis()->CalcXPosValue((data->CycleTime[1] + data->CycleTime[2]) / 2);
    const int y = c.LeftAxis()->CalcYPosValue(30.5);
    const std::string text = w->CursorText(x, y);
    EXPECT_NE(text.find("T = "), std::string::npos) << text;
    EXPECT_NE(text.find("; A = 30"), std::string::npos) << text;
    // The pulse's mean 1 (plus a tiny ramp) converted: 2 x 1 + 1.
    EXPECT_NE(text.find("; Z = 3 бар"), std::string::npos) << text;
    EXPECT_NE(text.find("; Rpm = "), std::string::npos) << text;
    // Without cycles: only T and A.
    w->Clear();
    const std::string bare = w->CursorText(x, y);
    EXPECT_EQ(bare.find("Z ="), std::string::npos) << bare;
    EXPECT_NE(bare.find("A = "), std::string::npos) << bare;
}

QPoint Centre(const TRect& r) {
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

TEST_F(PhaseWindow, ADoubleClickAddsAPointWithItsTextsAndAnotherOnItDeletesIt) {
    w->SetConversion(2, 1, "бар");
    TChart& c = *w->chMain;
    // A degree many pixels high.
    c.LeftAxis()->SetMinMax(20, 60);
    c.grab();
    const TRect plot = c.ChartRect();
    // In the middle of cycle 1, on the pulse's degree.
    const QPoint at(c.BottomAxis()->CalcXPosValue((data->CycleTime[1] + data->CycleTime[2]) / 2),
                    c.LeftAxis()->CalcYPosValue(30.3));
    QTest::mouseDClick(&c, Qt::LeftButton, {}, at);
    ASSERT_EQ(w->Points().size(), 1u);
    TPhasePoint& p = *w->Points()[0];
    EXPECT_NEAR(p.Time, c.BottomAxis()->CalcPosPoint(at.x()), 1e-12);
    EXPECT_NEAR(p.Angle, c.LeftAxis()->CalcPosPoint(at.y()), 1e-12);
    EXPECT_EQ(p.Hint.rfind("Переместить точку", 0), 0u);
    const std::string text = p.LabelText();
    for (const char* part : {" T=", "; A=30", "; Z=3 бар"})
        EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(text.find("Rpm="), std::string::npos) << text;  // no rpm curve in this window
    // With the rpm curve: the sample at or before the point's time.
    rpm.X = {data->CycleTime[0], data->CycleTime[1], data->CycleTime[2], data->CycleTime[4]};
    rpm.Y = {700, 810.4, 900, 950};
    w->Update(data, rpm, true);
    c.LeftAxis()->SetMinMax(20, 60);
    c.grab();
    EXPECT_NE(p.LabelText().find("; Rpm=810"), std::string::npos) << p.LabelText();

    // White background by default, a black ring; the text block above right.
    QImage img = Shot("phase-window-point.png");
    const TRect b = p.BoxRect;
    EXPECT_EQ(QPoint(b.Left + 4, b.Top + 4), at);
    EXPECT_EQ(img.pixel(b.Left + 4, b.Top + 4), Rgb(0xFFFFFF));
    int black = 0;
    for (int y = b.Top; y < b.Bottom; ++y)
        for (int x = b.Left; x < b.Right; ++x) black += img.pixel(x, y) == Rgb(0);
    EXPECT_GE(black, 12);
    EXPECT_EQ(p.TextRect.Left, b.Right);
    EXPECT_EQ(p.TextRect.Bottom, b.Top);

    // The background from the picture: the pulse's top colour under it, then after a move
    // onto a quiet degree the bottom colour.
    p.F.ColorFromPicture = true;
    c.Invalidate();
    img = Shot("phase-window-point-picture.png");
    EXPECT_EQ(img.pixel(b.Left + 4, b.Top + 4), Rgb(kPhaseColourHi));
    p.Angle = 45.5;
    c.Invalidate();
    img = Shot("phase-window-point-quiet.png");
    EXPECT_EQ(img.pixel(p.BoxRect.Left + 4, p.BoxRect.Top + 4), Rgb(kPhaseColourLo));
    // Each corner puts the text block at its side of the circle.
    for (std::uint8_t corner = 0; corner < 4; ++corner) {
        p.F.TextCorner = corner;
        c.Invalidate();
        c.grab();
        const TRect r = p.BoxRect;
        const bool right = corner == 1 || corner == 2, above = corner < 2;
        EXPECT_EQ(right ? p.TextRect.Left : p.TextRect.Right, right ? r.Right : r.Left)
            << int(corner);
        EXPECT_EQ(above ? p.TextRect.Bottom : p.TextRect.Top, above ? r.Top : r.Bottom)
            << int(corner);
    }
    // On the point the double click deletes it; left of the plot it adds nothing.
    QTest::mouseDClick(&c, Qt::LeftButton, {}, Centre(p.BoxRect));
    EXPECT_TRUE(w->Points().empty());
    QTest::mouseDClick(&c, Qt::LeftButton, {}, QPoint(plot.Left - 3, at.y()));
    EXPECT_TRUE(w->Points().empty());
}

TEST_F(PhaseWindow, APointWithoutCyclesShowsOnlyTAndAAndTakesTheDefaults) {
    w->PointDefaults().TextCorner = 3;
    w->PointDefaults().ColorFromPicture = true;
    w->Clear();
    TPhasePoint* p = w->AddPoint(0, 0, 0.01, 90);
    w->chMain->grab();
    EXPECT_TRUE(std::isnan(p->Z));
    EXPECT_TRUE(std::isnan(p->Rpm));
    const std::string text = p->LabelText();
    EXPECT_NE(text.find("T="), std::string::npos) << text;
    EXPECT_NE(text.find("A=90"), std::string::npos) << text;
    EXPECT_EQ(text.find("Z="), std::string::npos) << text;
    EXPECT_EQ(text.find("Rpm="), std::string::npos) << text;
    EXPECT_EQ(p->F.TextCorner, 3);
    EXPECT_TRUE(p->F.ColorFromPicture);
    w->ClearPoints();
    EXPECT_TRUE(w->Points().empty());
}

TEST_F(PhaseWindow, ARightClickOnAPointOpensItsDialog) {
    TPhasePoint* p = w->AddPoint(0, 0, (data->CycleTime[2] + data->CycleTime[3]) / 2, 200);
    TPhasePoint* other = w->AddPoint(0, 0, (data->CycleTime[0] + data->CycleTime[1]) / 2, 100);
    other->F.Remark = "вторая";
    w->chMain->grab();
    int dialogs = 0;
    w->ExecDialog = [&](QDialog& dialog) {
        ++dialogs;
        auto& d = static_cast<TPhasePointSetupDialog&>(dialog);
        d.show();
        QTest::keyClicks(d.edRemark, QStringLiteral("peak"));
        QTest::mouseClick(d.cbShowAxisValueT, Qt::LeftButton);
        QTest::mouseClick(d.btAll, Qt::LeftButton);
        QTest::mouseClick(d.btOk, Qt::LeftButton);
        return d.result();
    };
    QTest::mouseClick(w->chMain, Qt::RightButton, {}, Centre(p->BoxRect));
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(p->F.Remark, "peak");
    EXPECT_FALSE(p->F.ShowT);
    EXPECT_FALSE(other->F.ShowT);
    EXPECT_EQ(other->F.Remark, "вторая");
    w->chMain->grab();
    EXPECT_EQ(p->LabelText().find("T="), std::string::npos);
    EXPECT_NE(p->LabelText().find("peak"), std::string::npos);
    // Beside every point a right click opens nothing.
    QTest::mouseClick(w->chMain, Qt::RightButton, {},
                      QPoint(p->BoxRect.Right + 40, p->BoxRect.Top + 40));
    EXPECT_EQ(dialogs, 1);
}

// A double click where the chart's tools look for it: the cursor there too.
void DblClickAt(QWidget* w, Qt::KeyboardModifiers keys, QPoint at) {
    QCursor::setPos(w->mapToGlobal(at));
    QTest::mouseDClick(w, Qt::LeftButton, keys, at);
}

// Drags a marker with the real mouse along its axis, from its line to `to` pixels.
void DragMarker(TChart& c, TMarkerToolEx& m, QPoint grip, QPoint to) {
    QTest::mousePress(&c, Qt::LeftButton, Qt::NoModifier, grip);
    for (int k = 1; k <= 8; ++k) QTest::mouseMove(&c, grip + (to - grip) * k / 8);
    QTest::mouseRelease(&c, Qt::LeftButton, Qt::NoModifier, to);
    c.grab();
    (void)m;
}

TEST_F(PhaseWindow, DraggedMarkersFillTheGridBoxAndCtrlF8ShowsIt) {
    TChart& c = *w->chMain;
    int changes = 0;
    w->OnMarkersChanged = [&](TfmCyfPhase& sender) {
        EXPECT_EQ(&sender, w.get());
        ++changes;
    };
    std::vector<TPhaseRpmReadOut> rpmTexts;
    w->ShowRpmReadOut = [&](const TPhaseRpmReadOut& r) { rpmTexts.push_back(r); };
    // Rpm rising from 700 to 1100 over the four cycles.
    rpm.X = {data->CycleTime[0], data->CycleTime[4]};
    rpm.Y = {700, 1100};
    w->Update(data, rpm, true);
    w->cscbMain->Model().SetView(data->CycleTime[0], data->CycleTime[4]);
    c.grab();
    const TRect plot = c.ChartRect();
    const int midY = (plot.Top + plot.Bottom) / 2, midX = (plot.Left + plot.Right) / 2;

    // M1 dragged right by 120 pixels, M3 (the angle marker at a quarter of the axis) up by 90.
    const int x1 = w->mrtxM1->MarkerPos();
    DragMarker(c, *w->mrtxM1, {x1, midY}, {x1 + 120, midY});
    EXPECT_NEAR(w->mrtxM1->Value(), c.BottomAxis()->CalcPosPoint(x1 + 120), 1e-9);
    const int y3 = w->mrtxM3->MarkerPos();
    DragMarker(c, *w->mrtxM3, {midX, y3}, {midX, y3 - 90});
    EXPECT_NEAR(w->mrtxM3->Value(), c.LeftAxis()->CalcPosPoint(y3 - 90), 1e-9);
    EXPECT_GE(changes, 2);

    // The cells: times with SI prefixes, angles in whole degrees, the differences with the
    // delta escape; the hints of every cell.
    const std::array<double, 4> v = w->MarkerValues();
    const std::array<std::string, 6> cells = w->MarkerCellTexts();
    EXPECT_EQ(cells[0], "T1=" + FormatSI(0, nullptr, -3, v[0], true, " ", 1e-15, false) + "с");
    EXPECT_EQ(cells[2],
              "@DT=" + FormatSI(0, nullptr, -3, v[1] - v[0], true, " ", 1e-15, false) + "с");
    EXPECT_EQ(cells[3], "A3=" + FormatAngle("d", v[2]));
    EXPECT_EQ(cells[5], "@DA=" + FormatAngle("d", v[3] - v[2]));
    const char* prefixes[6] = {"T1=", "T2=", "@DT=", "A3=", "A4=", "@DA="};
    for (int k = 0; k < 6; ++k) {
        TGridBoxCell cell;
        ASSERT_TRUE(w->MarkerPosBox->GetCell(k / 3, k % 3, cell));
        EXPECT_EQ(cell.Text.rfind(prefixes[k], 0), 0u) << cell.Text;
        EXPECT_FALSE(cell.Hint.empty()) << k;
    }
    TGridBoxCell hint;
    ASSERT_TRUE(w->MarkerPosBox->GetCell(1, 0, hint));
    EXPECT_EQ(hint.Hint, "Значение угла поворота коленчатого вала под маркером 3");
    EXPECT_EQ(w->mrtxM1->Hint,
              "Для детального просмотра параметров сигнала перемещайте маркер влево-вправо");
    EXPECT_EQ(w->mrtxM4->Hint,
              "Для детального просмотра параметров сигнала перемещайте маркер вверх-вниз");

    // The rpm read-out at M1 and M2 on the straight rpm line, and their difference.
    ASSERT_FALSE(rpmTexts.empty());
    const auto at = [&](double t) {
        return 700 + 400 * (t - data->CycleTime[0]) / (data->CycleTime[4] - data->CycleTime[0]);
    };
    const TPhaseRpmReadOut& r = rpmTexts.back();
    EXPECT_EQ(r.M1, std::to_string(std::lround(at(v[0]))) + " об/мин");
    EXPECT_EQ(r.M2, std::to_string(std::lround(at(v[1]))) + " об/мин");
    EXPECT_EQ(r.Diff, std::to_string(std::lround(at(v[1]) - at(v[0]))) + " об/мин");
    // The rpm axis' marker box shows the same texts.
    const TAxisMarkerBox& rpmBox = *w->actxRpm->MarkerBox();
    EXPECT_EQ(rpmBox.ValueM1(), r.M1);
    EXPECT_EQ(rpmBox.ValueM2(), r.M2);
    EXPECT_EQ(rpmBox.ValueM12(), r.Diff);

    // Ctrl+F8 shows and hides the box; F8 alone or with Shift is not its key.
    EXPECT_FALSE(w->MarkerBoxVisible());
    int key = VK_F1 + 7;
    EXPECT_FALSE(w->KeyDown(key, ssShift));
    ASSERT_TRUE(w->KeyDown(key, ssCtrl));
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(w->MarkerPosBox->Visible());
    const QImage img = Shot("phase-window-marker-box.png");
    const TRect b = w->MarkerPosBox->BoxRect;
    int dark = 0;
    for (int y = b.Top + 2; y < b.Bottom - 2; ++y)
        for (int x = b.Left + 2; x < b.Right - 2; ++x) dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 40) << "the box's texts are drawn";
    key = VK_F1 + 7;
    ASSERT_TRUE(w->KeyDown(key, ssCtrl));
    EXPECT_FALSE(w->MarkerPosBox->Visible());

    // The bar's popup hands item 2 and this box to the oscilloscope's set-up.
    TCustomGridBoxToolEx* offered = nullptr;
    w->SetupBoxMenuItem = [&](TMenuItem&, TCustomGridBoxToolEx* box) { offered = box; };
    ASSERT_TRUE(w->cscbMain->PopupCommands().OnPopupMenu);
    w->cscbMain->PopupCommands().OnPopupMenu(w->cscbMain);
    EXPECT_EQ(offered, w->MarkerPosBox);
}

TEST_F(PhaseWindow, DoubleClicksOnMarkersAndTheSelectionGoToTheirHooksNotToThePoints) {
    TChart& c = *w->chMain;
    c.grab();
    std::vector<std::pair<int, TShiftState>> clicks;
    w->OnMarkerDblClick = [&](TfmCyfPhase&, int marker, TShiftState shift) {
        clicks.emplace_back(marker, shift);
    };
    std::vector<std::pair<double, double>> selections;
    w->OnSelectionDblClick = [&](double a, double b) { selections.emplace_back(a, b); };
    const TRect plot = c.ChartRect();
    const int midX = (plot.Left + plot.Right) / 2;
    const int y360 = c.LeftAxis()->CalcYPosValue(360);
    // Markers 3 and 4 sit at a quarter and three quarters of the phase axis, 1 and 2 of the
    // time axis: the middle of the plot is clear of all four.
    const struct {
        TMarkerToolEx* Marker;
        Qt::KeyboardModifiers Keys;
        int Number;
        TShiftState Shift;
    } cases[] = {
        {w->mrtxM1, Qt::NoModifier, 1, 0},
        {w->mrtxM2, Qt::ShiftModifier, 2, ssShift},
        {w->mrtxM3, Qt::ControlModifier, 3, ssCtrl},
        {w->mrtxM4, Qt::ShiftModifier | Qt::ControlModifier, 4, ssShift | ssCtrl},
    };
    for (const auto& k : cases) {
        const bool time = k.Number <= 2;
        const QPoint at =
            time ? QPoint(k.Marker->MarkerPos(), y360) : QPoint(midX, k.Marker->MarkerPos());
        DblClickAt(&c, k.Keys, at);
        ASSERT_FALSE(clicks.empty()) << k.Number;
        EXPECT_EQ(clicks.back(), std::make_pair(k.Number, k.Shift));
    }
    EXPECT_EQ(clicks.size(), 4u);
    EXPECT_TRUE(w->Points().empty()) << "a marker's double click adds no point";

    // The selection's handle under the plot passes its range on; away from everything a point is
    // added.
    const double a = c.BottomAxis()->CalcPosPoint(midX - 40),
                 b = c.BottomAxis()->CalcPosPoint(midX + 40);
    w->SetSelection(a, b);
    c.grab();
    DblClickAt(&c, Qt::NoModifier, QPoint(c.BottomAxis()->CalcXPosValue(a) + 3, plot.Bottom + 4));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_NEAR(selections[0].first, a, 1e-12);
    EXPECT_NEAR(selections[0].second, b, 1e-12);
    EXPECT_TRUE(w->Points().empty());
    DblClickAt(&c, Qt::NoModifier, QPoint(midX + 100, y360 + 20));
    EXPECT_EQ(w->Points().size(), 1u);
    EXPECT_EQ(clicks.size(), 4u);
    // A selection from elsewhere is clamped to the bar's data range.
    const TScrollBarModel& m = w->cscbMain->Model();
    w->SetSelection(m.DataMin - 5, m.DataMin + 0.001);
    EXPECT_DOUBLE_EQ(w->stxMain->SelMin(), m.DataMin);
    EXPECT_DOUBLE_EQ(w->stxMain->SelMax(), m.DataMin + 0.001);
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TEST_F(PhaseWindow, TheAngleMarkersHandlesStandInsideThePlotClearOfTheRpmAxis) {
    TChart& c = *w->chMain;
    // Rpm rising over the four cycles: the rpm axis has labels all along the right margin.
    rpm.X = {data->CycleTime[0], data->CycleTime[4]};
    rpm.Y = {700, 3100};
    w->Update(data, rpm, true);
    w->cscbMain->Model().SetView(data->CycleTime[0], data->CycleTime[4]);
    const QImage img = Shot("phase-window-angle-markers.png");
    const TRect plot = c.ChartRect();
    ASSERT_TRUE(w->actxRpm->VisibleLabel());
    const int labels = w->axRpm->PosLabels();
    ASSERT_GT(labels, plot.Right);
    const TAxisControlToolEx& r = *w->actxRpm;
    for (TMarkerToolEx* m : {w->mrtxM3, w->mrtxM4}) {
        const TRect icon = m->IconRect();
        ASSERT_FALSE(icon.IsEmpty()) << m->objectName().toStdString();
        // Against the plot's right edge, inside it, short of the rpm labels and handles.
        EXPECT_EQ(icon.Right, plot.Right + 1) << m->objectName().toStdString();
        EXPECT_GT(icon.Left, plot.Left);
        EXPECT_LE(icon.Right, labels);
        for (const TRect& h :
             {r.TopHandle, r.BodyHandle, r.BottomHandle, r.ZeroHandle, r.ScaleHandle})
            EXPECT_FALSE(Overlap(icon, h)) << m->objectName().toStdString();
        // The icon is drawn there: the marker's black shape at the icon's middle.
        const int y = (icon.Top + icon.Bottom) / 2;
        int dark = 0;
        for (int x = icon.Left; x < icon.Right; ++x) dark += qGray(img.pixel(x, y)) < 60;
        EXPECT_GE(dark, 3) << m->objectName().toStdString();
    }
    const int y3 = w->mrtxM3->MarkerPos();

    // Dragged by its handle with the mouse, M3 follows and the rpm axis keeps its range.
    const double lo = w->actxRpm->Minimum(), hi = w->actxRpm->Maximum();
    const TRect icon = w->mrtxM3->IconRect();
    const QPoint grip((icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2);
    DragMarker(c, *w->mrtxM3, grip, grip - QPoint(0, 60));
    EXPECT_NEAR(w->mrtxM3->Value(), c.LeftAxis()->CalcPosPoint(y3 - 60), 1e-9);
    EXPECT_DOUBLE_EQ(w->actxRpm->Minimum(), lo);
    EXPECT_DOUBLE_EQ(w->actxRpm->Maximum(), hi);
}

// The angle labels of panels of several heights and engines: the step is the increment or
// a doubling of it, so every label stands on a multiple of the increment, and the labels
// have their room.
TEST(PhaseWindowAxis, SmallPanelsStepTheAngleLabelsByDoublingTheIncrement) {
    const struct {
        int Cylinders;
        std::array<std::uint8_t, kCyfMaxCylinders> Order;
    } engines[] = {{4, {1, 3, 4, 2}}, {6, {1, 5, 3, 6, 2, 4}}, {8, {1, 5, 4, 2, 6, 3, 7, 8}}};
    bool doubled = false, kept = false;
    for (const auto& e : engines) {
        const double inc = 180.0 / e.Cylinders;
        for (const int height : {110, 150, 200, 260, 400, 700}) {
            TfmCyfPhase win(0);
            win.SetOrder(e.Cylinders, e.Order);
            win.resize(600, height);
            win.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
            win.chMain->grab();
            const TChartAxis& phase = *win.chMain->LeftAxis();
            const double step = phase.LabelStep();
            const double ratio = step / inc;
            const std::string at =
                std::to_string(e.Cylinders) + " cylinders, " + std::to_string(height) + " px";
            EXPECT_NEAR(ratio, std::exp2(std::round(std::log2(ratio))), 1e-9)
                << at << ": step " << step;
            EXPECT_GE(ratio, 1 - 1e-9) << at;
            ASSERT_FALSE(phase.TickList().empty()) << at;
            for (const TAxisTick& t : phase.TickList()) {
                const double k = t.Value / inc;
                EXPECT_NEAR(k, std::round(k), 1e-9) << at << ": label at " << t.Value;
            }
            (ratio > 1.5 ? doubled : kept) = true;
            if (e.Cylinders == 4 && height == 150) {
                QDir().mkpath(VX_TEST_OUTPUT_DIR);
                win.chMain->grab().save(QString(VX_TEST_OUTPUT_DIR) +
                                        "/phase-window-small-labels.png");
            }
        }
    }
    EXPECT_TRUE(doubled) << "some panel is small enough to double the step";
    EXPECT_TRUE(kept) << "some panel keeps the increment";
}

TEST(PhaseMarkerTexts, CellsAndRpmReadOuts) {
    const std::array<std::string, 6> cells = PhaseMarkerCells(1.5, 1.45, 90, 270.4);
    EXPECT_EQ(cells[0], "T1=1,5 с");
    EXPECT_EQ(cells[1], "T2=1,45 с");
    EXPECT_EQ(cells[2], "@DT=-50 мс");
    EXPECT_EQ(cells[3], "A3=90°");
    EXPECT_EQ(cells[4], "A4=270°");
    EXPECT_EQ(cells[5], "@DA=180°");
    const struct {
        double R1, R2;
        const char *M1, *M2, *Diff;
    } rows[] = {
        {800.4, 1200.6, "800 об/мин", "1201 об/мин", "400 об/мин"},
        {1000, 900, "1000 об/мин", "900 об/мин", "-100 об/мин"},
        {std::nan(""), 900, "-", "900 об/мин", "-"},
    };
    for (const auto& r : rows) {
        const TPhaseRpmReadOut o = PhaseRpmReadOut(r.R1, r.R2, "об/мин");
        EXPECT_EQ(o.M1, r.M1);
        EXPECT_EQ(o.M2, r.M2);
        EXPECT_EQ(o.Diff, r.Diff);
    }
}

TEST(PhaseMarkerTexts, AJumpPlacesTheAnglesInTheMarkersCyclesAndShiftSpansFiveCyclesEitherSide) {
    test::PhaseStub s(10, 20);  // nine cycles; angle 0 at sample 0, ten samples a degree
    TCyfPhaseData ph = test::OneWindow();
    ASSERT_TRUE(s.Build(ph));
    ASSERT_EQ(ph.Cycles, 9);
    TCyfCalcPrm prm;
    for (double p : s.P) prm.Res.SavedPos.push_back(static_cast<std::int32_t>(p));
    prm.Res.SavedAngles = s.A;
    prm.TimeOrigin = s.D.Origin;
    const double period = s.D.Period;
    // The time of crank angle x on the stub: x * 10 samples.
    const auto timeOf = [&](double x) { return x * 10 * period + s.D.Origin; };
    const auto mid = [&](int c) { return (ph.CycleTime[c] + ph.CycleTime[c + 1]) / 2; };
    // M3 at 30.04° rounds to 30.0; M4 at -90° is 630° of its cycle.
    const TPhaseMarkerJump j = PhaseMarkerJump(ph, prm, period, 4, mid(1), mid(7), 30.04, -90);
    ASSERT_TRUE(j.Valid);
    EXPECT_EQ(j.Cycle1, 1);
    EXPECT_EQ(j.Cycle2, 7);
    EXPECT_EQ(j.Cycle, 7);
    EXPECT_NEAR(j.T1, timeOf(ph.Start + 720 + 30), 1e-9);
    EXPECT_NEAR(j.T2, timeOf(ph.Start + 7 * 720 + 630), 1e-9);
    EXPECT_EQ(PhaseMarkerJump(ph, prm, period, 3, mid(1), mid(7), 0, 0).Cycle, 1);
    // Without cycles or tables: nothing.
    EXPECT_FALSE(PhaseMarkerJump(test::OneWindow(), prm, period, 1, 0, 0, 0, 0).Valid);
    EXPECT_FALSE(PhaseMarkerJump(ph, TCyfCalcPrm{}, period, 1, mid(1), mid(2), 0, 0).Valid);

    const struct {
        std::int64_t Cycle, First, Last;
    } spans[] = {{4, 0, 9}, {6, 1, 9}, {2, 0, 7}, {5, 0, 9}};
    for (const auto& r : spans) {
        const TPhaseSpan span = PhaseCyclesAround(ph, r.Cycle);
        EXPECT_DOUBLE_EQ(span.Min, ph.CycleTime[r.First]) << r.Cycle;
        EXPECT_DOUBLE_EQ(span.Max, ph.CycleTime[r.Last]) << r.Cycle;
    }
}

// Each component moved towards the chart colour by percent, as the bands are filled.
QRgb Towards(TColor from, TColor to, int percent) {
    const TColor a = ColorToRGB(from), b = ColorToRGB(to);
    int c[3];
    for (int i = 0; i < 3; ++i) {
        const int x = static_cast<int>((a >> (8 * i)) & 0xFF),
                  y = static_cast<int>((b >> (8 * i)) & 0xFF);
        c[i] = x + (y - x) * percent / 100;
    }
    return qRgb(c[0], c[1], c[2]);
}

int CountColour(const QImage& img, int left, int top, int right, int bottom, QRgb colour) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, img.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, img.width()); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

TEST_F(PhaseWindow, WithoutTheAxisViewTheBandsFillTheMarginPaleAndNumberAtTheTopOverLabels) {
    w->SetPhaseAxisView(false);
    TChart& c = *w->chMain;
    TChartAxis& phase = *c.LeftAxis();
    QImage img = Shot("phase-window-bands-labels.png");
    const TColor chart = c.Color();
    TRect plot = c.ChartRect();
    const int left = c.ChartBounds().Left + 3;
    // Cylinder 1 owns 0..180: between the labels of 90 and 135 (and off the minor ticks)
    // only its fill, across the whole margin up to the axis.
    ASSERT_GT(plot.Left - left, 18);
    const QRgb pale = Towards(CylinderColour(1), chart, 70);
    int y = phase.CalcYPosValue(107);
    EXPECT_EQ(img.pixel(left + 1, y), pale);
    EXPECT_EQ(img.pixel(plot.Left - 4, y), pale);
    // Its number, half towards the chart colour, stands at the band's top (180°), not low
    // in the band.
    const QRgb number = Towards(CylinderColour(1), chart, 50);
    const int top = phase.CalcYPosValue(180);
    const int glyph = plot.Left - left + 2;
    EXPECT_GT(CountColour(img, left, top, plot.Left - 1, top + glyph, number), 20);
    const int low = phase.CalcYPosValue(45);
    EXPECT_EQ(CountColour(img, left, low - glyph / 2, plot.Left - 1, low + glyph / 2, number), 0);

    // Without labels: half towards the chart colour, the number in the chart colour in the
    // band's middle.
    w->actxPhase->SetVisibleLabel(false);
    img = Shot("phase-window-bands-no-labels.png");
    plot = c.ChartRect();
    const QRgb half = Towards(CylinderColour(1), chart, 50);
    y = phase.CalcYPosValue(20);
    EXPECT_EQ(img.pixel(left + 1, y), half);
    const int mid = phase.CalcYPosValue(90);
    EXPECT_GT(CountColour(img, left, mid - 10, plot.Left - 1, mid + 10, Towards(chart, chart, 0)),
              10);
}

TEST_F(PhaseWindow, TheRpmCurveReadsTheEfficacyChartsArraysOrACopyOfItsPoints) {
    TChart source;
    auto* efficacy = source.AddSeries<TFastLineSeries>();
    const double t0 = data->CycleTime[0], t4 = data->CycleTime[4];
    auto xs = std::make_shared<TChartSharedValues>(std::vector<double>{t0, (t0 + t4) / 2, t4});
    auto ys = std::make_shared<TChartSharedValues>(std::vector<double>{700, 900, 800});
    efficacy->SetValues(xs, ys);
    w->Update(data, *efficacy, true);
    EXPECT_EQ(w->srRpm->XValues.SharedValues(), xs);
    EXPECT_EQ(w->srRpm->YValues.SharedValues(), ys);
    ASSERT_EQ(w->srRpm->Count(), 3);
    // The rpm tool's range spans the curve with a twentieth above.
    EXPECT_DOUBLE_EQ(w->actxRpm->Minimum(), 700);
    EXPECT_DOUBLE_EQ(w->actxRpm->Maximum(), 910);
    // A change of the shared values is what both series show.
    ys->Edit()[1] = 950;
    ys->Changed(1);
    EXPECT_EQ(w->srRpm->YValues[1], 950);
    // A series holding its own points hands a copy.
    auto* own = source.AddSeries<TFastLineSeries>();
    own->SetValues(std::vector<double>{t0, t4}, std::vector<double>{600, 650});
    w->Update(data, *own, true);
    EXPECT_FALSE(w->srRpm->XValues.Shared());
    ASSERT_EQ(w->srRpm->Count(), 2);
    EXPECT_EQ(w->srRpm->XValues[1], t4);
    EXPECT_EQ(w->srRpm->YValues[0], 600);
}

// What a window's axis tools were set to, for comparing two windows.
struct TAxisLook {
    double Shift, Drift, Scale, Start, End;
    bool Grid, Label, Finder, Marker, MarkerBox;
    TColor Colour;
    int Width, Options;
    bool operator==(const TAxisLook&) const = default;
};
TAxisLook LookOf(const TAxisControlToolEx& t) {
    return {t.Shift(),
            t.Drift(),
            t.Scale(),
            t.StartPosition(),
            t.EndPosition(),
            t.VisibleGrid(),
            t.VisibleLabel(),
            t.VisibleZoomViewfinder,
            t.VisibleMarker(),
            t.VisibleMarkerBox(),
            t.Color(),
            t.SeriesWidth(),
            t.MarkerBox()->Options()};
}

// Everything away from the designed state.
void ChangeAxisTools(TfmCyfPhase& w) {
    w.actxPhase->SetSDS(0.3, 90, 0.5);
    w.actxPhase->SetVisibleGrid(false);
    w.actxPhase->SetVisibleLabel(false);
    w.actxPhase->VisibleZoomViewfinder = false;
    w.actxPhase->SetVisibleMarker(false);
    w.actxRpm->SetSDS(0.7, 100, 0.8);
    w.actxRpm->SetPosition(10, 60);
    w.actxRpm->SetVisibleGrid(true);
    w.actxRpm->SetVisibleLabel(false);
    w.actxRpm->VisibleZoomViewfinder = false;
    w.actxRpm->SetVisibleMarker(false);
    w.actxRpm->SetVisibleMarkerBox(true);
    w.actxRpm->SetColor(clBlue);
    w.actxRpm->SetSeriesWidth(3);
    w.actxRpm->MarkerBox()->SetOptions(1 << moMarker2);
}

TEST(PhaseWindowSettings, TheAxisToolsWriteShiftDriftAndScaleAndReadTheRest) {
    TfmCyfPhase a(2);
    ChangeAxisTools(a);
    IniFile ini;
    a.SaveSettings(ini);
    const struct {
        const char* key;
        double value;
    } numbers[] = {{"actxPhase.Shift", 0.3},      {"actxPhase.Drift", 90},
                   {"actxPhase.Scale", 0.5},      {"actxRpm.Shift", 0.7},
                   {"actxRpm.Drift", 100},        {"actxRpm.Scale", 0.8},
                   {"actxRpm.StartPosition", 10}, {"actxRpm.EndPosition", 60},
                   {"actxRpm.SeriesWidth", 3},    {"actxRpm.Color", static_cast<double>(clBlue)}};
    for (const auto& n : numbers)
        EXPECT_DOUBLE_EQ(ini.ReadFloat("Phase2", n.key, -1), n.value) << n.key;
    const struct {
        const char* key;
        bool value;
    } flags[] = {{"actxPhase.VisibleGrid", false},
                 {"actxPhase.VisibleLabel", false},
                 {"actxPhase.VisibleZoomViewfinder", false},
                 {"actxPhase.VisibleMarker", false},
                 {"actxRpm.VisibleGrid", true},
                 {"actxRpm.VisibleLabel", false},
                 {"actxRpm.VisibleZoomViewfinder", false},
                 {"actxRpm.VisibleMarker", false},
                 {"actxRpm.VisibleMarkerBox", true},
                 {"actxRpm.MarkerBox.Options.moMarker1", false},
                 {"actxRpm.MarkerBox.Options.moMarker2", true},
                 {"actxRpm.MarkerBox.Options.moMarker12", false}};
    for (const auto& f : flags) {
        ASSERT_TRUE(ini.ValueExists("Phase2", f.key)) << f.key;
        EXPECT_EQ(ini.ReadBool("Phase2", f.key, !f.value), f.value) << f.key;
    }

    // Read back: all but shift, drift and scale, which stay as they were.
    TfmCyfPhase b(2);
    b.actxPhase->SetSDS(0.4, -30, 0.7);
    const TAxisLook before = LookOf(*b.actxPhase), rpmBefore = LookOf(*b.actxRpm);
    b.LoadSettings(ini);
    TAxisLook expected = LookOf(*a.actxPhase);
    expected.Shift = before.Shift, expected.Drift = before.Drift, expected.Scale = before.Scale;
    EXPECT_EQ(LookOf(*b.actxPhase), expected);
    expected = LookOf(*a.actxRpm);
    expected.Shift = rpmBefore.Shift, expected.Drift = rpmBefore.Drift,
    expected.Scale = rpmBefore.Scale;
    EXPECT_EQ(LookOf(*b.actxRpm), expected);

    // Values that cannot be right keep the present ones: a band turned over, a width past 5.
    ini.WriteFloat("Phase2", "actxRpm.StartPosition", 80);
    ini.WriteInteger("Phase2", "actxRpm.SeriesWidth", 9);
    TfmCyfPhase c(2);
    c.LoadSettings(ini);
    EXPECT_EQ(c.actxRpm->StartPosition(), 0);
    EXPECT_EQ(c.actxRpm->EndPosition(), 100);
    EXPECT_EQ(c.actxRpm->SeriesWidth(), 1);
}

TEST(PhaseWindowSync, CopyAxisToolsFromTakesBothToolsButNotThePhaseBand) {
    TfmCyfPhase src(0), dst(1);
    ChangeAxisTools(src);
    src.actxPhase->SetPosition(20, 80);
    dst.CopyAxisToolsFrom(src);
    TAxisLook phase = LookOf(*src.actxPhase);
    phase.Start = 0, phase.End = 100;  // the phase axis keeps its own band
    EXPECT_EQ(LookOf(*dst.actxPhase), phase);
    EXPECT_EQ(LookOf(*dst.actxRpm), LookOf(*src.actxRpm));
    // The angle scale shows the same range.
    EXPECT_DOUBLE_EQ(dst.chMain->LeftAxis()->Minimum(), src.chMain->LeftAxis()->Minimum());
    EXPECT_DOUBLE_EQ(dst.chMain->LeftAxis()->Maximum(), src.chMain->LeftAxis()->Maximum());
    EXPECT_NE(dst.chMain->LeftAxis()->Maximum() - dst.chMain->LeftAxis()->Minimum(), 720);
}

TEST(PhaseWindowSettings, EachWindowKeepsItsSectionAndWindowZeroThePointDefaults) {
    TfmCyfPhase w0(0), w3(3);
    auto defaults = std::make_shared<TPhasePointFields>();
    w0.SetPointDefaults(defaults);
    w3.SetPointDefaults(defaults);
    defaults->TextCorner = 2;
    defaults->ShowR = false;
    w0.cscbMain->SetHollowCross(true);
    w3.cscbMain->Model().SetMGridInc(4);
    w3.cscbMain->Model().SetGridIncAuto(false);
    IniFile ini;
    w0.SaveSettings(ini);
    w3.SaveSettings(ini);
    EXPECT_EQ(ini.ReadInteger("Phase", "PhPtTextCorner", 0), 2);
    EXPECT_TRUE(ini.ReadBool("Phase0", "cscbMain.CursorHollowCross", false));
    EXPECT_EQ(ini.ReadInteger("Phase3", "cscbMain.MGridInc", 0), 4);
    EXPECT_FALSE(ini.ValueExists("Phase3", "PhPtTextCorner"));

    TfmCyfPhase r0(0), r3(3);
    auto loaded = std::make_shared<TPhasePointFields>();
    r0.SetPointDefaults(loaded);
    r3.SetPointDefaults(loaded);
    r3.LoadSettings(ini);  // not window 0: the defaults stay
    EXPECT_EQ(loaded->TextCorner, 1);
    r0.LoadSettings(ini);
    EXPECT_EQ(loaded->TextCorner, 2);
    EXPECT_FALSE(loaded->ShowR);
    EXPECT_TRUE(r0.cscbMain->HollowCross());
    EXPECT_FALSE(r3.cscbMain->HollowCross());
    EXPECT_EQ(r3.cscbMain->Model().MGridInc(), 4);
    EXPECT_FALSE(r3.cscbMain->Model().GridIncAuto());
    EXPECT_EQ(r0.cscbMain->Model().MGridInc(), 1);
}

TEST(PhasePointModel, TheDialogsControlsGoBackIntoThePoint) {
    TPhasePointFields defaults;
    TPhasePointFields point;
    point.Remark = "впуск";
    TPointForm f = PhaseFormFromFields(point, defaults);
    EXPECT_EQ(f.Color, TColor(0xFFFFFF));
    EXPECT_EQ(f.DefaultColor, TColor(0xFFFFFF));
    EXPECT_EQ(f.Remark, "впуск");
    // A remark of 70 characters is stored as its first 64; "Цвет оси Z" (no colour) makes
    // the background follow the picture and keeps the stored colour.
    std::string longRemark;
    for (int i = 0; i < 70; ++i) longRemark += "ж";
    f.Remark = longRemark;
    f.Color = clNone;
    f.Show[2] = false;  // Z
    f.Corner = 3;
    ApplyPhaseForm(f, point, true);
    EXPECT_EQ(point.Remark.size(), 64u * 2);
    EXPECT_TRUE(point.ColorFromPicture);
    EXPECT_EQ(point.Color, TColor(0xFFFFFF));
    EXPECT_FALSE(point.ShowZ);
    EXPECT_EQ(point.TextCorner, 3);
    EXPECT_EQ(PhaseFormFromFields(point, defaults).Color, clNone);
    // "Применить ко всем": everything but the remark.
    TPhasePointFields other;
    other.Remark = "выпуск";
    f.Color = clRed;
    ApplyPhaseForm(f, other, false);
    EXPECT_EQ(other.Remark, "выпуск");
    EXPECT_FALSE(other.ColorFromPicture);
    EXPECT_EQ(other.Color, clRed);
    EXPECT_EQ(other.TextCorner, 3);
}

TEST(PhasePointModel, DefaultsAreReadAndWrittenInSectionPhase) {
    IniFile ini;
    const TPhasePointFields plain = ReadPhasePointDefaults(ini);
    EXPECT_EQ(plain, TPhasePointFields());
    TPhasePointFields d;
    d.ShowR = false;
    d.TextCorner = 2;
    d.ColorFromPicture = true;
    d.Color = 0x00FF00;
    d.DrawBg = false;
    WritePhasePointDefaults(ini, d);
    EXPECT_EQ(ini.ReadInteger("Phase", "PhPtTextCorner", -1), 2);
    EXPECT_TRUE(ini.ReadBool("Phase", "PhPtColorBgZ", false));
    EXPECT_FALSE(ini.ReadBool("Phase", "PhPtVisibleR", true));
    EXPECT_EQ(ReadPhasePointDefaults(ini), d);
    // A damaged corner reads within 0..3.
    ini.WriteInteger("Phase", "PhPtTextCorner", 9);
    EXPECT_EQ(ReadPhasePointDefaults(ini).TextCorner, 3);
}

TEST(PhasePointDialog, TheButtonsWriteThePointTheOthersAndTheDefaults) {
    TPhasePointFields point, other, defaults;
    point.Remark = "точка";
    other.Remark = "другая";
    TPhasePointSetupContext ctx;
    ctx.Point = &point;
    ctx.Defaults = &defaults;
    ctx.AllPoints = {&point, &other};
    TPhasePointSetupDialog d(ctx);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Настройка параметров точки");
    EXPECT_EQ(d.btAll->text(), "Применить ко всем");
    EXPECT_EQ(d.btDefault->text(), "Использовать по умолчанию");
    EXPECT_EQ(d.edRemark->text(), "точка");
    // Typing beyond 64 characters is refused.
    d.edRemark->clear();
    QTest::keyClicks(d.edRemark, QString(70, QChar('x')));
    EXPECT_EQ(d.edRemark->text().size(), 64);
    // "Цвет оси Z" and no Z part, then "Применить ко всем".
    TPointForm f = d.Form();
    f.Color = clNone;
    f.Show[2] = false;  // Z
    f.Corner = 2;
    d.SetForm(f);
    QTest::mouseClick(d.btAll, Qt::LeftButton);
    EXPECT_TRUE(point.ColorFromPicture);
    EXPECT_EQ(QString::fromStdString(point.Remark).size(), 64);
    EXPECT_TRUE(other.ColorFromPicture);
    EXPECT_FALSE(other.ShowZ);
    EXPECT_EQ(other.TextCorner, 2);
    EXPECT_EQ(other.Remark, "другая");
    // The defaults take the controls without a remark; the dialog stays open.
    QTest::mouseClick(d.btDefault, Qt::LeftButton);
    EXPECT_TRUE(defaults.ColorFromPicture);
    EXPECT_FALSE(defaults.ShowZ);
    EXPECT_TRUE(defaults.Remark.empty());
    EXPECT_TRUE(d.isVisible());
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    d.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/phase-point-dialog.png");
    // Cancel writes nothing more.
    d.cbShowAxisValueT->setChecked(false);
    QTest::mouseClick(d.btCancel, Qt::LeftButton);
    EXPECT_TRUE(point.ShowT);
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
}  // namespace vx
