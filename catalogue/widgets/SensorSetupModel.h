// What the sensor catalogue editor keeps apart from its controls: the working copy with
// the list state, the decimal prefixes, the number checks of the conversion and time-shift
// edits, and the storing of a page's fields. Qt-free, tested without a screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/Edits.h"
#include "catalogue/Records.h"
#include "catalogue/widgets/SetupListModel.h"

namespace vx {

struct TSensorSetupTraits {
    static TSensors& Entries(TCategoryData& c) { return c.Sensors; }
    static const TSensors& Entries(const TCategoryData& c) { return c.Sensors; }
    static void AddCategory(TCategorys& d) { vx::AddCategory(d); }
    static void DeleteCategory(TCategorys& d, int c) { vx::DeleteCategory(d, c); }
    static void AddEntry(TCategorys& d, int c) { vx::AddSensor(d, c); }
    static void DeleteEntry(TCategorys& d, int c, int e) { vx::DeleteSensor(d, c, e); }
    static bool MoveToCategory(TCategorys& d, int from, int e, int to) {
        return MoveSensorToCategory(d, from, e, to);
    }
};

using TSensorListModel = TSetupListModel<TCategorys, TSensorSetupTraits>;

// ---- Decimal prefixes: list index i stands for the exponent 3i - 12 ----

inline constexpr int kPrefixItems = 9;
inline constexpr int kNoPrefixItem = 4;
const char* PrefixItemText(int index);
// q + 4 for q = prefix / 3 (toward zero) in -4..4, else the item without prefix.
int PrefixToItem(int prefix);
int ItemToPrefix(int index);

// ---- Numbers as the edits show and take them ----

inline constexpr double kConversionLimit = 1'000'000;
inline constexpr double kXShiftLimit = 100;

// The default float text, with the decimal comma the key filter lets through.
std::string SetupNumberText(double value);
// The value when the text is a number within [-limit, limit] (a point or comma separates
// the decimals; spaces around are allowed).
std::optional<double> ParseSetupNumber(std::string_view text, double limit);

// Which edits turn red after a change of one edit of a pair.
struct TPairMarks {
    bool LowRed = false;
    bool HighRed = false;
};
// Stores every valid value of the pair, except that when both are valid and equal the
// value of the changed edit is kept out (both are red then).
TPairMarks ApplyNumberPair(std::string_view lowText, std::string_view highText, bool lowChanged,
                           double& low, double& high);

// ---- Pages ----

struct TCategoryFields {
    std::string Name;
    std::string Hint;
    bool Visible = true;
};

struct TSensorFields {
    std::string Name;
    std::string Hint;
    bool Visible = true;
    int PrefixItem = kNoPrefixItem;
    std::string Unit;
    int Conversion = -1;  // -1 no radio button checked, 0 limiting, 1 linear
    std::string MinIn, MaxIn, MinOut, MaxOut, XShift;
    bool Powering = false;
};

// Where a sensor change came from, for the pair and category handling.
enum class TSensorSource { Other, MinIn, MaxIn, MinOut, MaxOut, XShift };

struct TSensorMarks {
    bool MinInRed = false, MaxInRed = false, MinOutRed = false, MaxOutRed = false;
    bool XShiftRed = false;
};

// Texts cut to what a record holds (characters, not bytes).
std::string CutText(std::string_view text, std::size_t characters);

class TSensorSetupModel : public TSensorListModel {
public:
    // A fresh working copy. With a sensor ID (the calling item's) the first sensor carrying
    // it is selected and shown on its page; otherwise the first category is selected.
    void Open(const TCategorys& source, const std::string* sensorID);

    TCategoryFields CategoryPage() const;  // of the shown category
    TSensorFields SensorPage() const;      // of the shown sensor; empty for none
    void StoreCategory(const TCategoryFields& f);
    // Stores a page's fields in the shown sensor; the returned marks colour the edits.
    TSensorMarks StoreSensor(const TSensorFields& f, TSensorSource source);

    TCategoryData* ShownCategoryData();
    TSensorData* ShownSensorData();
};

}  // namespace vx
