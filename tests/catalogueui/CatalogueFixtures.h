// Small catalogues for the catalogue window tests.
#pragma once

#include <string>

#include "catalogue/Records.h"

namespace vx::test {

// A 10 x 10 square, x and y from 3 to 12, on a 16 x 16 background. The bottom-left pixel keeps the
// background colour, which picture drawing treats as see-through, so color must differ from
// 0xFF00FF for the square to show.
inline TPicture Swatch(std::uint32_t color) {
    TPicture p(16, 16, 0xFF00FF);
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x) p.SetPixel(x, y, color);
    return p;
}

// Category, the output range and Visible are not set and keep their defaults.
inline TSensorData MakeSensor(const std::string& name, const std::string& id) {
    TSensorData s;
    s.Name = name;
    s.Hint = "Подсказка " + name;
    s.ID = id;
    s.Conversion = 1;
    s.MinIn = 0;
    s.MaxIn = 5;
    s.Unit = "В";
    s.Picture = Swatch(0x2080C0);
    return s;
}

// The three IDs must stay distinct, since tests look sensors up by ID.
inline const std::string kIdA = "0123456789ABCDEF0123456789ABCDEF";
inline const std::string kIdB = "FEDCBA9876543210FEDCBA9876543210";
inline const std::string kIdC = "00000000000000000000000000000001";

// "Давление" (A, hidden B), hidden "Пусто" without sensors, "Ток" (C).
inline TCategorys SensorCatalogue() {
    TCategorys cats(3);
    cats[0].Name = "Давление";
    cats[0].ID = 1;
    cats[0].Picture = Swatch(0x00A000);
    cats[0].Sensors = {MakeSensor("ДД-1", kIdA), MakeSensor("ДД-2", kIdB)};
    cats[0].Sensors[1].Visible = 0;
    cats[1].Name = "Пусто";
    cats[1].ID = 2;
    cats[1].Visible = 0;
    cats[2].Name = "Ток";
    cats[2].ID = 3;
    cats[2].Sensors = {MakeSensor("Клещи", kIdC)};
    return cats;
}

// The caller decides whether settingsFile exists on disk. No test should create "missing.ini", the
// file of the option named as lost. The second category is hidden although it holds an option.
inline TCtgrOptns OptionCatalogue(const std::string& settingsFile) {
    TCtgrOptns cats(2);
    cats[0].Name = "Бензин";
    cats[0].Options.resize(2);
    cats[0].Options[0].Name = "Зажигание";
    cats[0].Options[0].Hint = "Вторичное напряжение";
    cats[0].Options[0].SettingsFile = settingsFile;
    cats[0].Options[0].Picture = Swatch(0x0000C0);
    cats[0].Options[1].Name = "Пропавший";
    cats[0].Options[1].SettingsFile = "missing.ini";
    cats[1].Name = "Скрытая";
    cats[1].Visible = 0;
    cats[1].Options.resize(1);
    cats[1].Options[0].Name = "Дизель";
    return cats;
}

}  // namespace vx::test
