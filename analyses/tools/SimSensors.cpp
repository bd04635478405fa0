#include "analyses/tools/SimSensors.h"

#include <cstdint>

#include "catalogue/CatalogueFiles.h"
#include "core/link/DevCmd.h"
#include "core/samples/Clbr.h"
#include "platform/Files.h"
#include "sim/ElectricalGenerator.h"
#include "sim/EngineKinds.h"
#include "sim/SecondaryIgnition.h"

namespace vx {

namespace {

constexpr int kMidCode = 2048;

// The volts the unit reads for a code at the 1 V range through its nominal calibration.
double VoltsAt(double code) {
    std::uint8_t range = 0;
    GetRangeCode(range, 1.0);
    return code * DefaultClbrGain(range, 0) + DefaultClbrOffset(range, 0);
}

TSensorData Linear(const char* name, const char* hint, const char* id, const char* unit, int prefix,
                   double minIn, double maxIn, double minOut, double maxOut) {
    TSensorData s;
    s.Name = name;
    s.Hint = hint;
    s.ID = id;
    s.Conversion = 1;
    s.Unit = unit;
    s.Prefix = prefix;
    s.MinIn = minIn;
    s.MaxIn = maxIn;
    s.MinOut = minOut;
    s.MaxOut = maxOut;
    return s;
}

}  // namespace

TCategorys SimulatorSensors() {
    TCategoryData c;
    c.Name = "Имитатор";
    c.Hint = "Датчики сигналов имитатора блока (диапазон 1 В)";
    c.ID = 0;  // the first free ID, as the editor gives it
    // The pressure kind: 100 codes a bar above code 2048.
    const double bar20 = kMidCode + 20 * kPressureCodesPerBar;
    c.Sensors.push_back(Linear("Давление 0-20 бар", "Датчик давления в цилиндре имитатора",
                               "5A1B0C2D3E4F50617283940000000001", "бар", 0, 0, 20,
                               VoltsAt(kMidCode), VoltsAt(bar20)));
    // The current and battery kinds: volts x slope + offset.
    c.Sensors.push_back(Linear("Токовые клещи 2 мВ/А", "Токовые клещи имитатора (±540 А)",
                               "5A1B0C2D3E4F50617283940000000002", "А", 0, kClampOffset,
                               kClampOffset + kClampSlope, 0, 1));
    c.Sensors.push_back(Linear("Щуп АКБ 1:10 от 10 В", "Щуп напряжения АКБ имитатора",
                               "5A1B0C2D3E4F50617283940000000003", "В", 0, kProbeOffset,
                               kProbeOffset + kProbeSlope, 0, 1));
    // The secondary and lead kinds (the breakdown reads negative).
    c.Sensors.push_back(Linear("Вторичное напряжение", "Датчик вторичного напряжения имитатора",
                               "5A1B0C2D3E4F50617283940000000004", "В", 3, 0, 10,
                               VoltsAt(SecondaryCode(0)), VoltsAt(SecondaryCode(10))));
    // Plain volts, the unit's own reading: choosing it clears a channel that took one of
    // the sensors above for an earlier signal (its knob then reads volts again).
    c.Sensors.push_back(Linear("Напряжение, В", "Входное напряжение канала без пересчета",
                               "5A1B0C2D3E4F50617283940000000005", "В", 0, -1000, 1000, -1000,
                               1000));
    for (TSensorData& s : c.Sensors) s.Category = c.ID;
    return {c};
}

TSeedResult SeedSensorCatalogue(const std::string& folder) {
    const std::string path = IncludePath(folder, "Sensors.sns");
    if (FileExists(path)) return TSeedResult::Kept;
    return SaveSensorFile(SimulatorSensors(), path) ? TSeedResult::Written : TSeedResult::Failed;
}

}  // namespace vx
