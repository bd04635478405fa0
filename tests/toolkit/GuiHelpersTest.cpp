/*
 * Checks the toolkit helpers, with hand-worked values first and against each other later. The key
 * filter and the colour functions run on fixed inputs whose results can be worked out on paper.
 * The 24-bit alpha fill is pinned down the same way on a 4 by 3 buffer, then serves as the
 * reference for the 32-bit fill, which in turn builds the expected pixels of the keyed blend. When
 * several pixel tests fail together, start with the 24-bit ones. The shortcut tests at the end
 * share no state with the rest.
 */
#include "toolkit/GuiHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {
namespace {

// ---- FilterNumericKey ----

TEST(FilterNumericKey, Rules) {
    // An expected value of 0 means the filter swallowed the key. What counts is the text without
    // its selection: with ",5" selected in "1,5" just "1" remains, so a new separator fits, while
    // without a selection it would be the second one. A separator also needs something before it,
    // hence the 0 at caret 0.
    const struct {
        const char* text;
        const char* sel;
        int caret;
        char key;
        char expected;
    } cases[] = {
        {"12", "", 0, '-', '-'},  // "-" at the start of a non-empty text passes
        {"12", "", 1, '-', 0},      {"", "", 0, '-', '-'},
        {"1,5", "", 1, ',', 0},      // a second separator
        {"1,5", ",5", 1, ',', ','},  // replacing the selected separator
        {"15", "", 1, ',', ','},    {"15", "", 0, ',', 0},
        {"", "", 0, ',', 0},        {"15", "", 2, '7', '7'},
        {"15", "", 2, 'a', 0},      {"15", "", 2, '.', 0},     // the decimal separator here is ','
        {"15", "", 2, ' ', 0},      {"15", "", 2, '\xD0', 0},  // a byte of a Cyrillic letter
        {"15", "", 2, '\b', '\b'},                             // control keys pass
        {"15", "", 2, '\r', '\r'},                             // Enter without a handler
    };
    for (const auto& c : cases) {
        // The filter writes its verdict into the key, so it gets a copy and the row keeps the
        // typed key for the failure message.
        char key = c.key;
        FilterNumericKey(c.text, c.sel, c.caret, nullptr, nullptr, key);
        EXPECT_EQ(key, c.expected) << c.text << " caret " << c.caret << " key " << c.key;
    }
}

TEST(FilterNumericKey, EnterCallsTheHandlerWithTheSender) {
    int sender = 0;
    void* got = nullptr;
    int calls = 0;
    char key = '\r';
    // The sender travels as an untyped pointer, so the address of a local int is enough to prove
    // it arrives unchanged. Enter is still in the key afterwards: calling the handler does not
    // swallow it.
    FilterNumericKey(
        "12", "", 2, &sender, [&](void* s) { got = s, ++calls; }, key);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, &sender);
    EXPECT_EQ(key, '\r');
}

// ---- Colours ----

TEST(Colors, SystemColoursResolveThroughTheTable) {
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clBtnShadow), RGB(128, 128, 128));
    EXPECT_EQ(ColorToRGB(clInfoBk), RGB(255, 255, 225));
    // Index 200 falls back to black instead of failing. Plain colours and clNone, below, come back
    // as they went in.
    EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);
    EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(ColorToRGB(clNone), clNone);
}

TEST(Colors, Arithmetic) {
    EXPECT_EQ(BlendColors(clBlack, clWhite, 50), RGB(128, 128, 128));  // 127.5 to even
    // The percentage is the share of the second colour. At 0 and 100 the chosen input comes back
    // as it was given, so a system colour stays unresolved there; in between, system colours are
    // resolved first.
    EXPECT_EQ(BlendColors(clBtnFace, clWhite, 0), clBtnFace);
    EXPECT_EQ(BlendColors(clBlack, clBtnFace, 100), clBtnFace);
    EXPECT_EQ(BlendColors(clWindow, clBlack, 25), RGB(191, 191, 191));
    // A share above 100 is not cut to 100; the channels run on and are clamped one by one. Red is
    // 0 + 1.5 * 255, cut to 255; green is 100 - 150, cut to 0; blue is 200 - 150 = 50.
    EXPECT_EQ(BlendColors(RGB(0, 100, 200), RGB(255, 0, 100), 150), RGB(255, 0, 50));

    // Brightness is the plain mean of the three channels, without weights: 10 + 20 + 40 = 70,
    // divided by 3.
    EXPECT_DOUBLE_EQ(ColorBrightness(RGB(10, 20, 40)), 70.0 / 3);
    EXPECT_DOUBLE_EQ(ColorBrightness(clBtnFace), 620.0 / 3);

    // The second argument is the brightness threshold. Above it the grey is darkened by the third
    // argument, 255 - 40 = 215; below it the grey is lightened by the fourth, 0 + 60 = 60.
    EXPECT_EQ(ContrastGrey(clWhite, 128, 40, 60), RGB(215, 215, 215));
    EXPECT_EQ(ContrastGrey(clBlack, 128, 40, 60), RGB(60, 60, 60));
    EXPECT_EQ(ContrastGrey(RGB(20, 20, 20), 10, 40, 60), RGB(0, 0, 0));
    EXPECT_EQ(ContrastGrey(RGB(250, 250, 250), 255, 40, 60), clWhite);

    // The factor is a percentage applied per channel, and each channel saturates alone: 200
    // becomes 300 and is cut to 255 while 100 becomes 150.
    EXPECT_EQ(ScaleColor(RGB(100, 200, 250), 150), RGB(150, 255, 255));
    EXPECT_EQ(ScaleColor(RGB(100, 200, 250), 50), RGB(50, 100, 125));
    EXPECT_EQ(ScaleColor(RGB(1, 3, 5), 50), RGB(0, 2, 2));  // 0.5, 1.5, 2.5 to even

    EXPECT_EQ(ShiftColor(RGB(10, 250, 128), 10), RGB(20, 255, 138));
    EXPECT_EQ(ShiftColor(RGB(10, 250, 128), -20), RGB(0, 230, 108));

    const TBGR bgr = ColorToBGR(clBtnFace);
    EXPECT_EQ(bgr.B, 200);
    EXPECT_EQ(bgr.G, 208);
    EXPECT_EQ(bgr.R, 212);
}

// ---- FillBitmapRectAlpha ----

class FillBitmapRectAlphaTest : public ::testing::Test {
protected:
    // Four pixels take 12 bytes, so each row ends in 4 padding bytes that a fill must leave alone.
    static constexpr int kW = 4, kH = 3, kStride = 16;  // rows padded past 12 bytes
    std::array<std::uint8_t, kStride * kH> buf{};
    // Built over the storage of buf, so what a fill writes can be read back from buf directly.
    TBitmap24 bmp{buf.data(), kW, kH, kStride};

    // 100 is the mark of an untouched byte that Changed() looks for. Tests call this again between
    // fills to start from an unmarked buffer.
    void SetUp() override { buf.fill(100); }
    const std::uint8_t* Px(int x, int y) const { return buf.data() + y * kStride + 3 * x; }
    // Rows as strings of 'x' (changed) and '.' (untouched) per pixel.
    std::string Changed() const {
        std::string s;
        for (int y = 0; y < kH; ++y) {
            // Looks at the blue byte alone, so a fill shows up here just when its blue result
            // differs from 100. Pick colours accordingly: pure red and pure blue both work, since
            // blue ends at 0 or near 255.
            for (int x = 0; x < kW; ++x) s += Px(x, y)[0] != 100 ? 'x' : '.';
            s += '/';
        }
        return s;
    }
};

TEST_F(FillBitmapRectAlphaTest, BlendsPerChannel) {
    // Right and bottom edges are exclusive: 1..3 by 0..2 covers columns 1 and 2 of rows 0 and 1.
    // The last argument is transparency, not opacity.
    FillBitmapRectAlpha(bmp, 1, 0, 3, 2, RGB(200, 100, 0), 50);
    EXPECT_EQ(Changed(), ".xx./.xx./..../");
    // h = 32768: p -> p/2 + (100 - t) * c / 100
    EXPECT_EQ(Px(1, 0)[0], 50 + 0);                             // B
    EXPECT_EQ(Px(1, 0)[1], 50 + 50);                            // G
    EXPECT_EQ(Px(1, 0)[2], 50 + 100);                           // R
    for (int i = 12; i < kStride; ++i) EXPECT_EQ(buf[i], 100);  // the row padding
}

TEST_F(FillBitmapRectAlphaTest, WhiteIsDrawnAsFEFEFE) {
    buf.fill(255);
    // At transparency 0 nothing of the old 255 remains, so the 254 read back comes from the fill
    // colour itself.
    FillBitmapRectAlpha(bmp, 0, 0, 1, 1, clWhite, 0);
    EXPECT_EQ(Px(0, 0)[0], 254);
    FillBitmapRectAlpha(bmp, 1, 0, 2, 1, clWhite, 1);
    // h = Round(655.36) = 655: 255 * 655 >> 16 = 2, plus 99 * 254 / 100 = 251
    EXPECT_EQ(Px(1, 0)[0], 253);
}

TEST_F(FillBitmapRectAlphaTest, FullTransparencyAndEmptyRectanglesDoNothing) {
    FillBitmapRectAlpha(bmp, 0, 0, 4, 3, clRed, 100);
    // Equal left and right edges, or equal top and bottom ones in the next line, make an empty
    // rectangle, not a line one pixel wide.
    FillBitmapRectAlpha(bmp, 2, 0, 2, 3, clRed, 0);
    FillBitmapRectAlpha(bmp, 0, 1, 4, 1, clRed, 0);
    FillBitmapRectAlpha(bmp, 10, 10, 20, 20, clRed, 0);  // clamps to an empty one
    EXPECT_EQ(Changed(), "..../..../..../");
}

TEST_F(FillBitmapRectAlphaTest, ClampsAndSwapsEdges) {
    FillBitmapRectAlpha(bmp, -5, -5, 2, 1, clBlue, 0);
    EXPECT_EQ(Changed(), "xx../..../..../");
    SetUp();
    FillBitmapRectAlpha(bmp, 3, 2, 1, 0, clBlue, 0);  // reversed
    EXPECT_EQ(Changed(), ".xx./.xx./..../");
    SetUp();
    FillBitmapRectAlpha(bmp, 2, 1, 99, 99, clBlue, 0);
    EXPECT_EQ(Changed(), "..../..xx/..xx/");
    SetUp();
    // The edges are swapped before they are clamped: 99..1 becomes 1..99 and then 1..4, which
    // fills columns 1 to 3.
    FillBitmapRectAlpha(bmp, 99, 0, 1, 1, clBlue, 0);  // reversed beyond the edge
    EXPECT_EQ(Changed(), ".xxx/..../..../");
    SetUp();
    // Wholly outside on the right or below: nothing, not the last column or row.
    FillBitmapRectAlpha(bmp, 4, 0, 6, 3, clBlue, 0);
    FillBitmapRectAlpha(bmp, 0, 3, 4, 5, clBlue, 0);
    // Both edges clamp to 0 and leave nothing. The three fills share one check because none of
    // them may mark a pixel.
    FillBitmapRectAlpha(bmp, -3, 0, -1, 3, clBlue, 0);
    EXPECT_EQ(Changed(), "..../..../..../");
}

TEST(FillBitmapRectAlpha32, EqualsTheByteRoutineForEveryValueAndKeepsTheFourthByte) {
    // 259 pixels: every channel value, and a row length that is no multiple of four.
    constexpr int kN = 259;
    // Transparencies 0, 7, 14 up to 98. Full transparency is left to the cases of the keyed blend
    // below.
    for (int t = 0; t < 100; t += 7) {
        for (TColor color : {clWhite, clBlack, RGB(12, 200, 77), RGB(255, 1, 128)}) {
            std::vector<std::uint8_t> bytes(3 * kN), words(4 * kN);
            for (int i = 0; i < kN; ++i) {
                // Pixels 256 to 258 wrap round to 0, 1 and 2. The other channels also run through
                // all 256 values, since 7 is odd and v * 7 modulo 256 repeats no value before v
                // wraps.
                const auto v = static_cast<std::uint8_t>(i);
                bytes[3 * i] = words[4 * i] = v;
                bytes[3 * i + 1] = words[4 * i + 1] = static_cast<std::uint8_t>(255 - v);
                bytes[3 * i + 2] = words[4 * i + 2] = static_cast<std::uint8_t>(v * 7);
                // Differs from pixel to pixel, so a fourth byte that is overwritten or taken from
                // a neighbour is noticed.
                words[4 * i + 3] = static_cast<std::uint8_t>(i + 1);
            }
            FillBitmapRectAlpha(TBitmap24{bytes.data(), kN, 1, 3 * kN}, 0, 0, kN, 1, color,
                                static_cast<TTransparency>(t));
            FillBitmapRectAlpha32(words.data(), kN, 1, 4 * kN, 0, 0, kN, 1, color,
                                  static_cast<TTransparency>(t));
            for (int i = 0; i < kN; ++i) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(words[4 * i + c], bytes[3 * i + c]) << t << " " << i << " " << c;
                ASSERT_EQ(words[4 * i + 3], static_cast<std::uint8_t>(i + 1)) << t << " " << i;
            }
        }
    }
}

TEST_F(FillBitmapRectAlphaTest, SystemColourIsResolved) {
    FillBitmapRectAlpha(bmp, 0, 0, 1, 1, clBtnFace, 0);
    EXPECT_EQ(Px(0, 0)[0], 200);
    EXPECT_EQ(Px(0, 0)[1], 208);
    EXPECT_EQ(Px(0, 0)[2], 212);
}

// ---- BlendKeyedPixels32 ----

// Every pixel against the two steps done apart: the translucent fill of FillBitmapRectAlpha32,
// then the exactly rounded mix, the key colour left out. Widths 1..9 take every split between
// four-pixel groups and the rest of a row.
TEST(BlendKeyedPixels32, MatchesTheFillThenTheRoundedMix) {
    constexpr int kH = 3, kStride = 12 * 4;  // rows padded past the widest case
    const TColor key = RGB(0, 0, 255);
    // The corner cases matter most: alpha 255 with transparency 100 is a plain keyed copy, and
    // alpha 0 leaves nothing but the fill.
    const struct {
        std::uint8_t alpha;
        TColor fill;
        TTransparency t;
    } cases[] = {{255, clBlack, 100},  {178, clWhite, 80}, {1, RGB(10, 200, 30), 0},
                 {128, clBtnFace, 99}, {0, clNavy, 30},    {200, clWhite, 100}};
    // A fixed seed and unsigned wrap-around give the same pixels on each run, so a failure can be
    // repeated.
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const auto& c : cases)
        for (int w = 1; w <= 9; ++w) {
            std::array<std::uint32_t, kStride / 4 * kH> dst{}, src{}, expected{};
            for (std::size_t i = 0; i < dst.size(); ++i) {
                dst[i] = next() | 0xFF000000u;
                // Every third source pixel in the key colour, with junk in its top byte.
                src[i] = i % 3 == 0 ? 0x120000FFu : next();
            }
            // Copies the padding words too. The final loop compares whole buffers, so a write past
            // the width w is caught.
            expected = dst;
            auto* eb = reinterpret_cast<std::uint8_t*>(expected.data());
            FillBitmapRectAlpha32(eb, w, kH, kStride, 0, 0, w, kH, c.fill, c.t);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t s = src[y * kStride / 4 + x];
                    std::uint32_t& e = expected[y * kStride / 4 + x];
                    // The mask drops the junk top byte, so 0x120000FF still counts as the key.
                    // Such a pixel keeps the fill made above; the key exempts it from the mix, not
                    // from the fill.
                    if ((s & 0xFFFFFF) == 0x0000FF) continue;  // blue, B in the low byte
                    std::uint32_t out = 0xFF000000u;
                    for (int k = 0; k < 24; k += 8) {
                        // Worked for one channel with alpha 128, source 200 and filled target 100:
                        // 25600 + 12700 = 38300, and 38300 / 255 = 150.2 gives 150. An exact half
                        // cannot occur because 255 is odd.
                        const double v =
                            ((s >> k) & 0xFF) * c.alpha + ((e >> k) & 0xFF) * (255.0 - c.alpha);
                        out |= static_cast<std::uint32_t>(std::lround(v / 255)) << k;
                    }
                    e = out;
                }
            BlendKeyedPixels32(reinterpret_cast<std::uint8_t*>(dst.data()), kStride,
                               reinterpret_cast<const std::uint8_t*>(src.data()), kStride, w, kH,
                               key, c.alpha, c.fill, c.t);
            for (std::size_t i = 0; i < dst.size(); ++i)
                ASSERT_EQ(dst[i], expected[i]) << "alpha " << int(c.alpha) << " t " << int(c.t)
                                               << " width " << w << " pixel " << i;
        }
}

// ---- Shortcuts ----

TEST(ShortCuts, FreeModifiedShortCuts) {
    // The low byte is the key and the high bits are modifiers: 0x2000 Shift, 0x4000 Ctrl, 0x8000
    // Alt.
    EXPECT_FALSE(IsFreeModifiedShortCut(0x4041));  // Ctrl+A
    EXPECT_FALSE(IsFreeModifiedShortCut(0x4043));  // Ctrl+C
    EXPECT_FALSE(IsFreeModifiedShortCut(0x4056));  // Ctrl+V
    EXPECT_FALSE(IsFreeModifiedShortCut(0x4058));  // Ctrl+X
    EXPECT_FALSE(IsFreeModifiedShortCut(0x0041));  // A alone
    EXPECT_TRUE(IsFreeModifiedShortCut(0x4042));   // Ctrl+B
    EXPECT_TRUE(IsFreeModifiedShortCut(0x2070));   // Shift+F1
    EXPECT_TRUE(IsFreeModifiedShortCut(0x8058));   // Alt+X
    // The editing shortcuts are matched as whole words, so adding Shift to Ctrl+C makes it free.
    EXPECT_TRUE(IsFreeModifiedShortCut(0x6043));   // Shift+Ctrl+C
}

TEST(ShortCuts, Lists) {
    const TShortCut ctrlB = 0x4042, ctrlC = 0x4043, plainB = 0x0042;
    // The null entry sits before two real ones to show that the search skips it and goes on.
    const TShortCut* list[] = {&ctrlB, nullptr, &ctrlC, &plainB};
    EXPECT_TRUE(ShortCutInList(0x4043, list));
    EXPECT_TRUE(ShortCutInList(0x0042, list));
    EXPECT_FALSE(ShortCutInList(0x4044, list));
    // This variant needs both: the shortcut is in the list and it is a free modified one. Ctrl+D,
    // last of the four, is free but not listed.
    EXPECT_TRUE(ModifiedShortCutInList(0x4042, list));
    EXPECT_FALSE(ModifiedShortCutInList(0x4043, list));  // Ctrl+C is never free
    EXPECT_FALSE(ModifiedShortCutInList(0x0042, list));  // not modified
    EXPECT_FALSE(ModifiedShortCutInList(0x4044, list));
    EXPECT_FALSE(ShortCutInList(0x4042, {}));
}

}  // namespace
}  // namespace vx
