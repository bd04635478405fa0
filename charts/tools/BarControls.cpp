/*
 * Draws the bar's small glyphs in code and implements its child controls: a scroll bar that passes
 * the focus on, an edit that filters keys, and the frame panel with its settings object. The
 * glyphs are registered as named pictures on the first lookup and then found by name. The panel
 * works lazily: setters only raise dirty flags and ask for a repaint, and the next paint settles
 * the width, redraws the cached image if needed and copies it to the widget. The settings object
 * forwards to the panel and does nothing when it has none.
 */
#include "charts/tools/BarControls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <vector>

#include "charts/tools/BarLayout.h"
#include "toolkit/Pictures.h"

namespace vx {
namespace {

constexpr int kCell = 12;
constexpr TColor kGlyphBack = clFuchsia;  // see-through

enum class TShape { ZoomOut, ZoomIn, First, Prev, Next, End, Play, Pause, Undo };

// Draws one glyph into the cell whose left edge is x0. All cells of a strip share one canvas, so
// pen and brush are set afresh here; otherwise the white lens brush or a changed pen would leak
// into the next cell.
void DrawShape(TCanvas& c, TShape shape, int x0, TColor ink) {
    c.Pen = TPen{};
    c.Pen.Color = ink;
    c.Brush.Style = bsSolid;
    c.Brush.Color = ink;
    // The triangle points towards tipX: tri(3, 9) has its tip on the left and its base on the
    // right, tri(9, 3) the reverse. Its corners lie at heights 2, 6 and 10.
    const auto tri = [&](int tipX, int baseX) {
        const std::array<TPoint, 3> t = {TPoint{x0 + baseX, 2}, TPoint{x0 + tipX, 6},
                                         TPoint{x0 + baseX, 10}};
        c.Polygon(t);
    };
    const auto bar = [&](int x) { c.FillRect({x0 + x, 2, x0 + x + 2, 11}); };
    switch (shape) {
        case TShape::ZoomOut:
        case TShape::ZoomIn:
            // The lens is filled white so that the signs drawn in ink stand out on it; the zoom-in
            // glyph is the zoom-out glyph plus a vertical stroke.
            c.Brush.Color = clWhite;
            c.Ellipse(x0 + 0, 0, x0 + 9, 9);
            c.Pen.Width = 2;
            c.MoveTo(x0 + 8, 8);
            c.LineTo(x0 + 11, 11);
            c.Pen.Width = 1;
            c.MoveTo(x0 + 2, 4);
            c.LineTo(x0 + 7, 4);
            if (shape == TShape::ZoomIn) {
                c.MoveTo(x0 + 4, 2);
                c.LineTo(x0 + 4, 7);
            }
            break;
        case TShape::First:
            bar(1), tri(3, 9);
            break;
        case TShape::Prev:
            tri(3, 8);
            break;
        case TShape::Next:
            tri(8, 3);
            break;
        case TShape::End:
            tri(8, 2), bar(9);
            break;
        case TShape::Play:
            tri(9, 3);
            break;
        case TShape::Pause:
            bar(3), bar(7);
            break;
        case TShape::Undo:
            // The arc is drawn with a clear brush, and the solid brush comes back for the arrow
            // head, which has to be filled.
            c.Brush.Style = bsClear;
            c.Arc(x0 + 1, 2, x0 + 12, 13, x0 + 1, 7, x0 + 11, 7);
            c.Brush.Style = bsSolid;
            {
                const std::array<TPoint, 3> head = {TPoint{x0 + 0, 4}, TPoint{x0 + 4, 8},
                                                    TPoint{x0 + 0, 9}};
                c.Polygon(head);
            }
            break;
    }
}

// Lays the shapes side by side, one 12-pixel cell each, on the see-through colour: two cells give
// a 24 x 12 bitmap. An ink equal to kGlyphBack would vanish.
TBitmap MakeStrip(std::vector<std::pair<TShape, TColor>> cells) {
    TBitmap b(kCell * static_cast<int>(cells.size()), kCell, kGlyphBack);
    for (std::size_t i = 0; i < cells.size(); ++i)
        DrawShape(b.Canvas(), cells[i].first, static_cast<int>(i) * kCell, cells[i].second);
    b.Transparent = true;
    b.TransparentColor = kGlyphBack;
    return b;
}

TBitmap Two(TShape s) {
    return MakeStrip({{s, clBlack}, {s, clGray}});
}

void RegisterBarGlyphs() {
    RegisterPicture("ZOOM_OUT", Two(TShape::ZoomOut));
    RegisterPicture("ZOOM_IN", Two(TShape::ZoomIn));
    RegisterPicture("FRAME_FIRST", Two(TShape::First));
    RegisterPicture("FRAME_PREVIOUS", Two(TShape::Prev));
    RegisterPicture("FRAME_NEXT", Two(TShape::Next));
    RegisterPicture("FRAME_END", Two(TShape::End));
    // Four cells instead of two, so 48 pixels wide: three triangles, the second in gray, and then
    // the pause bars.
    RegisterPicture("FRAME_PLAY", MakeStrip({{TShape::Play, clBlack},
                                             {TShape::Play, clGray},
                                             {TShape::Play, clBlack},
                                             {TShape::Pause, clBlack}}));
    RegisterPicture("ZOOM_UNDO", MakeStrip({{TShape::Undo, clBlack}}));
}

}  // namespace

const TBitmap& BarGlyph(std::string_view name) {
    // The static initialiser runs the registration once, at the first call, and has to come before
    // the lookup below. An unknown name gets the static empty bitmap, so the returned reference
    // never dangles on that path.
    static const bool registered = (RegisterBarGlyphs(), true);
    (void)registered;
    static const TBitmap none;
    const TNamedPicture* p = FindPicture(name);
    return p ? p->Picture : none;
}

// ---- TScrollBarProCSCB ----

void TScrollBarProCSCB::FocusOwner() {
    // Without a parent, or with one that accepts no focus, the scroll bar keeps the focus itself.
    if (parentWidget() && parentWidget()->focusPolicy() != Qt::NoFocus)
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

void TScrollBarProCSCB::focusInEvent(QFocusEvent* event) {
    // The base class handles the event first, because FocusOwner may move the focus away again at
    // once.
    TScrollBarPro::focusInEvent(event);
    FocusOwner();
}

void TScrollBarProCSCB::Scrolled() {
    FocusOwner();
}

// ---- TEditCSCB ----

TEditCSCB::TEditCSCB(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignCenter);
    setFrame(true);
}

// Turns the key into one char, lets OnKeyPress inspect or change it, and then decides whether the
// edit sees the event. The handler can drop a character by setting 0 but cannot replace it: the
// edit receives the original event, so turning 'a' into 'b' still types 'a'.
void TEditCSCB::keyPressEvent(QKeyEvent* event) {
    char key = 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = 13;
            break;
        case Qt::Key_Escape:
            key = 27;
            break;
        case Qt::Key_Backspace:
            key = 8;
            break;
        default: {
            const QString text = event->text();
            // Keys without exactly one printable character, such as arrows or control
            // combinations, go straight to the edit and never reach OnKeyPress.
            if (text.size() != 1 || !text[0].isPrint()) {
                QLineEdit::keyPressEvent(event);  // navigation, Delete
                return;
            }
            const char16_t ch = text[0].unicode();
            // A character outside ASCII doesn't fit the char, so the handler sees 0x7F in its
            // place; if it lets that through, the edit still inserts the real character.
            key = ch < 0x80 ? static_cast<char>(ch) : '\x7F';
        }
    }
    if (OnKeyPress) OnKeyPress(key);
    // Enter and Esc end here even without a handler, so QLineEdit doesn't act on them; accepting
    // the event also keeps it from travelling on to the parent.
    if (key == 0 || key == 13 || key == 27) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEditCSCB::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    if (OnDoubleClick) OnDoubleClick();
}

// ---- TPanelCSCB ----

TPanelCSCB::TPanelCSCB(QWidget* parent) : QWidget(parent) {
    setObjectName("SubFramePanel");
    resize(40, 18);
}

// For changes that can alter the text widths. The resize itself waits for paintEvent, so several
// setters in a row cost one measurement.
void TPanelCSCB::TextsChanged() {
    widthDirty_ = true;
    imageDirty_ = true;
    update();
}

void TPanelCSCB::SetCurrent(int n) {
    if (n == current_) return;
    current_ = n;
    TextsChanged();
}

void TPanelCSCB::SetCount(int n) {
    if (n == count_) return;
    count_ = n;
    TextsChanged();
}

void TPanelCSCB::SetSeparator(const std::string& value) {
    if (value == separator_) return;
    separator_ = value;
    TextsChanged();
}

void TPanelCSCB::SetVisibleFrameNumbers(TVisibleFrameNumbers value) {
    if (value == visible_) return;
    visible_ = value;
    TextsChanged();
}

// A colour can't change the width, so only the image is marked for redrawing.
void TPanelCSCB::SetColour(TColor& field, TColor value) {
    if (value == field) return;
    field = value;
    imageDirty_ = true;
    update();
}

void TPanelCSCB::SetFont(const TFont& value) {
    font_ = value;
    TextsChanged();
}

namespace {

struct TPanelTexts {
    std::string current, count;
    int c = 0, n = 0, s = 0;
};

// A hidden part keeps width 0, which lets the callers add all three widths without asking what is
// shown. The enum values are bit positions: separator, value 1, is tested with mask 2.
TPanelTexts MeasureTexts(TCanvas& canvas, const TPanelCSCB& p) {
    TPanelTexts t{std::to_string(p.FrameCurent()), std::to_string(p.FrameCount())};
    const TVisibleFrameNumbers v = p.VisibleFrameNumbers();
    if (v & (1U << vfCurent)) t.c = canvas.TextWidth(t.current);
    if (v & (1U << vfCount)) t.n = canvas.TextWidth(t.count);
    if (v & (1U << vfSeparator)) t.s = canvas.TextWidth(p.Separator());
    return t;
}

// Shrinks r by one pixel on each side per step, so the caller goes on drawing inside the bevel.
// bvSpace paints nothing but still takes up the room, while bvNone leaves r as it was.
void DrawBevel(TCanvas& c, TRect& r, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    for (int i = 0; i < width; ++i) {
        const TColor topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        if (cut != bvSpace) {
            c.Pen = TPen{};
            c.Pen.Color = topLeft;
            c.MoveTo(r.Left, r.Bottom - 1);
            c.LineTo(r.Left, r.Top);
            c.LineTo(r.Right - 1, r.Top);
            c.Pen.Color = bottomRight;
            c.LineTo(r.Right - 1, r.Bottom - 1);
            c.LineTo(r.Left - 1, r.Bottom - 1);
        }
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
}

}  // namespace

int TPanelCSCB::WantedWidth() const {
    // The one-pixel bitmap only supplies a canvas to measure with, so this also works outside a
    // paint.
    TBitmap probe(1, 1);
    probe.Canvas().Font = font_;
    const TPanelTexts t = MeasureTexts(probe.Canvas(), *this);
    return FramePanelWidth(t.c, t.n, t.s);
}

// Works from the outside in: outer bevel, border, inner bevel, fill, texts. In a 40-pixel-wide
// image with a one-pixel outer bevel only, r spans 1 to 39; texts of 14, 4 and 14 pixels then
// start at x = (40 - 32) / 2 = 4, 18 and 22.
void TPanelCSCB::DrawImage() {
    TCanvas& c = image_.Canvas();
    c.Font = font_;
    TRect r = image_.BoundsRect();
    DrawBevel(c, r, BevelOuter, BevelWidth);
    c.Brush.Style = bsSolid;
    c.Brush.Color = Color;
    for (int i = 0; i < BorderWidth; ++i) {
        c.FrameRect(r);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    DrawBevel(c, r, BevelInner, BevelWidth);
    c.Brush.Style = bsSolid;
    c.Brush.Color = Color;
    c.FillRect(r);
    const TPanelTexts t = MeasureTexts(c, *this);
    c.Brush.Style = bsClear;
    const int y = (r.Top + r.Bottom - c.TextHeight("W")) / 2;
    int x = (r.Left + r.Right - t.c - t.n - t.s) / 2;
    // Each shown part moves x on by its measured width, so the calls below must keep the reading
    // order.
    const auto out = [&](bool shown, const std::string& text, TColor colour, int width) {
        if (!shown) return;
        c.Font.Color = colour;
        c.TextOut(x, y, text);
        x += width;
    };
    out(visible_ & (1U << vfCurent), t.current, currentColor_, t.c);
    out(visible_ & (1U << vfSeparator), separator_, separatorColor_, t.s);
    out(visible_ & (1U << vfCount), t.count, countColor_, t.n);
}

void TPanelCSCB::paintEvent(QPaintEvent*) {
    if (widthDirty_) {
        // Cleared before the callbacks, so a text change made inside them marks the panel again
        // for the next paint.
        widthDirty_ = false;
        const int w = WantedWidth();
        if (w != width()) {
            resize(w, height());
            if (OnWidthChanged) OnWidthChanged();
        }
    }
    // Checked after the resize above, so the image takes the final size; a new size always forces
    // a redraw.
    if (image_.Width() != width() || image_.Height() != height()) {
        image_.SetSize(width(), height());
        imageDirty_ = true;
    }
    if (image_.Empty()) return;
    if (imageDirty_) {
        imageDirty_ = false;
        DrawImage();
    }
    QPainter painter(this);
    TCanvas canvas(painter);
    canvas.Draw(0, 0, image_);
}

void TPanelCSCB::resizeEvent(QResizeEvent*) {
    if (OnResize) OnResize();
}

void TPanelCSCB::mouseDoubleClickEvent(QMouseEvent*) {
    if (OnDoubleClick) OnDoubleClick();
}

void TPanelCSCB::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp(event->button());
}

// ---- TPanelControlCSCB ----

void TPanelControlCSCB::SetBevelInner(TBevelCut v) {
    if (!panel_) return;
    // The panel's field is a plain public member, so Refresh has to follow; without it the cached
    // image would keep the old bevel.
    panel_->BevelInner = v;
    panel_->Refresh();
}

void TPanelControlCSCB::SetBevelOuter(TBevelCut v) {
    if (!panel_) return;
    panel_->BevelOuter = v;
    panel_->Refresh();
}

void TPanelControlCSCB::SetColor(TColor v) {
    if (!panel_) return;
    panel_->Color = v;
    panel_->Refresh();
}

}  // namespace vx
