// The child controls of the scroll control bar: its speed buttons, its scroll bar that
// hands the focus back to the bar, the centred input fields, the frame panel that shows
// "current / count" and the panel's published settings object. The glyphs are ours.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/ScrollBarPro.h"
#include "toolkit/SpeedButton.h"

namespace vx {

// The bar's glyph strips by resource name ("ZOOM_OUT", "ZOOM_IN", "FRAME_FIRST",
// "FRAME_PREVIOUS", "FRAME_NEXT", "FRAME_END": 2 glyphs; "FRAME_PLAY": 4 glyphs;
// "ZOOM_UNDO"), registered as pictures when first asked for.
const TBitmap& BarGlyph(std::string_view name);

class TSpeedButtonCSCB final : public TSpeedButton {
    Q_OBJECT
public:
    using TSpeedButton::TSpeedButton;
};

// After it takes the focus and after each scroll step it gives the focus to its owner,
// whose keys drive it.
class TScrollBarProCSCB final : public TScrollBarPro {
    Q_OBJECT
public:
    using TScrollBarPro::TScrollBarPro;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void Scrolled() override;

private:
    void FocusOwner();
};

// An edit with centred text; a typed character goes through OnKeyPress first (0: dropped;
// Enter is 13, Esc 27, Backspace 8).
class TEditCSCB final : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditCSCB(QWidget* parent = nullptr);
    std::function<void(char& key)> OnKeyPress;
    std::function<void()> OnDoubleClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TVisibleFrameNumber : std::uint8_t { vfCurent, vfSeparator, vfCount };
using TVisibleFrameNumbers = std::uint8_t;  // bits of TVisibleFrameNumber
inline constexpr TVisibleFrameNumbers kAllFrameNumbers = 0x7;

// The frame panel: "current / count" in three colours, drawn through an off-screen image;
// it widens itself to the numbers and tells its owner.
class TPanelCSCB final : public QWidget {
    Q_OBJECT
public:
    explicit TPanelCSCB(QWidget* parent = nullptr);

    int FrameCurent() const { return current_; }
    int FrameCount() const { return count_; }
    void SetCurrent(int n);
    void SetCount(int n);
    const std::string& Separator() const { return separator_; }
    void SetSeparator(const std::string& value);
    TVisibleFrameNumbers VisibleFrameNumbers() const { return visible_; }
    void SetVisibleFrameNumbers(TVisibleFrameNumbers value);
    TColor FrameCurentColor() const { return currentColor_; }
    TColor FrameCountColor() const { return countColor_; }
    TColor SeparatorColor() const { return separatorColor_; }
    void SetFrameCurentColor(TColor value) { SetColour(currentColor_, value); }
    void SetFrameCountColor(TColor value) { SetColour(countColor_, value); }
    void SetSeparatorColor(TColor value) { SetColour(separatorColor_, value); }
    TFont Font() const { return font_; }
    void SetFont(const TFont& value);

    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvRaised;
    int BevelWidth = 1;
    int BorderWidth = 0;
    TColor Color = clBtnFace;

    // The width the texts ask for (measured with the panel's font); applied at the next
    // paint, which then tells OnWidthChanged.
    int WantedWidth() const;
    bool WidthDirty() const { return widthDirty_; }
    // The look changed: the image is drawn again.
    void Refresh() {
        imageDirty_ = true;
        update();
    }

    std::function<void()> OnWidthChanged;
    std::function<void()> OnResize;
    std::function<void()> OnDoubleClick;
    std::function<void(Qt::MouseButton)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void TextsChanged();
    void SetColour(TColor& field, TColor value);
    void DrawImage();

    int current_ = 0, count_ = 0;
    std::string separator_ = "/";
    TColor currentColor_ = clBlack, countColor_ = clBlack, separatorColor_ = clBlack;
    TVisibleFrameNumbers visible_ = kAllFrameNumbers;
    TFont font_;
    TBitmap image_;
    bool widthDirty_ = true;
    bool imageDirty_ = true;
};

// The frame panel's settings as the bar publishes them; without a panel it reads the
// defaults and ignores writes.
class TPanelControlCSCB {
public:
    explicit TPanelControlCSCB(TPanelCSCB* panel = nullptr) : panel_(panel) {}
    TBevelCut BevelInner() const { return panel_ ? panel_->BevelInner : bvNone; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return panel_ ? panel_->BevelOuter : bvRaised; }
    void SetBevelOuter(TBevelCut v);
    TColor Color() const { return panel_ ? panel_->Color : clBtnFace; }
    void SetColor(TColor v);
    std::string Separator() const { return panel_ ? panel_->Separator() : "/"; }
    void SetSeparator(const std::string& v) {
        if (panel_) panel_->SetSeparator(v);
    }
    TColor FrameCurentColor() const { return panel_ ? panel_->FrameCurentColor() : clBlack; }
    void SetFrameCurentColor(TColor v) {
        if (panel_) panel_->SetFrameCurentColor(v);
    }
    TColor FrameCountColor() const { return panel_ ? panel_->FrameCountColor() : clBlack; }
    void SetFrameCountColor(TColor v) {
        if (panel_) panel_->SetFrameCountColor(v);
    }
    TColor SeparatorColor() const { return panel_ ? panel_->SeparatorColor() : clBlack; }
    void SetSeparatorColor(TColor v) {
        if (panel_) panel_->SetSeparatorColor(v);
    }
    TVisibleFrameNumbers VisibleFrameNumbers() const {
        return panel_ ? panel_->VisibleFrameNumbers() : kAllFrameNumbers;
    }
    void SetVisibleFrameNumbers(TVisibleFrameNumbers v) {
        if (panel_) panel_->SetVisibleFrameNumbers(v);
    }

private:
    TPanelCSCB* panel_;
};

}  // namespace vx
