/*
 * Checks that TStatPanel carries the computed layout over to real Qt widgets and passes mouse
 * input back to it. TestWindow builds a container with four panels and one column splitter, hands
 * the controls to the manager and shows the window. The tests then load an INI file, change the
 * counts or send mouse events, and compare widget geometry, visibility, hints and image numbers.
 * They need a platform on which the window can be exposed.
 */
#include "app/StatPanel.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/IniFile.h"

namespace vx {
namespace {

// A test window as the result windows build it: four panels, each with a title bar
// (icon, label, close and maximize buttons), a height splitter and an extra content
// label; one column splitter.
struct TestWindow {
    TestWindow() {
        // Sized for round numbers: 403 less the 3 px column splitter leaves 200 px per column, and
        // 306 less one height splitter leaves 303 px for two panels.
        container.resize(403, 306);
        std::vector<QObject*> controls;
        for (int i = 0; i < 4; ++i) {
            auto* panel = new QFrame(&container);
            panel->setGeometry(0, 0, 200, 100);
            auto* caption = new QWidget(panel);
            caption->setGeometry(0, 0, 200, 20);
            auto* icon = new QLabel(caption);
            icon->setGeometry(2, 2, 16, 16);
            auto* label = new QLabel(QStringLiteral("Панель %1").arg(i + 1), caption);
            label->setGeometry(20, 2, 100, 16);
            auto* close = new QToolButton(caption);
            close->setGeometry(181, 1, 18, 18);
            // The button starts 38 px from the right edge of the 200 px title bar. That distance
            // is kept on resizing and limits the label to 162 - 20 = 142 px.
            auto* maximize = new QToolButton(caption);
            maximize->setGeometry(162, 1, 18, 18);
            auto* splitter = new QWidget(&container);
            splitter->setGeometry(0, 0, 200, 3);
            auto* content = new QLabel(QStringLiteral("содержимое %1").arg(i + 1), panel);
            content->move(10, 30);
            // SetPanels takes one flat list, so the order is part of the contract: seven fixed
            // controls per panel, then its extra objects. The 1 passed below is the number of
            // those extras, and a control left out would shift all that follow.
            controls.insert(controls.end(),
                            {panel, caption, icon, label, close, maximize, splitter, content});
        }
        columnSplitter = new QWidget(&container);
        columnSplitter->setGeometry(0, 0, 3, 306);
        manager = std::make_unique<TStatPanel>(&container);
        manager->SetPanels(1, controls);
        QWidget* splitters[] = {columnSplitter};
        manager->SetSplitters(splitters);
        manager->OnPanelResize = [this](TStatPanel&, int index) { resized.push_back(index); };
        manager->Setup();
        manager->UpdateHints();
        container.show();
        // QWidget::isVisible is true only when the parents are shown too, so the visibility checks
        // need the window on screen first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&container));
    }
    const TStatPanel::TControls& At(int i) const { return manager->Panels()[i]; }
    // Saves a picture for viewing; the test checks that it could be written, not what it shows.
    void Shot(const char* name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(container.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name + ".png"));
    }

    // The container owns the widgets created with new through Qt's parent links. Declared first,
    // it is destroyed last, so the manager goes while its controls still exist.
    QWidget container;
    QWidget* columnSplitter = nullptr;
    std::unique_ptr<TStatPanel> manager;
    std::vector<int> resized;
};

TEST(StatPanelWidgets, LayoutFromIniMovesTheControlsAndSetsTheLook) {
    TestWindow w;
    IniFile ini;
    // Only the column count is given. The missing keys leave four visible panels with even shares.
    ini.WriteInteger("Cyf", "spPhase.GroupCount", 2);
    w.manager->LoadFromIni(ini, "Cyf", "spPhase");
    // Two columns of two: 200 px each, 303 px of panels per column; 151.5 rounds to 152.
    EXPECT_EQ(w.At(0).Panel->geometry(), QRect(0, 0, 200, 152));
    EXPECT_EQ(w.At(1).Panel->geometry(), QRect(0, 155, 200, 151));
    EXPECT_EQ(w.At(2).Panel->geometry(), QRect(203, 0, 200, 152));
    EXPECT_EQ(w.At(0).Splitter->geometry(), QRect(0, 152, 200, 3));
    EXPECT_TRUE(w.At(0).Splitter->isVisible());
    EXPECT_FALSE(w.At(1).Splitter->isVisible());
    EXPECT_EQ(w.columnSplitter->geometry(), QRect(200, 0, 3, 306));
    EXPECT_TRUE(w.columnSplitter->isVisible());
    EXPECT_EQ(w.At(0).CaptionLabel->width(), 162 - 20);
    EXPECT_EQ(w.At(0).MaximizeButton->x(), 162);
    // Collected since construction: one report per column, with the index of its first panel.
    EXPECT_EQ(w.resized, (std::vector<int>{0, 2}));
    EXPECT_TRUE(w.At(0).CaptionLabel->font().bold());
    EXPECT_EQ(w.At(0).CloseButton->property("ImageIndex").toInt(), 31);
    EXPECT_EQ(w.At(0).MaximizeButton->toolTip(),
              QStringLiteral("Развернуть панель и закрыть все прочие панели"));
    EXPECT_EQ(w.At(0).Splitter->cursor().shape(), Qt::SplitVCursor);
    EXPECT_EQ(w.columnSplitter->toolTip(),
              QStringLiteral("Для изменения ширины панелей перемещайте разделитель влево-вправо"));
    ASSERT_EQ(w.manager->Objects()[3].size(), 1u);
    EXPECT_EQ(qobject_cast<QLabel*>(w.manager->Objects()[3][0])->text(),
              QStringLiteral("содержимое 4"));

    // One column of four after the window changes its counts; panel 4 hidden at three.
    w.manager->SetLayout(1, 3);
    EXPECT_FALSE(w.At(3).Panel->isVisible());
    EXPECT_FALSE(w.columnSplitter->isVisible());
    // QRect::bottom() is top + height - 1, so the added 1 gives the true edge.
    EXPECT_EQ(w.At(2).Panel->geometry().bottom() + 1, 306);
    w.Shot("stat-panel-one-column");
}

TEST(StatPanelWidgets, ButtonsDoubleClickAndDragsByMouse) {
    TestWindow w;
    w.manager->SetLayout(2, 4);
    QTest::mouseClick(w.At(0).CloseButton, Qt::LeftButton);
    EXPECT_EQ(w.At(0).Panel->height(), 21);
    EXPECT_EQ(w.At(0).CloseButton->property("ImageIndex").toInt(), 32);
    EXPECT_EQ(w.At(0).CloseButton->toolTip(), QStringLiteral("Показать панель"));
    QTest::mouseClick(w.At(1).CloseButton, Qt::LeftButton);  // last open one: refused
    // Panel 1 keeps all the height its closed neighbour leaves: 306 - 3 - 21 = 282.
    EXPECT_EQ(w.At(1).Panel->height(), 306 - 3 - 21);

    // A double click on the title does the same as the maximize button, which then undoes it.
    QTest::mouseDClick(w.At(2).CaptionLabel, Qt::LeftButton);
    EXPECT_TRUE(w.manager->Layout().Panels[2].Maximized);
    EXPECT_EQ(w.At(3).Panel->height(), 21);
    EXPECT_EQ(w.At(2).MaximizeButton->property("ImageIndex").toInt(), 34);
    QTest::mouseClick(w.At(2).MaximizeButton, Qt::LeftButton);  // restore
    EXPECT_EQ(w.At(3).Panel->height(), 151);

    // Height splitter of panel 2, 30 px down.
    QWidget* splitter = w.At(2).Splitter;
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(50, 1));
    QTest::mouseMove(splitter, QPoint(50, 31));
    // Mouse positions are relative to the splitter, which has moved 30 px with the pointer. The
    // pointer is therefore back at the grab point, y = 1, and the release adds no movement.
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(50, 1));
    EXPECT_EQ(w.At(2).Panel->height(), 182);
    EXPECT_EQ(w.At(3).Panel->y(), 185);

    // Column splitter far to the left: the first column keeps 50 px.
    QTest::mousePress(w.columnSplitter, Qt::LeftButton, {}, QPoint(1, 100));
    QTest::mouseMove(w.columnSplitter, QPoint(-300, 100));
    QTest::mouseRelease(w.columnSplitter, Qt::LeftButton, {}, QPoint(1, 100));
    EXPECT_EQ(w.At(1).Panel->width(), 50);
    EXPECT_EQ(w.At(2).Panel->x(), 53);
    w.Shot("stat-panel-two-columns");

    // The container grows; the window's resize handler checks the size.
    w.container.resize(503, 406);
    // TestWindow has no resize handler, so the test makes the call that a real window would make
    // from its own.
    w.manager->CheckSize();
    EXPECT_EQ(w.At(3).Panel->geometry().bottom() + 1, 406);
    EXPECT_EQ(w.At(2).Panel->geometry().right() + 1, 503);
}

}  // namespace
}  // namespace vx
