// What the point set-up dialogs have in common: the bold "Показывать" heading with its rule,
// where the text stands, the remark, the background colour and its check, the buttons
// "Использовать по умолчанию", "Применить ко всем", OK and "Отмена", and their layout
// around each dialog's own checks and grid.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Color.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vx {

class TColorEdit;

struct TPointDialogParts {
    QLabel* lbShow = nullptr;
    QFrame* brShow = nullptr;
    QLabel* lbCorner = nullptr;
    QComboBox* cbCorner = nullptr;
    QLabel* lbRemark = nullptr;
    QLineEdit* edRemark = nullptr;  // holds a point remark's 64 characters at the most
    QLabel* lbColor = nullptr;
    TColorEdit* ceColor = nullptr;
    QCheckBox* cbBgDraw = nullptr;
    QPushButton* btDefault = nullptr;
    QPushButton* btAll = nullptr;
    QPushButton* btOk = nullptr;  // the dialog's default button
    QPushButton* btCancel = nullptr;
};

// What a point dialog's controls hold, the same for every point dialog. Show: the dialog's
// own checks in their order (the phase point's T, A, Z, Rpm and remark; the spectrogram
// point's X, Y, Z and remark).
struct TPointForm {
    std::vector<bool> Show;
    int Corner = 1;  // list row 0..3: top left, top right, bottom right, bottom left
    std::string Remark;
    TColor Color = clNone;  // clNone: "Цвет оси Z", the picture's colour under the point
    TColor DefaultColor = clNone;  // the colour edit's default entry
    bool BgDraw = true;
    bool operator==(const TPointForm&) const = default;
};

// The controls into a form and a form into the controls; checks are the dialog's own.
TPointForm ReadPointForm(const TPointDialogParts& parts, std::initializer_list<QCheckBox*> checks);
void ShowPointForm(const TPointDialogParts& parts, std::initializer_list<QCheckBox*> checks,
                   const TPointForm& form);

// The shared controls, children of the dialog, connected to nothing; noColorCaption names the
// colour list's "no colour" entry.
TPointDialogParts MakePointDialogParts(QDialog* dialog, std::string_view noColorCaption);

// A check box, a push button, and a right-aligned label whose hint its buddy shares.
QCheckBox* HintCheck(QWidget* parent, std::string_view text, std::string_view hint);
QPushButton* HintButton(QWidget* parent, std::string_view text, std::string_view hint);
QLabel* HintLabel(QWidget* parent, std::string_view text, std::string_view hint, QWidget* buddy);

// Tab order along the widgets as listed.
void SetTabChain(std::initializer_list<QWidget*> chain);

// The heading, the row of checks, the dialog's grid and the row of buttons, top to bottom.
void LayOutPointDialog(QDialog* dialog, const TPointDialogParts& parts,
                       std::initializer_list<QCheckBox*> checks, QGridLayout* grid);

}  // namespace vx
