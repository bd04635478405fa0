// The owner-drawn look: item sizes by Tag bits, icons and shortcuts (fixed text metrics),
// pixels of separators, the icon column, check marks, highlights, greyed icons and the
// open top-level item, the ellipsis of long captions, shortcut texts, and TMenuEx switching
// a form's menus; a screenshot of a popup with the look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <string>
#include <vector>

#include "MenuTestUtil.h"
#include "charts/framework/MenuEx.h"
#include "toolkit/ImageList.h"
#include "toolkit/Keys.h"
#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

using menutest::Icon;

// ---- Measuring ----

TEST(MeasureMenuItemEx, SizesFromCaptionShortcutIconAndTags) {
    const TFixedTextMetrics metrics(7, 13, 10);
    const TScopedTextMetrics scoped(metrics);
    struct Case {
        const char* what;
        const char* caption;
        TShortCut shortCut;
        std::int32_t itemTag;
        std::int32_t menuTag;
        int icon;  // square icon side, 0 none
        bool subItems;
        bool topLevel;
        int width;
        int height;
    };
    // Characters are 7 wide, lines 13 high (items 23 = round(13 * 1.75)); icon column 24.
    const Case cases[] = {
        {"separator keeps its width", "-", 0, 0, 0, 0, false, false, 77, 4},
        {"plain", "Open", 0, 0, 0, 0, false, false, 24 + 28 + 6, 23},
        {"shortcut, WWW, less &", "&Save", scCtrl | 'S', 0, 0, 0, false, false,
         24 + 35 + 42 + 21 + 6 - 7, 23},
        {"PrintScr", "Shot", VK_SNAPSHOT, 0, 0, 0, false, false, 24 + 28 + 56 + 21 + 6, 23},
        {"sub-items", "&More", 0, 0, 0, 0, true, false, 24 + 35 + 6 - 7 + 6, 23},
        {"file list item", "a long name", 0, 0x1080120, 0, 0, false, false, 288, 23},
        {"menu fixed width", "Open", 0, 0, 0x80000 | 150, 0, false, false, 150, 23},
        {"item before menu", "Open", 0, 0x80000 | 90, 0x80000 | 150, 0, false, false, 90, 23},
        {"fixed width byte and height", "Open", 0, 0x280000 | (40 << 8) | 0x63, 0, 0, false, false,
         0x63, 40},
        {"item height scale", "Open", 0, 0x400000 | (200 << 8), 0, 0, false, false, 58, 26},
        {"menu height scale, half to even", "Open", 0, 0, 0x400000 | (150 << 8), 0, false, false,
         58, 20},
        {"item height before menu's", "Open", 0, 0x200000 | (30 << 8), 0x400000 | (150 << 8), 0,
         false, false, 58, 30},
        {"no icon column", "Open", 0, 0, 0x20000, 16, false, false, 28 + 6, 23},
        {"menu's icon column", "Open", 0, 0, 0x100000 | 30, 0, false, false, 30 + 28 + 6, 23},
        {"large icon widens and heightens", "Open", 0, 0, 0, 32, false, false, 32 + 28 + 6, 38},
        {"small icon", "Open", 0, 0, 0, 16, false, false, 24 + 28 + 6, 23},
        {"top level: icon only, no sub-item room", "&Файл", 0, 0, 0, 0, true, true, 35 + 6 - 7, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TMenu> menu;
        if (c.topLevel)
            menu = std::make_unique<TMainMenu>();
        else
            menu = std::make_unique<TPopupMenu>();
        menu->Tag = c.menuTag;
        TMenuItem& item = menu->Items().Add(c.caption);
        item.SetShortCut(c.shortCut);
        item.Tag = c.itemTag;
        if (c.icon) item.SetBitmap(Icon(c.icon));
        if (c.subItems) item.Add("x");
        TBitmap scratch(1, 1);
        int width = 77;
        int height = 0;
        MeasureMenuItemEx(item, scratch.Canvas(), width, nullptr, 24, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(ShortCutToTextEx, UsualTextsWithPrintScr) {
    const struct {
        TShortCut shortCut;
        const char* text;
    } cases[] = {
        {VK_SNAPSHOT, "PrintScr"},
        {scCtrl | scShift | VK_SNAPSHOT, "Shift+Ctrl+PrintScr"},
        {scCtrl | scAlt | '5', "Ctrl+Alt+5"},
        {scShift | (VK_F1 + 8), "Shift+F9"},
        {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortCutToTextEx(c.shortCut), c.text) << c.shortCut;
}

// ---- Painting ----

constexpr TColor kItemBack = 0xF3F4F6;
constexpr TColor kHighlight = RGB(10, 36, 106);  // clHighlight of the colour table
constexpr TColor kGrayText = RGB(128, 128, 128);

// One item painted alone into a white picture of the given size.
TBitmap Paint(const TMenuItem& item, int width, int height, bool selected, bool gradient = true) {
    TBitmap b(width, height, clWhite);
    DrawMenuItemEx(item, b.Canvas(), b.BoundsRect(), nullptr, nullptr, gradient, selected, 24);
    b.Canvas().Backend().Flush();
    return b;
}

// A separator is one grey line across the middle, from right of the icon column (or from
// the left edge without a column), over the gradient column and the item background.
TEST(DrawMenuItemEx, SeparatorAndBackground) {
    TPopupMenu menu;
    TMenuItem& line = menu.Items().Add("-");
    const TBitmap withColumn = Paint(line, 100, 4, false);
    const TBitmap solid = Paint(line, 100, 4, false, false);
    menu.Tag = 0x20000;
    const TBitmap without = Paint(line, 100, 4, false);

    EXPECT_NE(withColumn.Pixel(30, 2), clMenuSeparator);
    EXPECT_EQ(withColumn.Pixel(31, 2), clMenuSeparator);
    EXPECT_EQ(withColumn.Pixel(98, 2), clMenuSeparator);
    EXPECT_EQ(withColumn.Pixel(99, 2), kItemBack);
    EXPECT_EQ(without.Pixel(0, 2), kItemBack);
    EXPECT_EQ(without.Pixel(1, 2), clMenuSeparator);
    // The column lightens from $CCD3D7 at its right toward 248 at its left edge.
    EXPECT_EQ(withColumn.Pixel(23, 1), clMenuIconColumn);
    EXPECT_EQ(withColumn.Pixel(0, 1), RGB(247, 246, 246));
    EXPECT_EQ(withColumn.Pixel(24, 1), kItemBack);
    EXPECT_EQ(solid.Pixel(0, 1), clMenuIconColumn);
    EXPECT_EQ(without.Pixel(10, 1), kItemBack);

    // The item background is a setting of the look.
    const TColor saved = MenuExLook().ItemBackground;
    MenuExLook().ItemBackground = RGB(1, 2, 3);
    EXPECT_EQ(Paint(line, 100, 4, false).Pixel(50, 1), RGB(1, 2, 3));
    MenuExLook().ItemBackground = saved;
}

// The check area of a 100 x 23 item: centre (12, 11), box (7, 6)..(16, 15).
TEST(DrawMenuItemEx, CheckBoxesRadioMarksAndTicks) {
    // Probe values besides colours: kSkip is not looked at, kBare must equal the same
    // pixel of an item without any mark (the gradient column).
    constexpr TColor kSkip = clDefault;
    constexpr TColor kBare = clNone;
    struct Case {
        const char* what;
        bool checked, radio, enabled, selected;
        std::int32_t itemTag, menuTag;
        TColor corner;  // (7, 6): outline, or what lies under an absent box
        TColor inside;  // (8, 7)
        TColor tick;    // (8, 11)
        TColor centre;  // (12, 11)
    };
    const Case cases[] = {
        {"checked", true, false, true, false, 0, 0, kHighlight, clMenuCheckFill, clBlack, kSkip},
        {"checked, highlighted", true, false, true, true, 0, 0, kHighlight, clMenuCheckFillSelected,
         clBlack, kSkip},
        {"checked, disabled", true, false, false, false, 0, 0, kGrayText, clMenuIconColumn,
         kGrayText, kSkip},
        {"empty box on request", false, false, true, false, itCheckFrame, 0, kHighlight, kBare,
         kBare, kBare},
        {"no empty box when disabled", false, false, false, false, itCheckFrame, 0, kBare, kBare,
         kBare, kBare},
        {"unchecked", false, false, true, false, 0, 0, kBare, kBare, kBare, kBare},
        {"radio", true, true, true, false, 0, 0, kBare, kSkip, kSkip, clMenuCheckFill},
        {"no column, no mark", true, false, true, false, 0, mtNoIconColumn, kItemBack, kItemBack,
         kItemBack, kItemBack},
    };
    TPopupMenu menu;
    TMenuItem& plain = menu.Items().Add("");
    plain.Tag = itNoText;
    const TBitmap reference = Paint(plain, 100, 23, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu.Tag = c.menuTag;
        TMenuItem& item = menu.Items().Add("");
        item.SetRadioItem(c.radio);
        item.SetChecked(c.checked);
        item.SetEnabled(c.enabled);
        item.Tag = c.itemTag | itNoText;
        const TBitmap b = Paint(item, 100, 23, c.selected);
        const auto expect = [&](int x, int y, TColor want) {
            if (want == kSkip) return;
            EXPECT_EQ(b.Pixel(x, y), want == kBare ? reference.Pixel(x, y) : want) << x << "," << y;
        };
        expect(7, 6, c.corner);
        expect(8, 7, c.inside);
        expect(8, 11, c.tick);
        expect(12, 11, c.centre);
        delete &item;
    }
}

// A highlighted item is one framed rectangle, in other colours when disabled.
TEST(DrawMenuItemEx, HighlightFrames) {
    TPopupMenu menu;
    TMenuItem& item = menu.Items().Add("");
    const TBitmap on = Paint(item, 100, 23, true);
    item.SetEnabled(false);
    const TBitmap off = Paint(item, 100, 23, true);
    EXPECT_EQ(on.Pixel(0, 0), kHighlight);
    EXPECT_EQ(on.Pixel(99, 22), kHighlight);
    EXPECT_EQ(on.Pixel(1, 1), clMenuHighlightFill);
    EXPECT_EQ(on.Pixel(98, 21), clMenuHighlightFill);
    EXPECT_EQ(off.Pixel(0, 0), clMenuHighlightLineDisabled);
    EXPECT_EQ(off.Pixel(1, 1), clMenuHighlightFillDisabled);
}

// A disabled item's icon turns grey: g = (r + g + b) div 3, then + 40 up to 208, else 248;
// see-through pixels stay see-through. The icon is centred in the column: (4, 3).
TEST(DrawMenuItemEx, DisabledIconsAreGreyed) {
    TBitmap icon(16, 16, clFuchsia);
    const struct {
        int x, y;
        TColor colour, grey;
    } pixels[] = {
        {2, 2, RGB(90, 120, 150), RGB(160, 160, 160)},
        {3, 3, RGB(30, 60, 0), RGB(70, 70, 70)},
        {4, 4, RGB(208, 208, 208), RGB(248, 248, 248)},
        {5, 5, RGB(209, 209, 210), RGB(248, 248, 248)},
        {6, 6, RGB(0, 0, 0), RGB(40, 40, 40)},
    };
    for (const auto& p : pixels) icon.SetPixel(p.x, p.y, p.colour);

    TPopupMenu menu;
    TImageList images;
    images.Add(icon);
    menu.Images = &images;
    TMenuItem& plain = menu.Items().Add("");
    plain.Tag = itNoText;
    const TBitmap reference = Paint(plain, 100, 23, false);
    for (bool fromList : {false, true}) {
        SCOPED_TRACE(fromList ? "image list" : "bitmap");
        TMenuItem& item = menu.Items().Add("");
        item.Tag = itNoText;
        if (fromList)
            item.SetImageIndex(0);
        else
            item.SetBitmap(icon);
        const TBitmap enabled = Paint(item, 100, 23, false);
        item.SetEnabled(false);
        const TBitmap disabled = Paint(item, 100, 23, false);
        for (const auto& p : pixels) {
            EXPECT_EQ(enabled.Pixel(4 + p.x, 3 + p.y), p.colour);
            EXPECT_EQ(disabled.Pixel(4 + p.x, 3 + p.y), p.grey);
        }
        EXPECT_EQ(disabled.Pixel(4, 3), reference.Pixel(4, 3));
        EXPECT_EQ(enabled.Pixel(19, 18), reference.Pixel(19, 18));
        delete &item;
    }
}

// The open top-level item: a light box outlined on three sides and a shadow at the right
// that darkens toward the item (85, 80, 75, 70 and 65 percent of the box colour).
TEST(DrawMenuItemEx, OpenTopLevelItem) {
    TMainMenu menu;
    TMenuItem& top = menu.Items().Add("");
    top.Tag = itNoText;
    const TBitmap open = Paint(top, 60, 20, true);
    const TBitmap idle = Paint(top, 60, 20, false);
    EXPECT_EQ(open.Pixel(0, 10), ColorToRGB(clBtnFace));
    EXPECT_EQ(open.Pixel(1, 10), clMenuOpenOutline);
    EXPECT_EQ(open.Pixel(30, 0), clMenuOpenOutline);
    EXPECT_EQ(open.Pixel(54, 10), clMenuOpenOutline);
    EXPECT_EQ(open.Pixel(30, 10), clMenuOpenFill);
    const int shades[] = {65, 70, 75, 80, 85};  // x = 55 .. 59
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(open.Pixel(55 + k, 12), ScaleColor(clMenuOpenFill, shades[k])) << k;
    EXPECT_EQ(open.Pixel(59, 2), ColorToRGB(clBtnFace));  // the shadow starts lower
    EXPECT_EQ(idle.Pixel(30, 10), ColorToRGB(clBtnFace));
}

// A caption too long for a fixed-width item ends in dots: the last few pixel columns of
// its text show nothing in the upper half of the line, where letters would be.
TEST(DrawMenuItemEx, LongCaptionEndsInAnEllipsis) {
    TPopupMenu menu;
    TMenuItem& item = menu.Items().Add(std::string(60, 'W'));
    const auto tailTop = [&](std::int32_t tag) {
        item.Tag = tag;
        const TBitmap b = Paint(item, 288, 23, false);
        menutest::SaveForReview(b, tag & itEllipsis ? "menu_item_ellipsis" : "menu_item_cut");
        int last = 0;
        for (int x = 30; x < 288; ++x)
            for (int y = 0; y < 23; ++y)
                if (b.Pixel(x, y) != kItemBack) last = x;
        int ink = 0;
        for (int x = last - 8; x <= last; ++x)
            for (int y = 4; y < 11; ++y) ink += b.Pixel(x, y) != kItemBack;
        return std::pair{last, ink};
    };
    const auto [cutEnd, cutInk] = tailTop(0x80120);
    const auto [dotsEnd, dotsInk] = tailTop(0x1080120);
    EXPECT_GE(cutEnd, 280);  // letters run into the edge
    EXPECT_GT(cutInk, 10);
    EXPECT_LT(dotsEnd, 288);
    EXPECT_EQ(dotsInk, 0);
}

// Where the texts go in a 200 x 23 item: the caption from right of the icon column (or
// the left edge without one), the shortcut right-aligned 15 short of the edge; with the
// centring bit caption and shortcut as one block ("WW" apart) about the middle.
TEST(DrawMenuItemEx, TextPlacement) {
    TPopupMenu menu;
    TMenuItem& item = menu.Items().Add("Но&вый");
    TBitmap scratch(1, 1);
    TCanvas& m = scratch.Canvas();
    m.Font = MenuExLook().Font;
    const int block = m.TextWidth("Но&выйWWCtrl+N") - m.TextWidth("&");
    const int caption = m.TextWidth("Но&вый") - m.TextWidth("&");
    // The shortcut's text rectangle is (30, 0, 185, 23) unless centred.
    const struct {
        const char* what;
        std::int32_t menuTag;
        TShortCut shortCut;
        int left, right;  // the text's outer edges
    } cases[] = {
        {"caption and shortcut", 0, scCtrl | 'N', 30, 185},
        {"caption alone", 0, 0, 30, 30 + caption},
        {"no icon column", mtNoIconColumn, 0, 0, caption},
        {"centred block", mtCentred, scCtrl | 'N', 115 - block / 2, 115 + block / 2},
        {"centred caption", mtCentred, 0, 115 - caption / 2, 115 + (caption + 1) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menu.Tag = c.menuTag;
        item.SetShortCut(c.shortCut);
        const TBitmap b = Paint(item, 200, 23, false);
        int first = -1;
        int last = -1;
        for (int x = 24; x < 200; ++x)
            for (int y = 0; y < 23; ++y)
                if (b.Pixel(x, y) != kItemBack) {
                    if (first < 0) first = x;
                    last = x;
                }
        if (c.menuTag & mtNoIconColumn) {
            first = -1;
            for (int x = 0; x < 200 && first < 0; ++x)
                for (int y = 0; y < 23; ++y)
                    if (b.Pixel(x, y) != kItemBack) first = x;
        }
        // Glyphs keep a pixel or two of their advance free at either side.
        EXPECT_GE(first, c.left);
        EXPECT_LE(first, c.left + 3);
        EXPECT_LE(last, c.right);
        EXPECT_GE(last, c.right - 3);
    }
}

// ---- TMenuEx ----

TEST(TMenuEx, SwitchesTheFormsMenus) {
    QWidget form;
    TPopupMenu popup(&form);
    TPopupMenu native(&form);
    native.Tag = mtKeepNative;
    TMainMenu main(&form);
    TPopupMenu elsewhere;
    TMenuItem& a = popup.Items().Add("a");
    TMenuItem& deep = a.Add("deep");
    main.Items().Add("&Файл").Add("x");
    native.Items().Add("n");
    elsewhere.Items().Add("e");
    std::vector<std::string> mainChanges;
    main.OnChange = [&](TMenu&, TMenuItem* source, bool rebuild) {
        mainChanges.push_back((source ? source->Caption() : "-") + (rebuild ? "+" : ""));
    };
    TMenuPainterEx other;
    {
        TMenuEx menuEx(form);
        menuEx.SetEnabled(true);
        EXPECT_TRUE(popup.OwnerDraw());
        EXPECT_EQ(deep.Painter, &menuEx);
        EXPECT_TRUE(main.OwnerDraw());
        EXPECT_EQ(main.Items().Items(0)->Items(0)->Painter, &menuEx);
        EXPECT_FALSE(native.OwnerDraw());
        EXPECT_EQ(native.Items().Items(0)->Painter, nullptr);
        EXPECT_FALSE(elsewhere.OwnerDraw());
        // The main menu hears of it through its first item.
        EXPECT_EQ(mainChanges.back(), "&Файл+");

        a.Painter = &other;  // taken over by a chart component
        // Freed while the form lives on: switched off first.
    }
    EXPECT_FALSE(popup.OwnerDraw());
    EXPECT_EQ(deep.Painter, nullptr);
    EXPECT_EQ(a.Painter, &other);
}

// A popup of the form with the look: icons, check boxes, radio marks, a disabled item with
// its greyed icon, shortcuts, a separator, a submenu, the highlight on a disabled item.
TEST(TMenuEx, PopupScreenshot) {
    QWidget form;
    TImageList images;
    images.Add(Icon(16));
    TPopupMenu menu(&form);
    menu.Images = &images;
    menutest::FillShowcase(menu);
    TMenuEx menuEx(form);
    menuEx.SetEnabled(true);
    menu.PopupNonModal({40, 40}, TPM_LEFTALIGN, nullptr);
    QWidget* popup = menu.PopupWidget();
    ASSERT_NE(popup, nullptr);
    // From the bottom up onto "Печать", a disabled item.
    for (int i = 0; i < 4; ++i) menutest::SendKey(popup, Qt::Key_Up);
    const TBitmap shot = menutest::Grab(*popup);
    menutest::SaveForReview(shot, "menu_popup");
    // The popup's item rows take the look: gradient column at the left, items to the right.
    EXPECT_EQ(shot.Pixel(3 + 23, 3 + 5), clMenuIconColumn);
    EXPECT_EQ(shot.Pixel(3 + 24 + 2, 3 + 2), kItemBack);
    menu.ClosePopup();
}

}  // namespace
}  // namespace vx
