// The two-list state the catalogue editors share: a working copy of categories that each
// hold entries (sensors or options), the selections of the category and entry lists, the
// entries whose fields the two pages show, which page is active, and the list edits and
// drops. Plain data, no widgets; the editors draw and fill their controls from it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vx {

enum class TSetupPage { Category, Entry };
enum class TSetupListId { Category, Entry };

// Traits::Entries(category) gives the entry vector of one category; the edits are those
// of the catalogue library for that kind of data.
template <class Data, class Traits>
class TSetupListModel {
public:
    Data& Working() { return data_; }
    const Data& Working() const { return data_; }

    int CategorySelection() const { return catSel_; }
    int EntrySelection() const { return entrySel_; }
    int ShownCategory() const { return shownCat_; }
    int ShownEntry() const { return shownEntry_; }
    TSetupPage ActivePage() const { return page_; }

    int CategoryCount() const { return static_cast<int>(data_.size()); }
    // Entries of a category; 0 for none.
    int EntryCount(int c) const {
        return IsCategory(c) ? static_cast<int>(Traits::Entries(data_[Index(c)]).size()) : 0;
    }
    bool IsCategory(int c) const { return c >= 0 && c < CategoryCount(); }
    bool IsEntry(int c, int e) const { return IsCategory(c) && e >= 0 && e < EntryCount(c); }

    // A fresh working copy with nothing selected.
    void Reset(const Data& source) {
        data_ = source;
        catSel_ = entrySel_ = shownCat_ = shownEntry_ = -1;
        page_ = TSetupPage::Category;
    }
    void Replace(const Data& source) {
        Reset(source);
        SelectCategory(0, 0);
    }

    // Mode 0: first entry selected, both pages show the selection, category page active.
    // Mode 1: entry list refilled, last entry selected and shown.
    // Mode 2: the entry list stays; the selection is shown.
    void SelectCategory(int k, int mode) {
        catSel_ = IsCategory(k) ? k : -1;
        if (mode == 0) {
            entrySel_ = EntryCount(catSel_) > 0 ? 0 : -1;
            shownCat_ = catSel_;
            shownEntry_ = entrySel_;
            page_ = TSetupPage::Category;
            return;
        }
        if (mode == 1) entrySel_ = EntryCount(catSel_) - 1;
        if (!IsEntry(catSel_, entrySel_)) entrySel_ = -1;
        shownCat_ = catSel_;
        shownEntry_ = entrySel_;
    }
    void SelectEntry(int k) {
        entrySel_ = IsEntry(catSel_, k) ? k : -1;
        shownEntry_ = entrySel_;
        shownCat_ = catSel_;
        page_ = TSetupPage::Entry;
    }
    // A click on the entry already shown only activates its page.
    void ClickCategory(int k) {
        if (k == shownCat_ && k == catSel_)
            page_ = TSetupPage::Category;
        else
            SelectCategory(k, 0);
    }
    void ClickEntry(int k) {
        if (k == shownEntry_ && k == entrySel_)
            page_ = TSetupPage::Entry;
        else
            SelectEntry(k);
    }

    void AddCategory() {
        Traits::AddCategory(data_);
        SelectCategory(CategoryCount() - 1, 0);
    }
    void DeleteCategory() {
        if (!IsCategory(catSel_)) return;
        const int old = catSel_;
        Traits::DeleteCategory(data_, old);
        SelectCategory(std::min(old, CategoryCount() - 1), 0);
    }
    void MoveCategory(int step) {
        const int to = catSel_ + step;
        if (!IsCategory(catSel_) || !IsCategory(to)) return;
        std::swap(data_[Index(catSel_)], data_[Index(to)]);
        SelectCategory(to, 2);
    }
    void AddEntry() {
        if (!IsCategory(catSel_)) return;
        Traits::AddEntry(data_, catSel_);
        SelectEntry(EntryCount(catSel_) - 1);
    }
    void DeleteEntry() {
        if (!IsEntry(catSel_, entrySel_)) return;
        const int old = entrySel_;
        Traits::DeleteEntry(data_, catSel_, old);
        SelectEntry(std::min(old, EntryCount(catSel_) - 1));
    }
    // The page keeps showing the same entry, at its new place.
    void MoveEntry(int step) {
        const int to = entrySel_ + step;
        if (!IsEntry(catSel_, entrySel_) || !IsEntry(catSel_, to)) return;
        auto& list = Traits::Entries(data_[Index(catSel_)]);
        std::swap(list[Index(entrySel_)], list[Index(to)]);
        if (shownEntry_ == entrySel_) shownEntry_ = to;
        entrySel_ = to;
    }
    // The selected entry goes to the end of category to, which becomes selected there.
    bool MoveEntryToCategory(int to) {
        if (to == catSel_ || !IsEntry(catSel_, entrySel_) || !IsCategory(to)) return false;
        if (!Traits::MoveToCategory(data_, catSel_, entrySel_, to)) return false;
        SelectCategory(to, 1);
        return true;
    }

    // Drag and drop between and within the two lists.
    bool CanDrop(TSetupListId source, TSetupListId target, int entry) const {
        const int sourceCount =
            source == TSetupListId::Category ? CategoryCount() : EntryCount(catSel_);
        if (sourceCount == 0) return false;
        if (target == TSetupListId::Category) {
            if (!IsCategory(entry) || entry == catSel_) return false;
            return source == TSetupListId::Entry ? IsEntry(catSel_, entrySel_)
                                                 : IsCategory(catSel_);
        }
        return source == TSetupListId::Entry && IsEntry(catSel_, entry) && entry != entrySel_ &&
               IsEntry(catSel_, entrySel_);
    }
    void Drop(TSetupListId source, TSetupListId target, int entry) {
        if (!CanDrop(source, target, entry)) return;
        if (target == TSetupListId::Entry) {
            Relocate(Traits::Entries(data_[Index(catSel_)]), entrySel_, entry);
            entrySel_ = shownEntry_ = entry;
        } else if (source == TSetupListId::Category) {
            Relocate(data_, catSel_, entry);
            SelectCategory(entry, 2);
        } else {
            const int old = entrySel_;
            if (!Traits::MoveToCategory(data_, catSel_, old, entry)) return;
            SelectEntry(std::min(old, EntryCount(catSel_) - 1));
        }
    }

private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    // Takes element from out and puts it at to; the ones between shift by one.
    template <class Vec>
    static void Relocate(Vec& v, int from, int to) {
        auto f = v.begin() + from;
        auto t = v.begin() + to;
        if (from < to)
            std::rotate(f, f + 1, t + 1);
        else
            std::rotate(t, f, f + 1);
    }

    Data data_;
    int catSel_ = -1;
    int entrySel_ = -1;
    int shownCat_ = -1;
    int shownEntry_ = -1;
    TSetupPage page_ = TSetupPage::Category;
};

}  // namespace vx
