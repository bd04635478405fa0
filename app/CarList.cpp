/*
 * Keeps the list of cars in memory and moves it to and from an ini file with one section per car,
 * named after the car. Notify drives it: while there is no window, a load code fills the list and
 * a save code writes it; once there is one, codes go to the window, except that saving still
 * writes the list. DefaultCarIndex is a position in CarList, so the two must change together.
 * Choosing the default car copies it to CurrentCar first and then notifies the units.
 */
#include "app/CarList.h"

#include <cmath>
#include <unordered_set>

#include "app/SelectCarForm.h"
#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "platform/WinPath.h"

namespace vx {
namespace {

// A name as the list file gives it back: characters cp1251 lacks become '?', line breaks
// blanks, blanks around it dropped, at most 255 characters.
std::string AsReadBack(std::string_view name) {
    std::string s = Cp1251ToUtf8(Utf8ToCp1251(name));
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    // The cast matters: where char is signed, UTF-8 bytes from 0x80 up would be negative, count as
    // blanks and be trimmed away.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return CutChars(std::string_view(s).substr(b, e - b), kCarNameLength);
}

}  // namespace

TCarListUnit::TCarListUnit(const TMainConfig& config, const TMainOptions& options,
                           const TUnitTable& units)
    : config_(config), options_(options), units_(units) {}

// Defaulted here, where SelectCarForm.h makes TfmSelectCar a complete type, which destroying form_
// needs.
TCarListUnit::~TCarListUnit() = default;

// An empty result means the path could not be mapped; LoadCarList then tries the older file and
// SaveCarList returns false.
std::string TCarListUnit::CarIniPath() const {
    return ToLocalPath("Options\\Car.ini", config_.ProgramFolder).value_or(std::string());
}

std::string TCarListUnit::RulerIniPath() const {
    return ToLocalPath("Options\\Ruler.ini", config_.ProgramFolder).value_or(std::string());
}

// A missing key takes its value from EmptyCar, so a partly filled section still gives a complete
// record. The name has no key of its own: it is the section name.
TCarPrm TCarListUnit::ReadCar(const IniFile& ini, const std::string& section) {
    const TCarPrm e = EmptyCar();
    TCarPrm car;
    car.Name = CutChars(section, kCarNameLength);
    car.RpmIdle = ini.ReadFloat(section, "RpmIdle", e.RpmIdle);
    car.RpmIdleD = ini.ReadFloat(section, "RpmIdleD", e.RpmIdleD);
    car.IgnitionType = ini.ReadInteger(section, "IgnitionType", e.IgnitionType);
    car.SparkAngle = ini.ReadFloat(section, "SparkAngle", e.SparkAngle);
    car.CylinderOrder =
        CutValue(ini.ReadString(section, "CylinderOrder", e.CylinderOrder), kCylinderOrderLength);
    car.SparkPolar =
        CutValue(ini.ReadString(section, "SparkPolar", e.SparkPolar), kSparkPolarLength);
    car.ToothCount = ini.ReadInteger(section, "ToothCount", e.ToothCount);
    car.ToothSkip = ini.ReadInteger(section, "ToothSkip", e.ToothSkip);
    car.ToothTdp = ini.ReadInteger(section, "ToothTdp", e.ToothTdp);
    car.OC = ini.ReadFloat(section, "OC", e.OC);
    car.OO = ini.ReadFloat(section, "OO", e.OO);
    car.CO = ini.ReadFloat(section, "CO", e.CO);
    car.CC = ini.ReadFloat(section, "CC", e.CC);
    car.ValveCount = ini.ReadInteger(section, "ValveCount", e.ValveCount);
    car.Vvt = static_cast<std::uint8_t>(ini.ReadInteger(section, "Vvt", e.Vvt));
    return car;
}

void TCarListUnit::WriteCar(IniFile& ini, const std::string& section, const TCarPrm& car,
                            bool isDefault) {
    const auto writeFloat = [&](std::string_view key, double v) {
        // NaN is left out of the file; on the next load the missing key takes the EmptyCar value.
        if (!std::isnan(v)) ini.WriteFloat(section, key, v);
    };
    writeFloat("RpmIdle", car.RpmIdle);
    writeFloat("RpmIdleD", car.RpmIdleD);
    ini.WriteInteger(section, "IgnitionType", car.IgnitionType);
    writeFloat("SparkAngle", car.SparkAngle);
    ini.WriteString(section, "CylinderOrder", car.CylinderOrder);
    ini.WriteString(section, "SparkPolar", car.SparkPolar);
    ini.WriteInteger(section, "ToothCount", car.ToothCount);
    ini.WriteInteger(section, "ToothSkip", car.ToothSkip);
    ini.WriteInteger(section, "ToothTdp", car.ToothTdp);
    writeFloat("OC", car.OC);
    writeFloat("OO", car.OO);
    writeFloat("CO", car.CO);
    writeFloat("CC", car.CC);
    ini.WriteInteger(section, "ValveCount", car.ValveCount);
    ini.WriteInteger(section, "Vvt", car.Vvt);
    // Written for the default car only, as LoadCarList reads a missing key as false.
    if (isDefault) ini.WriteBool(section, "Default", true);
}

std::vector<std::string> TCarListUnit::SectionNames(const std::vector<TCarPrm>& cars) {
    std::vector<std::string> names;
    std::unordered_set<std::string> used;  // upper-cased, as the file matches sections
    for (const TCarPrm& car : cars) {
        // Names are compared in the form the file will return. Two names that differ only in
        // characters cp1251 lacks both turn into question marks and would otherwise share one
        // section.
        const std::string base = AsReadBack(car.Name);
        std::string name = base;
        for (int k = 2; used.count(Utf8UpperCase(name)) != 0; ++k) {
            const std::string suffix = " (" + std::to_string(k) + ")";
            // The base is shortened before the suffix is added, so the final cut cannot remove the
            // number: for " (2)" 251 characters remain. "Golf", "golf", "GOLF" become "Golf",
            // "golf (2)", "GOLF (3)".
            name = AsReadBack(CutChars(base, kCarNameLength - suffix.size()) + suffix);
        }
        used.insert(Utf8UpperCase(name));
        names.push_back(name);
    }
    return names;
}

void TCarListUnit::LoadCarList() {
    CurrentCar = EmptyCar();
    DefaultCarIndex = -1;
    CarList.clear();
    // Set before the early return, so the list counts as changed even when no file is found and it
    // ends up empty.
    CarListChanged = true;

    std::string path = CarIniPath();
    // Existence alone decides: a Car.ini without sections gives an empty list and does not fall
    // back to Ruler.ini. Since SaveCarList writes only Car.ini, the older file is no longer read
    // once a save has succeeded.
    const bool current = !path.empty() && FileExists(path);
    if (!current) path = RulerIniPath();
    if (path.empty() || !FileExists(path)) return;
    const IniFile ini(path);
    for (const std::string& section : ini.ReadSections()) {
        // The car is added before its mark is read, hence size - 1 as its index; if several
        // sections are marked, the last one wins.
        CarList.push_back(ReadCar(ini, section));
        // The older file never marks a default car.
        if (current && ini.ReadBool(section, "Default", false))
            DefaultCarIndex = static_cast<int>(CarList.size()) - 1;
    }
}

bool TCarListUnit::SaveCarList() const {
    const std::string path = CarIniPath();
    if (path.empty()) return false;
    // Starts from an empty ini, not from the file on disk, so sections of removed cars and keys
    // left out by WriteCar do not survive a save.
    IniFile ini;
    const std::vector<std::string> names = SectionNames(CarList);
    for (std::size_t i = 0; i < CarList.size(); ++i)
        WriteCar(ini, names[i], CarList[i], static_cast<int>(i) == DefaultCarIndex);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) ForceDir(path.substr(0, slash + 1));
    return WriteFileAtomic(path, ini.SaveToText());
}

void TCarListUnit::SelectDefaultCar() {
    // Without a valid default, CurrentCar stays as it was and no notice goes out.
    if (DefaultCarIndex < 0 || DefaultCarIndex >= static_cast<int>(CarList.size())) return;
    CurrentCar = CarList[static_cast<std::size_t>(DefaultCarIndex)];
    BroadcastCar();
}

void TCarListUnit::BroadcastCar() const {
    // Only the code is sent, so CurrentCar must be set before this call.
    units_.NotifyAll(ncode::CarChosen);
}

void TCarListUnit::Notify(std::uint8_t code) {
    if (form_) {
        // The top bit is masked off, so 0x81 is handled like 0x01.
        switch (code & 0x7F) {
            case ncode::LoadSettings:
                // With a window present this code applies options only; CarList is not read again,
                // which keeps unsaved changes to it.
                form_->ApplyOptions();
                FormOptionsLoaded = true;
                break;
            case ncode::OptionsApplied:
                form_->ApplyOptions();
                break;
            // The list is written whether the window was ever opened or not.
            case ncode::SaveSettings:
                SaveCarList();
                break;
            case ncode::LanguageChanged:
                form_->UpdateLanguageTexts();
                break;
            default:
                break;
        }
        return;
    }
    switch (code) {
        case ncode::LoadSettings:
            LoadCarList();
            break;
        case ncode::SaveSettings:
            SaveCarList();
            break;
        default:
            break;
    }
}

bool TCarListUnit::CreateSelectCarForm() {
    // A second call keeps the existing window. From the first call on, Notify takes its window
    // branch.
    if (!form_) form_ = std::make_unique<TfmSelectCar>(*this);
    return form_ != nullptr;
}

}  // namespace vx
