/*
 * Shows the top level of a TMainMenu as a painted bar and opens its drop-downs. Mouse and
 * selection code sets hot_ and selected_; OpenDropDown moves the children of the selected item
 * into a TPopupMenu, and GiveBack moves them home after the close. borrowed_ marks the time
 * between, when change notices from the menu are ignored, so GiveBack ends by checking layout and
 * shortcuts itself. Steps to a neighbour and the return after a close are queued on the event loop
 * and check the state again when they run.
 */
#include "charts/framework/MainMenuEx.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "charts/framework/MenuBarFilters.h"
#include "charts/framework/MenuEx.h"
#include "toolkit/ImageList.h"
#include "toolkit/Monitors.h"

namespace vx {

TMainMenuEx::TMainMenuEx(QWidget* parent) : QWidget(parent), font_(MenuExLook().Font) {
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent must fill the whole bar itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(barHeight_, barHeight_);
    MenuBars().Add(this);
}

// The order counts: the popup closes, the children go home while the menu is still attached, and
// only then does SetMenu(nullptr) hand back the menu's own OnChange.
TMainMenuEx::~TMainMenuEx() {
    if (DroppedDown()) {
        keepOpen_ = false;
        popup_->ClosePopup();
    }
    GiveBack();
    SetMenu(nullptr);
    MenuBars().Remove(this);
}

void TMainMenuEx::SetMenu(TMainMenu* menu) {
    if (menu == menu_) return;
    if (DroppedDown()) popup_->ClosePopup();
    GiveBack();
    if (menu_) {
        menu_->OnChange = std::move(previousChange_);
        menu_->RemoveFreeNotification(this);
    }
    previousChange_ = nullptr;
    menu_ = menu;
    if (menu_) {
        menu_->AddFreeNotification(this, [this] { SetMenu(nullptr); });
        // The menu's own handler is kept here, called first by MenuChanged and put back when the
        // menu is replaced.
        previousChange_ = std::move(menu_->OnChange);
        menu_->OnChange = [this](TMenu& m, TMenuItem* source, bool rebuild) {
            MenuChanged(m, source, rebuild);
        };
    }
    Rebuild();
    RebuildShortCuts();
}

void TMainMenuEx::SetFont(const TFont& font) {
    font_ = font;
    if (menu_) Rebuild();
}

bool TMainMenuEx::DroppedDown() const {
    return MenuBars().DropDownOwner() == this;
}

QSize TMainMenuEx::sizeHint() const {
    return {layout_.Total > 0 ? layout_.Total : barHeight_, barHeight_};
}

TMenuItem* TMainMenuEx::TopItem(int index) const {
    return menu_ ? menu_->Items().Items(index) : nullptr;
}

bool TMainMenuEx::Usable(int index) const {
    const TMenuItem* item = TopItem(index);
    return item && item->Enabled() && item->Visible();
}

bool TMainMenuEx::HasSubItems(int index) {
    if (!DroppedDown()) GiveBack();  // a late return must not make an item look empty
    const TMenuItem* item = TopItem(index);
    return item && item->Count() > 0;
}

// ---- Layout and changes ----

void TMainMenuEx::Rebuild() {
    layout_ = {};
    // Both are indices into the layout just dropped, so they can't outlive it.
    hot_ = -1;
    selected_ = -1;
    if (menu_) {
        // The one-pixel bitmap only supplies a canvas with the bar's font for measuring the
        // captions.
        TBitmap scratch(1, 1);
        scratch.Canvas().Font = font_;
        layout_ = LayoutMenuBar(*menu_, scratch.Canvas());
    }
    setFixedSize(layout_.Total > 0 ? layout_.Total : barHeight_, barHeight_);
    update();
}

void TMainMenuEx::RebuildShortCuts() {
    shortCuts_.clear();
    if (menu_) shortCuts_ = MenuShortCuts(menu_->Items());
}

void TMainMenuEx::MenuChanged(TMenu& menu, TMenuItem* source, bool rebuild) {
    if (borrowed_) return;  // the items moving to and from the popup
    if (previousChange_) {
        // The handler may call SetMenu, which resets previousChange_; the copy keeps the running
        // function alive.
        TMenu::TChangeHandler previous = previousChange_;
        previous(menu, source, rebuild);
    }
    CheckLayout();
    RebuildShortCuts();
}

void TMainMenuEx::CheckLayout() {
    if (!menu_) return;
    const TMenuItem& root = menu_->Items();
    // A different count ends the comparison before the loop, so k stays within the layout's
    // arrays. A change of the enabled state alone only repaints and keeps hot_ and selected_.
    bool differs = root.Count() != layout_.Count();
    for (int i = 0; !differs && i < root.Count(); ++i) {
        const TMenuItem& item = *root.Items(i);
        const auto k = static_cast<std::size_t>(i);
        differs = item.Visible() != layout_.Visible[k] ||
                  (item.Visible() && item.Caption() != layout_.Captions[k]);
    }
    if (differs)
        Rebuild();
    else
        update();
}

// ---- Painting ----

void TMainMenuEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas c(painter);
    c.Font = font_;
    c.Brush.Color = clBtnFace;
    c.FillRect({0, 0, width(), height()});
    if (!menu_) return;
    const bool open = DroppedDown();
    for (int i = 0; i < layout_.Count(); ++i) {
        const TMenuItem* item = TopItem(i);
        if (!item || !layout_.Visible[static_cast<std::size_t>(i)]) continue;
        TRect r = layout_.ItemRect(i, height());
        c.Brush.Style = bsSolid;
        c.Brush.Color = clBtnFace;
        c.FillRect(r);
        r.Bottom -= 1;
        // The hot item is tested first. A selected item gets the highlight frame while no
        // drop-down is open and the opened look while one is.
        if (i == hot_ || (i == selected_ && !open))
            DrawMenuHighlightFrame(c, {r.Left + 1, r.Top, r.Right - 6, r.Bottom}, true);
        else if (i == selected_ && open)
            DrawMenuOpenItem(c, r);
        c.Brush.Style = bsClear;
        c.Font.Color = item->Enabled() ? clBlack : clGrayText;
        TRect text{r.Left + 2, r.Top, r.Right - 6, r.Bottom};
        c.DrawText(item->Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

// ---- Mouse ----

void TMainMenuEx::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !menu_) return;
    const QPoint p = event->position().toPoint();
    const int i = layout_.HitTest({p.x(), p.y()}, height());
    TMenuItem* item = TopItem(i);
    if (!item || !item->Enabled()) return;
    const bool subItems = HasSubItems(i);
    if (selected_ >= 0) {
        // Keyboard mode: a press on an item ends it.
        if (subItems) hot_ = i;
        selected_ = -1;
        update();
        if (!subItems) item->Click();
        return;
    }
    if (subItems) {
        // Set before OpenDropDown, which takes its item from selected_.
        selected_ = i;
        hot_ = -1;
        update();
        OpenDropDown();
    } else {
        item->Click();
    }
}

void TMainMenuEx::mouseMoveEvent(QMouseEvent* event) {
    HandleMove(event->position().toPoint(), event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TMainMenuEx::HandleMove(QPoint local, QPoint global) {
    // A move reported at the spot where the pointer rested during the last StepFrom is no real
    // motion. Without this test the item under a resting mouse would take the selection back from
    // the keyboard.
    if (ignoreMouse_ && global == ignorePos_) return;
    ignoreMouse_ = false;
    const int i = layout_.HitTest({local.x(), local.y()}, height());
    const TMenuItem* item = TopItem(i);
    if (!item || !item->Enabled()) return;
    if (selected_ >= 0) {
        Select(i);
    } else if (hot_ != i) {
        hot_ = i;
        update();
    }
}

void TMainMenuEx::leaveEvent(QEvent* event) {
    hot_ = -1;
    update();
    QWidget::leaveEvent(event);
}

// ---- Selection and drop-down ----

void TMainMenuEx::Select(int index) {
    // The current index is ignored, so gliding within one item does not open its drop-down again.
    if (index == selected_ || index < 0 || index >= layout_.Count()) return;
    selected_ = index;
    update();
    if (HasSubItems(index)) OpenDropDown();
}

bool TMainMenuEx::StepFrom(int from, int d) {
    const bool open = DroppedDown();
    const int next = StepMenuIndex(from, d, layout_.Count(), [this](int i) { return Usable(i); });
    if (next >= 0) {
        ignoreMouse_ = true;
        ignorePos_ = QCursor::pos();
        if (open) {
            // Must be set before the popup closes: DropDownClosed reads it and otherwise clears
            // selected_.
            keepOpen_ = true;
            popup_->ClosePopup();
        }
        QMetaObject::invokeMethod(
            this, [this, next] { Select(next); }, Qt::QueuedConnection);
    }
    return !open;
}

void TMainMenuEx::OpenDropDown() {
    TMenuItem* source = TopItem(selected_);
    if (!source || !menu_) return;
    // Only one source is tracked, so the children of the previous item have to be home before new
    // ones are lent.
    GiveBack();
    if (OnDropDown) OnDropDown(*source);
    // Raised before the first Remove, so that the notices caused by the move itself are ignored in
    // MenuChanged.
    borrowed_ = true;
    source_ = source;
    sourceLife_ = source->LifeToken();
    popup_ = std::make_unique<TPopupMenu>();
    popup_->Images = menu_->Images;
    popup_->SetOwnerDraw(menu_->OwnerDraw());
    while (source->Count() > 0) popup_->Items().Add(source->Remove(source->Items(0)));

    TBitmap scratch(1, 1);
    scratch.Canvas().Font = font_;
    const QPoint anchor =
        mapToGlobal(QPoint(layout_.Bounds[static_cast<std::size_t>(selected_)], height() - 1));
    TDropDownRequest request;
    request.Anchor = {anchor.x(), anchor.y()};
    request.Monitor = MonitorFromPoint(request.Anchor).BoundsRect;
    request.Estimate = EstimateDropDown(popup_->Items(), scratch.Canvas());
    // With images the icon column is at least 24 wide: a width of 16 gives 24, 32 gives 32.
    request.IconWidth = menu_->Images ? std::max(menu_->Images->Width(), 24) : 0;
    request.BarHeight = barHeight_;
    request.ItemWidth = layout_.ItemRect(selected_, height()).Width();
    const TDropDownPlace place = PlaceDropDown(request);

    // DroppedDown() asks this registry, so the bar is entered before the popup shows and the item
    // is painted as open.
    MenuBars().BeginDropDown(this);
    update();
    popup_->PopupNonModal(place.At, place.Align, [this] { DropDownClosed(); });
}

void TMainMenuEx::DropDownClosed() {
    hot_ = -1;
    if (!keepOpen_) selected_ = -1;
    keepOpen_ = false;
    MenuBars().EndDropDown(this);
    repaint();
    // Another drop-down of this bar may be open by the time this runs. OpenDropDown has then
    // returned the earlier children already, and those lent now must stay in the popup.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!DroppedDown()) GiveBack();
        },
        Qt::QueuedConnection);
}

void TMainMenuEx::GiveBack() {
    if (!borrowed_) return;
    if (popup_ && popup_->PoppedUp()) popup_->ClosePopup();
    std::unique_ptr<TPopupMenu> popup = std::move(popup_);
    // An expired token means the source item was freed while its children were away, so source_
    // must not be touched. Taking the first child each time keeps their order.
    if (!sourceLife_.expired() && popup) {
        TMenuItem& items = popup->Items();
        while (items.Count() > 0) source_->Add(items.Remove(items.Items(0)));
    }
    popup.reset();  // frees what could not go back
    borrowed_ = false;
    source_ = nullptr;
    sourceLife_.reset();
    // Changes made while the items were away were not seen.
    CheckLayout();
    RebuildShortCuts();
}

void TMainMenuEx::EndSelection() {
    selected_ = -1;
    update();
}

// The item can be freed before the queued call runs, so the token is tested before the pointer is
// used. With the bar as context, Qt drops the call if the bar is destroyed first.
void TMainMenuEx::ClickLater(TMenuItem* item) {
    if (!item) return;
    std::weak_ptr<const void> life = item->LifeToken();
    QMetaObject::invokeMethod(
        this,
        [item, life] {
            if (!life.expired() && item->Visible()) item->Click();
        },
        Qt::QueuedConnection);
}

}  // namespace vx
