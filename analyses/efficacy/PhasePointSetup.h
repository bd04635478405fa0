// The phase point set-up dialog TPhasePointSetupDialog: which values a phase point's text
// shows, its remark, the corner of its text and its background. The opener copies the point,
// the defaults for new points and every point of the same window into plain records, runs
// the dialog and copies them back whatever the result: "Использовать по умолчанию" and
// "Применить ко всем" take effect at once and stay when the dialog is then cancelled.
#pragma once

#include <QDialog>
#include <vector>

#include "analyses/efficacy/PhasePointSetupModel.h"
#include "app/PointDialogParts.h"

class QCheckBox;

namespace vx {

struct TPhasePointSetupContext {
    TPhasePointFields* Point = nullptr;         // the point edited
    TPhasePointFields* Defaults = nullptr;      // the defaults for new points
    std::vector<TPhasePointFields*> AllPoints;  // every point of the same window
    bool ShowHint = true;
};

// The controls every point dialog has come from TPointDialogParts.
class TPhasePointSetupDialog final : public QDialog, public TPointDialogParts {
public:
    TPhasePointSetupDialog(const TPhasePointSetupContext& context, QWidget* owner = nullptr);

    QCheckBox *cbShowAxisValueT = nullptr, *cbShowAxisValueA = nullptr, *cbShowAxisValueZ = nullptr,
              *cbShowAxisValueR = nullptr, *cbShowRemark = nullptr;

    TPointForm Form() const;
    void SetForm(const TPointForm& form);

    void btOkClick();
    void btAllClick();
    void btDefaultClick();

private:
    void BuildControls();

    TPhasePointSetupContext context_;
};

}  // namespace vx
