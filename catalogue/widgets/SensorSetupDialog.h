// The sensor catalogue editor: categories and their sensors in two lists, the fields of
// the shown category and sensor on two pages, import and export of sensor catalogue files
// and the factory catalogue restored. It edits a working copy; OK hands it to the box.
#pragma once

#include <QDialog>
#include <string>

#include "catalogue/widgets/SensorSetupHost.h"
#include "catalogue/widgets/SensorSetupModel.h"
#include "catalogue/widgets/SetupList.h"
#include "catalogue/widgets/SetupPrompts.h"
#include "catalogue/widgets/SetupWidgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace vx {

class TSensorBoxSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSensorBoxSetupDialog(QWidget* parent = nullptr);
    ~TSensorBoxSetupDialog() override;

    void SetSensorBox(ISensorSetupHost* box) { box_ = box; }
    void SetSensorItem(ISensorSetupItem* item) { item_ = item; }
    ISensorSetupHost* SensorBox() const { return box_; }
    ISensorSetupItem* SensorItem() const { return item_; }
    void SetPrompts(TSetupPrompts prompts) { prompts_ = std::move(prompts); }
    void SetSelectHook(TSensorSelectHook hook) { select_ = std::move(hook); }

    // Prepares the working copy and shows the dialog without waiting; false (nothing shown)
    // without a sensor box.
    bool Start();
    int exec() override;
    void done(int result) override;

    const TSensorSetupModel& Model() const { return model_; }
    int TextWidth() const { return textWidth_; }

private:
    void BuildControls();
    void Prepare();
    // Lists and pages from the model; pages only when their entry changed or force is set.
    void Refresh(bool forcePages);
    void FillCategoryPage();
    void FillSensorPage();
    void ShowOutputControls(bool linear);
    void UpdateUnitLabels();
    void CategoryChanged(bool nameChanged);
    void SensorChanged(TSensorSource source, QObject* sender);
    void OpenPicture(bool forCategory);
    void SavePicture(TSetupPictureBox* box);
    void DeleteCategory();
    void DeleteSensor();
    void Import();
    void Export();
    void Restore();
    void Accept();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TSensorSetupModel model_;
    ISensorSetupHost* box_ = nullptr;
    ISensorSetupItem* item_ = nullptr;
    TSetupPrompts prompts_;
    TSensorSelectHook select_;
    TSetupDrag drag_;
    int textWidth_ = 0;
    bool fillingCategory_ = false;
    bool fillingSensor_ = false;
    int pageCat_ = -2, pageSensor_ = -2;  // entries the pages show
    std::string pictureFolder_, catalogueFolder_;
    TClickModifiers* modifiers_ = nullptr;

    TSetupList* lbCategory_ = nullptr;
    TSetupList* lbSensor_ = nullptr;
    QToolButton *btCategoryAdd_ = nullptr, *btCategoryDel_ = nullptr, *btCategoryMoveUp_ = nullptr,
                *btCategoryMoveDown_ = nullptr;
    QToolButton *btSensorAdd_ = nullptr, *btSensorDel_ = nullptr, *btSensorMoveUp_ = nullptr,
                *btSensorMoveDown_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* categoryPage_ = nullptr;
    QWidget* sensorPage_ = nullptr;
    QLineEdit *edCategoryName_ = nullptr, *edCategoryHint_ = nullptr;
    QCheckBox* cbCategoryVisible_ = nullptr;
    TSetupPictureBox* imCategoryImage_ = nullptr;
    QPushButton* btCategoryImage_ = nullptr;
    QLineEdit *edSensorName_ = nullptr, *edSensorHint_ = nullptr, *edSensorDimension_ = nullptr;
    QCheckBox* cbSensorVisible_ = nullptr;
    QComboBox *cbSensorCategory_ = nullptr, *cbSensorPrefix_ = nullptr;
    QRadioButton *rbSensorLimiting_ = nullptr, *rbSensorLinear_ = nullptr;
    QLineEdit *edSensorMinIn_ = nullptr, *edSensorMaxIn_ = nullptr, *edSensorMinOut_ = nullptr,
              *edSensorMaxOut_ = nullptr, *edSensorXShift_ = nullptr;
    QLabel *lbMinInUnit_ = nullptr, *lbMaxInUnit_ = nullptr;
    std::vector<QWidget*> outputControls_;
    QCheckBox* cbSensorPowering_ = nullptr;
    TSetupPictureBox* imSensorImage_ = nullptr;
    QPushButton* btSensorImage_ = nullptr;
    QPushButton *btLoad_ = nullptr, *btSave_ = nullptr, *btRestore_ = nullptr, *btOk_ = nullptr,
                *btCancel_ = nullptr;
};

}  // namespace vx
