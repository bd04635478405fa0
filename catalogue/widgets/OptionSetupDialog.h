// The workspace option catalogue editor: option categories and their options in two lists,
// the fields of the shown entries on two pages with the window list of an option's
// settings file, the default settings file, import and export of option lists and packs,
// and the factory catalogue restored. It edits a working copy; OK hands it to the box.
#pragma once

#include <QDialog>
#include <string>

#include "catalogue/widgets/OptionSetupHost.h"
#include "catalogue/widgets/OptionSetupModel.h"
#include "catalogue/widgets/SetupList.h"
#include "catalogue/widgets/SetupPrompts.h"
#include "catalogue/widgets/SetupWidgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vx {

class TWindowListBox;

class TOptionBoxSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOptionBoxSetupDialog(QWidget* parent = nullptr);
    ~TOptionBoxSetupDialog() override;

    void SetOptionBox(IOptionSetupHost* box) { box_ = box; }
    IOptionSetupHost* OptionBox() const { return box_; }
    void SetPrompts(TSetupPrompts prompts) { prompts_ = std::move(prompts); }
    void SetSelectHook(TOptionSelectHook hook) { select_ = std::move(hook); }

    // Prepares the working copy and shows the dialog without waiting; false (nothing shown)
    // without an option box.
    bool Start();
    int exec() override;
    void done(int result) override;
    void reject() override;

    const TOptionSetupModel& Model() const { return model_; }
    const TWindowList& Windows() const { return windows_; }
    // False after a pack import until the dialog closes with OK.
    bool CanCancel() const { return canCancel_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildControls();
    void BuildOptionPage();
    void Prepare();
    void Refresh(bool forcePages);
    void FillCategoryPage();
    void FillOptionPage();
    void FillWindowList();
    void ShowWindowList();
    void CategoryChanged(bool nameChanged);
    void OptionChanged(QObject* sender);
    void WindowTicked(int row, bool checked);
    void WindowRightClick(int row);
    void OpenPicture(bool forCategory);
    void SavePicture(TSetupPictureBox* box);
    void BrowseSettings(QLineEdit* edit);
    void DeleteCategory();
    void DeleteOption();
    void Import();
    void Export();
    void Restore();
    void Accept();
    std::string ProgramDir() const;

    TOptionSetupModel model_;
    TWindowList windows_;
    IOptionSetupHost* box_ = nullptr;
    TSetupPrompts prompts_;
    TOptionSelectHook select_;
    TSetupDrag drag_;
    TClickModifiers* modifiers_ = nullptr;
    bool fillingCategory_ = false;
    bool fillingOption_ = false;
    bool canCancel_ = true;
    int pageCat_ = -2, pageOption_ = -2;
    std::string pictureFolder_, catalogueFolder_, settingsFolder_;

    TSetupList* lbCategory_ = nullptr;
    TSetupList* lbOption_ = nullptr;
    QToolButton *btCategoryAdd_ = nullptr, *btCategoryDel_ = nullptr, *btCategoryMoveUp_ = nullptr,
                *btCategoryMoveDown_ = nullptr;
    QToolButton *btOptionAdd_ = nullptr, *btOptionDel_ = nullptr, *btOptionMoveUp_ = nullptr,
                *btOptionMoveDown_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* categoryPage_ = nullptr;
    QWidget* optionPage_ = nullptr;
    QLineEdit *edCategoryName_ = nullptr, *edCategoryHint_ = nullptr;
    QCheckBox* cbCategoryVisible_ = nullptr;
    TSetupPictureBox* imCategoryImage_ = nullptr;
    QPushButton* btCategoryImage_ = nullptr;
    QLineEdit *edOptionName_ = nullptr, *edOptionHint_ = nullptr, *edOptionFile_ = nullptr;
    QCheckBox* cbOptionVisible_ = nullptr;
    QComboBox* cbOptionCategory_ = nullptr;
    QPushButton* btOptionFile_ = nullptr;
    TWindowListBox* cbWindow_ = nullptr;
    TSetupPictureBox* imOptionImage_ = nullptr;
    QPushButton* btOptionImage_ = nullptr;
    QLabel* lbFileDefault_ = nullptr;
    QLineEdit* edFileDefault_ = nullptr;
    QPushButton* btFileDefault_ = nullptr;
    QPushButton *btLoad_ = nullptr, *btSave_ = nullptr, *btRestore_ = nullptr, *btOk_ = nullptr,
                *btCancel_ = nullptr;
};

}  // namespace vx
