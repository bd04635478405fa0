// The two-list check model of the catalogue select dialogs: categories on the left, the
// entries of the chosen category on the right, one selection flag per entry. A category
// counts as ticked when all its entries are (an empty one always); toggling it ticks or
// clears them all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/Records.h"
#include "toolkit/Bitmap.h"

namespace vx {

struct TSelectEntry {
    std::string Name;
    TBitmap Picture;
};

struct TSelectCategory {
    std::string Name;
    TBitmap Picture;
    std::vector<TSelectEntry> Entries;
    bool InitiallySelected = true;
};

enum class TSelectList : std::uint8_t { Categories, Entries };

class TCatalogueSelectModel {
public:
    // Sensor catalogue: the hidden "Temp" category (ID 255 or that name) starts unticked.
    static std::vector<TSelectCategory> FromSensors(const TCategorys& data);
    static std::vector<TSelectCategory> FromOptions(const TCtgrOptns& data);

    // Takes the categories and sets the initial selection; no category is shown yet.
    void Reset(std::vector<TSelectCategory> categories);
    const std::vector<TSelectCategory>& Categories() const { return categories_; }
    const std::vector<std::vector<bool>>& Selection() const { return selection_; }

    // The category the entry list shows (-1 none). True when it changed.
    int LastCategory() const { return lastCategory_; }
    bool ShowCategory(int category);
    std::size_t EntryCount() const;

    bool CategoryTicked(std::size_t category) const;
    bool EntryTicked(std::size_t entry) const;  // of the shown category
    void Toggle(TSelectList list, std::size_t row);
    void SetAll(bool value);

private:
    std::vector<TSelectCategory> categories_;
    std::vector<std::vector<bool>> selection_;
    int lastCategory_ = -1;
};

// A row of height h and the given width: background, check mark, picture and name.
struct TSelectRow {
    bool Selected = false;  // the list's current row
    bool Ticked = false;
    const TBitmap* Picture = nullptr;
    std::string Name;
};
inline constexpr TColor kSelectRowColor = 0xF9D0B0;
void DrawSelectRow(TBitmap& out, int width, int h, int textWidth, const TSelectRow& row,
                   const TFont& font);
// A mouse-up at x (from the row's left edge) toggles only inside the check square.
inline bool InCheckSquare(int x, int rowHeight) {
    return x >= 0 && x < rowHeight;
}

}  // namespace vx
