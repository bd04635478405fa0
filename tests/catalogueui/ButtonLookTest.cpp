// The selector button's look: colours derived from the parent, the arrow square, the
// gradient, pictures with their see-through colour, and the button driven by the mouse.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "catalogue/widgets/ButtonLook.h"
#include "catalogue/widgets/SensorButton.h"

namespace vx {
namespace {

TColor Grey(int v) {
    const auto c = static_cast<std::uint8_t>(v);
    return RGB(c, c, c);
}

struct DeriveCase {
    int parent;
    int light, dark;  // left/top frame and image line; right/bottom frame
    int bgStart, bgEnd;
};

TEST(DeriveColorsTest, FrameAndGradientFollowTheParentsBrightness) {
    const DeriveCase cases[] = {
        {240, 189, 138, 252, 228},  // light: darker frame, 12 up to 12 down
        {255, 204, 153, 243, 231},  // very light: the gradient only darkens
        {0, 102, 51, 24, 12},       // very dark: lighter frame, doubled lighter start
        {128, 77, 26, 140, 116},    // 128 counts as light
        {127, 229, 178, 139, 115},  // just dark: the frame brightens
        {10, 112, 61, 22, 0},       // 10 is no longer "very dark"
    };
    for (const DeriveCase& c : cases) {
        SCOPED_TRACE(c.parent);
        const TButtonColors k = DeriveColors(Grey(c.parent), {});
        EXPECT_EQ(k.FrameLeftColor, Grey(c.light));
        EXPECT_EQ(k.FrameTopColor, Grey(c.light));
        EXPECT_EQ(k.ImageLineColor, Grey(c.light));
        EXPECT_EQ(k.FrameRightColor, Grey(c.dark));
        EXPECT_EQ(k.FrameBottomColor, Grey(c.dark));
        EXPECT_EQ(k.BgStartColor, Grey(c.bgStart));
        EXPECT_EQ(k.BgEndColor, Grey(c.bgEnd));
    }
}

TEST(DeriveColorsTest, StepsAreTakenPerChannelAndClamped) {
    // A light mixed colour: each channel moves alone and stops at 0.
    const TButtonColors k = DeriveColors(RGB(250, 200, 30), {20, 40, 5, 5});
    EXPECT_EQ(k.FrameLeftColor, RGB(199, 149, 0));
    EXPECT_EQ(k.FrameRightColor, RGB(148, 98, 0));
    // Other brightness steps change the derived values.
    const TButtonColors z = DeriveColors(Grey(240), {0, 0, 0, 0});
    EXPECT_EQ(z.FrameLeftColor, Grey(240));
    EXPECT_EQ(z.BgEndColor, Grey(240));
}

TEST(ArrowSquareTest, OnlyTheLowerRightTwelvePixelsAnswer) {
    struct Case {
        int x, y;
        bool hit;
    };
    // A 100 x 28 button: x in [88, 100), y in [16, 28).
    const Case cases[] = {{88, 16, true},  {99, 27, true},  {87, 20, false}, {100, 20, false},
                          {90, 15, false}, {90, 28, false}, {-1, 20, false}, {95, 22, true}};
    for (const Case& c : cases)
        EXPECT_EQ(InArrowSquare(c.x, c.y, 100, 28), c.hit) << c.x << "," << c.y;
}

TEST(GradientTest, RowsRunFromStartToEndRounded) {
    EXPECT_EQ(GradientRowColor(Grey(252), Grey(228), 1, 1, 26), Grey(252));
    EXPECT_EQ(GradientRowColor(Grey(252), Grey(228), 26, 1, 26), Grey(228));
    // 252 - 12 * 24 / 25 = 240.48
    EXPECT_EQ(GradientRowColor(Grey(252), Grey(228), 13, 1, 26), Grey(240));
    // A single row draws the start colour.
    EXPECT_EQ(GradientRowColor(Grey(10), Grey(200), 5, 5, 5), Grey(10));
}

TBitmap Sample() {
    // 4 x 3, background (the bottom-left colour) red, two coloured pixels.
    TBitmap p(4, 3, clRed);
    p.SetPixel(1, 0, RGB(30, 60, 90));
    p.SetPixel(3, 2, RGB(200, 230, 250));
    p.SetPixel(2, 1, clRed);
    return p;
}

TEST(DrawPictureTest, CentresLeavesOutTheBottomLeftColourAndGreys) {
    TBitmap target(10, 10, clWhite);
    DrawPicture(target, Sample(), {0, 0, 10, 10}, true);
    // Offset (10 - 4) / 2 = 3, (10 - 3) / 2 = 3.
    EXPECT_EQ(target.Pixel(4, 3), RGB(30, 60, 90));
    EXPECT_EQ(target.Pixel(6, 5), RGB(200, 230, 250));
    EXPECT_EQ(target.Pixel(3, 3), clWhite);  // background colour is see-through everywhere
    EXPECT_EQ(target.Pixel(5, 4), clWhite);

    TBitmap grey(10, 10, clWhite);
    DrawPicture(grey, Sample(), {0, 0, 10, 10}, false);
    EXPECT_EQ(grey.Pixel(4, 3), Grey(60 + 40));
    EXPECT_EQ(grey.Pixel(6, 5), Grey(248));  // 226 + 40 capped
    EXPECT_EQ(grey.Pixel(3, 3), clWhite);
}

TEST(DrawPictureTest, ClipsToTheRectangle) {
    TBitmap target(10, 10, clWhite);
    TBitmap big(8, 8, clBlue);
    big.SetPixel(0, 7, clRed);  // key
    DrawPicture(target, big, {2, 2, 6, 6}, true);
    EXPECT_EQ(target.Pixel(1, 2), clWhite);
    EXPECT_EQ(target.Pixel(2, 2), clBlue);
    EXPECT_EQ(target.Pixel(5, 5), clBlue);
    EXPECT_EQ(target.Pixel(6, 5), clWhite);
}

TEST(CenteredTextRectTest, CentresTheBlockInsideTheRectangle) {
    EXPECT_EQ(CenteredTextRect(20, 10, {0, 0, 100, 30}), (TRect{40, 10, 60, 20}));
    EXPECT_EQ(CenteredTextRect(21, 11, {0, 0, 100, 30}), (TRect{39, 9, 61, 21}));
    // Wider than the rectangle: held inside it.
    EXPECT_EQ(CenteredTextRect(150, 10, {10, 0, 100, 30}), (TRect{10, 10, 100, 20}));
}

// A button that counts its drop-downs.
class CountingButton final : public TSensorButton {
public:
    using TSensorButton::TSensorButton;
    int drops = 0;
    void DropDown() override { ++drops; }
};

QColor Screen(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

TEST(SensorButtonTest, PressOnTheArrowSquareDropsDownAndPaintsHot) {
    QWidget parent;
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    parent.setPalette(pal);
    parent.resize(160, 60);
    auto* b = new CountingButton(&parent);
    b->setGeometry(10, 10, 100, 28);
    TBitmap pic(16, 16, clFuchsia);
    pic.Canvas().Brush = {clNavy, bsSolid};
    pic.Canvas().FillRect({4, 4, 12, 12});
    b->SetPicture(&pic);
    b->SetCaption("Датчик");
    int arrows = 0, clicks = 0;
    b->OnClickArrow = [&] { ++arrows; };
    b->OnClick = [&] { ++clicks; };
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(50, 14));
    EXPECT_EQ(b->drops, 0);
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(88, 16));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(88, 16));
    EXPECT_EQ(b->drops, 1);
    EXPECT_EQ(arrows, 1);
    QTest::mouseClick(b, Qt::RightButton, {}, QPoint(95, 22));
    EXPECT_EQ(b->drops, 1);

    // The derived frame and gradient of a 240 parent, and the picture at (6, 6)..(22, 22).
    const TBitmap& face = b->Face();
    EXPECT_EQ(face.Pixel(0, 10), Grey(189));
    EXPECT_EQ(face.Pixel(99, 10), Grey(138));
    EXPECT_EQ(face.Pixel(50, 1), Grey(252));
    EXPECT_EQ(face.Pixel(50, 26), Grey(228));
    EXPECT_EQ(face.Pixel(14, 14), clNavy);
    EXPECT_EQ(face.Pixel(7, 7), GradientRowColor(Grey(252), Grey(228), 7, 1, 26));
    EXPECT_EQ(face.Pixel(27, 10), Grey(189));  // image line at x = Height - 1

    // The corners come from the parent's paint.
    const QImage shot = parent.grab().toImage();
    EXPECT_EQ(Screen(shot, 10, 10), QColor(240, 240, 240));
    EXPECT_EQ(Screen(shot, 109, 37), QColor(240, 240, 240));
    EXPECT_EQ(Screen(shot, 11, 10), QColor(189, 189, 189));
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    shot.save(QString(VX_TEST_OUTPUT_DIR) + "/sensor-button.png");
}

TEST(SensorButtonTest, ArrowColourFollowsHotAndDisabledArrow) {
    QWidget parent;
    parent.resize(120, 40);
    auto* b = new CountingButton(&parent);
    b->setGeometry(0, 0, 100, 28);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    b->MouseLeaveNotify();  // the cursor may rest over it after an earlier test
    // Inside the triangle (92..96, 20..24).
    EXPECT_EQ(b->Face().Pixel(95, 23), clBlack);
    b->MouseEnterNotify();
    EXPECT_EQ(b->Face().Pixel(95, 23), clBlue);
    b->MouseLeaveNotify();
    b->SetArrowEnabled(false);
    EXPECT_EQ(ColorToRGB(b->Face().Pixel(95, 23)), ColorToRGB(clBtnShadow));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(95, 23));
    EXPECT_EQ(b->drops, 0);

    // A disabled button greys its picture when the face is built again.
    TBitmap pic(16, 16, clFuchsia);
    pic.SetPixel(8, 8, RGB(30, 60, 90));
    b->SetPicture(&pic);
    EXPECT_EQ(b->Face().Pixel(14, 14), RGB(30, 60, 90));  // centred in (2, 2)..(26, 26)
    b->setEnabled(false);
    EXPECT_EQ(b->Face().Pixel(14, 14), Grey(100));
}

TEST(SensorButtonTest, ColourAndBrightnessSettersDependOnParentColor) {
    TSensorButton b;
    const TButtonColors derived = b.Colors();
    b.SetFrameLeftColor(clRed);  // ignored while the parent's colour is followed
    EXPECT_EQ(b.Colors(), derived);
    b.SetFrameLighter(0);
    EXPECT_NE(b.Colors().FrameLeftColor, derived.FrameLeftColor);
    b.SetParentColor(false);
    b.SetFrameLeftColor(clRed);
    EXPECT_EQ(b.Colors().FrameLeftColor, clRed);
    const TButtonColors own = b.Colors();
    b.SetFrameDarker(80);  // ignored without the parent's colour
    EXPECT_EQ(b.Colors(), own);
    EXPECT_EQ(b.Brightness().FrameDarker, 40);
}

}  // namespace
}  // namespace vx
