// The oscilloscope window alone on the offscreen screen, without a unit: enough for what the
// window does with its chart, tools and boxes. Error boxes are only collected.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QTest>

#include "app/MainConfig.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscWindow.h"
#include "tests/oscilloscope/OscWindowBase.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx::test {

class OscScreen : public OscWindowBase {
protected:
    void SetUp() override {
        TOscWindowEnv env;
        env.ErrorBox = [this](const std::string& c, const std::string& t) {
            boxes_.push_back(c + "|" + t);
        };
        MakeWindow(env, 1100, 640);
    }

    // The chart at exactly that size, the layout settled.
    void ChartSize(int w, int h) {
        Probe(*win_).chMain->setFixedSize(w, h);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Probe(*win_).chMain->size() == QSize(w, h); }));
    }
    template <class W>
    static void Click(W* w, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(w, button, {}, w->rect().center());
    }
};

}  // namespace vx::test
