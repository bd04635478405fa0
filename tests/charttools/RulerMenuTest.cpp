// The ruler menu on the offscreen platform: what a right click on the marker box, the plain
// ruler and the engine-cycle ruler shows, the commands its items give, and what the
// commands do to the boxes, the ruler and its points; a screenshot of the open menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "charts/tools/AxisPopupMenus.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerPopupMenu.h"
#include "charts/tools/RulerVtToolEx.h"
#include "tests/charttools/AxisToolTestUtil.h"
#include "tests/charttools/RulerTestUtil.h"
#include "toolkit/Keys.h"

namespace vx {
namespace {

using rulertest::TChartFixture;

// A chart of 0..1 s with a ruler of type T laid over most of the plot.
template <class T>
struct TMenuFixture : TChartFixture {
    // A raw pointer that the fixture does not delete; the chart is handed to the constructor and
    // outlives the fixture's own destructor body.
    T* ruler = nullptr;

    TMenuFixture() : TChartFixture(900, 360) {
        chart->BottomAxis()->SetMinMax(0, 1);
        chart->LeftAxis()->SetMinMax(-1, 1);
        // The Ctrl cases depend on this: TCtrlHeld only sends key events to the chart, and the
        // tracker turns them into a held key.
        InstallKeyboardTracker();
        ruler = new T(chart.get());
        ruler->SetTopEx(60);
        // The same 0..1 as the bottom axis above, so a position along the signal is also a time on
        // the axis.
        ruler->SetSigRange(0, 1);
        ruler->SetParentChart(chart.get());
    }
    // The menu is one instance shared by all the tests, so a popup left open by a failed ASSERT
    // would carry over into the next one. The base part, with the chart, is destroyed only after
    // this body.
    ~TMenuFixture() { TRulerPopupMenu::Instance().Menu().ClosePopup(); }
    // Showing comes first because the plot rectangle and PixelToPos need a laid-out chart. The
    // band runs from 40 to 760 pixels into the plot, 720 wide, and the final repaint brings the
    // box rectangles up to date for Mid.
    bool ShowWithBand() {
        if (!Show()) return false;
        const TRect plot = chart->ChartRect();
        ruler->SetPositions(ruler->PixelToPos(plot.Left + 40), ruler->PixelToPos(plot.Left + 760));
        chart->repaint();
        return true;
    }
    // Reads BoxRect as it stands, so a test that realigns a box has to repaint before it clicks.
    static QPoint Mid(const TCustomBoxToolEx* box) {
        return {(box->BoxRect.Left + box->BoxRect.Right) / 2,
                (box->BoxRect.Top + box->BoxRect.Bottom) / 2};
    }
    // The click is sent to the chart widget in chart coordinates; the chart has to find the box
    // under it.
    void RightClick(const TCustomBoxToolEx* box) {
        QTest::mouseClick(chart.get(), Qt::RightButton, {}, Mid(box));
    }
};

TRulerPopupMenu& Menu() {
    return TRulerPopupMenu::Instance();
}
// Index -1 means the top-level item itself. This reads the item's own flag, not whether a popup is
// open, so it also works after PrepareRulerMenu alone or once the popup is closed.
bool Shown(int group, int index = -1) {
    return Menu().Item(group, index).Visible();
}

// The top-level items shown, in order.
std::vector<int> ShownRoots() {
    // Separators count as items here, so comparing with a full list also catches a stray or
    // missing separator.
    std::vector<int> out;
    for (int i = 0; i < RulerMenuRootCount; ++i)
        if (Shown(i)) out.push_back(i);
    return out;
}

// The commands the items give.
std::vector<int> Commands(const std::function<void()>& act) {
    // The recorder takes the place of the current handler and does not call it, so a recorded
    // command is not passed on. The old handler is put back before returning, since the menu is
    // shared.
    std::vector<int> got;
    auto was = Menu().OnCommand;
    Menu().OnCommand = [&got](std::uint16_t c) { got.push_back(c); };
    act();
    Menu().OnCommand = was;
    return got;
}

// Holds Ctrl for the keyboard tracker while it lives.
struct TCtrlHeld {
    QWidget* w;
    explicit TCtrlHeld(QWidget* widget) : w(widget) {
        QTest::keyPress(w, Qt::Key_Control, Qt::ControlModifier);
    }
    ~TCtrlHeld() { QTest::keyRelease(w, Qt::Key_Control, {}); }
};

TEST(RulerMenu, MarkerBoxShowsItsOrientationAndBoxItemsOnly) {
    TMenuFixture<TRulerToolEx> f;
    ASSERT_TRUE(f.ShowWithBand());
    auto* marker = dynamic_cast<TRulerMarkerBox*>(f.ruler->MarkerBox());
    ASSERT_TRUE(marker);
    marker->SetAlign(baVertical);
    // Moves BoxRect to the vertical layout; without it the click below would aim at the middle of
    // the old rectangle.
    f.chart->repaint();
    f.RightClick(marker);
    ASSERT_TRUE(Menu().Menu().PoppedUp());
    EXPECT_EQ(Menu().Box(), marker);
    const std::vector<int> expected = {rmAlignHr,    rmAlignVr,  rmSeparator1,
                                       rmLockMove,   rmLockSize, rmHideBlock,
                                       rmSeparator2, rmAnchors,  rmSnap};
    EXPECT_EQ(ShownRoots(), expected);
    EXPECT_FALSE(Menu().Item(rmAlignHr).Checked());
    EXPECT_TRUE(Menu().Item(rmAlignVr).Checked());
    EXPECT_TRUE(Shown(rmSnap, 2));
    QWidget* popup = Menu().Menu().PopupWidget();
    ASSERT_TRUE(popup);
    rulertest::SaveOutput(axistest::Grab(*popup), "ruler-menu-marker-box.png");
    // Closing does not detach the menu from its box: the clicks below still act on the marker box.
    // The popup widget had to be grabbed before this.
    Menu().Menu().ClosePopup();

    // The command of its hide item hides the box through the ruler's switch.
    Menu().Item(rmHideBlock).Click();
    EXPECT_FALSE(f.ruler->VisibleMarkerBox());
    EXPECT_FALSE(marker->Visible());
    // Horizontal through the setter.
    Menu().Item(rmAlignHr).Click();
    // The box is already hidden at this point, yet the item still works, because nothing has
    // prepared the menu anew since the popup opened.
    EXPECT_EQ(marker->Align(), baHorizontal);
}

TEST(RulerMenu, PlainRulerShowsItsItemsAndThePointItemsThatApply) {
    struct TCase {
        const char* name;
        int points;
        bool enabledPoints;
    } const cases[] = {
        {"no points", 0, true}, {"points shown", 2, true}, {"points hidden", 2, false}};
    for (const auto& c : cases) {
        TMenuFixture<TRulerToolEx> f;
        ASSERT_TRUE(f.ShowWithBand());
        // The points are added before the right click because the menu's state is worked out when
        // it opens.
        for (int i = 0; i < c.points; ++i) f.ruler->AddPoint(new TRulerPoint(f.ruler));
        f.ruler->SetEnabledPoints(c.enabledPoints);
        int popups = 0;
        // Counts only calls that pass this very ruler, so the expected 1 means one call with the
        // right argument.
        f.ruler->OnPopupMenu = [&](TRulerToolEx* r) { popups += r == f.ruler; };
        f.RightClick(f.ruler);
        ASSERT_TRUE(Menu().Menu().PoppedUp()) << c.name;
        EXPECT_EQ(popups, 1) << c.name;
        const std::vector<int> expected = {rmShowMrBox,  rmRpt,      rmSeparator1,
                                           rmLockMove,   rmLockSize, rmHideBlock,
                                           rmSeparator2, rmSnap,     rmRulerSetup};
        EXPECT_EQ(ShownRoots(), expected) << c.name;
        EXPECT_TRUE(Menu().Item(rmShowMrBox).Checked()) << c.name;
        EXPECT_TRUE(Shown(rmSnap, 0) && Shown(rmSnap, 1)) << c.name;
        EXPECT_FALSE(Shown(rmSnap, 2)) << c.name;
        // Children 0 and 1 are alternatives: with points enabled only 1 is shown, with points
        // disabled only 0. Having no points does not change which one is shown, it only disables
        // them.
        EXPECT_EQ(Shown(rmRpt, 0), !c.enabledPoints) << c.name;
        EXPECT_EQ(Shown(rmRpt, 1), c.enabledPoints) << c.name;
        for (int i = 0; i <= 2; ++i)
            EXPECT_EQ(Menu().Item(rmRpt, i).Enabled(), c.points > 0) << c.name << " 12." << i;
        EXPECT_TRUE(Shown(rmRpt, 4)) << c.name;
        // Children 5 and 6 belong to the engine-cycle ruler, where child 4 is hidden in turn.
        EXPECT_FALSE(Shown(rmRpt, 5) || Shown(rmRpt, 6)) << c.name;
        if (c.points == 2 && c.enabledPoints)
            rulertest::SaveOutput(axistest::Grab(*Menu().Menu().PopupWidget()),
                                  "ruler-menu-plain-ruler.png");
        Menu().Menu().ClosePopup();
        // A disabled item gives no command.
        if (!c.points) {
            EXPECT_TRUE(Commands([] { Menu().Click(Menu().Item(rmRpt, 2)); }).empty());
        }
    }
}

TEST(RulerMenu, EngineCycleRulerListsTheCylindersInFiringOrderOnlyForAllCylinders) {
    TMenuFixture<TRulerVtToolEx> f;
    ASSERT_TRUE(f.ShowWithBand());
    // The entries follow this order by zero-based position, not by cylinder number: position 1 is
    // cylinder 5 and position 3 is cylinder 6.
    f.ruler->SetCylinderOrder("1-5-3-6-2-4");
    f.RightClick(f.ruler);
    ASSERT_TRUE(Shown(rmMarking));
    EXPECT_TRUE(Shown(rmShowTbBox) && Shown(rmShowPhBox) && Shown(rmShowImBox));
    EXPECT_TRUE(Shown(rmAutotune));
    EXPECT_TRUE(Menu().Item(rmMarking, 0).Checked());
    // The cylinder list stays hidden until the marking is switched to cmTotal below.
    EXPECT_FALSE(Shown(rmMarking, rmMarkingCylinder));
    EXPECT_FALSE(Shown(rmRpt, 4));
    EXPECT_TRUE(Shown(rmRpt, 5) && Shown(rmRpt, 6));
    Menu().Menu().ClosePopup();

    Menu().Item(rmMarking, 1).Click();
    EXPECT_EQ(f.ruler->CylinderMarking(), cmTotal);
    // Opened again because the item states date from the previous opening, when the marking was
    // still a different one.
    f.RightClick(f.ruler);
    TMenuItem& cylinders = Menu().Item(rmMarking, rmMarkingCylinder);
    ASSERT_TRUE(cylinders.Visible());
    std::vector<std::string> shown;
    for (int i = 0; i < cylinders.Count(); ++i)
        if (cylinders.Items(i)->Visible()) shown.push_back(cylinders.Items(i)->Caption());
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "5", "3", "6", "2", "4"}));
    EXPECT_EQ(cylinders.Items(1)->Hint, "Показать / скрыть разметку для цилиндра номер 5");
    EXPECT_TRUE(Menu().Item(rmMarking, 1).Checked());
    EXPECT_FALSE(Menu().Item(rmMarking, 0).Checked());
    Menu().Menu().ClosePopup();

    // A cylinder item toggles its position's marking; a valve-event item its event.
    const bool was = f.ruler->GetCylinderVisible(3);
    // Index 3 is the position in the firing order, so this is the entry captioned 6, and
    // GetCylinderVisible takes the same position.
    cylinders.Items(3)->Click();
    EXPECT_NE(f.ruler->GetCylinderVisible(3), was);
    const bool event = f.ruler->GetValveTimeMarking(2);
    Menu().Item(rmMarking, rmMarkingValveTime).Items(2)->Click();
    EXPECT_NE(f.ruler->GetValveTimeMarking(2), event);
    // Group 10 goes to the ruler's own commands.
    const bool open = f.ruler->RangeOpen();
    Menu().Item(rmMarking, 15).Click();
    EXPECT_NE(f.ruler->RangeOpen(), open);
}

TEST(RulerMenu, ItemsGiveGroupTimes256PlusIndex) {
    TMenuFixture<TRulerVtToolEx> f;
    ASSERT_TRUE(f.ShowWithBand());
    // With cmTotal the cylinder list is shown, so the third-level click below gives nothing
    // because of its level and not because its parent is hidden.
    f.ruler->SetCylinderMarking(cmTotal);
    // Sets the items up for a target without opening a popup. Passing the ruler twice makes the
    // ruler itself the target instead of one of its boxes.
    PrepareRulerMenu(*f.ruler, *f.ruler);
    struct TCase {
        // Worked out: 10 * 256 + 15 = 2575 and 12 * 256 + 6 = 3078. A top-level item has index -1
        // but counts as 0, so group 6 gives 1536 and group 21 gives 5376.
        int group, index, command;
    } const cases[] = {
        {rmMarking, 15, 2575}, {rmShowMrBox, -1, 1536}, {rmRpt, 6, 3078}, {rmRulerSetup, -1, 5376}};
    for (const auto& c : cases)
        EXPECT_EQ(Commands([&] { Menu().Click(Menu().Item(c.group, c.index)); }),
                  std::vector<int>{c.command})
            << c.group << "." << c.index;
    // Items with children, hidden items and third-level items give nothing.
    EXPECT_TRUE(Commands([] { Menu().Click(Menu().Item(rmRpt)); }).empty());
    EXPECT_TRUE(Commands([] { Menu().Click(Menu().Item(rmAlignHr)); }).empty());
    EXPECT_TRUE(Commands([] {
                    Menu().Click(*Menu().Item(rmMarking, rmMarkingCylinder).Items(0));
                }).empty());

    // 20.2 is shown for a satellite.
    PrepareRulerMenu(*f.ruler, *f.ruler->PhaseBox());
    // 20 * 256 + 2 = 5122. The menu was prepared for the phase box because this child is hidden
    // when the target is the ruler.
    EXPECT_EQ(Commands([] { Menu().Click(Menu().Item(rmSnap, 2)); }), std::vector<int>{5122});
}

TEST(RulerMenu, PointDefaultWithCtrlReachesEveryPoint) {
    // The relative angle is an item of the engine-cycle ruler.
    TMenuFixture<TRulerVtToolEx> f;
    ASSERT_TRUE(f.ShowWithBand());
    for (int i = 0; i < 2; ++i) f.ruler->AddPoint(new TRulerPoint(f.ruler));
    PrepareRulerMenu(*f.ruler, *f.ruler);

    // Without Ctrl only the default flips, from false to true; the existing points keep false.
    Menu().Item(rmRpt, 6).Click();
    EXPECT_TRUE(f.ruler->PointDefaults.ShowRelAngle);
    for (const auto& p : f.ruler->Points) EXPECT_FALSE(p->ShowRelAngle);
    {
        TCtrlHeld ctrl(f.chart.get());
        // The default flips back to false and is copied to the points. They were false already and
        // stay so, which shows that they take the default's new value instead of being toggled one
        // by one.
        Menu().Item(rmRpt, 6).Click();
    }
    EXPECT_FALSE(f.ruler->PointDefaults.ShowRelAngle);
    for (const auto& p : f.ruler->Points) EXPECT_FALSE(p->ShowRelAngle);
    {
        TCtrlHeld ctrl(f.chart.get());
        // Now the copy becomes visible: the default turns true and both points follow.
        Menu().Item(rmRpt, 6).Click();
    }
    EXPECT_TRUE(f.ruler->PointDefaults.ShowRelAngle);
    for (const auto& p : f.ruler->Points) EXPECT_TRUE(p->ShowRelAngle);

    // The colour: the dialog's choice goes into the default, with Ctrl into every point.
    const auto dialog = axisctl::SelectColorDialog;
    // Stands in for the modal dialog, which nobody could answer in a test; returning true means
    // the choice was accepted. The hook is global, so it is restored at the end of this block.
    axisctl::SelectColorDialog = [](TColor& c) {
        c = clLime;
        return true;
    };
    Menu().Item(rmRpt, 11).Click();
    EXPECT_EQ(f.ruler->PointDefaults.Color, clLime);
    EXPECT_EQ(f.ruler->Points[0]->Color, clWhite);
    {
        TCtrlHeld ctrl(f.chart.get());
        Menu().Item(rmRpt, 11).Click();
    }
    EXPECT_EQ(f.ruler->Points[1]->Color, clLime);
    axisctl::SelectColorDialog = dialog;

    // The defaults' set-up asks without a point; deleting removes every point.
    std::vector<TRulerPoint*> asked;
    f.ruler->OnRptSetup = [&](TRulerToolEx*, TRulerPoint* p) { asked.push_back(p); };
    Menu().Item(rmRpt, 13).Click();
    // A single null entry: the handler ran once, and null stands for the defaults instead of a
    // particular point.
    EXPECT_EQ(asked, std::vector<TRulerPoint*>{nullptr});
    Menu().Item(rmRpt, 2).Click();
    EXPECT_TRUE(f.ruler->Points.empty());
}

TEST(RulerMenu, PhaseBoxTransparencyStaysWithinZeroToEighty) {
    TMenuFixture<TRulerVtToolEx> f;
    ASSERT_TRUE(f.ShowWithBand());
    f.ruler->SetVisiblePhaseBox(true);
    TCustomBoxToolEx* phase = f.ruler->PhaseBox();
    PrepareRulerMenu(*f.ruler, *phase);
    EXPECT_TRUE(Shown(rmTransMore) && Shown(rmTransLess) && Shown(rmPhaseDp));
    EXPECT_EQ(Menu().Item(rmTransMore).ShortCut(), 0x26);
    EXPECT_EQ(Menu().Item(rmTransLess).ShortCut(), 0x28);
    EXPECT_FALSE(Shown(rmMarking));
    // More clicks than the range needs, to run into the upper bound and stay there.
    for (int i = 0; i < 20; ++i) Menu().Item(rmTransMore).Click();
    EXPECT_EQ(phase->BgTransparency(), 80);
    Menu().Item(rmTransLess).Click();
    // One click takes off 5, so the twenty clicks below would go from 75 to -25 if the value were
    // not held at 0.
    EXPECT_EQ(phase->BgTransparency(), 75);
    for (int i = 0; i < 20; ++i) Menu().Item(rmTransLess).Click();
    EXPECT_EQ(phase->BgTransparency(), 0);

    // Its own switches and its sticking to the ruler go through its setters.
    auto* box = dynamic_cast<TRulerPhaseBox*>(phase);
    ASSERT_TRUE(box);
    // The old value is read first and only the change is checked, so the test does not depend on
    // the box's initial setting.
    const bool dp = box->VisibleDp();
    Menu().Item(rmPhaseDp).Click();
    EXPECT_NE(box->VisibleDp(), dp);
    const bool snap = box->SnapToRect;
    Menu().Item(rmSnap, 2).Click();
    EXPECT_NE(box->SnapToRect, snap);
    // Its hide item switches the ruler's flag.
    Menu().Item(rmHideBlock).Click();
    // The same item hid the marker box through VisibleMarkerBox; for a satellite it clears that
    // satellite's flag in the ruler.
    EXPECT_FALSE(f.ruler->VisibleSatellite(rsPhaseBox));
}

TEST(RulerMenu, BoxLocksAnchorsAndRulerSetup) {
    TMenuFixture<TRulerToolEx> f;
    ASSERT_TRUE(f.ShowWithBand());
    TCustomBoxToolEx* marker = f.ruler->MarkerBox();
    marker->AutoAnchors = false;
    marker->Anchors = akLeft | akTop;
    PrepareRulerMenu(*f.ruler, *marker);
    EXPECT_TRUE(Menu().Item(rmAnchors, 2).Checked() && Menu().Item(rmAnchors, 3).Checked());
    EXPECT_FALSE(Menu().Item(rmAnchors, 4).Checked());
    // Adds the right anchor to the set; left and top must survive, as the next check shows.
    Menu().Item(rmAnchors, 4).Click();
    EXPECT_EQ(marker->Anchors, akLeft | akTop | akRight);
    Menu().Item(rmLockMove).Click();
    // The item is worded as a lock while the field is a permission, so locking turns the field
    // false.
    EXPECT_FALSE(marker->EnabledMove);

    int setups = 0;
    f.ruler->OnRulerSetup = [&](TRulerToolEx* r) { setups += r == f.ruler; };
    // Moves the menu's target from the marker box to the ruler, so the hide item below acts on the
    // ruler itself.
    PrepareRulerMenu(*f.ruler, *f.ruler);
    Menu().Item(rmRulerSetup).Click();
    EXPECT_EQ(setups, 1);
    // The ruler's own hide item hides the ruler.
    Menu().Item(rmHideBlock).Click();
    EXPECT_FALSE(f.ruler->Visible());
}

}  // namespace
}  // namespace vx
