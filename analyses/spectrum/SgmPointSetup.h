// The spectrogram point's dialog TSgmPointSetupDialog: what the point shows, where its text
// stands, its remark and background, the point defaults, all points at once, and copies of
// the point along X at a step.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "analyses/spectrum/SgmPointForm.h"
#include "app/PointDialogParts.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TColorEdit;

struct TSgmPointSetupContext {
    TSpaPointRecord* Point = nullptr;
    TSpaPointDefaults* Defaults = nullptr;
    // Every point of the chart (copies made meanwhile included).
    std::function<std::vector<TSpaPointRecord*>()> AllPoints;
    bool Degrees = false;  // the bar shows crank degrees
    int Cylinders = 0;     // of the ruler's firing order
    int Exponent = 0;      // the bar's SI exponent in time format
    bool ShowHint = true;
    std::function<void()> Beep;
    std::function<void()> Repaint;
    // Copies of the point step apart (X units); numbered: by cylinder.
    std::function<void(double step, bool numbered)> Copy;
};

// The controls every point dialog has come from TPointDialogParts.
class TSgmPointSetupDialog final : public QDialog, public TPointDialogParts {
public:
    TSgmPointSetupDialog(const TSgmPointSetupContext& context, QWidget* owner = nullptr);

    QCheckBox *cbShowX = nullptr, *cbShowY = nullptr, *cbShowZ = nullptr, *cbShowRem = nullptr;
    QLabel* lbStep = nullptr;
    QLineEdit* seStep = nullptr;
    QPushButton* btCopy = nullptr;

    TPointForm Form() const;
    void SetForm(const TPointForm& form);

    void btOkClick();
    void btDefaultClick();
    void btAllClick();
    // ctrl: Ctrl held (numbering by cylinder in degree format).
    void btCopyClick(bool ctrl);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FormShow();

    TSgmPointSetupContext context_;
    bool releaseCtrl_ = false;  // Ctrl held at the latest release on btCopy
};

}  // namespace vx
