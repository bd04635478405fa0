/*
 * Turns the records of the working copy into the texts and indexes of the two pages and back
 * again. Open fills the copy and picks the shown entry, which must happen before the page and
 * store methods find anything to work on. Those methods look up the shown record anew on every
 * call, so they follow the current selection, and do nothing or return blank fields when there is
 * none. Number texts pass one parser on their way back, and a rejected text leaves the stored
 * number as it was.
 */
#include "catalogue/widgets/SensorSetupModel.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Format.h"

namespace vx {

namespace {

// The position carries the meaning: item i must stand for exponent 3i - 12, and the empty text
// must stay at kNoPrefixItem, or stored prefixes would show under another label.
constexpr std::array<const char*, kPrefixItems> kPrefixTexts = {"п", "н", "мк", "м", "",
                                                                "К", "М", "Г",  "Т"};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

const char* PrefixItemText(int index) {
    return index >= 0 && index < kPrefixItems ? kPrefixTexts[static_cast<std::size_t>(index)] : "";
}

// A prefix of -6 gives q = -2 and item 2, which ItemToPrefix turns back into -6. A prefix between
// the steps is rounded toward zero: 4 shows as item 5 and is stored as 3 by the next StoreSensor.
int PrefixToItem(int prefix) {
    const int q = prefix / 3;
    return q >= -4 && q <= 4 ? q + 4 : kNoPrefixItem;
}

int ItemToPrefix(int index) {
    return index >= 0 && index < kPrefixItems ? index * 3 - 12 : 0;
}

std::string SetupNumberText(double value) {
    return FloatToStr(value);
}

std::optional<double> ParseSetupNumber(std::string_view text, double limit) {
    std::string s(Trim(text));
    for (char& ch : s)
        if (ch == ',') ch = '.';
    // from_chars accepts a minus sign but no leading plus, so the plus is taken off first.
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "12x" is refused although its start is a number. The
    // isfinite test is needed because from_chars also reads "inf" and "nan".
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    if (v < -limit || v > limit) return std::nullopt;
    return v;
}

// With low 3 and high 8 stored, typing 8 into the low edit marks both red, keeps low at 3 and
// stores 8 in high again. The two numbers therefore never become equal through this function. If
// one text is invalid, the other is still stored.
TPairMarks ApplyNumberPair(std::string_view lowText, std::string_view highText, bool lowChanged,
                           double& low, double& high) {
    const auto lo = ParseSetupNumber(lowText, kConversionLimit);
    const auto hi = ParseSetupNumber(highText, kConversionLimit);
    TPairMarks marks{!lo, !hi};
    bool storeLow = lo.has_value();
    bool storeHigh = hi.has_value();
    if (lo && hi && *lo == *hi) {
        marks = {true, true};
        (lowChanged ? storeLow : storeHigh) = false;
    }
    if (storeLow) low = *lo;
    if (storeHigh) high = *hi;
    return marks;
}

std::string CutText(std::string_view text, std::size_t characters) {
    std::size_t i = 0;
    std::size_t count = 0;
    while (i < text.size() && count < characters) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte of a UTF-8 character tells its length, so the cut never splits one: "мк"
        // cut to one character keeps two bytes. The min below covers a last character whose bytes
        // are incomplete.
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        ++count;
    }
    return std::string(text.substr(0, std::min(i, text.size())));
}

void TSensorSetupModel::Open(const TCategorys& source, const std::string* sensorID) {
    Reset(source);
    if (sensorID) {
        for (int c = 0; c < CategoryCount(); ++c) {
            const TSensors& list = Working()[static_cast<std::size_t>(c)].Sensors;
            for (int s = 0; s < static_cast<int>(list.size()); ++s) {
                // The first match ends the search, so of several sensors with the same ID the
                // earliest is shown. The category is selected first because SelectEntry gets a row
                // without a category.
                if (list[static_cast<std::size_t>(s)].ID != *sensorID) continue;
                SelectCategory(c, 2);
                SelectEntry(s);
                return;
            }
        }
    }
    SelectCategory(0, 0);
}

TCategoryData* TSensorSetupModel::ShownCategoryData() {
    return IsCategory(ShownCategory()) ? &Working()[static_cast<std::size_t>(ShownCategory())]
                                       : nullptr;
}

TSensorData* TSensorSetupModel::ShownSensorData() {
    TCategoryData* c = ShownCategoryData();
    if (!c || !IsEntry(ShownCategory(), ShownEntry())) return nullptr;
    return &c->Sensors[static_cast<std::size_t>(ShownEntry())];
}

TCategoryFields TSensorSetupModel::CategoryPage() const {
    auto* self = const_cast<TSensorSetupModel*>(this);
    const TCategoryData* c = self->ShownCategoryData();
    if (!c) return {"", "", false};
    return {c->Name, c->Hint, c->Visible != 0};
}

TSensorFields TSensorSetupModel::SensorPage() const {
    auto* self = const_cast<TSensorSetupModel*>(this);
    const TSensorData* s = self->ShownSensorData();
    TSensorFields f;
    if (!s) {
        f.Visible = false;
        return f;
    }
    f.Name = s->Name;
    f.Hint = s->Hint;
    f.Visible = s->Visible != 0;
    f.PrefixItem = PrefixToItem(s->Prefix);
    f.Unit = s->Unit;
    f.Conversion = s->Conversion == 0 ? 0 : 1;
    f.MinIn = SetupNumberText(s->MinIn);
    f.MaxIn = SetupNumberText(s->MaxIn);
    f.MinOut = SetupNumberText(s->MinOut);
    f.MaxOut = SetupNumberText(s->MaxOut);
    f.XShift = SetupNumberText(s->XShift);
    f.Powering = s->Powering != 0;
    return f;
}

void TSensorSetupModel::StoreCategory(const TCategoryFields& f) {
    TCategoryData* c = ShownCategoryData();
    if (!c) return;
    c->Name = CutText(f.Name, rec::NameCap);
    c->Hint = CutText(f.Hint, rec::HintCap);
    c->Visible = f.Visible ? 1 : 0;
}

TSensorMarks TSensorSetupModel::StoreSensor(const TSensorFields& f, TSensorSource source) {
    TSensorMarks marks;
    TSensorData* s = ShownSensorData();
    if (!s) return marks;
    s->Name = CutText(f.Name, rec::NameCap);
    s->Hint = CutText(f.Hint, rec::HintCap);
    s->Visible = f.Visible ? 1 : 0;
    s->Prefix = ItemToPrefix(f.PrefixItem);
    s->Unit = CutText(f.Unit, 10);
    if (f.Conversion >= 0) s->Conversion = static_cast<std::uint8_t>(f.Conversion);
    // A pair is read when one of its own edits changed. A change of the name, say, leaves the four
    // conversion numbers untouched, while the time shift is checked on every call.
    if (source == TSensorSource::MinIn || source == TSensorSource::MaxIn) {
        const TPairMarks m =
            ApplyNumberPair(f.MinIn, f.MaxIn, source == TSensorSource::MinIn, s->MinIn, s->MaxIn);
        marks.MinInRed = m.LowRed;
        marks.MaxInRed = m.HighRed;
    }
    if (source == TSensorSource::MinOut || source == TSensorSource::MaxOut) {
        const TPairMarks m = ApplyNumberPair(f.MinOut, f.MaxOut, source == TSensorSource::MinOut,
                                             s->MinOut, s->MaxOut);
        marks.MinOutRed = m.LowRed;
        marks.MaxOutRed = m.HighRed;
    }
    const auto shift = ParseSetupNumber(f.XShift, kXShiftLimit);
    if (shift) s->XShift = *shift;
    marks.XShiftRed = !shift;
    s->Powering = f.Powering ? 1 : 0;
    return marks;
}

}  // namespace vx
