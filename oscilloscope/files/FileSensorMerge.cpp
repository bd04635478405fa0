/*
 * Settles which catalogue sensor a channel of a data file ends up with. MergeFileSensor looks the
 * channel's ID up in the file's own list, then searches the catalogue by ID and after that by
 * conversion, and adds an entry only when both searches fail. The ID is passed by reference and is
 * rewritten just where another sensor takes over, so a caller can hand it to FindCatalogueSensor
 * afterwards.
 */
#include "oscilloscope/files/FileSensorMerge.h"

#include <algorithm>

#include "catalogue/Edits.h"
#include "core/general/General.h"

namespace vx {

namespace {

constexpr std::size_t kNameCapacity = 100;

// Characters of a UTF-8 text (the catalogue's capacities count characters).
std::size_t CharCount(const std::string& s) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a Cyrillic letter of two
    // bytes counts once: "Темп" is 8 bytes and 4 characters.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

bool AddToTemp(TCategorys& catalogue, TSensorData sensor) {
    auto it = std::find_if(catalogue.begin(), catalogue.end(),
                           [](const TCategoryData& c) { return c.ID == kTempCategoryID; });
    if (it == catalogue.end()) {
        // The limits are checked before each append, so a full catalogue is refused rather than
        // overrun.
        if (catalogue.size() >= kMaxCategories) return false;
        TCategoryData temp;
        temp.Name = kTempCategoryName;
        temp.ID = kTempCategoryID;
        temp.Visible = 0;
        catalogue.push_back(std::move(temp));
        it = catalogue.end() - 1;
    }
    if (it->Sensors.size() >= kMaxSensors) return false;
    sensor.Category = kTempCategoryID;
    sensor.Picture.reset();
    it->Sensors.push_back(std::move(sensor));
    return true;
}

}  // namespace

bool SameSensorConversion(const TSensorData& a, const TSensorData& b) {
    if (a.Conversion != b.Conversion || a.MinIn != b.MinIn || a.MaxIn != b.MaxIn ||
        a.Prefix != b.Prefix || a.Unit != b.Unit || a.Powering != b.Powering ||
        a.XShift != b.XShift)
        return false;
    // With a limiting conversion two sensors count as alike even when MinOut or MaxOut differ.
    return a.Conversion == 0 || (a.MinOut == b.MinOut && a.MaxOut == b.MaxOut);
}

bool MergeFileSensor(std::string& id, const std::vector<TSensorData>& fileSensors,
                     TCategorys& catalogue, bool renameIdOpt) {
    if (id == DefaultSensor().ID || fileSensors.empty()) return false;
    const auto f = std::find_if(fileSensors.begin(), fileSensors.end(),
                                [&](const TSensorData& s) { return s.ID == id; });
    if (f == fileSensors.end()) return false;
    const TSensorData& file = *f;

    // Position of the sensor that has the file's ID but converts differently; -1 while there is
    // none.
    int conflictC = -1, conflictS = -1;
    for (std::size_t c = 0; c < catalogue.size() && conflictC < 0; ++c)
        for (std::size_t s = 0; s < catalogue[c].Sensors.size(); ++s) {
            const TSensorData& known = catalogue[c].Sensors[s];
            if (known.ID != id) continue;
            if (SameSensorConversion(known, file)) return false;
            conflictC = static_cast<int>(c);
            conflictS = static_cast<int>(s);
            break;
        }
    // A sensor under another ID that converts alike will do: the channel is pointed at it and the
    // catalogue stays as it is.
    for (const TCategoryData& c : catalogue)
        for (const TSensorData& s : c.Sensors)
            if (SameSensorConversion(s, file)) {
                id = s.ID;
                return false;
            }

    // When renaming is off or the copy can't be made, control falls through to the Temp category
    // below.
    if (conflictC >= 0 && renameIdOpt && AddSensorCopy(catalogue, conflictC, conflictS)) {
        TSensors& list = catalogue[static_cast<std::size_t>(conflictC)].Sensors;
        // The copy was appended: it goes right after the sensor it copies.
        std::rotate(list.begin() + conflictS + 1, list.end() - 1, list.end());
        TSensorData& copy = list[static_cast<std::size_t>(conflictS) + 1];
        if (CharCount(copy.Name) < kNameCapacity) copy.Name += "_";
        copy.Conversion = file.Conversion;
        copy.MinIn = file.MinIn;
        copy.MaxIn = file.MaxIn;
        copy.MinOut = file.MinOut;
        copy.MaxOut = file.MaxOut;
        copy.Prefix = file.Prefix;
        copy.Unit = file.Unit;
        copy.Powering = file.Powering;
        copy.XShift = file.XShift;
        id = copy.ID;
        return true;
    }
    TSensorData added = file;
    // The ID is already taken by the conflicting sensor, and a lookup by ID stops at the first
    // match, so the added one needs an ID of its own.
    if (conflictC >= 0) added.ID = NewGuidHex();
    if (!AddToTemp(catalogue, added)) return false;
    id = added.ID;
    return true;
}

// The pointer leads into the category's sensor list, so adding or moving sensors there can leave
// it dangling; null when no sensor has the ID.
TSensorData* FindCatalogueSensor(TCategorys& catalogue, const std::string& id) {
    for (TCategoryData& c : catalogue)
        for (TSensorData& s : c.Sensors)
            if (s.ID == id) return &s;
    return nullptr;
}

}  // namespace vx
