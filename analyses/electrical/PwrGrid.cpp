/*
 * Builds the electrical results table as plain text cells with colour marks. The constant table
 * kRows describes every table row: caption pattern, unit, value getter, number format and
 * tolerance ranges. BuildPwrGrid walks it once per call, fills one cell per kept analysis, lets
 * PwrValueColour judge each value and then drops unused rows, so a shown row index differs from a
 * table row index and Rows maps between them. The header functions work on the same list of
 * analyses, in which column c stands for element c - 1, and the grid has to be built again after a
 * click that returns true.
 */
#include "analyses/electrical/PwrGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/Format.h"

namespace vx {

namespace {

// Makes a range one-sided: no finite value lies beyond an infinite end.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A tolerance range, both ends included; equal ends: not tested.
struct TRange {
    // Both ends start at 0, so a default range counts as not tested.
    double Lo = 0;
    double Hi = 0;
};

using TValueOf = double (*)(const TPwrResult&);
using TRangeOf = TRange (*)(const TPwrResult&);
using TCaptionOf = std::string (*)(const char* text, const TPwrResult&);

// Plain function pointers rather than std::function: the getters in kRows are lambdas without
// captures, so anything they need has to come from the TPwrResult they are given.
struct TRowDef {
    const char* Text;  // the part after " $" is the tolerance
    const char* Unit;  // nullptr: a section row
    // Stays null in section rows. BuildPwrGrid checks Unit before calling it, so a row with a unit
    // must have a getter.
    TValueOf Value = nullptr;
    const char* Fmt = "";
    TRangeOf Normal = nullptr;  // nullptr: no range
    TRangeOf Outer = nullptr;
    TCaptionOf Caption = nullptr;  // nullptr: the text takes no values
    // With the default 0 a measured zero shows as a blank cell. The charge delay row uses -1
    // instead, so that a delay of 0 seconds is printed.
    double Empty = 0;              // the value that leaves the cell blank
};

constexpr const char* kVolt = "В";
constexpr const char* kAmp = "A";
constexpr const char* kMilliOhm = "мОм";
constexpr const char* kSecond = "с";
constexpr const char* kPercent = "%";
constexpr const char* kPieces = "шт.";

// Indexed by DropPhase; the order of the texts is part of its meaning.
const char* const kPhases[] = {"на ХХ", "на средних обр", "под нагрузкой"};

// Fills the %s of the two generator voltage drop captions. A DropPhase of 3 or more gives an empty
// text instead of reading past kPhases.
std::string PhaseCaption(const char* text, const TPwrResult& r) {
    return Format(text, {r.DropPhase < 3 ? kPhases[r.DropPhase] : ""});
}

// The cast lets integer fields such as counts share the one double getter type.
#define V(field) [](const TPwrResult& r) { return static_cast<double>(r.field); }
// The (void)r keeps ranges made only of constants free of an unused parameter warning. The braces
// reject narrowing, so an integer field used as an end needs a cast to double, while integer
// literals are accepted.
#define R(lo, hi)              \
    [](const TPwrResult& r) {  \
        (void)r;               \
        return TRange{lo, hi}; \
    }

// The position in this table is the table row number. BuildPwrGrid names rows 15 to 21 and 27 to
// 39 by number, so inserting or moving an entry means adjusting those numbers too. Too many
// entries do not compile, but a missing one would leave a last entry with a null Text. Limits
// written into a caption are display text only; the colours come from the two ranges beside it.
const std::array<TRowDef, kPwrGridRows> kRows = {{
    {"Аккумулятор", nullptr},
    {"Начальное напряжение $ при %d° (%.2f … %.2f)", kVolt, V(U0), "%.2f",
     R(r.U0NormLow, r.U0NormHigh), R(11, 14),
     [](const char* t, const TPwrResult& r) {
         return Format(t, {r.Te, r.U0CapLow, r.U0CapHigh});
     }},
    {"Степень заряженности $ (50 … 100)", kPercent, V(Soc), "%.0f", R(50, 100), R(30, 100)},
    {"Минимальное напряжение $ (8 … 10)", kVolt, V(UMin), "%.1f", R(8, 10), R(7, 12)},
    {"Падение напряжения $ (2 … 5)", kVolt, V(UDrop), "%.2f", R(2.5, 4.5), R(0.5, 5.5)},
    {"Внутреннее сопротивление $ (< %.1f)", kMilliOhm, V(BatteryRm), "%.1f",
     R(-kInf, r.BatteryRmNorm), R(-kInf, r.BatteryRmOuter),
     [](const char* t, const TPwrResult& r) { return Format(t, {r.BatteryRmCap}); }},
    {"Ток холодной прокрутки $ по %s (> %.0f)", kAmp, V(Icc), "%.0f", R(r.IccNorm, kInf),
     R(r.IccOuter, kInf),
     [](const char* t, const TPwrResult& r) {
         return Format(t, {PwrStandardName(r.Standard), r.IccCap});
     }},
    {"Остаточный ресурс по Iхп $ (> 70)", kPercent, V(Residual), "%.0f", R(70, 100), R(50, 100)},
    {"Стартер", nullptr},
    {"Длительность включения втягивающего реле $ (10 … 50)", "мс", V(RelayTime), "%.0f", R(10, 50),
     R(5, 100)},
    {"Ток втягивающего реле $ (10 … 50)", kAmp, V(RelayCurrent), "%.0f", R(10, 50), R(5, 60)},
    {"Длительность прокрутки стартером", kSecond, V(CrankTime), "%.3f"},
    {"Средние обороты КВ при прокрутке $ (> %.0f)", "об/мин", V(CrankRpm), "%.0f",
     R(r.RpmNorm, kInf), nullptr,
     [](const char* t, const TPwrResult& r) { return Format(t, {r.RpmCap}); }},
    {"Сопротивление стартера $ (%.1f … %.1f)", kMilliOhm, V(StarterRm), "%.1f",
     R(r.StarterRmNormLow, r.StarterRmNormHigh), R(r.StarterRmOuterLow, r.StarterRmOuterHigh),
     [](const char* t, const TPwrResult& r) {
         return Format(t, {r.StarterRmCapLow, r.StarterRmCapHigh});
     }},
    {"Максимальный ток стартера $ (%.0f … %.0f)", kAmp, V(IMax), "%.0f",
     R(r.IMaxNormLow, r.IMaxNormHigh), R(r.IMaxOuterLow, r.IMaxOuterHigh),
     [](const char* t, const TPwrResult& r) {
         return Format(t, {r.IMaxCapLow, r.IMaxCapHigh});
     }},
    {"Падение напряжения в силовой цепи \"-\" стартера $ (< %.1f)", kVolt, V(DropMinusStarter),
     "%.2f", R(-kInf, r.DropNorm), R(-kInf, r.DropOuter),
     [](const char* t, const TPwrResult& r) { return Format(t, {r.DropCap}); }},
    {"Падение напряжения в силовой цепи \"+\" стартера $ (< %.1f)", kVolt, V(DropPlusStarter),
     "%.2f", R(-kInf, r.DropNorm), R(-kInf, r.DropOuter),
     [](const char* t, const TPwrResult& r) { return Format(t, {r.DropCap}); }},
    {"Минимальное напряжение на клеммах стартера $ (> 5,6)", kVolt, V(UTerminal), "%.1f",
     R(5.6, kInf), R(5.4, kInf)},
    {"Сопротивление силовой цепи \"-\" стартера $ (< 1,5)", kMilliOhm, V(RMinusStarterm), "%.2f",
     R(-kInf, 1.5), R(-kInf, 2)},
    {"Сопротивление силовой цепи \"+\" стартера $ (< 1,5)", kMilliOhm, V(RPlusStarterm), "%.2f",
     R(-kInf, 1.5), R(-kInf, 2)},
    {"Количество разрывов тока стартера $ (%s)", kPieces, V(Breaks), "%.0f", nullptr, R(0, 0.5),
     [](const char* t, const TPwrResult& r) {
         return Format(t, {r.BreakKind == 0 ? "подгорание контактов" : "износ щеток"});
     }},
    {"Количество замыканий тока стартера", kPieces, V(Closures), "%.0f", nullptr, R(0, 0.5)},
    {"Генератор", nullptr},
    {"Отсрочка начала зарядки", kSecond, V(ChargeDelay), "%.0f", nullptr, nullptr, nullptr, -1},
    {"Длительность зарядки", kSecond, V(ChargeTime), "%.0f"},
    {"Средне напряжение зарядки $ (13,6 … 14,8)", kVolt, V(ChargeUAvg), "%.1f", R(13.6, 14.8),
     R(13, 15.2)},
    {"Максимальное напряжение зарядки $ (13,8 … 15)", kVolt, V(ChargeUMax), "%.1f", R(13.8, 15),
     R(13.2, 15.5)},
    {"Напряжение на средних оборотах без нагрузки $ (< 14.5)", kVolt, V(UWork), "%.2f",
     R(-kInf, 14.5), R(-kInf, 14.7)},
    {"Напряжение на средних оборотах с нагрузкой $ (> 13.5)", kVolt, V(ULoad), "%.2f",
     R(13.5, kInf), R(13.3, kInf)},
    {"Ток зарядки на средних оборотах без нагрузки", kAmp, V(IWork), "%.1f"},
    {"Ток зарядки на средних оборотах с нагрузкой", kAmp, V(ILoad), "%.1f"},
    {"Падение напряжения в силовой цепи \"-\" $ %s (< 0,5)", kVolt, V(DropMinusAlt), "%.2f",
     R(-kInf, 0.5), R(-kInf, 0.6), PhaseCaption},
    {"Падение напряжения в силовой цепи \"+\" $ %s (< 0,5)", kVolt, V(DropPlusAlt), "%.2f",
     R(-kInf, 0.5), R(-kInf, 0.6), PhaseCaption},
    {"Сопротивление силовой цепи \"-\" генератора", kMilliOhm, V(RMinusAltm), "%.2f",
     R(-kInf, r.RAltNorm), R(-kInf, r.RAltOuter)},
    {"Сопротивление силовой цепи \"+\" генератора", kMilliOhm, V(RPlusAltm), "%.2f",
     R(-kInf, r.RAltNorm), R(-kInf, r.RAltOuter)},
    {"Свечи накала", nullptr},
    {"Длительность включения свечей накала $ (10 … 40)", kSecond, V(GlowTime), "%.0f", R(10, 40)},
    {"Начальный ток одной свечи накала", kAmp, V(GlowStartPerPlug), "%.1f"},
    {"Средний ток одной свечи накала $ (8 … 12)", kAmp, V(GlowMeanPerPlug), "%.1f", R(8, 12)},
    {"Конечный ток одной свечи накала", kAmp, V(GlowFinalPerPlug), "%.1f"},
}};

#undef V
#undef R

// Ranges with computed ends can switch the test off at run time by making both ends equal.
bool Outside(const TRange& range, double v) {
    if (range.Lo == range.Hi) return false;  // not tested
    return v < range.Lo || v > range.Hi;
}

// Compares with a small tolerance instead of ==. For the empty values in kRows, 0 and -1, the
// smaller magnitude is at most 1, so the tolerance is 1e-12; the relative part would matter only
// for an empty value of larger magnitude.
bool IsEmptyValue(double v, double empty) {
    const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(v), std::fabs(empty)));
    return std::fabs(v - empty) <= tolerance;
}

// Splits the pattern at " $". With a finished analysis "Степень заряженности $ (50 … 100)" becomes
// "Степень заряженности (50 … 100), %", without one just "Степень заряженности, %". The limits in
// the caption are those of the latest analysis, even when older columns were judged by other ones.
std::string RowCaption(const TRowDef& row, const TPwrResult& first, bool valid) {
    const std::string text = row.Text;
    const std::size_t mark = text.find(" $");
    std::string caption;
    if (mark == std::string::npos) {
        caption = text;
    } else if (!valid) {
        caption = text.substr(0, mark);
    } else {
        const std::string joined = text.substr(0, mark) + text.substr(mark + 2);
        // Only patterns with a Caption function go through Format; the others are taken literally.
        caption = row.Caption != nullptr ? row.Caption(joined.c_str(), first) : joined;
    }
    // Appended after the formatting, so the unit "%" is never read as a format specifier.
    if (row.Unit != nullptr) caption += std::string(", ") + row.Unit;
    return caption;
}

}  // namespace

// Gives an empty text for an index outside the list, so the cranking current caption can pass the
// stored standard without a check. The texts are static and are not to be freed.
const char* PwrStandardName(int index) {
    static const char* const names[] = {"EN", "DIN", "SAE", "CCA", "IEC"};
    return index >= 0 && index < 5 ? names[index] : "";
}

// Takes an index into Rows, not a table row, and answers false past the end. A null Unit is what
// marks a section.
bool TPwrGrid::IsSection(std::size_t shownRow) const {
    return shownRow < Rows.size() &&
           kRows[static_cast<std::size_t>(Rows[shownRow])].Unit == nullptr;
}

// Rows holds each table row at most once, in rising order. With rows 15 to 21 hidden, table row 22
// is found at position 15.
int TPwrGrid::ShownRowOf(int tableRow) const {
    const auto it = std::find(Rows.begin(), Rows.end(), tableRow);
    return it == Rows.end() ? -1 : static_cast<int>(it - Rows.begin());
}

// The outer range is tested first because a value beyond it is usually beyond the normal one as
// well, and the stronger mark has to win. A charge level of 40 lies within 30 … 100 but not 50 …
// 100 and gives OutsideNormal; 20 gives OutsideOuter.
TPwrCellColour PwrValueColour(int tableRow, const TPwrResult& r, double value) {
    if (tableRow < 0 || tableRow >= kPwrGridRows) return TPwrCellColour::None;
    const TRowDef& row = kRows[static_cast<std::size_t>(tableRow)];
    if (row.Outer != nullptr && Outside(row.Outer(r), value)) return TPwrCellColour::OutsideOuter;
    if (row.Normal != nullptr && Outside(row.Normal(r), value))
        return TPwrCellColour::OutsideNormal;
    return TPwrCellColour::None;
}

TPwrGrid BuildPwrGrid(const TPwrState& s) {
    const std::size_t kept = s.Results.size();
    TPwrGrid g;
    // The latest analysis keeps its column even while it is not valid; its value cells just stay
    // blank.
    g.Cols = 1 + static_cast<int>(kept);
    // Supplies the caption values when no analysis is kept. It must outlive the reference below.
    const TPwrResult blank;
    const TPwrResult& first = kept > 0 ? s.Results[0] : blank;

    std::array<std::vector<TPwrGridCell>, kPwrGridRows> cells;
    // Tells for each table row whether some column printed a value; an empty value does not count.
    std::array<bool, kPwrGridRows> used{};
    for (int t = 0; t < kPwrGridRows; ++t) {
        const TRowDef& row = kRows[static_cast<std::size_t>(t)];
        std::vector<TPwrGridCell>& line = cells[static_cast<std::size_t>(t)];
        // Section rows get the full number of cells too, so every row can be indexed by column.
        line.resize(static_cast<std::size_t>(g.Cols));
        line[0].Text = RowCaption(row, first, s.Valid);
        if (row.Unit == nullptr) {
            line[0].Colour = TPwrCellColour::Fixed;
            continue;
        }
        if (t == 0) continue;
        for (std::size_t c = 1; c <= kept; ++c) {
            if (c == 1 && !s.Valid)
                continue;  // copied columns always show, the latest only when done
            const TPwrResult& r = s.Results[c - 1];
            const double v = row.Value(r);
            if (IsEmptyValue(v, row.Empty)) continue;
            line[c].Text = Format(row.Fmt, {v});
            // Each column is judged by the limits of its own analysis, not by those in the
            // caption.
            line[c].Colour = PwrValueColour(t, r, v);
            used[static_cast<std::size_t>(t)] = true;
        }
    }
    // A section row prints no values, so the glow plug heading is marked as used when one of its
    // four rows is. This has to happen before the hiding below.
    if (used[36] || used[37] || used[38] || used[39]) used[35] = true;
    for (int t = 0; t < kPwrGridRows; ++t) {
        // Only the starter circuit rows (15 to 21) and the rows from the medium speed voltages to
        // the glow plugs (27 to 39) may vanish; the other rows are shown even when blank.
        const bool hideable = (t >= 27 && t <= 39) || (t >= 15 && t <= 21);
        if (hideable && !used[static_cast<std::size_t>(t)]) continue;
        g.Rows.push_back(t);
        // Rows and Cells grow together, which keeps Cells[r] the content of table row Rows[r].
        g.Cells.push_back(std::move(cells[static_cast<std::size_t>(t)]));
    }
    return g;
}

bool PwrGridHeaderClick(TPwrState& s, int col, bool ctrl) {
    const int kept = static_cast<int>(s.Results.size());
    if (col == 1) {
        if (!s.Valid || kept < 1) return false;
        // Caps the result at five columns: with 3 kept, n is 3 and the list grows to 4; with 5
        // kept, n is 4 and the last one is overwritten.
        const int n = std::min(kPwrMaxColumns - 1, kept);
        s.Results.resize(static_cast<std::size_t>(n + 1));
        // Runs from the right so that each element is copied on before it is overwritten.
        // Afterwards elements 0 and 1 are equal, and a new analysis can replace element 0 without
        // losing the copy.
        for (int i = n; i >= 1; --i)
            s.Results[static_cast<std::size_t>(i)] = s.Results[static_cast<std::size_t>(i - 1)];
        return true;
    }
    if (col < 2 || col > kept) return false;
    // The clicked column does not matter here. Without a finished analysis element 0 is dropped as
    // well.
    if (ctrl) {
        if (s.Valid)
            s.Results.resize(1);
        else
            s.Results.clear();
        return true;
    }
    // The column is at least 2 here, so element 0 is never the one erased.
    s.Results.erase(s.Results.begin() + (col - 1));
    return true;
}

// Uses the same column numbering as the click: the caption column and columns beyond the kept
// analyses have no hint.
std::string PwrGridHeaderHint(const TPwrState& s, int col) {
    if (col < 1 || col > static_cast<int>(s.Results.size())) return {};
    const std::string& name = s.Results[static_cast<std::size_t>(col - 1)].Name;
    if (col == 1) return Format("Скопировать столбец результатов анализа \"%s\" правее", {name});
    return Format(
        "Удалить столбец результатов анализа \"%s\". Удалить все столбцы кроме первого - "
        "щелкните удерживая Ctrl",
        {name});
}

}  // namespace vx
