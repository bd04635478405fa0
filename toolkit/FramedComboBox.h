// A combo box whose frame is drawn in a colour of its own, such as red around a text that
// does not parse.
#pragma once

#include <QComboBox>

#include "toolkit/Color.h"

namespace vx {

class TFramedComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit TFramedComboBox(QWidget* parent = nullptr);

    TColor FrameColor() const { return frameColor_; }
    // Repaints when the colour changes.
    void SetFrameColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor frameColor_ = clBtnShadow;
};

}  // namespace vx
