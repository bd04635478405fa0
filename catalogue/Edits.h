// The elementary edits of the catalogue arrays that the editors, the import merge and
// the data-file reader perform. Positions are indices; an edit whose positions do not
// exist changes nothing. The adding edits return false (and change nothing) when the
// list is already at the size a catalogue file can hold.
#pragma once

#include <string>

#include "catalogue/Records.h"

namespace vx {

bool IsCategoryIndex(const TCategorys& categories, int c);
bool IsSensorIndex(const TCategorys& categories, int c, int s);
bool IsOptionCategoryIndex(const TCtgrOptns& categories, int c);
bool IsOptionIndex(const TCtgrOptns& categories, int c, int o);

void ClearCategorys(TCategorys& categories);
void ClearSlogics(TSlogics& list);
void ClearOptionCategorys(TCtgrOptns& categories);
void CopyCategorys(TCategorys& target, const TCategorys& source);
void CopySlogics(TSlogics& target, const TSlogics& source);
void CopyOptionCategorys(TCtgrOptns& target, const TCtgrOptns& source);

// The smallest category ID from 0 to 255 that no category holds (0 when all are used).
std::uint8_t FreeCategoryID(const TCategorys& categories);

bool AddCategory(TCategorys& categories);
void DeleteCategory(TCategorys& categories, int c);
void SwapCategories(TCategorys& categories, int a, int b);
void MoveCategoryUp(TCategorys& categories, int c);
void MoveCategoryDown(TCategorys& categories, int c);

// A new sensor named "…" with a fresh ID (32 hex digits) and the category's ID.
bool AddSensor(TCategorys& categories, int c);
// As AddSensor; when sensor s of category c exists the new sensor takes all its fields
// but the ID, and a copy of its picture.
bool AddSensorCopy(TCategorys& categories, int c, int s);
void DeleteSensor(TCategorys& categories, int c, int s);
void SwapSensors(TCategorys& categories, int c, int a, int b);
void MoveSensorUp(TCategorys& categories, int c, int s);
void MoveSensorDown(TCategorys& categories, int c, int s);
// Appends the sensor to category to (its Category becomes that category's ID) and removes
// it from category from. False when nothing moved (also when to is full).
bool MoveSensorToCategory(TCategorys& categories, int from, int s, int to);

void AddOptionCategory(TCtgrOptns& categories);
void DeleteOptionCategory(TCtgrOptns& categories, int c);
void SwapOptionCategories(TCtgrOptns& categories, int a, int b);
void MoveOptionCategoryUp(TCtgrOptns& categories, int c);
void MoveOptionCategoryDown(TCtgrOptns& categories, int c);
void AddOption(TCtgrOptns& categories, int c);
void DeleteOption(TCtgrOptns& categories, int c, int o);
void SwapOptions(TCtgrOptns& categories, int c, int a, int b);
void MoveOptionUp(TCtgrOptns& categories, int c, int o);
void MoveOptionDown(TCtgrOptns& categories, int c, int o);
void MoveOptionToCategory(TCtgrOptns& categories, int from, int o, int to);

// The one-line descriptions of the import conflict dialog.
std::string DescribeSensor(const TSensorData& sensor);
std::string DescribeSlogic(const TSlogicData& setting);
std::string DescribeOption(const TOptionData& option);

// The unit prefix letter of a decimal exponent (Prefix div 3, clamped to -4..4).
std::string PrefixLetter(std::int32_t prefix);

}  // namespace vx
