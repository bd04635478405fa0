// The car-parameter bar beside the main menu at the main window's first-start size: on a
// laptop's screen (1024 x 600, the window over nine tenths of it) every panel's edit, the
// crank pattern's box included, lies wholly inside the main window and on the screen; on a
// large screen the panels keep their glyphs.
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/CarBar.h"
#include "app/MainForm.h"
#include "tests/app/MainWindowReach.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

class CarBarReach : public test::MainWindowReach {
protected:
    CarBarReach() { keepStartSize = true; }
};

TEST_F(CarBarReach, EveryEditOfTheBarShowsWholeAtTheFirstStartSize) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    QTest::qWait(100);
    TCarBar& bar = form->CarBar();
    const QRect screen = form->screen()->geometry();
    const QRect window(form->mapToGlobal(QPoint(0, 0)), form->size());
    const auto whole = [&](const QWidget* w, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(w->isVisible());
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        EXPECT_TRUE(window.contains(r)) << r.x() << ".." << r.right() << " in the window's "
                                        << window.x() << ".." << window.right();
        EXPECT_TRUE(screen.contains(r)) << r.x() << ".." << r.right();
        // Not cut by the panels that hold it (a strip scrolled sideways hides what lies
        // beyond its edge).
        for (const QWidget* host = w->parentWidget(); host != nullptr && host != form.get();
             host = host->parentWidget()) {
            const QRect in(w->mapTo(host, QPoint(0, 0)), w->size());
            EXPECT_TRUE(host->rect().contains(in)) << "cut by " << host->objectName().toStdString();
        }
    };
    whole(bar.cbCps, "the crank pattern");
    EXPECT_EQ(bar.cbCps->currentText().toStdString(), "60-2+20");
    whole(bar.cbCylinderOrder, "the firing order");
    whole(bar.seEngineVh, "the displacement");
    whole(bar.seSparkAngle, "the spark angle");
    whole(bar.seRpmStr, "the cranking speed");
    whole(bar.seRpmIdle, "the idle speed");
    whole(bar.seRpmWork, "the working speed");
    // A screen wide enough keeps the glyphs.
    if (form->width() >= 1100) {
        for (const QLabel* glyph : bar.findChildren<QLabel*>())
            if (glyph->pixmap().width() == 16) {
                EXPECT_TRUE(glyph->isVisible());
            }
    }
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/CarBar-FirstStart-" +
                                  QString("%1x%2").arg(screen.width()).arg(screen.height()) +
                                  ".png"));
}

}  // namespace
}  // namespace vx
