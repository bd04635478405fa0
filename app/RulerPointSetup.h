// The ruler point setup dialog TRulerPointSetupDialog: the display settings of one
// reference point of the crank-angle ruler, or the ruler's defaults for points added later.
// The opener copies the point, the defaults and every point of the ruler into plain records,
// runs the dialog and copies them back whatever the result: "Использовать по умолчанию" and
// "Применить ко всем" take effect at once and stay when the dialog is then cancelled.
#pragma once

#include <QDialog>
#include <array>
#include <vector>

#include "app/PointDialogParts.h"
#include "app/RulerPointSetupModel.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TColorEdit;
class TNumberedComboBox;

struct TRulerPointSetupContext {
    TRulerPointFields* Point = nullptr;                  // nullptr: the defaults are edited
    TRulerPointFields* Defaults = nullptr;               // the ruler's defaults for new points
    std::vector<TRulerPointFields*> AllPoints;           // every point of the ruler
    std::array<TRulerAxisItem, kRulerPointAxes> Axes{};  // the channel caption edits' texts
    bool ShowHint = true;
};

// The controls every point dialog has come from TPointDialogParts.
class TRulerPointSetupDialog final : public QDialog, public TPointDialogParts {
    Q_OBJECT
public:
    TRulerPointSetupDialog(const TRulerPointSetupContext& context, QWidget* owner = nullptr);

    QCheckBox* cbShowAbsValue = nullptr;
    QCheckBox* cbShowRelValue = nullptr;
    QCheckBox* cbShowRemark = nullptr;
    QCheckBox* cbShowAxisValue = nullptr;
    QLabel* lbAxis = nullptr;
    TNumberedComboBox* cbAxis = nullptr;

    // What the controls hold now, and the controls set from a form.
    TRulerPointForm Form() const;
    void SetForm(const TRulerPointForm& form);

    void btDefaultClick();
    void btAllClick();
    void btOkClick();

private:
    void BuildControls();
    void FormShow();
    void ApplyToPoint();

    TRulerPointSetupContext context_;
};

}  // namespace vx
