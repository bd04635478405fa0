// The one look of every menu of the program: a light item background, a gradient icon
// column, a framed highlight, drawn check boxes, radio marks and ticks, shortcut texts in a
// second colour, thin separators. MeasureMenuItemEx and DrawMenuItemEx measure and paint one
// item; TMenuEx switches a form's menus to them; chart components that build their own
// popups use TMenuPainterEx.
//
// Tag bits (menu: the Tag of the menu holding the item; item: the item's own Tag; "item,
// else menu" takes the item's bit when set, else the menu's). The low bits keep their
// ordinary use unless a bit below asks for them.
//   menu  mtKeepNative   TMenuEx::SetMenuOwnerDraw leaves the menu alone
//   menu  mtNoIconColumn no icon column (no icon, no check area)
//   menu  mtCentred      caption and shortcut centred together as one block
//   both  tagFixedWidth  fixed width: bits 0..7 with tagFixedHeight, else bits 0..15
//   menu  mtIconWidth    icon column width = bits 0..7
//   both  tagFixedHeight fixed height: bits 8..15
//   both  tagHeightScale height = text height x (bits 8..15) / 100
//   item  itCheckFrame   an unchecked enabled item without icon shows an empty check box
//   item  itEllipsis     a caption too long for the item ends in an ellipsis
//   item  itNoText       neither caption nor shortcut is drawn (the owner draws them)
//   item  itBold         bold caption
//   item  itGrayText     text in the disabled colour (the item stays clickable)
#pragma once

#include <QPointer>
#include <cstdint>
#include <string>

#include "toolkit/Canvas.h"
#include "toolkit/Menus.h"

class QWidget;

namespace vx {

inline constexpr std::int32_t mtKeepNative = 0x10000;
inline constexpr std::int32_t mtNoIconColumn = 0x20000;
inline constexpr std::int32_t mtCentred = 0x40000;
inline constexpr std::int32_t tagFixedWidth = 0x80000;
inline constexpr std::int32_t mtIconWidth = 0x100000;
inline constexpr std::int32_t tagFixedHeight = 0x200000;
inline constexpr std::int32_t tagHeightScale = 0x400000;
inline constexpr std::int32_t itCheckFrame = 0x800000;
inline constexpr std::int32_t itEllipsis = 0x1000000;
inline constexpr std::int32_t itNoText = 0x2000000;
inline constexpr std::int32_t itBold = 0x4000000;
inline constexpr std::int32_t itGrayText = 0x8000000;

// Fixed colours of the look.
inline constexpr TColor clMenuOpenFill = 0xF3F4F6;  // open top-level item
inline constexpr TColor clMenuOpenOutline = 0x646464;
inline constexpr TColor clMenuIconColumn = 0xCCD3D7;  // also the disabled check box
inline constexpr TColor clMenuCaption = 0x000000;
inline constexpr TColor clMenuShortCut = 0x800000;
inline constexpr TColor clMenuHighlightFill = 0xCFB9B1;
inline constexpr TColor clMenuHighlightFillDisabled = 0xF6F4F3;
inline constexpr TColor clMenuHighlightLineDisabled = 0xA89690;
inline constexpr TColor clMenuCheckFill = 0xEFD3C6;
inline constexpr TColor clMenuCheckFillSelected = 0xB49284;
inline constexpr TColor clMenuSeparator = 0x808080;

// What callers that draw items themselves may read and change: the item background and
// the font used when a routine is given none. GUI thread only.
struct TMenuExLook {
    TColor ItemBackground = 0xF3F4F6;
    TFont Font = {"Tahoma", 8, 0, clMenuText, 0};
};
TMenuExLook& MenuExLook();

// Measure event of an item: height and width in pixels (a separator keeps the width it is
// given). font nullptr: MenuExLook().Font.
void MeasureMenuItemEx(const TMenuItem& item, TCanvas& canvas, int& width, const TFont* font,
                       int iconWidth, int& height);
// Draw event of an item: painted off screen and copied to rect of the canvas in one piece.
// form (may be nullptr) lets a top-level item see whether the mouse is over it.
void DrawMenuItemEx(const TMenuItem& item, TCanvas& canvas, const TRect& rect, const QWidget* form,
                    const TFont* font, bool gradient, bool selected, int iconWidth);
// The shortcut text of menus and hints ("Ctrl+Alt+5"); PrintScreen reads "PrintScr".
std::string ShortCutToTextEx(TShortCut shortCut);

// The gradient icon column, iconWidth pixels from r.Left over the height of r.
void DrawMenuIconColumn(TCanvas& canvas, const TRect& r, int iconWidth);
// The open look of a top-level item over r (right edge r.Right), and the highlight frame.
void DrawMenuOpenItem(TCanvas& canvas, const TRect& r);
void DrawMenuHighlightFrame(TCanvas& canvas, const TRect& r, bool enabled);

// The painter of a form's menus.
class TMenuEx final : public TMenuItemPainter {
public:
    // Font: the default menu font; Enabled False.
    explicit TMenuEx(QWidget& form);
    // Switches Enabled off first while the form lives on.
    ~TMenuEx() override;
    TMenuEx(const TMenuEx&) = delete;
    TMenuEx& operator=(const TMenuEx&) = delete;

    QWidget* Form() const;
    const TFont& Font() const { return font_; }
    // Copies the font and repaints the form's menu bars.
    void SetFont(const TFont& font);
    bool Enabled() const { return enabled_; }
    // Passes every menu of the form to SetMenuOwnerDraw, then repaints its menu bars.
    void SetEnabled(bool value);
    bool Gradient = true;
    int IconWidth = 24;

    // A menu whose Tag has mtKeepNative is left alone; otherwise its OwnerDraw becomes value
    // and every item takes this painter (value true) or loses it where it is this one.
    void SetMenuOwnerDraw(TMenu& menu, bool value);

    void MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) override;
    void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) override;

private:
    void RepaintMenuBars() const;

    QPointer<QWidget> form_;
    TFont font_;
    bool enabled_ = false;
};

// The painter of the popups chart components build themselves: the default font, no form,
// the gradient, a given icon column width.
class TMenuPainterEx final : public TMenuItemPainter {
public:
    explicit TMenuPainterEx(int iconWidth = 24) : IconWidth(iconWidth) {}
    int IconWidth;
    void MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) override;
    void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) override;
};

}  // namespace vx
