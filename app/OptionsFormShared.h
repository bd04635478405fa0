// Small helpers the settings dialog's page files share.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "charts/tools/AxisPrmBox.h"
#include "toolkit/Color.h"

namespace vx::optform {

inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QColor QColorOf(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The caption of the button a radio row's target 0 stands for.
const char* PairCaption(std::string_view control);
// A control of the axis panel (stored at once with group 0x20).
bool IsAxisControl(std::string_view control);
// A container whose enabling EnablePanelTree passes on only when recursive.
bool IsPanel(const QWidget* w);
inline TAxisBoxKind BoxKindOf(const TCustomAxisPrmBox& box) {
    return box.Kind();
}

}  // namespace vx::optform
