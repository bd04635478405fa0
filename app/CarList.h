// The car list and the current car (unit SelectCar): the list file "Options\Car.ini" (the
// older "Options\Ruler.ini" is read when it is missing), the default car, the unit's
// receiver of the broadcast and the car-list window. Code 8 announces every change of the
// current car; the windows that use car data read CurrentCar in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Broadcast.h"
#include "app/CarPrm.h"
#include "app/MainConfig.h"
#include "app/MainOptions.h"
#include "app/WindowUnit.h"
#include "platform/IniFile.h"
#include "toolkit/Menus.h"

namespace vx {

class TMenuEx;
class TfmSelectCar;

class TCarListUnit {
public:
    TCarListUnit(const TMainConfig& config, const TMainOptions& options, const TUnitTable& units);
    ~TCarListUnit();
    TCarListUnit(const TCarListUnit&) = delete;
    TCarListUnit& operator=(const TCarListUnit&) = delete;

    std::vector<TCarPrm> CarList;  // in file order
    TCarPrm CurrentCar = EmptyCar();
    int DefaultCarIndex = -1;
    // The list was read or edited since the car menu was last built.
    bool CarListChanged = false;

    // Empties the list and the current car, then reads the list file when there is one.
    void LoadCarList();
    // Writes the whole list to "Options\Car.ini"; false when that failed (callers go on).
    bool SaveCarList() const;
    // The default car becomes the current car (code 8); nothing without a valid default.
    void SelectDefaultCar();
    // Code 8.
    void BroadcastCar() const;

    // SelectCarNotify. With the window (code & 0x7F): 6 hint and options loaded, 7 hint,
    // 9 SaveCarList, 12 texts. Without it: 6 LoadCarList, 9 SaveCarList.
    void Notify(std::uint8_t code);

    // Fills the oscilloscope's car menu: "&Общее" with the standard firing orders
    // ("1-3-4-2" bold), a separator, then one item per car (the default car bold). Every
    // item gets onClick. Clears CarListChanged.
    void BuildCarMenu(TMenu& menu, const TMenuItem::TClickHandler& onClick);
    // A clicked item of that menu: a firing order makes the empty car with that order the
    // current car, a car item that car; then code 8. "&Общее" itself does nothing.
    void ApplyCarMenuItem(const TMenuItem& item);
    // The main window's menu painter, which gives the car menu the program's look; nullptr
    // until the main window exists.
    TMenuEx* MainMenuPainter = nullptr;

    // Creates the window on first use; true when it exists.
    bool CreateSelectCarForm();
    TfmSelectCar* Form() const { return form_.get(); }

    // The list file as a path of this system.
    std::string CarIniPath() const;
    std::string RulerIniPath() const;

    // The sections the cars are written to: the names as the file will give them back,
    // with " (2)", " (3)"... on a name that would fall into an earlier car's section.
    static std::vector<std::string> SectionNames(const std::vector<TCarPrm>& cars);
    static void WriteCar(IniFile& ini, const std::string& section, const TCarPrm& car,
                         bool isDefault);
    static TCarPrm ReadCar(const IniFile& ini, const std::string& section);

    const TMainConfig& Config() const { return config_; }
    const TMainOptions& Options() const { return options_; }
    // The window's settings-loaded flag and language check.
    bool FormOptionsLoaded = false;
    TLanguageCheck FormLanguage;

private:
    const TMainConfig& config_;
    const TMainOptions& options_;
    const TUnitTable& units_;
    std::unique_ptr<TfmSelectCar> form_;
};

}  // namespace vx
