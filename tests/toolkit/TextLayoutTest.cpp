// Text placement: DrawText layout with fixed metrics (7 x 13 pixels a character, ascent 10),
// read back from a recording canvas, and rotated text on real pixels.
#include <gtest/gtest.h>

#include "ToolkitTestUtil.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Fonts.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/Recording.h"
#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

// Draws text into a canvas that records its calls and compares the recorded strings, positions,
// clips and underlines with values worked out by hand. The metrics are fixed, so each expected
// coordinate is plain arithmetic on 7 x 13 cells. Records pile up from one drawing call to the
// next: Texts() returns the text records and empties the canvas, while tests that read Records()
// directly must clear it before they draw again. The rotation and font tests at the end use
// bitmaps and real fonts instead, so they check mostly bounds and relations, not exact pixels.
struct TShown {
    std::string text;
    TPoint at;
};

class DrawTextTest : public ::testing::Test {
protected:
    DrawTextTest() : canvas_(200, 200) { canvas_.SetTextMetrics(&fixed_); }

    // The texts drawn since the last call, in order.
    std::vector<TShown> Texts() {
        // The strings and points are copied out, so the result stays valid after Clear() drops the
        // records.
        std::vector<TShown> out;
        for (const TCanvasRecord& r : canvas_.Records())
            if (r.Kind == TRecordKind::Text) out.push_back({r.Text, r.Points[0]});
        canvas_.Clear();
        return out;
    }

    // Declared before canvas_, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the metrics outlive the canvas.
    TFixedTextMetrics fixed_;
    TRecordingCanvas canvas_;
};

// "the quick" takes 9 of the 11 characters and " brown" would make 15, so the line breaks there
// and the blank at the break is dropped. Lines follow each other 13 pixels apart (20, 33, 46), and
// the result is the height of all three, 3 x 13 = 39.
TEST_F(DrawTextTest, WordWrapBreaksAtBlanksWithinTheWidth) {
    TRect r = Rect(10, 20, 10 + 7 * 11, 120);  // 11 characters a line
    const int h = canvas_.DrawText("the quick brown fox jumps", r, DT_WORDBREAK);
    const auto t = Texts();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "the quick");
    EXPECT_EQ(t[1].text, "brown fox");
    EXPECT_EQ(t[2].text, "jumps");
    EXPECT_EQ(t[0].at, Point(10, 20));
    EXPECT_EQ(t[1].at, Point(10, 33));
    EXPECT_EQ(t[2].at, Point(10, 46));
    EXPECT_EQ(h, 39);
}

TEST_F(DrawTextTest, WrapKeepsLongWordsWholeUnlessEditControl) {
    TRect r = Rect(0, 0, 35, 100);  // 5 characters
    canvas_.DrawText("ab abcdefgh cd", r, DT_WORDBREAK);
    auto t = Texts();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].text, "abcdefgh");  // runs over the edge (clipped)

    // With DT_EDITCONTROL the 8-character word is cut at the 5 that fit. The rest, "fgh", cannot
    // share its line with "cd", since "fgh cd" would need 6 characters.
    canvas_.DrawText("ab abcdefgh cd", r, DT_WORDBREAK | DT_EDITCONTROL);
    t = Texts();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1].text, "abcde");
    EXPECT_EQ(t[2].text, "fgh");
    EXPECT_EQ(t[3].text, "cd");
}

TEST_F(DrawTextTest, LineBreaksAndCalcRect) {
    // The rectangle starts only 1 x 1 in size; DT_CALCRECT keeps its top left corner and moves the
    // other two sides. The width comes from the longest line, "two lines" (9 x 7 = 63), and "\r\n"
    // counts as one break, giving three lines.
    TRect r = Rect(5, 5, 6, 6);
    const int h = canvas_.DrawText("one\r\ntwo lines\nx", r, DT_CALCRECT);
    EXPECT_EQ(h, 39);
    EXPECT_EQ(r, Rect(5, 5, 5 + 9 * 7, 5 + 39));
    EXPECT_TRUE(Texts().empty());  // nothing drawn

    // A single line ignores line breaks.
    r = Rect(0, 0, 10, 10);
    canvas_.DrawText("a\nb", r, DT_SINGLELINE | DT_CALCRECT);
    // The width is that of two characters: the line break adds neither width nor a second line.
    EXPECT_EQ(r, Rect(0, 0, 14, 13));

    r = Rect(0, 0, 10, 10);
    EXPECT_EQ(canvas_.DrawText("", r, DT_CALCRECT), 0);
    // Empty text shrinks the rectangle to nothing at its top left corner, and the height returned
    // is 0.
    EXPECT_EQ(r, Rect(0, 0, 0, 0));
}

TEST_F(DrawTextTest, EndEllipsisShortensLinesThatDoNotFit) {
    struct Case {
        std::string text;
        int chars;  // rectangle width in characters
        std::string shown;
    };
    // The dots take three characters of the width: at 9 there is room for 6 letters before them,
    // at 4 for one. At 2 the dots alone are too wide (21 pixels in 14) and are still written in
    // full.
    const Case cases[] = {
        {"abcdefghij", 10, "abcdefghij"},  // fits
        {"abcdefghij", 9, "abcdef..."},
        {"abcdefghij", 4, "a..."},
        {"abcdefghij", 2, "..."},  // nothing fits before the dots
        {"Δφ-Ωμ", 4, "Δ..."},      // characters, not bytes
    };
    for (const Case& c : cases) {
        TRect r = Rect(0, 0, 7 * c.chars, 13);
        canvas_.DrawText(c.text, r, DT_SINGLELINE | DT_END_ELLIPSIS);
        const auto t = Texts();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].text, c.shown) << c.text << " in " << c.chars;
    }
}

TEST_F(DrawTextTest, EllipsisAfterWrapGoesOnTheLastLineShown) {
    // Edit-control wrapping shows only whole lines; the last shown line gets the dots.
    TRect r = Rect(0, 0, 7 * 10, 30);  // two lines fit
    // Two lines need 26 pixels and a third would need 39, more than the 30 available. The second
    // line is shortened from all the text still left, "cccc dddd eeee", of which 7 characters and
    // the dots fill the 10. "cccc dddd" alone would have fitted without dots.
    canvas_.DrawText("aaaa bbbb cccc dddd eeee", r,
                     DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    auto t = Texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "aaaa bbbb");
    EXPECT_EQ(t[1].text, "cccc dd...");
    // Without the edit-control rule every line is drawn and clipped; a line that fits keeps
    // its words.
    canvas_.DrawText("aaaa bbbb cccc dddd eeee", r, DT_WORDBREAK | DT_END_ELLIPSIS);
    t = Texts();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].text, "eeee");
}

TEST_F(DrawTextTest, PathEllipsisKeepsTheFileName) {
    TRect r = Rect(0, 0, 7 * 14, 13);
    canvas_.DrawText("/home/user/data/file.vx4", r, DT_SINGLELINE | DT_PATH_ELLIPSIS);
    const auto t = Texts();
    ASSERT_EQ(t.size(), 1u);
    // The last component with its slash, "/file.vx4", takes 9 characters and the dots 3, which
    // leaves 2 of the 14 for the start of the path, "/h".
    EXPECT_EQ(t[0].text, "/h.../file.vx4");
}

TEST_F(DrawTextTest, PrefixesAreRemovedAndUnderlined) {
    TRect r = Rect(0, 0, 100, 20);
    canvas_.DrawText("&File && more", r, DT_SINGLELINE);
    const auto& recs = canvas_.Records();
    ASSERT_EQ(recs.size(), 2u);
    // A single "&" is removed and marks the next character, while "&&" stands for one literal "&".
    EXPECT_EQ(recs[0].Text, "File & more");
    // The underline under "F": from x 0 to 7, one pixel below the baseline.
    ASSERT_EQ(recs[1].Kind, TRecordKind::Polyline);
    EXPECT_EQ(recs[1].Points[0], Point(0, 11));
    EXPECT_EQ(recs[1].Points[1], Point(7, 11));
    // Without this, Texts()[0] below would still return "File & more" from the first call.
    canvas_.Clear();

    canvas_.DrawText("&File", r, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(Texts()[0].text, "&File");
    canvas_.DrawText("&File", r, DT_SINGLELINE | DT_HIDEPREFIX);
    const auto& hidden = canvas_.Records();
    // One record only: DT_HIDEPREFIX removes the "&" as usual but draws no underline.
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].Text, "File");
}

TEST_F(DrawTextTest, AlignmentInTheRectangle) {
    struct Case {
        unsigned format;
        TPoint at;
        int result;
    };
    // "abcd" is 28 x 13 in a 100 x 50 rectangle at (10, 20).
    const Case cases[] = {
        {DT_SINGLELINE, {10, 20}, 13},
        {DT_SINGLELINE | DT_CENTER, {10 + 36, 20}, 13},
        {DT_SINGLELINE | DT_RIGHT, {10 + 72, 20}, 13},
        {DT_SINGLELINE | DT_VCENTER, {10, 20 + 18}, 31},
        {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, {82, 57}, 50},
        {DT_VCENTER, {10, 20}, 13},  // vertical alignment needs a single line
    };
    for (const Case& c : cases) {
        TRect r = Rect(10, 20, 110, 70);
        // The result is the distance from the top of the rectangle to the bottom of the text.
        // Centred vertically, the spare 50 - 13 = 37 is halved down to 18, so 18 + 13 = 31; at the
        // bottom it is 37 + 13 = 50.
        EXPECT_EQ(canvas_.DrawText("abcd", r, c.format), c.result) << c.format;
        const auto t = Texts();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].at, c.at) << c.format;
    }
}

TEST_F(DrawTextTest, ClipsToTheRectangleUnlessNoClip) {
    TRect r = Rect(1, 2, 30, 40);
    canvas_.DrawText("x", r, DT_SINGLELINE);
    EXPECT_TRUE(canvas_.Records()[0].HasClip);
    EXPECT_EQ(canvas_.Records()[0].Rect, r);
    canvas_.Clear();
    canvas_.DrawText("x", r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_FALSE(canvas_.Records()[0].HasClip);
}

TEST_F(DrawTextTest, SymbolFontTextIsMappedFirst) {
    canvas_.Font.Name = "Symbol";
    // The width is counted in characters after the mapping: two Greek letters are 14 pixels,
    // although each takes two bytes in UTF-8.
    EXPECT_EQ(canvas_.TextWidth("Dm"), 14);
    canvas_.TextOut(3, 4, "Dj");
    const auto t = Texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "Δφ");
}

TEST_F(DrawTextTest, TextAlignMovesTheReferencePoint) {
    canvas_.TextAlign = TA_RIGHT | TA_BOTTOM;
    canvas_.TextOut(100, 50, "abc");
    canvas_.TextAlign = TA_CENTER | TA_BASELINE;
    canvas_.TextOut(100, 50, "abc");
    // Rotated by 90 degrees, "right" runs down the device.
    canvas_.Font.Orientation = 900;
    canvas_.TextAlign = TA_RIGHT;
    canvas_.TextOut(100, 50, "abc");
    const auto t = Texts();
    ASSERT_EQ(t.size(), 3u);
    // The recorded point is the top left of the text, 21 x 13 in size: 100 - 21 and 50 - 13 here.
    // For the centred one, half the width is rounded down to 10 and the ascent of 10 is taken off
    // the height.
    EXPECT_EQ(t[0].at, Point(79, 37));
    EXPECT_EQ(t[1].at, Point(90, 40));
    // The text runs upwards and has to end at y 50, so it starts its 21 pixels of length further
    // down.
    EXPECT_EQ(t[2].at, Point(100, 71));
    // The pen ends at the x given plus the text width, 100 + 21, here regardless of TA_RIGHT and
    // the rotation.
    EXPECT_EQ(canvas_.PenPos(), Point(121, 50));
}

TEST_F(DrawTextTest, TextRectFillsAndClips) {
    canvas_.Brush.Color = clYellow;
    canvas_.TextRect(Rect(0, 0, 20, 10), 2, 1, "long text");
    const auto& recs = canvas_.Records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].Kind, TRecordKind::FillRect);
    EXPECT_EQ(recs[1].Kind, TRecordKind::Text);
    EXPECT_TRUE(recs[1].HasClip);
    // The text is written with a clear brush, so that it does not paint its own background over
    // the fill that came first.
    EXPECT_EQ(recs[1].Brush.Style, bsClear);
}

TEST(RotatedText, NinetyDegreesReadsUpwardsFromTheReferencePoint) {
    TBitmap b(120, 120, clWhite);
    TCanvas& c = b.Canvas();
    c.Font.Name = "Arial";
    c.Font.Size = 12;
    c.Font.Color = clBlack;
    c.Brush.Style = bsClear;
    // Measured before the font is rotated, because the bounds below are those of the unrotated
    // cell after its turn.
    const TSize ext = c.TextExtent("Rotated");
    c.Font = CreateRotatedFont(c.Font, 90);
    EXPECT_EQ(c.Font.Orientation, 900);
    c.TextOut(40, 100, "Rotated");
    test::SaveForReview(b, "rotated_text_90");
    const TRect painted = test::PaintedBounds(b, clWhite);
    // The unrotated cell (ext.cx x ext.cy) turned about (40, 100): x 40..40+cy, y 100-cx..100.
    EXPECT_GE(painted.Left, 40);
    EXPECT_LE(painted.Right, 40 + ext.cy);
    EXPECT_GE(painted.Top, 100 - ext.cx - 1);
    EXPECT_LE(painted.Bottom, 100 + 1);
    EXPECT_GT(painted.Height(), ext.cx * 2 / 3);  // it really is upright
    EXPECT_LT(painted.Width(), ext.cy + 1);
}

TEST(RotatedText, DrawRotatedTextRestoresTheFont) {
    TBitmap b(100, 100, clWhite);
    TCanvas& c = b.Canvas();
    c.Font.Name = "Tahoma";
    TRect r = Rect(10, 90, 90, 100);
    // The text climbs out of a rectangle only 10 pixels high, so DT_NOCLIP is needed to see it
    // above y 90.
    DrawRotatedText(c, "Up", r, 90, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_EQ(c.Font.Orientation, 0);
    const TRect painted = test::PaintedBounds(b, clWhite);
    EXPECT_GE(painted.Left, 10);
    EXPECT_LE(painted.Bottom, 91);
    EXPECT_LT(painted.Top, 90);
    test::SaveForReview(b, "draw_rotated_text");
}

TEST(TextMetrics, RealFontsMeasureSensibly) {
    TBitmap b(10, 10);
    TCanvas& c = b.Canvas();
    c.Font.Name = "Arial";
    // A negative size gives the character height in pixels without the internal leading, which is
    // therefore whatever Height has beyond 20.
    c.Font.Size = -20;
    const TFontMetrics m = c.FontMetrics();
    EXPECT_EQ(m.Height, m.Ascent + m.Descent);
    EXPECT_GE(m.Height, 20);
    EXPECT_EQ(m.InternalLeading, m.Height - 20);
    EXPECT_GT(c.TextWidth("WWW"), c.TextWidth("iii"));
    EXPECT_EQ(c.TextWidth(""), 0);
    // Bold text is not narrower.
    const int plain = c.TextWidth("Chart");
    c.Font.Style = fsBold;
    EXPECT_GE(c.TextWidth("Chart"), plain);
}

TEST(TextMetrics, DefaultMetricsCanBeReplacedForAScope) {
    TBitmap b(10, 10);
    const TFixedTextMetrics fixed(5, 9, 7);
    {
        TScopedTextMetrics scope(fixed);
        // Four characters of 5 pixels, with "é" counted as one. The same bitmap measures
        // differently once the scope has ended, so the replacement does not stick to it.
        EXPECT_EQ(b.Canvas().TextExtent("abcé"), (TSize{20, 9}));
    }
    EXPECT_NE(b.Canvas().TextExtent("abcé"), (TSize{20, 9}));
}

}  // namespace
}  // namespace vx
