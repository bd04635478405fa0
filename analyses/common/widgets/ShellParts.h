// The small pieces every analysis window's shell builds with: the system's UTF-8 texts as
// Qt strings, the toolbar's speed buttons sized to their captions, the window's column
// under its toolbar, and the Calc button.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QVBoxLayout;
class QWidget;

namespace vx {

class TSpeedButton;

inline QString Q(const char* text) {
    return QString::fromUtf8(text);
}
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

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

// The window's column: no margins, no spacing, the toolbar on top (named when name is
// given, built by the window); the rest of the window goes below it.
QVBoxLayout* ToolbarColumn(QWidget& window, const char* toolbarName,
                           const std::function<void(QWidget* toolbar)>& buildToolbar);

// A control bar's grid: each control beside its label in the next two columns of its row,
// both with the hint. The controls are kept narrow (at most maxWidth; a combo needs no
// more than comboChars characters and takes the width of its texts where the row has room),
// so that the docked window fits a main window of its first-start size.
struct TControlGrid {
    TControlGrid(QWidget* panel, int maxWidth, int comboChars);
    void Add(const char* label, QWidget* control, const char* hint, int row = 0);

    QWidget* Panel;
    QGridLayout* Grid;
    int MaxWidth, ComboChars;
    int Column = 0;  // the next free column of the row being filled
};

// A list in a control row: as wide as its widest text where the row has room, down to
// leastChars characters where it has not (so the row never asks for more than that).
void FitComboToTexts(QComboBox& combo, int leastChars);

// A list never narrower than its widest text, as its texts change: the row or the group
// around it wraps instead.
void HoldComboToTexts(QComboBox& combo);

// The Calc button: "Анализ", or disabled with "Идет анализ…" while a run goes.
void ShowCalcRunning(QAbstractButton& button, bool running);

}  // namespace vx
