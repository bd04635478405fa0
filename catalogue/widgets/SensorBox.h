// The owner of the sensor catalogue at run time: loads the catalogue and the channel
// assignment, keeps the sensor buttons linked to it, shows the sensor menu for a button and
// writes both files back at the program's shutdown step (SaveData), through a backup and a
// temporary file. File names resolve against ProgramDir; no current folder is used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/Pack.h"
#include "catalogue/Records.h"
#include "catalogue/widgets/CatalogueMenu.h"
#include "catalogue/widgets/CatalogueSave.h"
#include "catalogue/widgets/SensorSetupHost.h"
#include "toolkit/Menus.h"

namespace vx {

class TSensorItem;

class TSensorBox final : public ISensorBoxLink, public ISensorSetupHost {
public:
    TSensorBox();
    // Leaves the buttons without a box; does not save (see SaveData).
    ~TSensorBox() override;
    TSensorBox(const TSensorBox&) = delete;
    TSensorBox& operator=(const TSensorBox&) = delete;

    std::string Name;        // part of the menu entries' names
    std::string ProgramDir;  // relative file names are taken from here
    std::string DataFileName, SetupFileName, RestoreFileName;
    // A name as the files are opened: absolute as it is, else under ProgramDir.
    std::string FilePath(const std::string& name) const;

    // Reads the channel assignment, then the catalogue, and resolves the buttons' IDs.
    // Missing or damaged files leave an empty catalogue, silently.
    void Load();
    bool IsLoaded() const { return loaded_; }
    std::uint8_t FileVersion() const { return fileVersion_; }

    const TCategorys& Data() const { return data_; }
    const TCategorys& GetData() const override { return data_; }
    // A deep copy, then Refresh.
    void SetData(const TCategorys& data) override;
    std::string RestoreFile() const override { return RestoreFileName; }
    // ProgramDir ending in '/'.
    std::string ProgramFolder() const override;
    // OnChange, every button looks its ID up again, the menu is rebuilt before next shown.
    void Refresh();

    const std::vector<TSensorItem*>& Items() const { return items_; }
    TSensorItem* OpenedFor() const { return openedFor_; }

    int ImageHeight() const override { return painter_.ImageHeight; }
    void SetImageHeight(int value);
    int ImageWidth() const { return painter_.ImageWidth; }
    void SetImageWidth(int value);

    // ---- Menu ----
    TPopupMenu& Menu() { return *menu_; }
    bool MenuDirty() const { return menuDirty_; }
    void RebuildMenu();
    // Steps of the drop-down before the menu is shown: OpenedFor, the entries' visibility and
    // texts, the estimate and the placement on a screen of that size.
    TMenuPlacement PrepareDropDown(TSensorItem* control, TSize screen);
    TMenuEstimate LastEstimate() const { return estimate_; }
    // Shows the sensor menu for the button (returns at once; a choice arrives later).
    void DropDown(TSensorItem* control);
    void SensorChosen(std::size_t category, std::size_t sensor);
    // Opens the one sensor catalogue editor of the run for this box and the button the menu
    // was opened for; a set hook is called instead.
    void OpenSetup();
    std::function<void(TSensorBox& box, TSensorItem* item)> OnOpenSetup;

    // ---- Saving ----
    // Once in the box's life: the channel assignment (10 tries) and the catalogue.
    void SaveData();
    bool Saved() const { return saved_; }
    TSaveFileOps FileOps = DefaultSaveFileOps();

    std::function<void()> OnCreate;
    std::function<void()> OnChange;

private:
    friend class TSensorItem;
    void Register(TSensorItem* item);
    void Unregister(TSensorItem* item);

    TCategorys data_;
    std::vector<TSensorItem*> items_;
    TSensorItem* openedFor_ = nullptr;
    bool loaded_ = false;
    bool saved_ = false;
    bool changed_ = false;
    std::uint8_t fileVersion_ = 0;
    std::unique_ptr<TPopupMenu> menu_;
    bool menuDirty_ = true;
    TCatalogueMenuPainter painter_;
    TMenuItem* separator_ = nullptr;
    TMenuItem* setup_ = nullptr;
    TMenuEstimate estimate_;
};

}  // namespace vx
