// A flat push button with a glyph strip and an optional caption. Buttons of one parent
// with the same group index above 0 form a toggle group: one of them stays down, or none
// when the group allows all buttons up.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/Bitmap.h"
#include "toolkit/Keys.h"

namespace vx {

enum TButtonState : std::uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    // The strip holds numGlyphs cells side by side (1..4): up, disabled, pressed, down.
    void SetGlyph(const TBitmap& strip, int numGlyphs);
    const TBitmap& Glyph() const { return glyph_; }
    int NumGlyphs() const { return numGlyphs_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);

    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value) { groupIndex_ = value; }
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    bool Down() const { return down_; }
    // Only buttons of a group stay down; the others of the group come up.
    void SetDown(bool value);

    // Disabled, pressed by the mouse (and the cursor over it), down in its group, or up.
    TButtonState State() const;
    // The left button was pressed on the button and is not yet released.
    bool MouseCaptured() const { return captured_; }

    // As a release over the button: toggles a group button, then OnClick.
    void Click();

    std::function<void()> OnClick;
    std::function<void(TMouseButton, TShiftState, int x, int y)> OnMouseDown;
    std::function<void(TMouseButton, TShiftState, int x, int y)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TBitmap glyph_;
    int numGlyphs_ = 1;
    std::string caption_;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool captured_ = false;
    bool over_ = false;
};

}  // namespace vx
