// The small pieces every analysis window's shell builds with: the system's UTF-8 texts as
// Qt strings, the toolbar's speed buttons sized to their captions, and the Calc button.
#pragma once

#include <QString>
#include <string>

class QAbstractButton;
class QWidget;

namespace vx {

class TSpeedButton;

inline QString Q(const char* text) { return QString::fromUtf8(text); }
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// A window's toolbar buttons: 22 high, as wide as Padding + 7 pixels a caption character
// and at least Least; each window keeps the widths its toolbar was laid out for.
struct TToolButtons {
    int Least = 24;
    int Padding = 8;

    // group > 0: one of a group, all of which may be up when allowAllUp.
    TSpeedButton* operator()(QWidget* parent, const char* caption, const char* hint, int group,
                             bool allowAllUp = true) const;
    // The same with an object name.
    TSpeedButton* Named(QWidget* parent, const char* name, const char* caption, const char* hint,
                        int group, bool allowAllUp = true) const;
};

// The Calc button: "Анализ", or disabled with "Идет анализ…" while a run goes.
void ShowCalcRunning(QAbstractButton& button, bool running);

}  // namespace vx
