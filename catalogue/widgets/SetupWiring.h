// What ties both editors' two lists to their model the same way: the rows each list shows,
// a click on a row, the add and move buttons, and the drag's checks and drops; after each
// change the editor refreshes (refresh(true) also refills the pages).
#pragma once

#include <QObject>
#include <QToolButton>
#include <functional>

#include "catalogue/widgets/SetupList.h"
#include "catalogue/widgets/SetupListModel.h"
#include "catalogue/widgets/SetupWidgets.h"

namespace vx {

// The handlers keep a reference to model but their own copies of refresh. The model must therefore
// outlive the lists and the drag, while the signal connections end with owner. The delete buttons
// get no handler here.
template <class Data, class Traits>
void WireSetupLists(QObject* owner, TSetupListModel<Data, Traits>& model,
                    const TSetupListColumn& categories, const TSetupListColumn& entries,
                    TSetupDrag& drag, const std::function<void(bool)>& refresh) {
    // The picture is passed by address into the model's working copy, not copied, so a row must be
    // fetched again after an edit that moves or removes items.
    const auto row = [](const auto& item) {
        return TSetupListEntry{item.Name, item.Visible != 0,
                               item.Picture ? &*item.Picture : nullptr};
    };
    categories.List->SetEntrySource([&model, row](int r) {
        return model.IsCategory(r) ? row(model.Working()[static_cast<std::size_t>(r)])
                                   : TSetupListEntry{};
    });
    entries.List->SetEntrySource([&model, row](int r) {
        // The category is looked up at each call, so the same source serves whichever category is
        // selected; with none selected the rows come out blank.
        const int c = model.CategorySelection();
        if (!model.IsEntry(c, r)) return TSetupListEntry{};
        return row(Traits::Entries(
            model.Working()[static_cast<std::size_t>(c)])[static_cast<std::size_t>(r)]);
    });
    QObject::connect(categories.List, &TSetupList::EntryClicked, owner, [&model, refresh](int r) {
        // A negative row is no row; passed on, it could clear the selection.
        if (r < 0) return;
        model.ClickCategory(r);
        refresh(false);
    });
    QObject::connect(entries.List, &TSetupList::EntryClicked, owner, [&model, refresh](int r) {
        if (r < 0) return;
        model.ClickEntry(r);
        refresh(false);
    });
    // The action runs before the refresh, so the editor redraws from the changed model. The
    // refresh also follows an action the model ignored, such as moving the first row up.
    const auto edit = [owner, refresh](QToolButton* b, std::function<void()> action) {
        QObject::connect(b, &QToolButton::clicked, owner, [action, refresh] {
            action();
            refresh(true);
        });
    };
    edit(categories.Add, [&model] { model.AddCategory(); });
    edit(categories.MoveUp, [&model] { model.MoveCategory(-1); });
    edit(categories.MoveDown, [&model] { model.MoveCategory(1); });
    edit(entries.Add, [&model] { model.AddEntry(); });
    edit(entries.MoveUp, [&model] { model.MoveEntry(-1); });
    edit(entries.MoveDown, [&model] { model.MoveEntry(1); });

    drag.AddList(categories.List);
    drag.AddList(entries.List);
    TSetupList* categoryList = categories.List;
    // Only two lists join the drag, so whatever is not the category list is the entry list.
    const auto id = [categoryList](TSetupList* l) {
        return l == categoryList ? TSetupListId::Category : TSetupListId::Entry;
    };
    drag.CanDrop = [&model, id](TSetupList* source, TSetupList* target, int r) {
        return model.CanDrop(id(source), id(target), r);
    };
    drag.Drop = [&model, id, refresh](TSetupList* source, TSetupList* target, int r) {
        model.Drop(id(source), id(target), r);
        refresh(true);
    };
}

}  // namespace vx
