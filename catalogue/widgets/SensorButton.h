// The owner-painted selector button the sensor and option selectors derive from: a picture,
// a caption and a small drop-down arrow on a vertical gradient inside a one-pixel frame whose
// colours follow the parent's colour. The whole face is kept in a prepared picture that is
// built again only when something it shows changed; the arrow alone is redrawn when the
// mouse enters or leaves. A press on the arrow square opens the selector's menu (DropDown).
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "catalogue/widgets/ButtonLook.h"

namespace vx {

class TSensorButton : public QWidget {
public:
    explicit TSensorButton(QWidget* parent = nullptr);
    ~TSensorButton() override;

    // ---- Look ----
    // With ParentColor the colours are derived from the parent's colour and the colour
    // setters are ignored; without it the brightness setters are.
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    const TButtonColors& Colors() const { return colors_; }
    void SetFrameLeftColor(TColor c) { SetColor(colors_.FrameLeftColor, c); }
    void SetFrameTopColor(TColor c) { SetColor(colors_.FrameTopColor, c); }
    void SetFrameRightColor(TColor c) { SetColor(colors_.FrameRightColor, c); }
    void SetFrameBottomColor(TColor c) { SetColor(colors_.FrameBottomColor, c); }
    void SetBgStartColor(TColor c) { SetColor(colors_.BgStartColor, c); }
    void SetBgEndColor(TColor c) { SetColor(colors_.BgEndColor, c); }
    void SetImageLineColor(TColor c) { SetColor(colors_.ImageLineColor, c); }
    const TBrightnessSteps& Brightness() const { return steps_; }
    void SetFrameLighter(TBrightness v) { SetStep(steps_.FrameLighter, v); }
    void SetFrameDarker(TBrightness v) { SetStep(steps_.FrameDarker, v); }
    void SetBgLighter(TBrightness v) { SetStep(steps_.BgLighter, v); }
    void SetBgDarker(TBrightness v) { SetStep(steps_.BgDarker, v); }
    bool FrameRound() const { return frameRound_; }
    void SetFrameRound(bool value);
    TColor ArrowColor() const { return arrowColor_; }
    void SetArrowColor(TColor c);
    TColor ArrowHotColor() const { return arrowHotColor_; }
    void SetArrowHotColor(TColor c);
    bool ArrowEnabled() const { return arrowEnabled_; }
    void SetArrowEnabled(bool value);

    // ---- Content (set by the derived class) ----
    const TBitmap* Picture() const { return picture_; }
    void SetPicture(const TBitmap* picture);  // not owned
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    std::string Hint() const;
    void SetHint(const std::string& hint);

    bool Hot() const { return hot_; }
    // The prepared face as the next paint copies it (built when needed).
    const TBitmap& Face();

    // The mouse-leave handling (the menu sends it so the arrow is drawn normally again).
    void MouseLeaveNotify();
    void MouseEnterNotify();

    std::function<void()> OnChange;
    std::function<void()> OnClickArrow;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void()> OnClick;

    // Opens the selector's menu; nothing here.
    virtual void DropDown() {}

    QSize sizeHint() const override { return {100, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void FireChange() {
        if (OnChange) OnChange();
    }

private:
    void SetColor(TColor& field, TColor value);
    void SetStep(TBrightness& field, TBrightness value);
    void ApplyParentColor();
    void Rebuild();
    void PrepareFace();

    TButtonColors colors_;
    TBrightnessSteps steps_;
    bool parentColor_ = true;
    bool frameRound_ = true;
    TColor arrowColor_ = clBlack;
    TColor arrowHotColor_ = clBlue;
    bool arrowEnabled_ = true;
    bool hot_ = false;
    bool arrowDirty_ = true;
    bool rebuildNeeded_ = true;
    TBitmap cache_;
    const TBitmap* picture_ = nullptr;
    std::string caption_;
    bool pressed_ = false;
};

}  // namespace vx
