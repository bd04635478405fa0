// The reference picture of the oscilloscope on the screen: the on/off button sizes and
// centres the box, the transparency controls and the box follow each other, the selection
// is refused outside the shown range, the group decides the back and forward buttons, and
// a screen capture lies over the plot (its picture goes to the test output).
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <filesystem>

#include "app/EtalonCreate.h"
#include "charts/framework/ImgBoxToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/ChartAxis.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscEtalon.h"
#include "tests/oscilloscope/OscScreenFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "toolkit/Bitmap.h"

namespace vx {
namespace {

class OscEtalon : public test::OscScreen {
protected:
    // The reference picture's controls are on tab "E": that tab in front.
    void SetUp() override {
        test::OscScreen::SetUp();
        win_->ChannelTabs().pcCh->setCurrentIndex(kOscChannels - 1);
    }
    TOscEtalon& E() { return win_->Etalon(); }
    TImgBoxToolEx& Box() { return *E().ibtxEtalon; }

    // A sine on channel 1 across 0..0.3 s, its axis shown.
    void SineOnChannel1() {
        std::vector<double> y(301);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = 5 * std::sin(0.06 * double(i));
        Probe(*win_).srCh[0]->SetValues(0, 0.001, std::move(y));
        Probe(*win_).chMain->BottomAxis()->SetMinMax(0, 0.3);
        Probe(*win_).chMain->repaint();
    }
};

TEST_F(OscEtalon, SwitchOnPlacesAQuarterOfTheChartInItsMiddleEveryTime) {
    ChartSize(800, 400);
    std::vector<bool> channelControls;
    E().Hooks.ShowChannelControls = [&](bool v) { channelControls.push_back(v); };
    EXPECT_FALSE(Box().Visible());
    EXPECT_FALSE(E().tbTransparencyEtalon->isVisible());

    Click(E().btOnOffEtalon);
    EXPECT_TRUE(Box().Visible());
    EXPECT_EQ((std::array{Box().LeftEx, Box().TopEx, Box().Width, Box().Height}),
              (std::array{300, 150, 200, 100}));
    EXPECT_EQ(channelControls, std::vector<bool>{false});
    for (QWidget* w : std::initializer_list<QWidget*>{
             E().cbRefPointEtalon, E().cbSmoothEtalon, E().imTransparencyEtalon,
             E().seTransparencyEtalon, E().tbTransparencyEtalon, E().btPrevEtalon, E().btNextEtalon,
             E().btScreenEtalon})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();

    // The user drags the box away; switching off keeps the picture controls, and the next
    // switch-on puts the box back in the middle.
    Probe(*win_).chMain->repaint();
    QTest::mousePress(Probe(*win_).chMain, Qt::LeftButton, {}, QPoint(330, 170));
    QTest::mouseMove(Probe(*win_).chMain, QPoint(380, 200));
    QTest::mouseMove(Probe(*win_).chMain, QPoint(430, 230));
    QTest::mouseRelease(Probe(*win_).chMain, Qt::LeftButton, {}, QPoint(430, 230));
    EXPECT_NE((std::array{Box().LeftEx, Box().TopEx}), (std::array{300, 150}));
    Click(E().btOnOffEtalon);
    EXPECT_FALSE(Box().Visible());
    EXPECT_TRUE(E().tbTransparencyEtalon->isVisible());
    Click(E().btOnOffEtalon);
    EXPECT_EQ((std::array{Box().LeftEx, Box().TopEx, Box().Width, Box().Height}),
              (std::array{300, 150, 200, 100}));

    // A box hidden by its own menu releases the button; shown again it is placed afresh.
    Box().MenuCommand(12);
    EXPECT_FALSE(E().btOnOffEtalon->isChecked());
    Box().SetLeftEx(10);
    E().ToggleOnOff();
    EXPECT_TRUE(Box().Visible());
    EXPECT_EQ(Box().LeftEx, 300);
    Shot("osc_etalon_on");
}

TEST_F(OscEtalon, TransparencyControlsAndTheBoxFollowEachOther) {
    Click(E().btOnOffEtalon);
    QSlider* track = E().tbTransparencyEtalon;
    QSpinBox* spin = E().seTransparencyEtalon;
    track->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(track, Qt::Key_PageUp);
    for (int i = 0; i < 5; ++i) QTest::keyClick(track, Qt::Key_Right);
    EXPECT_EQ(track->value(), 35);
    EXPECT_EQ(spin->value(), 35);
    EXPECT_EQ(Box().Transparency(), 35);

    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, "60");
    EXPECT_EQ(track->value(), 60);
    EXPECT_EQ(Box().Transparency(), 60);

    // The box's own keys and menu reach the controls.
    bool handled = false;
    Box().ShortCut(0x0028, handled);  // Down: 5 per cent less
    EXPECT_EQ(spin->value(), 55);
    EXPECT_EQ(track->value(), 55);
    Box().MenuCommand(0);
    EXPECT_EQ(E().cbRefPointEtalon->isChecked(), Box().RefPointVisible());

    QTest::mouseClick(E().cbSmoothEtalon, Qt::LeftButton, {},
                      QPoint(6, E().cbSmoothEtalon->height() / 2));
    EXPECT_TRUE(Box().Smooth());
    EXPECT_EQ(Box().Transparency(), 55);
    Shot("osc_etalon_transparency");
}

TEST_F(OscEtalon, SelectionMustLieInTheShownRange) {
    auto* selection = new TSelectedToolEx(Probe(*win_).chMain);
    selection->SetParentChart(Probe(*win_).chMain);
    Probe(*win_).cscbMain->Binding().SetSelected(selection);
    ASSERT_TRUE(Probe(*win_).cscbMain->PopupCommands().OnAddSelectEtalon);
    struct TCase {
        double viewMin, viewMax;
        bool opens;
    } const cases[] = {{0, 0.3, true}, {0, 0.25, false}, {0.15, 0.3, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.viewMax);
        boxes_.clear();
        int dialogs = 0;
        E().Hooks.ExecDialog = [&](QWidget& dialog) {
            ++dialogs;
            EXPECT_TRUE(qobject_cast<TEtalonCreateDialog*>(&dialog));
            EXPECT_EQ(dialog.parentWidget(), win_.get());
        };
        selection->SetSelection(true, 0.1, 0.3);
        Probe(*win_).chMain->BottomAxis()->SetMinMax(c.viewMin, c.viewMax);
        Probe(*win_).cscbMain->PopupCommands().OnAddSelectEtalon(Probe(*win_).cscbMain);
        EXPECT_EQ(dialogs, c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_TRUE(boxes_.empty());
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0], std::string(kEtalonCreateCaption) + "|" + kEtalonOutsideText);
        }
    }
    Shot("osc_etalon_selection");
}

TEST_F(OscEtalon, ThePictureGroupDecidesBackAndForward) {
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        const std::string folder = files_ / ("group" + std::to_string(count));
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            // A red stroke on white (the corner's white turns transparent).
            TBitmap b(40, 20, clWhite);
            for (int x = 0; x < 40; ++x) b.SetPixel(x, (x * (i + 1) / 2) % 20, clRed);
            ASSERT_TRUE(b.SaveToFile(folder + "/p" + std::to_string(i) + ".png"));
        }
        const QString chosen = QString::fromStdString(folder + "/p0.png");
        // The open dialog is answered as a user would: the file chosen, Open.
        QTimer::singleShot(0, [chosen] {
            QFileDialog* d = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return (d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
            }));
            d->selectFile(chosen);
            QMetaObject::invokeMethod(d, "accept");
        });
        Click(E().btOpenEtalon);
        EXPECT_TRUE(Box().Visible());
        EXPECT_TRUE(E().btOnOffEtalon->isChecked());
        EXPECT_EQ(E().btPrevEtalon->isEnabled(), count > 1);
        EXPECT_EQ(E().btNextEtalon->isEnabled(), count > 1);
        // The recent list now holds the file: the arrow and the longer hint.
        EXPECT_FALSE(E().btOpenEtalon->toolTip().endsWith("…"));
        EXPECT_TRUE(win_->findChild<QToolButton*>("btOpenEtalonArrow")->isVisible());
        if (count > 1) {
            // The hints name the neighbours in the group and follow each step.
            const auto name = [&](int i) {
                return QString::fromStdString(
                    std::filesystem::path(Box().PictureGroup()[std::size_t(i)])
                        .filename()
                        .string());
            };
            EXPECT_TRUE(E().btNextEtalon->toolTip().contains(name(1)));
            Click(E().btNextEtalon);
            EXPECT_EQ(Box().GroupIndex(), 1);
            EXPECT_TRUE(E().btNextEtalon->toolTip().contains(name(2)));
            EXPECT_TRUE(E().btPrevEtalon->toolTip().contains(name(0)));
        }
        Shot(count > 1 ? "osc_etalon_group" : "osc_etalon_single");
    }
}

TEST_F(OscEtalon, TheScreenBecomesAPictureOverThePlot) {
    SineOnChannel1();
    Click(E().btOnOffEtalon);
    Click(E().btScreenEtalon);
    const TRect plot = Probe(*win_).chMain->ChartRect();
    EXPECT_TRUE(Box().Visible());
    EXPECT_EQ((std::array{Box().LeftEx, Box().TopEx}), (std::array{plot.Left, plot.Top}));
    EXPECT_EQ(Box().RefX(), 0.5);
    EXPECT_FALSE(Box().Picture().Empty());
    // Shifted and half transparent, the way a user compares a trace with its reference.
    Box().SetLeftEx(plot.Left + 40);
    E().seTransparencyEtalon->setValue(50);
    Probe(*win_).chMain->repaint();
    Shot("osc_etalon");
}

TEST(OscEtalonRules, CentringTransparencyAndSelection) {
    EXPECT_EQ(EtalonCentredOffset(800, 200), 300);
    EXPECT_EQ(EtalonCentredOffset(801, 200), 300);
    EXPECT_EQ(EtalonCentredOffset(20, 32), -6);  // toward zero when the box is larger
    EXPECT_EQ(SyncTransparency({10, 35}, TEtalonSender::Track).Spin, 35);
    EXPECT_EQ(SyncTransparency({10, 35}, TEtalonSender::Spin).Track, 10);
    const TEtalonTransparency kept = SyncTransparency({10, 35}, TEtalonSender::Smooth);
    EXPECT_EQ((std::array{kept.Spin, kept.Track}), (std::array{10, 35}));
    EXPECT_TRUE(SelectionInView(0, 0.3, 0, 0.3));
    EXPECT_FALSE(SelectionInView(-0.01, 0.2, 0, 0.3));
    EXPECT_FALSE(SelectionInView(0.1, 0.3, 0, 0.25));
}

}  // namespace
}  // namespace vx
