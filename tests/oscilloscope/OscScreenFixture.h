// The oscilloscope window alone on the offscreen screen, without a unit: enough for what the
// window does with its chart, tools and boxes. Error boxes are only collected.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QTest>

#include "app/MainConfig.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscWindow.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx::test {

class OscScreen : public ::testing::Test {
protected:
    void SetUp() override {
        config_.ProgramFolder = files_.path() + "/";
        unit_ = std::make_unique<TOscUnit>(config_);
        unit_->State.TempFileName = files_ / "TempData.tmp";
        TOscWindowEnv env;
        env.ErrorBox = [this](const std::string& c, const std::string& t) {
            boxes_.push_back(c + "|" + t);
        };
        win_ = std::make_unique<TfmOsc>(*unit_, main_, joiner_, env);
        win_->resize(1100, 640);
        win_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    }
    void TearDown() override { win_.reset(); }

    // The chart at exactly that size, the layout settled.
    void ChartSize(int w, int h) {
        win_->chMain->setFixedSize(w, h);
        ASSERT_TRUE(QTest::qWaitFor([&] { return win_->chMain->size() == QSize(w, h); }));
    }
    template <class W>
    static void Click(W* w, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(w, button, {}, w->rect().center());
    }
    void Shot(const char* name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(win_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name + ".png"));
    }

    QtMainThread main_;
    ThreadJoiner joiner_;
    TempDir files_;
    TMainConfig config_;
    std::unique_ptr<TOscUnit> unit_;
    std::unique_ptr<TfmOsc> win_;
    std::vector<std::string> boxes_;
};

}  // namespace vx::test
