/*
 * Measures and paints single menu items, with the item's and its menu's Tag bits choosing sizes
 * and details. TMenuEx sets itself as Painter on the items of a form's menus, and its MeasureItem
 * and DrawItem pass on to MeasureMenuItemEx and DrawMenuItemEx; TMenuPainterEx does the same with
 * default settings. Drawing goes to a bitmap the size of the item, so the helpers work in
 * coordinates that start at 0, 0, and the finished picture is copied to the target. Measuring and
 * drawing must agree on font, icon width and tags, or texts will not fit their items. MenuExLook
 * is shared by all painters.
 */
#include "charts/framework/MenuEx.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "charts/framework/MainMenuEx.h"
#include "toolkit/ImageList.h"
#include "toolkit/Keys.h"

namespace vx {

namespace {

// Halves go to the even neighbour in the default rounding mode: 24.5 gives 24.
int Nint(double x) {
    return static_cast<int>(std::nearbyint(x));
}

// A fixed height occupies bits 8 to 15, which leaves the width only the low byte, at most 255.
// With both bits set, low bits of 0x1450 mean 80 wide and 20 high.
int FixedWidth(std::int32_t tag) {
    return (tag & tagFixedHeight) ? (tag & 0xFF) : (tag & 0xFFFF);
}

// Read as pixels for a fixed height and as a percentage for a height scale.
int TagByte1(std::int32_t tag) {
    return (tag >> 8) & 0xFF;
}

// An item that belongs to no menu is treated as if no menu bit were set.
std::int32_t MenuTag(const TMenuItem& item) {
    const TMenu* menu = item.Menu();
    return menu ? menu->Tag : 0;
}

// Any "&" counts, also that of "&&", unlike in MenuAccelerator, which passes over pairs.
bool HasAccelerator(const std::string& caption) {
    return caption.find('&') != std::string::npos;
}

// The icon of an item: its bitmap, else its image of the menu's image list.
struct TIcon {
    // Borrowed from the item or the image list, so a TIcon must not outlive them. A null Picture
    // means no icon and gives size 0.
    const TBitmap* Picture = nullptr;
    TColor Mask = clNone;
    int Width() const { return Picture ? Picture->Width() : 0; }
    int Height() const { return Picture ? Picture->Height() : 0; }
};

// The item's own bitmap wins over the image list. A negative index, or an image the list does not
// have, ends in the empty icon.
TIcon IconOf(const TMenuItem& item) {
    if (!item.Bitmap().Empty()) return {&item.Bitmap(), item.Bitmap().EffectiveTransparentColor()};
    const TMenu* menu = item.Menu();
    if (menu && menu->Images && item.ImageIndex() >= 0) {
        if (const TBitmap* b = menu->Images->Image(item.ImageIndex()))
            return {b, menu->Images->MaskColor(item.ImageIndex())};
    }
    return {};
}

// A disabled item's icon: every seen pixel grey, lighter than the picture.
void DrawIconGreyed(TCanvas& canvas, const TIcon& icon, int x0, int y0) {
    // Needs a Picture; DrawIcon has checked for it.
    TBitmap grey(icon.Width(), icon.Height(), clBlack);
    const TColor mask = ColorToRGB(icon.Mask);
    // Left-out pixels keep a colour no grey can take, so they stay left out.
    const TColor key = RGB(255, 0, 255);
    for (int y = 0; y < icon.Height(); ++y)
        for (int x = 0; x < icon.Width(); ++x) {
            const TColor c = icon.Picture->Pixel(x, y);
            if (c == mask) {
                grey.SetPixel(x, y, key);
                continue;
            }
            int g = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
            // Lightens by 40 and stops at 248: 100 becomes 140, while 208 and everything above it
            // become 248.
            g = g <= 208 ? g + 40 : 248;
            const auto v = static_cast<std::uint8_t>(g);
            grey.SetPixel(x, y, RGB(v, v, v));
        }
    canvas.DrawTransparent(Bounds(x0, y0, grey.Width(), grey.Height()), grey, grey.BoundsRect(),
                           key);
}

void DrawIcon(TCanvas& canvas, const TIcon& icon, int x, int y, bool enabled) {
    if (!icon.Picture) return;
    if (!enabled) {
        DrawIconGreyed(canvas, icon, x, y);
        return;
    }
    canvas.DrawTransparent(Bounds(x, y, icon.Width(), icon.Height()), *icon.Picture,
                           icon.Picture->BoundsRect(), icon.Mask);
}

// The item background: the icon column (gradient or solid), the rest in the item colour.
void DrawBackground(TCanvas& c, const TRect& r, bool column, int iconWidth, bool gradient) {
    c.Brush.Style = bsSolid;
    if (column) {
        if (gradient) {
            DrawMenuIconColumn(c, r, iconWidth);
        } else {
            c.Brush.Color = clMenuIconColumn;
            c.FillRect({r.Left, r.Top, r.Left + iconWidth, r.Bottom});
        }
        c.Brush.Color = MenuExLook().ItemBackground;
        c.FillRect({r.Left + iconWidth, r.Top, r.Right, r.Bottom});
    } else {
        c.Brush.Color = MenuExLook().ItemBackground;
        c.FillRect(r);
    }
}

unsigned EllipsisFlags(std::int32_t itemTag) {
    return (itemTag & itEllipsis) ? (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS) : 0;
}

void DrawItemText(TCanvas& c, const std::string& text, TRect r, unsigned align, TColor color,
                  std::int32_t itemTag) {
    // The clear brush keeps the background behind the letters. It stays set on the canvas, so
    // whoever fills next must set bsSolid again, as the fill routines here do.
    c.Brush.Style = bsClear;
    c.Font.Color = color;
    c.DrawText(text, r, DT_SINGLELINE | DT_VCENTER | align | EllipsisFlags(itemTag));
}

// r is the item within the bitmap, onCanvas its place on the caller's canvas. The hover test
// compares onCanvas with the mouse in form coordinates, so it relies on both having the same
// origin.
void DrawTopLevel(const TMenuItem& item, TCanvas& c, const TRect& r, const TRect& onCanvas,
                  const QWidget* form, bool selected) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = clBtnFace;
    c.FillRect(r);
    const bool enabled = item.Enabled();
    if (enabled && selected) {
        DrawMenuOpenItem(c, r);
    } else if (enabled && form) {
        const QPoint p = form->mapFromGlobal(QCursor::pos());
        // The 6 pixels left free at the right are the ones LayoutMenuBar adds to each visible
        // item; DrawMenuOpenItem puts its shadow there.
        if (onCanvas.Contains({p.x(), p.y()}))
            DrawMenuHighlightFrame(c, {r.Left + 1, r.Top, r.Right - 6, r.Bottom}, true);
    }
    const TIcon icon = IconOf(item);
    int textLeft = r.Left + 2;
    if (icon.Picture) {
        DrawIcon(c, icon, r.Left + 2, r.Top + 1, enabled);
        textLeft = r.Left + icon.Width() + 2;
    }
    const TColor color = (!enabled || (item.Tag & itGrayText)) ? clGrayText : clMenuCaption;
    if (item.Tag & itBold) c.Font.Style |= fsBold;
    DrawItemText(c, item.Caption(), {textLeft, r.Top, r.Right - 6, r.Bottom}, DT_CENTER, color,
                 item.Tag);
}

// Draws over the finished background. An icon takes the place of the box, radio mark and tick; a
// checked item with an icon shows a filled frame around it instead.
void DrawCheckArea(const TMenuItem& item, TCanvas& c, const TRect& r, int iconWidth,
                   bool selected) {
    const bool enabled = item.Enabled();
    c.Brush.Style = bsSolid;
    c.Pen = TPen{};
    if (enabled) {
        c.Brush.Color = selected ? clMenuCheckFillSelected : clMenuCheckFill;
        c.Pen.Color = clHighlight;
    } else {
        c.Brush.Color = clMenuIconColumn;
        c.Pen.Color = clGrayText;
    }
    // The middle of the column, because r.Left is 0 in the bitmap: a column of 24 gives 12.
    const int e = (r.Left + iconWidth) / 2;
    const int f = (r.Top + r.Bottom) / 2;
    const TIcon icon = IconOf(item);
    if (icon.Picture) {
        if (item.Checked()) c.Rectangle(1, 1, iconWidth - 1, r.Bottom - 1);
        DrawIcon(c, icon, e - icon.Width() / 2, f - icon.Height() / 2, enabled);
        return;
    }
    // An unchecked radio item goes on to the rule for check boxes below.
    if (item.RadioItem() && item.Checked()) {
        c.Ellipse(e - 5, f - 5, e + 5, f + 5);
        return;
    }
    // Unchecked items show nothing, except an enabled one with itCheckFrame, whose box is drawn
    // hollow so that the background stays visible.
    if (!item.Checked() && !(enabled && (item.Tag & itCheckFrame))) return;
    if (!item.Checked()) c.Brush.Style = bsClear;
    c.Rectangle(e - 5, f - 5, e + 5, f + 5);
    if (!item.Checked()) return;
    c.Pen.Color = enabled ? clBlack : clGrayText;
    // Three parallel strokes form the short arm and two the long one. The long arm ends at e + 7,
    // f - 6, outside the box, which reaches only 5 from the centre.
    const int ticks[5][4] = {{e - 4, f, e, f + 4},
                             {e - 3, f - 1, e + 1, f + 3},
                             {e - 3, f, e, f + 3},
                             {e, f + 1, e + 7, f - 6},
                             {e, f + 2, e + 2, f}};
    for (const auto& t : ticks) {
        c.MoveTo(t[0], t[1]);
        c.LineTo(t[2], t[3]);
    }
}

void DrawTexts(const TMenuItem& item, TCanvas& target, TCanvas& c, TRect r, std::int32_t menuTag) {
    const std::int32_t tag = item.Tag;
    if (tag & itNoText) return;
    const bool gray = !item.Enabled() || (tag & itGrayText);
    const TColor captionColor = gray ? clGrayText : clMenuCaption;
    const TColor shortCutColor = gray ? clGrayText : clMenuShortCut;
    // Set before any width is taken, so that the centred block below is sized for bold letters.
    if (tag & itBold) c.Font.Style |= fsBold;
    const std::string& caption = item.Caption();
    if (menuTag & mtCentred) {
        if (item.ShortCut()) {
            const std::string shortCut = ShortCutToTextEx(item.ShortCut());
            // Caption and shortcut share one rectangle, the caption at its left and the shortcut
            // at its right, with "WW" as the gap. A width of 100 in a space from 0 to 200 gives 50
            // to 150.
            int width = c.TextWidth(caption + "WW" + shortCut);
            if (HasAccelerator(caption)) width -= target.TextWidth("&");
            const int middle = (r.Left + r.Right) / 2;
            r.Left = middle - width / 2;
            r.Right = middle + width / 2;
            DrawItemText(c, caption, r, DT_LEFT, captionColor, tag);
            DrawItemText(c, shortCut, r, DT_RIGHT, shortCutColor, tag);
        } else {
            DrawItemText(c, caption, r, DT_CENTER, captionColor, tag);
        }
    } else {
        DrawItemText(c, caption, r, DT_LEFT, captionColor, tag);
        if (item.ShortCut()) {
            r.Right -= 15;
            DrawItemText(c, ShortCutToTextEx(item.ShortCut()), r, DT_RIGHT, shortCutColor, tag);
        }
    }
    c.Font.Style = 0;
}

}  // namespace

TMenuExLook& MenuExLook() {
    // Created at the first call and kept until the program ends; a change made through the
    // reference shows in the next item measured or drawn with it.
    static TMenuExLook look;
    return look;
}

// A separator returns before the canvas is touched. For other items the canvas keeps the font set
// here, so the caller must not count on its old one.
void MeasureMenuItemEx(const TMenuItem& item, TCanvas& canvas, int& width, const TFont* font,
                       int iconWidth, int& height) {
    if (item.IsLine()) {
        height = 4;
        return;
    }
    canvas.Font = font ? *font : MenuExLook().Font;
    const std::int32_t menuTag = MenuTag(item);
    const std::int32_t itemTag = item.Tag;
    const TIcon icon = IconOf(item);
    const bool topLevel = item.IsTopLevel();

    // A top-level item has no column and reserves only its icon's width. In a popup the column is
    // at least iconWidth, so that captions line up, unless the menu's tag fixes or drops it.
    int column;
    if (menuTag & mtNoIconColumn)
        column = 0;
    else if (menuTag & mtIconWidth)
        column = menuTag & 0xFF;
    else
        column = topLevel ? icon.Width() : std::max(icon.Width(), iconWidth);

    const std::string& caption = item.Caption();
    if (itemTag & tagFixedWidth) {
        width = FixedWidth(itemTag);
    } else if (menuTag & tagFixedWidth) {
        width = FixedWidth(menuTag);
    } else {
        // For a popup item with a column of 24, a text of 100, an "&" of 8 and a submenu, the
        // width is 24 + 100 + 6 - 8 + 6 = 128. "WWW" is the gap before the shortcut.
        if (itemTag & itBold) canvas.Font.Style |= fsBold;
        std::string text = caption;
        if (item.ShortCut()) text += ShortCutToTextEx(item.ShortCut()) + "WWW";
        width = column + canvas.TextWidth(text) + 6;
        if (HasAccelerator(caption)) width -= canvas.TextWidth("&");
        if (!topLevel && item.Count() > 0) width += 6;
    }

    // The order sets the priority: item bits before menu bits, and fixed before scaled. A scale of
    // 150 on text 13 high gives 19.5, rounded to 20. Without any bit the same text gives 23, and
    // an icon 24 high raises that to 30.
    if (itemTag & tagFixedHeight)
        height = TagByte1(itemTag);
    else if (itemTag & tagHeightScale)
        height = Nint(canvas.TextHeight(caption) * TagByte1(itemTag) / 100.0);
    else if (menuTag & tagFixedHeight)
        height = TagByte1(menuTag);
    else if (menuTag & tagHeightScale)
        height = Nint(canvas.TextHeight(caption) * TagByte1(menuTag) / 100.0);
    else
        height = std::max(Nint(canvas.TextHeight(caption) * 1.75), icon.Height() + 6);
    // Keeps the bold set above from reaching the next text on this canvas.
    canvas.Font.Style = 0;
}

void DrawMenuItemEx(const TMenuItem& item, TCanvas& canvas, const TRect& rect, const QWidget* form,
                    const TFont* font, bool gradient, bool selected, int iconWidth) {
    // An empty rectangle has nothing to show and would ask for a bitmap without area.
    if (rect.IsEmpty()) return;
    TBitmap bitmap(rect.Width(), rect.Height());
    TCanvas& c = bitmap.Canvas();
    // The bitmap measures text with the target's metrics, so widths match those on the real
    // canvas.
    c.SetTextMetrics(&canvas.TextMetrics());
    c.Font = font ? *font : MenuExLook().Font;
    const std::int32_t menuTag = MenuTag(item);
    // The menu's own width replaces the painter's; a width of 0 means no column.
    if (menuTag & mtIconWidth) iconWidth = menuTag & 0xFF;
    const bool column = !(menuTag & mtNoIconColumn) && iconWidth > 0;
    const TRect r = bitmap.BoundsRect();

    if (item.IsTopLevel()) {
        DrawTopLevel(item, c, r, rect, form, selected);
    } else if (item.IsLine()) {
        DrawBackground(c, r, column, iconWidth, gradient);
        c.Pen = TPen{};
        c.Pen.Color = clMenuSeparator;
        const int y = (r.Top + r.Bottom) / 2;
        // Starts where the captions start, 6 pixels after the column, so the line does not cross
        // it.
        c.MoveTo(r.Left + 1 + (column ? iconWidth + 6 : 0), y);
        c.LineTo(r.Right - 1, y);
    } else {
        // The highlight fills the whole item, column included, so the check area and texts have to
        // come after it.
        if (selected)
            DrawMenuHighlightFrame(c, r, item.Enabled());
        else
            DrawBackground(c, r, column, iconWidth, gradient);
        TRect text = r;
        if (column) {
            text.Left = r.Left + iconWidth + 6;
            DrawCheckArea(item, c, r, iconWidth, selected);
        }
        DrawTexts(item, canvas, c, text, menuTag);
    }
    // Copying only the finished picture avoids flicker from the separate steps.
    canvas.Draw(rect.Left, rect.Top, bitmap);
}

std::string ShortCutToTextEx(TShortCut shortCut) {
    std::string text = ShortCutToText(shortCut);
    // The low byte is the key; modifiers lie above it. Asking for the bare key yields just its
    // name, so the replacement leaves a prefix such as "Ctrl+" in place.
    if ((shortCut & 0xFF) == VK_SNAPSHOT) {
        // Whatever the key is called, menus and hints show one name.
        const std::string name = ShortCutToText(VK_SNAPSHOT);
        // Searching for an empty name would succeed at position 0 and put "PrintScr" in front of
        // the text.
        const std::size_t at = name.empty() ? std::string::npos : text.find(name);
        if (at != std::string::npos) text.replace(at, name.size(), "PrintScr");
    }
    return text;
}

void DrawMenuIconColumn(TCanvas& c, const TRect& r, int iconWidth) {
    const TColor s = clMenuIconColumn;
    auto channel = [iconWidth](int sv, int k) {
        // Each channel climbs from the column colour toward 248; one of 249 or more stays as it
        // is. Red 215 over 24 pixels rises by 1.375 a step and reaches 247 at k = 23.
        const double d = sv < 249 ? (248.0 - sv) / iconWidth : 0.0;
        return static_cast<std::uint8_t>(std::clamp(Nint(k * d + sv), 0, 255));
    };
    for (int k = 0; k < iconWidth; ++k) {
        c.Pen = TPen{};
        c.Pen.Color =
            RGB(channel(GetRValue(s), k), channel(GetGValue(s), k), channel(GetBValue(s), k));
        // k counts from the right, so the plain colour lies next to the text and the lightest line
        // at the left edge.
        const int x = r.Left + iconWidth - k - 1;
        c.MoveTo(x, r.Top);
        c.LineTo(x, r.Bottom);
    }
}

// Fills as well as frames, so it must come before icon and text.
void DrawMenuHighlightFrame(TCanvas& c, const TRect& r, bool enabled) {
    c.Pen = TPen{};
    c.Brush.Style = bsSolid;
    c.Brush.Color = enabled ? clMenuHighlightFill : clMenuHighlightFillDisabled;
    c.Pen.Color = enabled ? clHighlight : clMenuHighlightLineDisabled;
    c.Rectangle(r);
}

void DrawMenuOpenItem(TCanvas& c, const TRect& r) {
    const int right = r.Right;
    c.Brush.Style = bsSolid;
    c.Brush.Color = clMenuOpenFill;
    c.FillRect({r.Left + 1, r.Top, right - 6, r.Bottom});
    c.Pen = TPen{};
    c.Pen.Color = clMenuOpenOutline;
    // The outline is left open at the bottom, where the drop-down joins the item.
    const TPoint outline[] = {
        {r.Left + 1, r.Bottom}, {r.Left + 1, r.Top}, {right - 6, r.Top}, {right - 6, r.Bottom}};
    c.Polyline(outline);
    // A soft shadow at the right, darker toward the item.
    for (int k = 1; k <= 4; ++k) {
        // The factor runs from 85 at right - 1 to 70 at right - 4; the last line, at right - 5,
        // takes 65.
        c.Pen.Color = ScaleColor(clMenuOpenFill, 90 - 5 * k);
        const TPoint shadow[] = {
            {right - 5, r.Top + 1 + k}, {right - k, r.Top + 6}, {right - k, r.Bottom}};
        c.Polyline(shadow);
    }
    c.Pen.Color = ScaleColor(clMenuOpenFill, 65);
    c.MoveTo(right - 5, r.Top + 6);
    c.LineTo(right - 5, r.Bottom);
}

// ---- TMenuEx ----

TMenuEx::TMenuEx(QWidget& form) : form_(&form), font_(MenuExLook().Font) {}

// The QPointer turns null when the form is destroyed, so callers must expect nullptr.
QWidget* TMenuEx::Form() const {
    return form_.data();
}

TMenuEx::~TMenuEx() {
    // While enabled, the form's menu items point to this object as their Painter, and those
    // pointers must be cleared before it goes.
    if (form_) SetEnabled(false);
}

void TMenuEx::SetFont(const TFont& font) {
    font_ = font;
    RepaintMenuBars();
}

void TMenuEx::SetEnabled(bool value) {
    // Setting the same value again does nothing, so a menu added while enabled needs its own call
    // of SetMenuOwnerDraw.
    if (enabled_ == value) return;
    enabled_ = value;
    if (form_)
        for (TMenu* menu : MenusOwnedBy(*form_)) SetMenuOwnerDraw(*menu, value);
    RepaintMenuBars();
}

void TMenuEx::RepaintMenuBars() const {
    if (!form_) return;
    // The search also finds bars nested deeper in the form. update() only schedules the repaint.
    for (TMainMenuEx* bar : form_->findChildren<TMainMenuEx*>()) bar->update();
}

namespace {

// Walks the whole tree below item, but not item itself. Switching on replaces any painter;
// switching off removes only this one and leaves others in place.
void SetPainters(TMenuItem& item, TMenuItemPainter* painter, bool value) {
    for (int i = 0; i < item.Count(); ++i) {
        TMenuItem& child = *item.Items(i);
        if (value)
            child.Painter = painter;
        else if (child.Painter == painter)
            child.Painter = nullptr;
        SetPainters(child, painter, value);
    }
}

}  // namespace

void TMenuEx::SetMenuOwnerDraw(TMenu& menu, bool value) {
    // Holds for both values, so such a menu is not reset on switching off either.
    if (menu.Tag & mtKeepNative) return;
    menu.SetOwnerDraw(value);
    SetPainters(menu.Items(), this, value);
    // The count is tested first because Items(0) needs an item to exist.
    if (menu.IsMainMenu() && menu.Items().Count() > 0) menu.Changed(menu.Items().Items(0), true);
}

void TMenuEx::MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) {
    MeasureMenuItemEx(item, canvas, width, &font_, IconWidth, height);
}

void TMenuEx::DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) {
    // The form may be gone by now; a null form only costs top-level items their hover frame.
    DrawMenuItemEx(item, canvas, rect, form_.data(), &font_, Gradient, selected, IconWidth);
}

void TMenuPainterEx::MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) {
    // The null font makes each call read MenuExLook().Font afresh; DrawItem must pass the same, or
    // the text would not match its measured width.
    MeasureMenuItemEx(item, canvas, width, nullptr, IconWidth, height);
}

void TMenuPainterEx::DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) {
    DrawMenuItemEx(item, canvas, rect, nullptr, nullptr, true, selected, IconWidth);
}

}  // namespace vx
