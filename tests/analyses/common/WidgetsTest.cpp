// The analyses' shared widgets offscreen: the result list draws each tag's icon where the
// tag stood and measures its lines again when its width changes; the channel lists follow
// the oscilloscope's captions, colours and on/off buttons; the firing-order list frames an
// invalid order; the cylinder colours.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/common/widgets/FiringOrderCombo.h"
#include "analyses/common/widgets/ResultListView.h"
#include "app/CarPrm.h"
#include "app/MainImages.h"

namespace vx {
namespace {

// Grabs the widget as drawn and writes it as a picture into the tests' output directory, which is
// made first if it is absent. Neither result is checked, so a shot that cannot be written does not
// fail the test.
void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
}

// A list shown with one line of each tag in rows 0 to 6 and a long line in row 7. The tests
// address lines by these row numbers, so a line added in between shifts what they check.
class ResultListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.AddError("Ошибка");
        model.AddWarning("Внимание");
        model.AddInfo("Сведения");
        model.Add(TResultTag::Red, "Плохо");
        model.Add(TResultTag::Green, "Хорошо");
        model.Add(TResultTag::Unknown, "Неизвестно");
        model.Add(TResultTag::Plain, "Без значка");
        // Thirty words of six characters make 180 characters, enough to wrap at the 420 pixel
        // width set below.
        std::string words;
        for (int i = 0; i < 30; ++i) words += "слово ";
        model.AddInfo(words);
        view.resize(420, 400);
        view.SetLines(model);
        view.show();
        // A fatal failure here also keeps the test's body from running, so no test reads pixels or
        // heights of a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.scrollToTop();
        QApplication::processEvents();
    }
    TResultList model;
    TResultListView view;
};

TEST_F(ResultListViewTest, EachTagShowsItsIconOfTheMainImageList) {
    SaveShot(view, "ResultList.png");
    const QImage shot = view.viewport()->grab().toImage();
    const QColor base = view.palette().color(QPalette::Base);
    // In the order in which SetUp adds the lines; -1 stands for the plain line, which has no icon
    // to compare.
    const int icons[] = {mi::ResultError,
                         mi::ResultWarning,
                         mi::ResultInfo,
                         mi::ResultRed,
                         mi::ResultGreen,
                         mi::ResultUnknown,
                         -1};
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        const QRect r = view.visualItemRect(view.item(row));
        ASSERT_TRUE(r.isValid());
        int matched = 0, compared = 0, painted = 0;
        const QImage icon = icons[row] >= 0 ? MainImagePixmap(icons[row]).toImage() : QImage();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The icon is expected in a 16 by 16 square, 2 pixels in from the row's left and
                // top edges.
                const QColor at = shot.pixelColor(r.left() + 2 + x, r.top() + 2 + y);
                // Counted before the skip below, since the plain row has a null icon and would
                // otherwise never reach the count.
                painted += at != base;
                // Only fully opaque icon pixels can be compared exactly: the others blend with the
                // background. The null check comes first, so no pixel is asked of an empty image.
                if (icon.isNull() || icon.pixelColor(x, y).alpha() < 255) continue;
                ++compared;
                matched += at == icon.pixelColor(x, y);
            }
        }
        if (icons[row] < 0) {
            EXPECT_EQ(painted, 0);  // a plain line has no icon
        } else {
            // Without this an icon with no opaque pixels would pass as 0 equal to 0.
            ASSERT_GT(compared, 20);
            EXPECT_EQ(matched, compared);
        }
    }
}

TEST_F(ResultListViewTest, LinesAreMeasuredAgainForANewWidth) {
    const int oneLine = view.visualItemRect(view.item(0)).height();
    // A line with an icon is at least 16 high, plus 6: a font height of 14 gives 22, one of 30
    // gives 36.
    EXPECT_EQ(oneLine, std::max(16, view.fontMetrics().height()) + 6);
    const int wide = view.visualItemRect(view.item(7)).height();
    EXPECT_GT(wide, oneLine);  // the long line wraps
    // The heights at the old width are kept before the resize, as the view holds only the new ones
    // afterwards.
    const int sumWide = view.ItemHeightSum();
    view.resize(200, 400);
    QApplication::processEvents();
    EXPECT_GT(view.visualItemRect(view.item(7)).height(), wide);
    EXPECT_GT(view.ItemHeightSum(), sumWide);
    SaveShot(view, "ResultList-narrow.png");
}

TEST_F(ResultListViewTest, CopyGivesTheLinesWithTheirTags) {
    view.CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), model.Text());
    view.Clear();
    EXPECT_EQ(view.count(), 0);
    EXPECT_TRUE(view.Model().Empty());
}

// The expected height is the sum plus 21, held between 116 and the limit: 95 gives 116, 96 gives
// 117, and 600 is cut to 500. The lower bound wins over a smaller limit, so a limit of 50 still
// gives 116.
TEST(ResultPanel, HeightFollowsTheLinesWithinItsLimits) {
    const struct {
        int Sum, Limit, Height;
    } cases[] = {{0, 500, 116},   {95, 500, 116},  {96, 500, 117},
                 {400, 500, 421}, {600, 500, 500}, {600, 50, 116}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sum);
        EXPECT_EQ(ResultPanelHeight(c.Sum, c.Limit), c.Height);
    }
    // The flag says whether the icon's 16 pixels count: 3 becomes 16 + 6 = 22 with it and 3 + 6 =
    // 9 without. Text of 30 is taller than the icon, so 30 + 6 = 36.
    EXPECT_EQ(ResultItemHeight(3, true), 22);
    EXPECT_EQ(ResultItemHeight(3, false), 9);
    EXPECT_EQ(ResultItemHeight(30, true), 36);
}

TEST(ChannelCombo, ItemsAndFrameFollowTheOscilloscope) {
    TOscSnapshot s;
    for (int ch = 0; ch < 9; ++ch) {
        s.Captions[static_cast<std::size_t>(ch)] = "К" + std::to_string(ch + 1);
        // Each channel gets its own colour, so a colour taken from a neighbour would show: index 2
        // gives 0x102032.
        s.Colours[static_cast<std::size_t>(ch)] = 0x102030 + ch;
    }
    s.ChannelOn[2] = true;
    TChannelCombo combo(TChannelKind::Analog);
    combo.Refresh(s);
    combo.setCurrentIndex(2);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    // Nine captions are set but the analog list has eight items; the ninth belongs to the
    // synchronisation channel.
    ASSERT_EQ(combo.count(), 8);
    EXPECT_EQ(combo.ShownText(2), "3. К3");
    const std::vector<TChannelItem> items = ChannelItems(s, TChannelKind::Analog);
    EXPECT_EQ(items[2].Colour, 0x102032);  // on: its colour
    EXPECT_EQ(items[3].Colour, clGray);    // off: grey
    combo.MarkFrame(s);
    EXPECT_EQ(combo.FrameColor(), clBtnShadow);

    // The chosen channel is switched off: red frame, but not while the list is disabled.
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    s.ChannelOn[2] = false;
    s.Captions[2] = "Давление";
    // A refresh renews the texts but keeps the choice and emits no index change. The spy is
    // created after setCurrentIndex, so that earlier change is not in its count.
    combo.Refresh(s);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(combo.ShownText(2), "3. Давление");
    combo.MarkFrame(s);
    EXPECT_EQ(combo.FrameColor(), clRed);
    QApplication::processEvents();
    const QImage shot = combo.grab().toImage();
    // The leftmost column at half height lies on the frame, which shows that the red is really
    // painted and not just stored.
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2), QColor(255, 0, 0));
    SaveShot(combo, "ChannelCombo-off.png");
    combo.setEnabled(false);
    combo.MarkFrame(s);
    EXPECT_EQ(combo.FrameColor(), clBtnShadow);

    // A synchronisation list: every item is the synchronisation channel, number 9.
    TChannelCombo sync(TChannelKind::Sync, nullptr, 2);
    sync.Refresh(s);
    ASSERT_EQ(sync.count(), 2);
    EXPECT_EQ(sync.ShownText(1), "9. К9");
    EXPECT_EQ(sync.Channel(), kSyncChannel);
    sync.MarkFrame(s);
    // SyncOn has not been set yet, so the frame is red although the analog channels have switches
    // of their own.
    EXPECT_EQ(sync.FrameColor(), clRed);
    s.SyncOn = true;
    sync.MarkFrame(s);
    EXPECT_EQ(sync.FrameColor(), clBtnShadow);
}

TEST(FiringOrderCombo, StandardOrdersTypedKeysAndTheFrame) {
    TFramedComboBox combo;
    SetupFiringOrderCombo(combo);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    EXPECT_EQ(combo.count(), static_cast<int>(StandardFiringOrders.size()));
    EXPECT_EQ(combo.itemText(3), "1-3-4-2");
    combo.lineEdit()->clear();
    combo.lineEdit()->setFocus();
    QTest::keyClicks(combo.lineEdit(), "1x-3a-4-2");
    EXPECT_EQ(combo.currentText(), "1-3-4-2");  // letters never reach the text
    // The check returns the number of cylinders in a valid order, here 4, and 0 for an invalid
    // one.
    EXPECT_EQ(CheckFiringOrderCombo(combo), 4);
    EXPECT_EQ(combo.FrameColor(), clBtnShadow);
    SetFiringOrderText(combo, "1-13-2");  // no cylinder 13
    EXPECT_EQ(combo.currentText(), "1-13-2");
    // Setting the text already updates the frame: the colour is read before the check is called.
    EXPECT_EQ(combo.FrameColor(), clRed);
    EXPECT_EQ(CheckFiringOrderCombo(combo), 0);
}

// The colours repeat after twelve, so cylinder 13 has the red of cylinder 1.
TEST(CylinderColours, TwelveColoursByCylinderNumber) {
    const struct {
        int Cylinder;
        QColor Colour;
    } cases[] = {{1, QColor(255, 0, 0)},        {2, QColor(0, 0, 255)},   {3, QColor(0, 128, 0)},
                 {5, QColor(0x30, 0x30, 0x80)}, {7, QColor(255, 0, 128)}, {10, QColor(255, 128, 0)},
                 {12, QColor(0xC0, 0xC0, 0)},   {13, QColor(255, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cylinder);
        EXPECT_EQ(CylinderQColor(c.Cylinder), c.Colour);
    }
    EXPECT_EQ(TextColourOn(CylinderColour(12)), clWhite);  // (192+192+0)/3 = 128: not above
    // Yellow averages (255+255+0)/3 = 170, above 128, and takes black text; the red of cylinder 1
    // averages 85 and takes white.
    EXPECT_EQ(TextColourOn(clYellow), clBlack);
    EXPECT_EQ(TextColourOn(CylinderColour(1)), clWhite);
}

}  // namespace
}  // namespace vx
