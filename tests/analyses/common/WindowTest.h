// What the analysis windows' widget tests share: the window under test, shown and exposed,
// its Calc button clicked until the run has ended, its keys, and a pixel of what it shows.
// The window is made by the fixture (it owns the unit and host the window needs) and
// handed in; it goes first when the test ends, before anything it refers to.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <memory>
#include <utility>

#include "app/BackgroundWork.h"
#include "toolkit/Keys.h"

namespace vx::test {

// The main window's key preview in small: a key pressed on a widget of the window goes to
// the window's KeyDown first, and a key the window took (set to 0) goes no further.
template <class TWindow>
class TKeyPreview final : public QObject {
public:
    explicit TKeyPreview(TWindow& window) : window_(window) { qApp->installEventFilter(this); }
    ~TKeyPreview() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (w == nullptr || !window_.isAncestorOf(w)) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        int vk = VirtualKeyOf(key->key(), static_cast<int>(key->modifiers()));
        return window_.KeyDown(vk, ShiftStateOf(static_cast<int>(key->modifiers()))) && vk == 0;
    }

private:
    TWindow& window_;
};

template <class TWindow>
class TWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<TWindow> w;
    int done = 0;  // runs ended, counted through the window's OnCalcDone

    void Attach(std::unique_ptr<TWindow> window) {
        w = std::move(window);
        w->OnCalcDone = [this] { ++done; };
    }
    void ShowAt(int width, int height) {
        w->resize(width, height);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override {
        w.reset();
        WaitForBackgroundWork();
        QApplication::processEvents();
    }
    bool ClickCalcAndWait(int timeoutMs) {
        const int before = done;
        QTest::mouseClick(w->btCalc, Qt::LeftButton);
        return QTest::qWaitFor([&] { return done > before; }, timeoutMs);
    }
    bool Key(int key, TShiftState shift = 0) {
        int k = key;
        return w->KeyDown(k, shift) && k == 0;
    }
    static QColor Pixel(QWidget* widget, QPoint p) {
        return widget->grab().toImage().pixelColor(p);
    }
};

}  // namespace vx::test
