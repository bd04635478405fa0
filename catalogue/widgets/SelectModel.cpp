/*
 * Converts either catalogue into one common form and keeps a table of flags beside it, one per
 * entry. Reset gives the table the shape of the categories and later calls change only values, so
 * the same indices fit both. A category's tick is worked out from its entries on each request and
 * is stored nowhere. DrawSelectRow does not touch the model and paints from its arguments alone.
 */
#include "catalogue/widgets/SelectModel.h"

#include "catalogue/widgets/ButtonLook.h"
#include "catalogue/widgets/CataloguePictures.h"

namespace vx {

std::vector<TSelectCategory> TCatalogueSelectModel::FromSensors(const TCategorys& data) {
    std::vector<TSelectCategory> out;
    out.reserve(data.size());
    for (const TCategoryData& c : data) {
        TSelectCategory s{c.Name, PictureToBitmap(c.Picture), {}, true};
        s.InitiallySelected = !(c.ID == kTempCategoryID || c.Name == kTempCategoryName);
        for (const TSensorData& e : c.Sensors)
            s.Entries.push_back({e.Name, PictureToBitmap(e.Picture)});
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<TSelectCategory> TCatalogueSelectModel::FromOptions(const TCtgrOptns& data) {
    std::vector<TSelectCategory> out;
    out.reserve(data.size());
    for (const TCtgrOptnData& c : data) {
        TSelectCategory s{c.Name, PictureToBitmap(c.Picture), {}, true};
        for (const TOptionData& e : c.Options)
            s.Entries.push_back({e.Name, PictureToBitmap(e.Picture)});
        out.push_back(std::move(s));
    }
    return out;
}

void TCatalogueSelectModel::Reset(std::vector<TSelectCategory> categories) {
    categories_ = std::move(categories);
    selection_.clear();
    // A category's start value is copied to each of its entries: three entries of an unselected
    // category give {0, 0, 0}.
    for (const TSelectCategory& c : categories_)
        selection_.emplace_back(c.Entries.size(), c.InitiallySelected);
    lastCategory_ = -1;
}

bool TCatalogueSelectModel::ShowCategory(int category) {
    if (category == lastCategory_ || category < 0 ||
        static_cast<std::size_t>(category) >= categories_.size())
        return false;
    lastCategory_ = category;
    return true;
}

std::size_t TCatalogueSelectModel::EntryCount() const {
    return lastCategory_ < 0 ? 0 : categories_[lastCategory_].Entries.size();
}

bool TCatalogueSelectModel::CategoryTicked(std::size_t category) const {
    if (category >= selection_.size()) return false;
    for (bool b : selection_[category])
        if (!b) return false;
    return true;
}

bool TCatalogueSelectModel::EntryTicked(std::size_t entry) const {
    // The test for -1 must come first, as the cast would turn it into a huge index.
    return lastCategory_ >= 0 &&
           IsChecked(selection_, static_cast<std::size_t>(lastCategory_), entry);
}

void TCatalogueSelectModel::Toggle(TSelectList list, std::size_t row) {
    if (list == TSelectList::Categories) {
        if (row >= selection_.size()) return;
        // A partly ticked category counts as unticked, so the first toggle completes it: {1, 0, 1}
        // becomes {1, 1, 1}, and the next toggle gives {0, 0, 0}.
        const bool value = !CategoryTicked(row);
        selection_[row].assign(selection_[row].size(), value);
        return;
    }
    if (lastCategory_ < 0) return;
    auto& flags = selection_[static_cast<std::size_t>(lastCategory_)];
    if (row < flags.size()) flags[row] = !flags[row];
}

void TCatalogueSelectModel::SetAll(bool value) {
    for (auto& flags : selection_) flags.assign(flags.size(), value);
}

void DrawSelectRow(TBitmap& out, int width, int h, int textWidth, const TSelectRow& row,
                   const TFont& font) {
    out.SetSize(std::max(width, 1), std::max(h, 1));
    out.Fill(row.Selected ? kSelectRowColor : clWindow);
    // Both marks are fetched on the first call and reused for later rows.
    static const TBitmap ticked = CataloguePicture(kPmSensorCheck);
    static const TBitmap unticked = CataloguePicture(kPmSensorUncheck);
    DrawPicture(out, row.Ticked ? ticked : unticked, {2, 2, h - 2, h - 2}, true);
    if (row.Picture && !row.Picture->Empty())
        DrawPicture(out, *row.Picture, {h - 2, 2, 2 * h - 4, h - 2}, true);
    TCanvas& c = out.Canvas();
    c.Font = font;
    // With h = 28 and textWidth = 100 the check mark spans 2 to 26, the picture 26 to 52 and the
    // name 54 to 128.
    DrawCenteredText(c, row.Name, {2 * h - 2, 2, h + textWidth, h - 2});
}

}  // namespace vx
