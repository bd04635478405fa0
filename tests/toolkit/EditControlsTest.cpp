/*
 * Drives a spin edit and a framed combo box as a user would and checks what they then show and
 * report. The spin edit is filled by SetValue or by simulated keys, and its text and its value are
 * checked apart, since the two may differ. NaN stands for a blank edit on the way in and on the
 * way out. The combo box is judged by a pixel of its rendered image.
 */
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

#include "toolkit/FramedComboBox.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

struct SpinCase {
    const char* name;
    double min, max;
    bool integer;
    double set;         // SetValue (NaN: blank)
    const char* typed;  // then typed by keys after clearing, when not null
    const char* text;   // the edit's text afterwards
    double value;       // Value() (NaN: blank)
};

TEST(SpinEdit, BlankClampRoundAndTyping) {
    const double nan = std::nan("");
    const SpinCase cases[] = {
        {"blank stays blank", 500, 1500, false, nan, nullptr, "", nan},
        {"set above the range is pulled in", 500, 1500, false, 3000, nullptr, "1500", 1500},
        {"decimal comma", -90, 90, false, -12.5, nullptr, "-12,5", -12.5},
        {"integer rounds halves to even", 1, 9, true, 4.5, nullptr, "4", 4},
        {"typed beyond the range reads clamped", 1, 9, true, nan, "12", "12", 9},
        {"letters and a second separator are refused", -90, 90, false, nan, "1a2,5,7", "12,57",
         12.57},
        {"a point is read as well", 0, 90, false, nan, "7.25", "7.25", 7.25},
        {"no minus where the range has no negatives", 0, 90, false, nan, "-5", "5", 5},
        {"no separator in integer edits", 1, 999, true, nan, "3,4", "34", 34},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSpinEdit e;
        e.SetRange(c.min, c.max);
        e.SetInteger(c.integer);
        e.SetValue(c.set);
        // The rows with typed text set NaN first, so the keys land in a blank edit. Typing "12" in
        // the range 1 to 9 leaves the text "12", while Value() reads 9.
        if (c.typed != nullptr) QTest::keyClicks(&e, c.typed);
        EXPECT_EQ(e.findChild<QLineEdit*>()->text().toStdString(), c.text);
        // NaN never equals itself, so a blank result needs its own branch.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(e.Value()));
            EXPECT_TRUE(e.IsBlank());
        } else {
            EXPECT_DOUBLE_EQ(e.Value(), c.value);
        }
    }
}

TEST(SpinEdit, StepsStartFromTheRangeWhenBlankAndStopAtItsEnds) {
    TSpinEdit e;
    e.SetRange(2, 8);
    e.SetInteger(true);
    int changes = 0;
    QObject::connect(&e, &TSpinEdit::ValueChanged, [&changes] { ++changes; });
    QTest::keyClick(&e, Qt::Key_Up);
    EXPECT_EQ(e.Value(), 2);
    QTest::keyClick(&e, Qt::Key_Up);
    EXPECT_EQ(e.Value(), 3);
    e.SetValue(8);
    QTest::keyClick(&e, Qt::Key_Up);
    EXPECT_EQ(e.Value(), 8);
    e.SetValue(std::nan(""));
    QTest::keyClick(&e, Qt::Key_Down);
    // From blank, Up enters at the minimum 2 and Down at the maximum 8.
    EXPECT_EQ(e.Value(), 8);
    // A lower bound only: the exact number of signals is left open.
    EXPECT_GE(changes, 4);
}

TEST(FramedComboBox, FrameTakesItsColour) {
    TFramedComboBox combo;
    combo.setEditable(true);
    combo.resize(120, 24);
    const auto frameAt = [&combo] {
        const QImage image = combo.grab().toImage();
        // Half the height down the left edge keeps clear of the corners.
        return image.pixelColor(0, image.height() / 2);
    };
    const TColor shadow = ColorToRGB(clBtnShadow);
    EXPECT_EQ(frameAt(), QColor(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow)));
    combo.SetFrameColor(clRed);
    EXPECT_EQ(frameAt(), QColor(255, 0, 0));
}

}  // namespace
}  // namespace vx
