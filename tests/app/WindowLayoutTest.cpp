// The six analysis windows docked in the main window on a real X server, at a laptop's
// 1024 x 600 and at 1600 x 1000 (two runs of this test under xvfb-run): the main window
// fits the screen, each window shows its charts at a readable size, and nothing is cut:
// a page the screen cannot hold whole scrolls, a side panel's title and a channel list's
// texts show whole. A
// screenshot of each window at each size goes to the build's test-output folder.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "analyses/common/widgets/ChannelCombo.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/NumberedComboBox.h"
#include "charts/pack/Chart.h"
#include "tests/app/MainWindowReach.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

// Big enough for a chart's axis labels, a few grid lines and a readable trace.
constexpr int kReadableWidth = 300, kReadableHeight = 120;
constexpr int kReadableBarHeight = 80;

// The six analysis windows; the first three have statistics side panels.
struct TAnalysisWindow {
    TDockPanel Panel;
    const char* Item;
    const char* Name;
    bool StatSide;
    // "Анализ" and the results' buttons show whole without any scrolling.
    bool WholeControls = false;
    // Every list of the control panel (not only the channel lists) shows its text whole and
    // every control of the panel shows whole; with the button of the panel's extra line
    // (its extra lists) down too.
    const char* ControlPanel = nullptr;
    const char* ExtrasButton = nullptr;
};
constexpr TAnalysisWindow kWindows[] = {
    {dpSec, "miAnalyzeSecondary", "Secondary", true, true},
    {dpCyf, "miAnalyzeEfficacy", "Efficacy", true, true, "spControl", "btControlView"},
    {dpCmp, "miAnalyzeCompare", "Compare", true},
    {dpCpx, "miAnalyzePressure", "Pressure", false},
    {dpSpa, "miAnalyzeSpectrum", "Spectrum", false},
    {dpPwr, "miAnalyzeElectrical", "Electrical", false},
};

// A control shown whole by every widget between it and the page (a control panel that
// scrolls sideways by itself cuts what lies beyond its viewport).
void ExpectWhollyShown(const QWidget* control, const QWidget* page) {
    const std::string name = control->objectName().toStdString();
    for (const QWidget* host = control->parentWidget(); host != nullptr && host != page;
         host = host->parentWidget()) {
        const QRect r(control->mapTo(host, QPoint(0, 0)), control->size());
        EXPECT_TRUE(host->rect().contains(r))
            << name << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
            << " cut by " << host->objectName().toStdString() << " " << host->width() << "x"
            << host->height();
    }
}

class WindowLayout : public test::MainWindowReach {
protected:
    // The main window over the screen's free area with all six windows docked.
    void OpenAll() {
        area = form->screen()->availableGeometry();
        form->setGeometry(area);
        for (const auto& w : kWindows) form->Item(w.Item)->Click();
        size = QString("%1x%2").arg(area.width()).arg(area.height());
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
    }
    // One window brought forward, its page after the layouts and the deferred fits.
    QWidget* Show(const TAnalysisWindow& w) {
        form->Docks().SetActivePanel(w.Panel);
        QTest::qWait(50);
        return form->Docks().Window(w.Panel);
    }
    bool Shot(const QString& name) {
        return form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name + "-" + size + ".png");
    }

    QRect area;
    QString size;  // of the screen, for the screenshots' names
};

TEST_F(WindowLayout, EveryAnalysisWindowFitsTheScreenWithReadableCharts) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    OpenAll();
    for (const auto& w : kWindows) {
        SCOPED_TRACE(w.Name);
        QWidget* page = Show(w);
        ASSERT_NE(page, nullptr);
        // The main window is never forced past the screen.
        EXPECT_LE(form->minimumWidth(), area.width());
        EXPECT_LE(form->minimumHeight(), area.height());
        EXPECT_LE(form->frameGeometry().width(), area.width());
        // The page has all the room its controls need, scrolled where the screen is short.
        EXPECT_GE(page->width(), page->minimumSizeHint().width());
        EXPECT_GE(page->height(), page->minimumSizeHint().height());
        int charts = 0;
        for (const TChart* chart : page->findChildren<TChart*>()) {
            if (!chart->isVisible()) continue;
            // The statistics side panels' small bar charts: their bars, numbers and
            // cylinders under a title bar.
            const QString name = chart->objectName();
            if (name.endsWith("Bar") || name == "chIdle" || name == "chWork" || name == "chCmps") {
                EXPECT_GE(chart->height(), kReadableBarHeight) << name.toStdString();
                continue;
            }
            ++charts;
            EXPECT_GE(chart->width(), kReadableWidth) << chart->objectName().toStdString();
            EXPECT_GE(chart->height(), kReadableHeight) << chart->objectName().toStdString();
        }
        EXPECT_GT(charts, 0);
        EXPECT_TRUE(Shot(QString("Layout-") + w.Name));
    }
}

// Every window's controls and results on the screen without scrolling its page both ways:
// the page never scrolls sideways, and the analysis button ("Анализ") with its channel
// choices stands within the page's height in the windows that have one (a control panel
// wider than the page scrolls sideways by itself); a side that is too tall scrolls up and
// down by itself.
TEST_F(WindowLayout, NoPageScrollsBothWaysAndTheAnalysisButtonShows) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    OpenAll();
    // As the screen gives it, and a window manager's title bar shorter.
    for (const int titleBar : {0, 32}) {
        SCOPED_TRACE(titleBar);
        form->setGeometry(area.adjusted(0, 0, 0, -titleBar));
        const QString framed = titleBar > 0 ? "-framed" : "";
        for (const auto& w : kWindows) {
            SCOPED_TRACE(w.Name);
            QWidget* page = Show(w);
            ASSERT_NE(page, nullptr);
            QTest::qWait(50);
            const auto* scroll =
                qobject_cast<const QScrollArea*>(page->parentWidget()->parentWidget());
            ASSERT_NE(scroll, nullptr) << "the dock's page scroll";
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
            const QRect view = scroll->viewport()->rect();
            for (const QWidget* b : page->findChildren<QWidget*>("btCalc")) {
                if (!b->isVisibleTo(page)) continue;
                const QRect r(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
                EXPECT_TRUE(r.top() >= view.top() && r.bottom() <= view.bottom())
                    << "\"Анализ\" at " << r.x() << "," << r.y() << " " << r.width() << "x"
                    << r.height() << " in " << view.width() << "x" << view.height();
                // Whole, also sideways: no scroll area between it and the page cuts it.
                if (w.WholeControls) ExpectWhollyShown(b, page);
            }
            // The results' own buttons, with the results shown.
            auto* results = w.WholeControls ? page->findChild<QWidget*>("gbResult") : nullptr;
            if (results != nullptr) {
                const bool shown = results->isVisible();
                results->show();
                QTest::qWait(50);
                for (const char* name : {"btResultSave", "btResultClose"}) {
                    const QWidget* b = results->findChild<QWidget*>(name);
                    ASSERT_NE(b, nullptr) << name;
                    ExpectWhollyShown(b, page);
                    const QRect r(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
                    EXPECT_TRUE(view.contains(r)) << name << " beyond the page's view";
                }
                EXPECT_TRUE(Shot(QString("Reach-") + w.Name + framed + "-Results"));
                results->setVisible(shown);
                QTest::qWait(50);
            }
            // The main window can be maximised: its least size fits the screen.
            EXPECT_LE(form->minimumSizeHint().height(), area.height());
            EXPECT_LE(form->minimumSizeHint().width(), area.width());
            EXPECT_TRUE(Shot(QString("Reach-") + w.Name + framed));
        }
    }
}

// The titles of a page's statistics side panels show whole: neither cut by their own width
// nor under their title bar's buttons nor by a side narrower than its panels.
int ExpectTitlesWhole(const QWidget* page) {
    int titles = 0;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        // A title: the label on a title bar that carries the panel's buttons.
        const QWidget* bar = label->parentWidget();
        const QList<QToolButton*> buttons =
            bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        if (!bar->objectName().contains("Caption", Qt::CaseInsensitive) || buttons.isEmpty() ||
            label->text().isEmpty() || !label->isVisible())
            continue;
        ++titles;
        const std::string text = label->text().toStdString();
        EXPECT_LE(label->sizeHint().width(), label->width()) << text;
        // What the panels' hosts leave of its width inside the page (the page itself, and a
        // side too tall for the screen, may scroll up and down).
        QRect shown = label->rect();
        for (const QWidget* w = label; w != page && w->parentWidget() != nullptr;
             w = w->parentWidget()) {
            shown.translate(w->pos());
            const QRect host = w->parentWidget()->rect();
            shown.setLeft(std::max(shown.left(), host.left()));
            shown.setRight(std::min(shown.right(), host.right()));
        }
        EXPECT_GE(shown.width(), label->sizeHint().width()) << text;
        for (const QToolButton* b : buttons) {
            if (b->isVisible()) {
                EXPECT_LE(label->geometry().right(), b->x() - 1) << text;
            }
        }
    }
    return titles;
}

// The statistics side panels of the secondary, efficacy and comparison windows: every title
// shows whole as the window opens and with the side pushed as narrow as it goes.
TEST_F(WindowLayout, EveryStatisticsPanelTitleShowsWhole) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    OpenAll();
    for (const auto& w : kWindows) {
        if (!w.StatSide) continue;
        SCOPED_TRACE(w.Name);
        QWidget* page = Show(w);
        ASSERT_NE(page, nullptr);
        EXPECT_GE(ExpectTitlesWhole(page), 2);
        EXPECT_TRUE(Shot(QString("Titles-") + w.Name));
        // The side splitter moved as far right as it goes.
        auto* split = page->findChild<QSplitter*>("spMain");
        ASSERT_NE(split, nullptr);
        const QList<int> sizes = split->sizes();
        ASSERT_EQ(sizes.size(), 2);
        split->setSizes({sizes[0] + sizes[1] - 1, 1});
        QTest::qWait(50);
        SCOPED_TRACE("narrowest side");
        EXPECT_GE(ExpectTitlesWhole(page), 2);
        EXPECT_TRUE(Shot(QString("Titles-") + w.Name + "-narrow"));
    }
}

// The room a list's closed field gives its text (an editable one's line edit keeps 2 px
// either side).
int ComboTextRoom(const QComboBox* box) {
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    const int field =
        box->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box)
            .width();
    return box->isEditable() ? field - 4 : field;
}

// Every channel list of a page shows its chosen text whole where it stands, with the
// oscilloscope's own captions ("1. Аналоговый канал 1", "9. Канал синхронизации") measured
// in the X server's proportional font; the number of lists shown.
int ExpectListsWhole(QWidget* page) {
    TOscSnapshot captions;
    for (int ch = 0; ch < kAnalogChannels; ++ch)
        captions.Captions[static_cast<std::size_t>(ch)] =
            "Аналоговый канал " + std::to_string(ch + 1);
    captions.Captions[kSyncChannel] = "Канал синхронизации";
    for (TChannelCombo* box : page->findChildren<TChannelCombo*>()) {
        box->Refresh(captions);
        // A channel chosen in every list ("Нет" is short).
        if (box->currentIndex() < box->FirstChannelItem())
            box->setCurrentIndex(box->FirstChannelItem());
    }
    QTest::qWait(100);
    int lists = 0;
    for (const TNumberedComboBox* box : page->findChildren<TNumberedComboBox*>()) {
        if (!box->isVisible() || box->count() == 0) continue;
        ++lists;
        const int field = ComboTextRoom(box);
        const QString text = box->ShownText(box->currentIndex());
        EXPECT_LE(box->fontMetrics().horizontalAdvance(text), field)
            << box->objectName().toStdString() << ": \"" << text.toStdString() << "\" cut in "
            << field << " px";
    }
    return lists;
}

// A window's control panel: every list shows each of its texts whole, and every control
// (label, list, spin box, button) shows whole within the page, which neither scrolls
// sideways nor hides a control below its view; the number of lists.
int ExpectControlPanelWhole(QWidget* page, const char* panelName) {
    const QWidget* panel = page->findChild<QWidget*>(panelName);
    EXPECT_NE(panel, nullptr) << panelName;
    if (panel == nullptr) return 0;
    int lists = 0;
    for (const QComboBox* box : panel->findChildren<QComboBox*>()) {
        if (!box->isVisible()) continue;
        ++lists;
        const auto* numbered = qobject_cast<const TNumberedComboBox*>(box);
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << (numbered != nullptr ? numbered->ShownText(i) : box->itemText(i));
        if (box->isEditable()) texts << box->currentText();
        // Its widest text.
        QString widest;
        for (const QString& text : texts)
            if (box->fontMetrics().horizontalAdvance(text) >
                box->fontMetrics().horizontalAdvance(widest))
                widest = text;
        const int room = ComboTextRoom(box);
        EXPECT_LE(box->fontMetrics().horizontalAdvance(widest), room)
            << box->objectName().toStdString() << ": \"" << widest.toStdString() << "\" ("
            << box->fontMetrics().horizontalAdvance(widest) << " px) cut in " << room << " px";
    }
    const auto* scroll = qobject_cast<const QScrollArea*>(page->parentWidget()->parentWidget());
    EXPECT_NE(scroll, nullptr) << "the dock's page scroll";
    if (scroll == nullptr) return lists;
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
    const QRect view = scroll->viewport()->rect();
    for (const QWidget* c : panel->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(c);
        const bool control = (label != nullptr && !label->text().isEmpty()) ||
                             qobject_cast<const QComboBox*>(c) != nullptr ||
                             qobject_cast<const QAbstractSpinBox*>(c) != nullptr ||
                             qobject_cast<const QAbstractButton*>(c) != nullptr ||
                             c->inherits("vx::TSpeedButton");
        if (!control || !c->isVisible()) continue;
        ExpectWhollyShown(c, page);
        const QRect r(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(view.contains(r))
            << c->objectName().toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
            << "x" << r.height() << " beyond the page's view " << view.width() << "x"
            << view.height();
    }
    return lists;
}

// A window's lists whole (its control panel's too, where the row names it), and once more
// with the panel's extra line shown.
void ExpectWindowListsWhole(const TAnalysisWindow& w, QWidget* page,
                            const std::function<bool(const QString&)>& shot) {
    const int shown = ExpectListsWhole(page);
    EXPECT_GT(shown, 0);
    if (w.ControlPanel != nullptr) {
        EXPECT_GT(ExpectControlPanelWhole(page, w.ControlPanel), 0);
    }
    EXPECT_TRUE(shot(QString("Lists-") + w.Name));
    if (w.ExtrasButton == nullptr) return;
    auto* extras = page->findChild<TSpeedButton*>(w.ExtrasButton);
    ASSERT_NE(extras, nullptr) << w.ExtrasButton;
    ASSERT_FALSE(extras->Down());
    extras->Click();
    QTest::qWait(100);
    SCOPED_TRACE("the extra line shown");
    EXPECT_GT(ExpectListsWhole(page), shown) << "the extra line's lists";
    if (w.ControlPanel != nullptr) {
        EXPECT_GT(ExpectControlPanelWhole(page, w.ControlPanel), 0);
    }
    EXPECT_TRUE(shot(QString("Lists-") + w.Name + "-Extras"));
    extras->Click();
    QTest::qWait(50);
}

// Every window's channel lists show their texts whole with the main window over the screen;
// the efficacy window's every list and control too, also with its phase line shown.
TEST_F(WindowLayout, EveryChannelListShowsItsTextsWhole) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    OpenAll();
    for (const auto& w : kWindows) {
        SCOPED_TRACE(w.Name);
        QWidget* page = Show(w);
        ASSERT_NE(page, nullptr);
        ExpectWindowListsWhole(w, page, [this](const QString& name) { return Shot(name); });
    }
}

// A first start (no layout file) takes most of the screen, centred on it.
class MainFormFirstStart : public test::MainWindowReach {
protected:
    MainFormFirstStart() { keepStartSize = true; }
};

TEST_F(MainFormFirstStart, TakesMostOfTheScreenCentred) {
    const QRect area = form->screen()->availableGeometry();
    QTest::qWait(50);
    EXPECT_GE(form->width(), area.width() * 85 / 100);
    EXPECT_GE(form->height(), area.height() * 85 / 100);
    EXPECT_LE(form->width(), area.width());
    EXPECT_LE(form->height(), area.height());
    EXPECT_EQ(form->x(), area.x() + (area.width() - form->width()) / 2);
    EXPECT_EQ(form->y(), area.y() + (area.height() - form->height()) / 2);

    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/FirstStart-" +
                                  QString("%1x%2").arg(area.width()).arg(area.height()) + ".png"));
}

// A window that needs more width than the first start gave widens the main window, which
// stays on the screen.
TEST_F(MainFormFirstStart, AWindowThatWidensItKeepsItOnTheScreen) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    const QRect area = form->screen()->availableGeometry();
    QTest::qWait(50);
    for (const auto& w : kWindows) {
        SCOPED_TRACE(w.Name);
        form->Item(w.Item)->Click();
        form->Docks().SetActivePanel(w.Panel);
        QTest::qWait(100);
        const QRect frame = form->frameGeometry();
        EXPECT_LE(frame.width(), area.width());
        EXPECT_GE(frame.left(), area.left());
        EXPECT_LE(frame.right(), area.right());
    }
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/FirstStart-AllWindows-" +
                                  QString("%1x%2").arg(area.width()).arg(area.height()) + ".png"));
}

// At the first start's size, every window docked as the start places it shows its channel
// lists whole (the efficacy window's every list and control, also with its phase line).
TEST_F(MainFormFirstStart, EveryChannelListShowsItsTextsWhole) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    const int screen = form->screen()->availableGeometry().width();
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    QTest::qWait(50);
    for (const auto& w : kWindows) form->Item(w.Item)->Click();
    for (const auto& w : kWindows) {
        SCOPED_TRACE(w.Name);
        form->Docks().SetActivePanel(w.Panel);
        QTest::qWait(50);
        QWidget* page = form->Docks().Window(w.Panel);
        ASSERT_NE(page, nullptr);
        ExpectWindowListsWhole(w, page, [&](const QString& name) {
            return form->grab().save(
                QString(VX_TEST_OUTPUT_DIR) + "/FirstStart-" + name + "-" +
                QString("%1x%2").arg(screen).arg(form->screen()->availableGeometry().height()) +
                ".png");
        });
    }
}

}  // namespace
}  // namespace vx
