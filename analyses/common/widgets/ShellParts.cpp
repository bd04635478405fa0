#include "analyses/common/widgets/ShellParts.h"

#include <QAbstractButton>
#include <algorithm>

#include "toolkit/SpeedButton.h"

namespace vx {

TSpeedButton* TToolButtons::operator()(QWidget* parent, const char* caption, const char* hint,
                                       int group, bool allowAllUp) const {
    auto* b = new TSpeedButton(parent);
    b->SetCaption(caption);
    b->setToolTip(Q(hint));
    b->setFixedSize(std::max(Least, Padding + 7 * static_cast<int>(Q(caption).size())), 22);
    if (group > 0) {
        b->SetGroupIndex(group);
        b->SetAllowAllUp(allowAllUp);
    }
    return b;
}

TSpeedButton* TToolButtons::Named(QWidget* parent, const char* name, const char* caption,
                                  const char* hint, int group, bool allowAllUp) const {
    TSpeedButton* b = (*this)(parent, caption, hint, group, allowAllUp);
    b->setObjectName(name);
    return b;
}

void ShowCalcRunning(QAbstractButton& button, bool running) {
    button.setEnabled(!running);
    button.setText(running ? Q("Идет анализ…") : Q("Анализ"));
}

}  // namespace vx
