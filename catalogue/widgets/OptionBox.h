// The workspace option selector: a selector button with its own catalogue of workspace
// options. Its arrow opens a menu of option categories and options, then a default entry
// and a setup entry; choosing an entry makes that option's settings file current and fires
// OnChange, on which the owner applies the workspace. It also carries the events through
// which packs reach the sensor catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/Pack.h"
#include "catalogue/Records.h"
#include "catalogue/widgets/CatalogueMenu.h"
#include "catalogue/widgets/CatalogueSave.h"
#include "catalogue/widgets/OptionSetupHost.h"
#include "catalogue/widgets/SensorButton.h"
#include "toolkit/Menus.h"

namespace vx {

class TOptionBox : public TSensorButton, public IOptionSetupHost {
public:
    explicit TOptionBox(QWidget* parent = nullptr);
    ~TOptionBox() override;

    std::string ProgramDir;  // relative names are taken from here
    std::string DataFileName, RestoreFileName;
    std::string BaseRelDir;   // imported settings files from outside the program folder
    std::string SettingsDir;  // folder last used for choosing settings files
    std::string DefaultFile;  // settings file of the default entry
    std::string MenuDefaultName = "По умолчанию";
    std::string MenuDefaultHint = "Настройки по умолчанию";
    std::string FilePath(const std::string& name) const;

    // Reads the option catalogue; the display is left as it is.
    void Load();
    std::uint8_t FileVersion() const { return fileVersion_; }
    const TCtgrOptns& Data() const { return data_; }
    // A deep copy; clears the choice and marks the menu.
    void SetData(const TCtgrOptns& data) override;

    // What the catalogue editor asks of its box.
    const TCtgrOptns& GetData() const override { return data_; }
    int SelectedCategory() const override { return selCategory_; }
    int SelectedOption() const override { return selOption_; }
    std::string DefaultSettingsFile() const override { return DefaultFile; }
    void SetDefaultSettingsFile(const std::string& name) override { DefaultFile = name; }
    std::string SettingsFolder() const override { return SettingsDir; }
    void SetSettingsFolder(const std::string& folder) override { SettingsDir = folder; }
    std::string RestoreFile() const override { return RestoreFileName; }
    int TextWidth() const override { return width(); }

    // ---- Choice ----
    int SelCategory() const { return selCategory_; }
    int SelOption() const { return selOption_; }
    const std::string& CurrentFile() const { return currentFile_; }
    bool HasSelection(bool allowDefault) const;
    void UpdateDisplay();
    void ClearSelection();
    // Makes the settings file current (OnChange); a missing one clears the choice and tells
    // the user.
    void Select(const std::string& file);
    // position = category x 65536 + option.
    void OptionChosen(std::uint32_t position);
    void SelectDefault();
    const std::string& UntitledName() const { return untitledName_; }
    void SetUntitledName(const std::string& text);
    const std::string& UntitledHint() const { return untitledHint_; }
    void SetUntitledHint(const std::string& text);
    // The error box (caption, text); by default a message box without owner window.
    std::function<void(const std::string& caption, const std::string& text)> ShowError;

    // ---- Menu ----
    int ImageHeight() const override { return painter_.ImageHeight; }
    void SetImageHeight(int value);
    int ImageWidth() const { return painter_.ImageWidth; }
    void SetImageWidth(int value);
    TPopupMenu& Menu() { return *menu_; }
    bool MenuDirty() const { return menuDirty_; }
    void RebuildMenu();
    TMenuPlacement PrepareDropDown(TSize screen);
    TMenuEstimate LastEstimate() const { return estimate_; }
    void DropDown() override;
    // Opens the one option catalogue editor of the run for this box; a set hook is called
    // instead.
    void OpenSetup();
    std::function<void(TOptionBox& box)> OnOpenSetup;

    // ---- Packs ----
    TGetLinkBoxEvent OnGetLinkBox;
    TGetPackDataEvent OnGetPackData;
    TGetPackCheckEvent OnGetPackCheck;
    // What an export or import of a pack needs of this box.
    TOptionBoxLink PackLink() const override;

    // ---- Saving (at the program's shutdown step) ----
    void SaveData();
    bool Saved() const { return saved_; }
    TSaveFileOps FileOps = DefaultSaveFileOps();

private:
    void ShowPicture(const TBitmap& picture);

    TCtgrOptns data_;
    std::string currentFile_;
    int selCategory_ = -1;
    int selOption_ = -1;
    std::string untitledName_;
    std::string untitledHint_;
    std::uint8_t fileVersion_ = 0;
    bool changed_ = false;
    bool saved_ = false;
    TBitmap shown_;
    std::unique_ptr<TPopupMenu> menu_;
    bool menuDirty_ = true;
    TCatalogueMenuPainter painter_;
    TMenuItem* separator_ = nullptr;
    TMenuItem* default_ = nullptr;
    TMenuItem* setup_ = nullptr;
    TMenuEstimate estimate_;
};

}  // namespace vx
