// The catalogue select dialogs: before a catalogue is exported or an imported one merged,
// the user ticks the entries concerned in two owner-drawn lists (categories, and the
// entries of the current category). The sensor and option forms differ only in their
// texts, their data and the initial ticks.
#pragma once

#include <QDialog>
#include <string>

#include "catalogue/Records.h"
#include "catalogue/widgets/SelectModel.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace vx {

class TSensorBox;
class TOptionBox;

class TCatalogueSelectDialog : public QDialog {
public:
    struct TTexts {
        const char* ItemCaption;
        const char* CtgrHint;
        const char* ItemHint;
        const char* SelectAllHint;
        const char* DeselectHint;
    };
    TCatalogueSelectDialog(const TTexts& texts, QWidget* parent);

    // Row height: the box's ImageHeight + 4; textWidth with it gives the name column's end.
    int ImageHeight = 24;
    int TextWidth = 100;

    // Fills the lists from the model's categories (the first one shown).
    void Prepare(std::vector<TSelectCategory> categories);
    // Shows the dialog modally with the caption; true after OK.
    bool Execute(const std::string& caption);

    const TCatalogueSelectModel& Model() const { return model_; }
    QListWidget* CategoryList() const { return lbCtgr_; }
    QListWidget* ItemList() const { return lbItem_; }
    QPushButton* OkButton() const { return btOk_; }
    QPushButton* CancelButton() const { return btCancel_; }
    QPushButton* SelectAllButton() const { return btSelectAll_; }
    QPushButton* DeselectButton() const { return btDeselect_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CategoryChanged();
    void FillItems();
    void Redraw();

    TCatalogueSelectModel model_;
    QLabel* lbCtgrCaption_;
    QLabel* lbItemCaption_;
    QListWidget* lbCtgr_;
    QListWidget* lbItem_;
    QPushButton* btSelectAll_;
    QPushButton* btDeselect_;
    QPushButton* btOk_;
    QPushButton* btCancel_;
};

class TSensorBoxSelectDialog final : public TCatalogueSelectDialog {
public:
    explicit TSensorBoxSelectDialog(QWidget* parent = nullptr);
    // Inputs before showing: the catalogue, the box (row height) and the text width.
    void SetInputs(const TCategorys& data, const TSensorBox& box, int textWidth);
    TSensorCheck Selection() const { return Model().Selection(); }
};

class TOptionBoxSelectDialog final : public TCatalogueSelectDialog {
public:
    explicit TOptionBoxSelectDialog(QWidget* parent = nullptr);
    void SetInputs(const TCtgrOptns& data, const TOptionBox& box, int textWidth);
    TOptionCheck Selection() const { return Model().Selection(); }
};

}  // namespace vx
