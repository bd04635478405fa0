// The car-list window: edits private copies of the cars and hands them back on OK, the
// selected one becoming the current car (code 8). Modal, fixed size, created on first use
// and kept to the end of the program.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "app/SelectCarModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace vx {

class TCarListUnit;
class TFramedComboBox;
class TSpinEdit;

class TfmSelectCar final : public QDialog {
    Q_OBJECT
public:
    explicit TfmSelectCar(TCarListUnit& unit, QWidget* parent = nullptr);
    ~TfmSelectCar() override;

    // Shows the window modally; returns when it closes.
    void ShowModal();
    // The hint option of the main options.
    void ApplyOptions();
    // The texts, when the program's language changed since they were last applied.
    void UpdateLanguageTexts();

    // Asks before a car is deleted; true for Yes. A message box unless replaced.
    std::function<bool(const QString& name)> ConfirmDelete;

    const TSelectCarModel& Model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillList();
    void ShowFields();
    void ChangePrm();
    void LayOutPolarity(int count);
    TCarFields ReadFields() const;

    void btAddClick();
    void btDelClick();
    void btDefClick();
    void btMoveClick(bool up);
    void btOkClick();

    TCarListUnit& unit_;
    TSelectCarModel model_;
    bool updating_ = false;

    QListWidget* lbList = nullptr;
    QLabel* lbInfo = nullptr;
    QLineEdit* edCar = nullptr;
    TSpinEdit* seRpmIdle = nullptr;
    TSpinEdit* seRpmIdleD = nullptr;
    QComboBox* cbIgnitionType = nullptr;
    TSpinEdit* seSparkAngle = nullptr;
    TFramedComboBox* cbCylinderOrder = nullptr;
    QWidget* pnPolarity = nullptr;
    std::array<QLabel*, 12> lbSparkPolarity{};
    TSpinEdit* seToothCount = nullptr;
    TSpinEdit* seToothSkip = nullptr;
    TSpinEdit* seToothTdp = nullptr;
    TSpinEdit* seOC = nullptr;
    TSpinEdit* seOO = nullptr;
    TSpinEdit* seCO = nullptr;
    TSpinEdit* seCC = nullptr;
    TSpinEdit* seValveCount = nullptr;
    QCheckBox* cbVvt = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDel = nullptr;
    QPushButton* btDef = nullptr;
    QPushButton* btMoveUp = nullptr;
    QPushButton* btMoveDown = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    // The label of each edit, which takes the edit's hint.
    std::vector<std::pair<QLabel*, QWidget*>> captions_;
};

}  // namespace vx
