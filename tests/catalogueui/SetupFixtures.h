// Small catalogues and hosts for the editor tests.
#pragma once

#include <string>

#include "catalogue/Records.h"
#include "catalogue/widgets/OptionSetupHost.h"
#include "catalogue/widgets/SensorSetupHost.h"

namespace vx {

// categories x sensors, named "Категория c" and "Датчик c.s", each sensor with its own ID.
inline TCategorys MakeSetupCatalogue(int categories, int sensors) {
    // Sized up front, so every category already exists and is filled in place; with sensors at 0
    // each one still gets its name and ID, with an empty sensor list.
    TCategorys cats(static_cast<std::size_t>(categories));
    for (int c = 0; c < categories; ++c) {
        TCategoryData& cat = cats[static_cast<std::size_t>(c)];
        cat.Name = "Категория " + std::to_string(c);
        // IDs start at 1 and are cut to eight bits: c = 254 gives 255, c = 255 wraps to 0, so they
        // stay distinct and non-zero only up to 255 categories.
        cat.ID = static_cast<std::uint8_t>(c + 1);
        for (int s = 0; s < sensors; ++s) {
            TSensorData d;
            d.Name = "Датчик " + std::to_string(c) + "." + std::to_string(s);
            char id[40];
            // Category and sensor index sit at opposite ends of 32 hex digits, so no pair repeats:
            // c = 1, s = 2 starts with 00000001 and ends with 0002. A larger s only widens the
            // tail, to 36 digits at most, which still fits the buffer.
            std::snprintf(id, sizeof id, "%08X00000000000000000000%04X", c, s);
            d.ID = id;
            // Reads the category's ID back, so that must be assigned before this loop.
            d.Category = cat.ID;
            cat.Sensors.push_back(d);
        }
    }
    return cats;
}

// Options get no ID here, only a name built from both indices, such as "Настройка 1.0" for the
// first option of the second group.
inline TCtgrOptns MakeSetupOptions(int categories, int options) {
    TCtgrOptns cats(static_cast<std::size_t>(categories));
    for (int c = 0; c < categories; ++c) {
        cats[static_cast<std::size_t>(c)].Name = "Группа " + std::to_string(c);
        for (int o = 0; o < options; ++o) {
            TOptionData d;
            d.Name = "Настройка " + std::to_string(c) + "." + std::to_string(o);
            cats[static_cast<std::size_t>(c)].Options.push_back(d);
        }
    }
    return cats;
}

class TFakeSensorHost : public ISensorSetupHost {
public:
    TCategorys Data;
    std::string Restore;
    std::string Dir;
    int SetDataCalls = 0;
    const TCategorys& GetData() const override { return Data; }
    // The counter tells a test whether data was written back at all, even when the new content
    // equals the old.
    void SetData(const TCategorys& data) override {
        Data = data;
        ++SetDataCalls;
    }
    std::string RestoreFile() const override { return Restore; }
    int ImageHeight() const override { return 24; }
    std::string ProgramFolder() const override { return Dir; }
};

class TFakeSensorItem : public ISensorSetupItem {
public:
    int Width = 150;
    std::string ID;
    bool Powering = false;
    int TextWidth() const override { return Width; }
    std::string SensorID() const override { return ID; }
    bool HasPowering() const override { return Powering; }
};

class TFakeOptionHost : public IOptionSetupHost {
public:
    TCtgrOptns Data;
    std::string Default;
    std::string Folder;
    std::string Restore;
    TOptionBoxLink Link;
    // -1 is no valid index into Data, so a test that needs a selection sets both.
    int Category = -1, Option = -1;
    int SetDataCalls = 0;
    const TCtgrOptns& GetData() const override { return Data; }
    void SetData(const TCtgrOptns& data) override {
        Data = data;
        ++SetDataCalls;
    }
    int SelectedCategory() const override { return Category; }
    int SelectedOption() const override { return Option; }
    std::string DefaultSettingsFile() const override { return Default; }
    // Overwrites the field its getter reads, without counting; only SetData is counted.
    void SetDefaultSettingsFile(const std::string& name) override { Default = name; }
    std::string SettingsFolder() const override { return Folder; }
    void SetSettingsFolder(const std::string& folder) override { Folder = folder; }
    std::string RestoreFile() const override { return Restore; }
    int ImageHeight() const override { return 24; }
    int TextWidth() const override { return 160; }
    TOptionBoxLink PackLink() const override { return Link; }
};

}  // namespace vx
