/*
 * Changes the nested category, sensor and option vectors by index and builds the short texts that
 * describe an entry. Positions are signed ints checked through InRange, so a caller may pass -1 or
 * a position past the end and nothing happens. The sensor edits also keep two rules the option
 * edits do not have: a size limit on each list, and a Category field in the sensor that follows
 * the ID of the category holding it. Moves up and down are swaps with the neighbour and rely on
 * the range check to stop at the ends.
 */
#include "catalogue/Edits.h"

#include <algorithm>
#include <utility>

#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {
namespace {

template <class T>
bool InRange(const std::vector<T>& v, int i) {
    // The sign is tested before the cast, since a negative int would turn into a huge unsigned
    // value.
    return i >= 0 && static_cast<std::size_t>(i) < v.size();
}

template <class T>
void SwapIn(std::vector<T>& v, int a, int b) {
    // Both positions must exist; if only one does, neither entry is touched.
    if (InRange(v, a) && InRange(v, b))
        std::swap(v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)]);
}

template <class T>
void EraseAt(std::vector<T>& v, int i) {
    // Entries behind i move down by one, so indices a caller still holds for them have to be
    // adjusted.
    if (InRange(v, i)) v.erase(v.begin() + i);
}

// Cuts after the last backslash, slash or colon, so both "C:\sets\a.ini" and "C:a.ini" give
// "a.ini". A path without any of them is returned whole, and one that ends in a separator gives an
// empty text.
std::string FileNamePart(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool IsCategoryIndex(const TCategorys& categories, int c) {
    return InRange(categories, c);
}
bool IsSensorIndex(const TCategorys& categories, int c, int s) {
    // The category is tested first; the && keeps categories[c] from being evaluated for a missing
    // one.
    return InRange(categories, c) && InRange(categories[static_cast<std::size_t>(c)].Sensors, s);
}
bool IsOptionCategoryIndex(const TCtgrOptns& categories, int c) {
    return InRange(categories, c);
}
bool IsOptionIndex(const TCtgrOptns& categories, int c, int o) {
    return InRange(categories, c) && InRange(categories[static_cast<std::size_t>(c)].Options, o);
}

void ClearCategorys(TCategorys& categories) {
    categories.clear();
}
void ClearSlogics(TSlogics& list) {
    list.clear();
}
void ClearOptionCategorys(TCtgrOptns& categories) {
    categories.clear();
}
void CopyCategorys(TCategorys& target, const TCategorys& source) {
    if (&target != &source) target = source;
}
void CopySlogics(TSlogics& target, const TSlogics& source) {
    if (&target != &source) target = source;
}
void CopyOptionCategorys(TCtgrOptns& target, const TCtgrOptns& source) {
    if (&target != &source) target = source;
}

std::uint8_t FreeCategoryID(const TCategorys& categories) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    // With IDs 0, 1 and 3 in use the result is 2.
    for (int id = 0; id <= 255; ++id) {
        const bool used = std::any_of(categories.begin(), categories.end(),
                                      [id](const TCategoryData& c) { return c.ID == id; });
        if (!used) return static_cast<std::uint8_t>(id);
    }
    return 0;
}

bool AddCategory(TCategorys& categories) {
    if (categories.size() >= kMaxCategories) return false;
    TCategoryData c;
    c.Name = kNewEntryName;
    // Chosen while c is still outside the list, so the ID it starts with does not count as used.
    c.ID = FreeCategoryID(categories);
    categories.push_back(std::move(c));
    return true;
}

void DeleteCategory(TCategorys& categories, int c) {
    EraseAt(categories, c);
}
void SwapCategories(TCategorys& categories, int a, int b) {
    SwapIn(categories, a, b);
}
void MoveCategoryUp(TCategorys& categories, int c) {
    // The first entry has no neighbour above and stays where it is.
    if (c > 0) SwapIn(categories, c, c - 1);
}
void MoveCategoryDown(TCategorys& categories, int c) {
    // For the last entry c + 1 is out of range, so SwapIn does nothing.
    SwapIn(categories, c, c + 1);
}

bool AddSensor(TCategorys& categories, int c) {
    if (!InRange(categories, c)) return false;
    TCategoryData& cat = categories[static_cast<std::size_t>(c)];
    if (cat.Sensors.size() >= kMaxSensors) return false;
    TSensorData s = DefaultSensor();
    s.Name = kNewEntryName;
    s.ID = NewGuidHex();
    // The sensor repeats the ID of its category, so code that puts a sensor into another category
    // has to set this again.
    s.Category = cat.ID;
    cat.Sensors.push_back(std::move(s));
    return true;
}

bool AddSensorCopy(TCategorys& categories, int c, int s) {
    if (!InRange(categories, c)) return false;
    TSensors& list = categories[static_cast<std::size_t>(c)].Sensors;
    // Taken before the list grows.
    std::optional<TSensorData> source;
    // A missing s is no error: source stays empty and the new sensor keeps the defaults AddSensor
    // gave it.
    if (InRange(list, s)) source = list[static_cast<std::size_t>(s)];
    if (!AddSensor(categories, c)) return false;
    if (source) {
        // The fresh ID is rescued from the new entry before the next line overwrites that entry
        // with the copy; in the other order the copy would share its ID with the original. The
        // reference list is still valid, as AddSensor grows this vector and not categories.
        source->ID = std::move(list.back().ID);
        list.back() = std::move(*source);
    }
    return true;
}

void DeleteSensor(TCategorys& categories, int c, int s) {
    if (InRange(categories, c)) EraseAt(categories[static_cast<std::size_t>(c)].Sensors, s);
}
void SwapSensors(TCategorys& categories, int c, int a, int b) {
    if (InRange(categories, c)) SwapIn(categories[static_cast<std::size_t>(c)].Sensors, a, b);
}
void MoveSensorUp(TCategorys& categories, int c, int s) {
    if (s > 0) SwapSensors(categories, c, s, s - 1);
}
void MoveSensorDown(TCategorys& categories, int c, int s) {
    SwapSensors(categories, c, s, s + 1);
}

bool MoveSensorToCategory(TCategorys& categories, int from, int s, int to) {
    if (from == to || !IsSensorIndex(categories, from, s) || !InRange(categories, to)) return false;
    TCategoryData& target = categories[static_cast<std::size_t>(to)];
    // Tested before anything is taken out, so a full target leaves the sensor in its old category.
    if (target.Sensors.size() >= kMaxSensors) return false;
    TSensors& source = categories[static_cast<std::size_t>(from)].Sensors;
    // Moved out before the erase, which destroys the slot. The two references name different
    // vectors because from == to was refused above.
    TSensorData moved = std::move(source[static_cast<std::size_t>(s)]);
    source.erase(source.begin() + s);
    moved.Category = target.ID;
    target.Sensors.push_back(std::move(moved));
    return true;
}

void AddOptionCategory(TCtgrOptns& categories) {
    TCtgrOptnData c;
    c.Name = kNewEntryName;
    categories.push_back(std::move(c));
}
void DeleteOptionCategory(TCtgrOptns& categories, int c) {
    EraseAt(categories, c);
}
void SwapOptionCategories(TCtgrOptns& categories, int a, int b) {
    SwapIn(categories, a, b);
}
void MoveOptionCategoryUp(TCtgrOptns& categories, int c) {
    if (c > 0) SwapIn(categories, c, c - 1);
}
void MoveOptionCategoryDown(TCtgrOptns& categories, int c) {
    SwapIn(categories, c, c + 1);
}

void AddOption(TCtgrOptns& categories, int c) {
    if (!InRange(categories, c)) return;
    TOptionData o;
    o.Name = kNewEntryName;
    categories[static_cast<std::size_t>(c)].Options.push_back(std::move(o));
}
void DeleteOption(TCtgrOptns& categories, int c, int o) {
    if (InRange(categories, c)) EraseAt(categories[static_cast<std::size_t>(c)].Options, o);
}
void SwapOptions(TCtgrOptns& categories, int c, int a, int b) {
    if (InRange(categories, c)) SwapIn(categories[static_cast<std::size_t>(c)].Options, a, b);
}
void MoveOptionUp(TCtgrOptns& categories, int c, int o) {
    if (o > 0) SwapOptions(categories, c, o, o - 1);
}
void MoveOptionDown(TCtgrOptns& categories, int c, int o) {
    SwapOptions(categories, c, o, o + 1);
}

// Unlike MoveSensorToCategory this has no size limit to test and no category ID to update.
void MoveOptionToCategory(TCtgrOptns& categories, int from, int o, int to) {
    if (from == to || !IsOptionIndex(categories, from, o) || !InRange(categories, to)) return;
    TOptions& source = categories[static_cast<std::size_t>(from)].Options;
    TOptionData moved = std::move(source[static_cast<std::size_t>(o)]);
    source.erase(source.begin() + o);
    categories[static_cast<std::size_t>(to)].Options.push_back(std::move(moved));
}

std::string PrefixLetter(std::int32_t prefix) {
    static const char* const kLetters[] = {"п", "н", "мк", "м", "", "К", "М", "Г", "Т"};
    // The division drops the remainder toward zero, so -2 and 2 both give step 0 and no letter,
    // and 4 gives step 1, "К". The clamp keeps the index below within 0 to 8: -12 picks "п" at
    // index 0, and 15 gives step 5, cut to 4, "Т" at index 8.
    const int step = std::clamp(prefix / 3, -4, 4);
    return kLetters[step + 4];
}

std::string DescribeSensor(const TSensorData& s) {
    const std::string unit = PrefixLetter(s.Prefix) + s.Unit;
    // A nonzero Conversion shows the input and the output range; otherwise the input range alone
    // is shown. The prefix letter applies only to the input unit.
    if (s.Conversion != 0) {
        return Format("Линейное, вх: %s / %s %s, вых: %s / %s В",
                      {FloatToStr(s.MinIn), FloatToStr(s.MaxIn), unit, FloatToStr(s.MinOut),
                       FloatToStr(s.MaxOut)});
    }
    return Format("Ограничение, вх: %s / %s %s", {FloatToStr(s.MinIn), FloatToStr(s.MaxIn), unit});
}

std::string DescribeSlogic(const TSlogicData& s) {
    return Format("Диапазон: %s, порог: %s, детектор: ",
                  {FloatToStr(s.Range), FloatToStr(s.Threshold)}) +
           (s.PulseDetector != 0 ? "вкл" : "выкл");
}

std::string DescribeOption(const TOptionData& option) {
    return FileNamePart(option.SettingsFile);
}

}  // namespace vx
