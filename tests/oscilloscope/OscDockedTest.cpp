// The oscilloscope window in a docking panel of a main window, as the program shows it: the
// right button inside the panel reaches the chart's tools (the context-menu event of a
// right press, as X11 sends it, opens no docking menu), and the window's layout at the
// sizes a user meets, from a first start's 800 x 619 to a maximised 1600: the chart takes
// what the control panel does not need and the tool bar shows every button whole.
// The mouse tests here run once more under Xvfb with the real X11 platform (CTest entry
// oscilloscope_mouse_x11).
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "charts/tools/RulerPopupMenu.h"
#include "oscilloscope/panel/OscControlPanel.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "tests/oscilloscope/OscWindowBase.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "toolkit/DockManager.h"

namespace vx::test {
namespace {

class OscDocked : public OscWindowBase {
protected:
    // The main window w × h with its menu and status bar, the oscilloscope in its first
    // panel beside the selectors the program puts on the tool bar.
    void Dock(int w, int h) {
        MakeWindow({}, 600, 400, false);
        auto* selectors = new QWidget;
        auto* row = new QHBoxLayout(selectors);
        for (const char* name : {"obLoadWorkSpace", "siSensor"}) {
            auto* box = new QLabel(name, selectors);
            box->setFixedSize(180, 28);
            row->addWidget(box);
        }
        row->addStretch();
        win_->SetSidePanel(selectors);
        frame_ = std::make_unique<QMainWindow>();
        frame_->menuBar()->addMenu("Файл");
        frame_->statusBar()->showMessage("Готово");
        docks_ = new TDockManager(*frame_);
        panel_ = docks_->AddPanel("dcOsc", "Осциллограф");
        panel_->setWidget(win_.get());
        frame_->resize(w, h);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    void TearDown() override {
        TRulerPopupMenu::Instance().Menu().ClosePopup();
        win_.reset();
        frame_.reset();
        OscWindowBase::TearDown();
    }
    void FrameShot(const std::string& name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        QWidget* w = panel_->isFloating() ? static_cast<QWidget*>(panel_) : frame_.get();
        EXPECT_TRUE(w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" +
                                   QString::fromStdString(name) + ".png"));
    }
    QWidget* ToolBar() const { return win_->findChild<QWidget*>("tbMain"); }
    QWidget* PanelWidget() const { return win_->findChild<QWidget*>("pnControl"); }

    std::unique_ptr<QMainWindow> frame_;
    TDockManager* docks_ = nullptr;
    QDockWidget* panel_ = nullptr;
};

// What a right button brings on X11: the press, the context-menu event (sent on the press),
// the release. Any popup other than the ruler's that opens meanwhile is noted and closed.
TEST_F(OscDocked, MouseRightClickOnTheRulerOpensTheRulerMenuDockedAndFloating) {
    Dock(1280, 800);
    TOscRuler& ruler = win_->Ruler();
    QTest::mouseClick(ruler.btRulerVt, Qt::LeftButton);
    ASSERT_TRUE(ruler.rvtxMain->Visible());
    TPopupMenu& rulerMenu = TRulerPopupMenu::Instance().Menu();
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "docked");
        docks_->Float(0, floating);
        if (floating) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_));
        }
        Settle();
        Probe(*win_).chMain->repaint();
        const TRect& box = ruler.rvtxMain->BoxRect;
        ASSERT_GT(box.Right, box.Left);
        const QPoint at((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
        QWidget* chart = Probe(*win_).chMain;
        std::string other;
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (popup != nullptr && !rulerMenu.IsPopupWidget(popup)) {
                if (auto* menu = qobject_cast<QMenu*>(popup))
                    for (QAction* a : menu->actions()) other += a->text().toStdString() + "|";
                popup->close();
            }
        });
        watchdog.start(50);
        QTest::mousePress(chart, Qt::RightButton, {}, at);
        QContextMenuEvent context(QContextMenuEvent::Mouse, at, chart->mapToGlobal(at));
        QApplication::sendEvent(chart, &context);
        QTest::mouseRelease(chart, Qt::RightButton, {}, at);
        Settle();
        watchdog.stop();
        EXPECT_EQ(other, "") << "a menu other than the ruler's opened";
        EXPECT_TRUE(rulerMenu.PoppedUp());
        FrameShot(floating ? "osc_docked_ruler_menu_floating" : "osc_docked_ruler_menu");
        rulerMenu.ClosePopup();
        Settle();
    }
}

// Every visible button of the tool bar: inside the bar, apart from the others, its caption
// within its width.
void ExpectToolBarWhole(QWidget& bar) {
    ASSERT_TRUE(bar.isVisible());
    ASSERT_GT(bar.height(), 0);
    std::vector<std::pair<QToolButton*, QRect>> shown;
    for (QToolButton* b : bar.findChildren<QToolButton*>()) {
        if (!b->isVisibleTo(&bar)) continue;
        const QRect r(b->mapTo(&bar, QPoint(0, 0)), b->size());
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(bar.rect().contains(r)) << "cut by the bar's edge";
        if (!b->text().isEmpty() && b->icon().isNull()) {
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 4, b->width())
                << b->text().toStdString();
        }
        for (const auto& [o, q] : shown)
            EXPECT_FALSE(r.intersects(q)) << "over " << o->objectName().toStdString();
        shown.emplace_back(b, r);
    }
    EXPECT_GT(shown.size(), 20u);
}

// A first start: the main window at 800 × 619.
TEST_F(OscDocked, AtTheFirstStartSizeTheChartAndTheWholeToolBarShow) {
    Dock(800, 619);
    FrameShot("osc_docked_800x619");
    EXPECT_GE(Probe(*win_).chMain->width(), win_->width() / 2);
    EXPECT_GT(Probe(*win_).chMain->height(), 100);
    ExpectToolBarWhole(*ToolBar());
}

// Wider windows: the chart takes what the control panel does not need, and the panel is
// no wider than its widgets.
TEST_F(OscDocked, TheChartTakesTheWidthThePanelDoesNotNeed) {
    for (const int width : {1024, 1280, 1600}) {
        SCOPED_TRACE(width);
        Dock(width, 800);
        FrameShot("osc_docked_" + std::to_string(width));
        QWidget* panel = PanelWidget();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), panel->sizeHint().width());
        EXPECT_LE(panel->width(), 300);
        const int hotSpot = win_->ControlPanel().HotSpot()->width();
        EXPECT_GE(Probe(*win_).chMain->width(), win_->width() - panel->width() - hotSpot - 16);
        ExpectToolBarWhole(*ToolBar());
        win_.reset();
        frame_.reset();
    }
}

}  // namespace
}  // namespace vx::test
