// Small catalogues with every field set, shared by the catalogue tests and the golden
// files they compare against.
#pragma once

#include <string>

#include "catalogue/Records.h"

namespace vx::test {

// A picture whose pixels all differ, so a lost or swapped row shows.
inline TPicture Gradient(int w, int h, int seed) {
    // Pixels are packed as three bytes. In Gradient(3, 2, 1) the pixel (2, 1) gets 74 + 101 + 7 =
    // 182 in the low byte, 6 + 1 = 7 in the next and 5 + 1 = 6 in the third, so 0x0607B6. The two
    // upper bytes alone tell column and row apart up to 256 x 256, because 3 and 5 are odd.
    TPicture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p.SetPixel(x, y,
                       static_cast<std::uint32_t>((x * 37 + y * 101 + seed * 7) & 0xFF) |
                           static_cast<std::uint32_t>((x * 3 + seed) & 0xFF) << 8 |
                           static_cast<std::uint32_t>((y * 5 + seed) & 0xFF) << 16);
        }
    }
    return p;
}

// Picture and Visible stay at their defaults, so a caller sets them afterwards where it needs
// them. The fractions 0.5, 4.5 and -2.25 are exact in binary and can be compared without a
// tolerance.
inline TSensorData Sensor(const std::string& name, const std::string& id, std::uint8_t category) {
    TSensorData s;
    s.Name = name;
    s.Hint = "Подсказка " + name;
    s.ID = id;
    s.Category = category;
    s.Conversion = 1;
    s.MinIn = -100;
    s.MaxIn = 100;
    s.MinOut = 0.5;
    s.MaxOut = 4.5;
    s.Prefix = 3;
    s.Unit = "Па";
    s.Powering = 1;
    s.XShift = -2.25;
    return s;
}

// Two categories (IDs 3 and 0), the second empty; three sensors, two with pictures.
inline TCategorys SampleSensors() {
    TCategorys cats(2);
    cats[0].Name = "Давление";
    cats[0].Hint = "Датчики давления";
    cats[0].ID = 3;
    cats[0].Picture = Gradient(3, 2, 1);
    // The category argument repeats cats[0].ID; change both together.
    cats[0].Sensors.push_back(Sensor("ДД-1", "0123456789ABCDEF0123456789ABCDEF", 3));
    // back() is the sensor just pushed, so its changes must come before the next push_back.
    cats[0].Sensors.back().Picture = Gradient(5, 3, 2);
    cats[0].Sensors.push_back(Sensor("ДД-2…", "FEDCBA9876543210FEDCBA9876543210", 3));
    cats[0].Sensors.back().Conversion = 0;
    cats[0].Sensors.back().Visible = 0;
    cats[0].Sensors.push_back(Sensor("Ток", "00000000000000000000000000000001", 3));
    cats[0].Sensors.back().Picture = Gradient(1, 1, 3);
    cats[1].Name = "Пусто";
    cats[1].ID = 0;
    cats[1].Visible = 0;
    return cats;
}

// The second entry sets just Name and ID, so the list also covers an entry whose other fields keep
// their defaults.
inline TSlogics SampleSlogics() {
    TSlogics list(2);
    list[0].Name = "Логика";
    list[0].ID = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    list[0].Range = 20;
    list[0].Threshold = 2.5;
    list[0].PulseDetector = 1;
    list[0].Picture = Gradient(2, 2, 4);
    list[1].Name = "Вторая";
    list[1].ID = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
    return list;
}

inline TOptionData Option(const std::string& name, const std::string& file) {
    TOptionData o;
    o.Name = name;
    o.Hint = "Окружение " + name;
    o.SettingsFile = file;
    o.ActiveWindow = 6;
    // Indexes 0 and 31 are both written, so Windows needs at least 32 entries; the ones between
    // keep their defaults.
    o.Windows[0] = 0x45;
    o.Windows[31] = 0x80;
    return o;
}

inline TCtgrOptns SampleOptions() {
    TCtgrOptns cats(2);
    cats[0].Name = "Зажигание";
    cats[0].Hint = "Окружения зажигания";
    cats[0].Picture = Gradient(4, 4, 5);
    cats[0].Options.push_back(Option("Вторичка", ".\\Options\\WorkSpace\\sec.ini"));
    cats[0].Options.back().Picture = Gradient(2, 3, 6);
    cats[0].Options.push_back(Option("Без файла", ""));
    cats[1].Name = "Прочее";
    cats[1].Visible = 0;
    cats[1].Options.push_back(Option("Стартер", ".\\Options\\WorkSpace\\start.ini"));
    return cats;
}

}  // namespace vx::test
