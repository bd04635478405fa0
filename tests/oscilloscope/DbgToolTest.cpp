// The oscilloscope's developer box: what its text means, the nearest knob entry, and the
// box in the window typed into with Enter (window size, all range knobs, a bad text).
#include <gtest/gtest.h>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/DbgTool.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

// Two whole numbers mean a window size, and one number, with a comma or a point as decimal sign,
// means a range for the knobs.
TEST(DbgToolText, SizesNumbersAndErrors) {
    using K = TDbgCommand::Kind;
    struct Case {
        const char* Text;
        K What;
        int W, H;
        double X;
    };
    // The zeros in the columns a kind does not use are fillers; the loop compares only the fields
    // that belong to the kind expected.
    const Case cases[] = {
        {"800 600", K::Size, 800, 600, 0},  {"0,5", K::Ranges, 0, 0, 0.5},
        {"0.5", K::Ranges, 0, 0, 0.5},      {"12", K::Ranges, 0, 0, 12},
        {"abc", K::Invalid, 0, 0, 0},       {"", K::Invalid, 0, 0, 0},
        {"0,5,1", K::Invalid, 0, 0, 0},     {"800 abc", K::Invalid, 0, 0, 0},
        {"800,5 600", K::Invalid, 0, 0, 0}, {"0 600", K::Invalid, 0, 0, 0},
        {"inf", K::Invalid, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const TDbgCommand r = ParseDbgTool(c.Text);
        EXPECT_EQ(r.What, c.What);
        // An error text must be present exactly when the command is invalid.
        EXPECT_EQ(r.Error.empty(), c.What != K::Invalid);
        if (c.What == K::Size) {
            EXPECT_EQ(r.Width, c.W);
            EXPECT_EQ(r.Height, c.H);
        }
        if (c.What == K::Ranges) {
            EXPECT_EQ(r.Value, c.X);
        }
    }
}

// For 0.3 the distances are 0.1 to 0.2 and 0.2 to 0.5, so 0.2 wins; 0.75 is midway between 0.5 and
// 1 and goes up to 1.
TEST(DbgToolText, NearestEntryAsTheKnobSnaps) {
    const std::vector<double> e = {0.1, 0.2, 0.5, 1};
    struct Case {
        double X, Want;
    };
    // Between two entries the nearer one, a tie to the larger, the ends beyond the ends.
    for (const Case c :
         {Case{0.3, 0.2}, Case{0.75, 1}, Case{100, 1}, Case{0.01, 0.1}, Case{0.5, 0.5}}) {
        SCOPED_TRACE(c.X);
        EXPECT_EQ(NearestRangeEntry(e, c.X), c.Want);
    }
    // Zero and an empty list have no nearest entry and give NaN, which compares unequal even to
    // itself, hence isnan.
    EXPECT_TRUE(std::isnan(NearestRangeEntry(e, 0)));
    EXPECT_TRUE(std::isnan(NearestRangeEntry({}, 1)));
    // The synchronisation knob holds the unit's input ranges.
    const std::vector<double> sync = RangeKnobEntries({}, kSyncChannel);
    ASSERT_EQ(sync.size(), 12u);
    EXPECT_EQ(sync.front(), 0.1);
    EXPECT_EQ(sync.back(), 500);
    // A channel without a sensor spans 0.1 to 1000.
    const std::vector<double> plain = RangeKnobEntries({}, 0);
    ASSERT_FALSE(plain.empty());
    EXPECT_NEAR(plain.front(), 0.1, 1e-12);
    EXPECT_NEAR(plain.back(), 1000, 1e-9);
}

class DbgToolBox : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, because the debug switch has to be in the
    // environment before the window is built.
    void Make(bool debug) {
        config_.ProgramFolder = files_.path() + "/";
        unit_ = std::make_unique<TOscUnit>(config_);
        TOscWindowEnv env;
        env.DebugMode = debug;
        // Error texts are collected here instead of being shown, so a test can count and read
        // them.
        env.ErrorBox = [this](const std::string&, const std::string& t) { boxes_.push_back(t); };
        win_ = std::make_unique<TfmOsc>(*unit_, main_, joiner_, env);
        win_->resize(900, 420);
        win_->move(40, 30);
        win_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    }
    // Sends real mouse and key events: the click goes to the box, selectAll lets the new text
    // replace the old one, and Return submits it.
    void Type(const char* text) {
        QLineEdit* e = Probe(*win_).edDbgTool;
        QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
        e->selectAll();
        QTest::keyClicks(e, QString::fromUtf8(text));
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Takes a copy of every channel's range, so that the state before and after a command can be
    // compared as a whole.
    std::array<double, kOscChannels> Ranges() const {
        std::array<double, kOscChannels> r{};
        for (int i = 0; i < kOscChannels; ++i)
            r[static_cast<std::size_t>(i)] = win_->Controls.Ch[static_cast<std::size_t>(i)].Range;
        return r;
    }

    // Members are destroyed in reverse order, so the window goes before the unit, the joiner and
    // the main thread object it was built with. Keep win_ below them.
    QtMainThread main_;
    ThreadJoiner joiner_;
    test::TempDir files_;
    TMainConfig config_;
    std::unique_ptr<TOscUnit> unit_;
    std::unique_ptr<TfmOsc> win_;
    std::vector<std::string> boxes_;
};

// The box is created even without debug mode; only its visibility depends on the switch.
TEST_F(DbgToolBox, HiddenWithoutTheDebugSwitch) {
    Make(false);
    ASSERT_NE(Probe(*win_).edDbgTool, nullptr);
    EXPECT_FALSE(Probe(*win_).edDbgTool->isVisible());
}

TEST_F(DbgToolBox, SizeRangesAndABadText) {
    Make(true);
    QLineEdit* e = Probe(*win_).edDbgTool;
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->text(), "0,1");
    EXPECT_EQ(e->size(), QSize(40, 21));
    // Both positions are mapped to the window first, since a widget's own coordinates are relative
    // to its parent.
    EXPECT_LT(e->mapTo(win_.get(), QPoint(0, 0)).x(),
              Probe(*win_).btOsc->mapTo(win_.get(), QPoint(0, 0)).x())
        << "at the toolbar's left";

    // A size command must resize the window where it stands, so the position is remembered and
    // compared afterwards.
    const QPoint at = win_->pos();
    Type("800 600");
    EXPECT_EQ(win_->size(), QSize(800, 600));
    EXPECT_EQ(win_->pos(), at);

    // Channel 3 gets a sensor so that its knob entries may differ from those of a plain channel.
    // One typed value then has to snap on each channel's own list.
    win_->Controls.Ch[3].Sensor.ID = "00000000000000000000000000000001";
    win_->Controls.Ch[3].Sensor.MinIn = 0;
    win_->Controls.Ch[3].Sensor.MaxIn = 40;
    Type("0,5");
    for (int i = 0; i < kOscChannels; ++i) {
        SCOPED_TRACE(i);
        const TOscChannelControls& ch = win_->Controls.Ch[static_cast<std::size_t>(i)];
        EXPECT_EQ(ch.Range, NearestRangeEntry(RangeKnobEntries(ch, i), 0.5));
        // Only the channels without this sensor are sure to have an entry at 0.5; channel 3 is
        // held to the nearest entry of its list.
        if (i != 3) {
            EXPECT_NEAR(ch.Range, 0.5, 1e-12);
        }
    }
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(win_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/osc_dbg_tool.png"));

    const auto before = Ranges();
    Type("abc");
    // Exactly one box also proves that the two valid commands before raised none, and it guards
    // the access to boxes_[0].
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("abc"), std::string::npos);
    EXPECT_EQ(Ranges(), before);
    EXPECT_EQ(win_->size(), QSize(800, 600));
}

}  // namespace
}  // namespace vx
