/*
 * Builds a strip of buttons and turns clicks on them into calls to the history object, the car
 * list and the caller's hooks. A split button decides at press time whether its arrow or its body
 * was hit, and the matching handler then opens a menu or runs the main action. Changes in history
 * state come back through a wrapped hook that repaints the history button. The selector is handed
 * in after construction, so code that uses it checks for null first.
 */
#include "oscilloscope/OscWorkspaceBar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "app/CarList.h"
#include "catalogue/widgets/OptionBox.h"
#include "charts/framework/MenuEx.h"
#include "oscilloscope/WorkspacePack.h"
#include "platform/Files.h"

namespace vx {

namespace {

// One painter serves the items of both menus. Being a function-local static, it outlives the bar,
// so the raw pointers stored in the items stay valid.
TMenuPainterEx& BarMenuPainter() {
    static TMenuPainterEx painter(24);
    return painter;
}

// Walks the submenus recursively; the parent passed in gets no painter itself. Items added later
// need another call.
void PaintItems(TMenuItem& parent) {
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        item->Painter = &BarMenuPainter();
        PaintItems(*item);
    }
}

}  // namespace

// ---- TDropDownButton ----

TDropDownButton::TDropDownButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// With a width of 100 the arrow zone starts at x = 87. An arrow press doesn't reach QToolButton,
// so the button is not pressed down and emits no clicked signal; other mouse buttons there count
// as body presses.
void TDropDownButton::mousePressEvent(QMouseEvent* event) {
    onArrow_ = event->button() == Qt::LeftButton &&
               event->position().x() >= width() - kArrowWidth;
    if (onArrow_) {
        if (OnDropDown) OnDropDown();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void TDropDownButton::mouseReleaseEvent(QMouseEvent* event) {
    // The release that ends an arrow press is swallowed, otherwise opening the list would also run
    // the body action.
    if (onArrow_) {
        onArrow_ = false;
        return;
    }
    QToolButton::mouseReleaseEvent(event);
    // Releasing outside the rectangle cancels the action, as with an ordinary button. The base
    // handler has run by now, so the enabled state is checked afresh.
    if (OnMouseUp && isEnabled() && rect().contains(event->position().toPoint()))
        OnMouseUp(MouseButtonOf(static_cast<int>(event->button())),
                  ShiftStateOf(static_cast<int>(event->modifiers())));
}

void TDropDownButton::paintEvent(QPaintEvent* event) {
    // The base class paints first; the separator and arrow go on top. For a width of 100 the line
    // is at x = 87 and the triangle is centred on x = 93.
    QToolButton::paintEvent(event);
    QPainter p(this);
    const int x = width() - kArrowWidth;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                             QPalette::ButtonText));
    p.drawLine(x, 4, x, height() - 5);
    const int cx = x + kArrowWidth / 2, cy = height() / 2;
    const QPoint tri[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    p.setBrush(p.pen().color());
    p.drawPolygon(tri, 3);
}

// ---- TOscWorkspaceBar ----

TOscWorkspaceBar::TOscWorkspaceBar(TOscWorkspaceBarHooks hooks, QWidget* parent)
    : QWidget(parent),
      hooks_(std::move(hooks)),
      history_menu_(std::make_unique<TPopupMenu>(this)),
      car_menu_(std::make_unique<TPopupMenu>(this)) {
    setObjectName("tbWorkSpace");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    btSaveOptions = new QToolButton(this);
    btSaveOptions->setObjectName("btSaveOptions");
    btSaveOptions->setText("Сохранить РО");
    btSaveOptions->setToolTip(kSaveOptionsHint);
    connect(btSaveOptions, &QToolButton::clicked, this, [this] {
        if (hooks_.SaveWorkSpace) hooks_.SaveWorkSpace();
    });

    btWorkSpaceHistory = new TDropDownButton(this);
    btWorkSpaceHistory->setObjectName("btWorkSpaceHistory");
    btWorkSpaceHistory->setText("История РО   ");
    btWorkSpaceHistory->setToolTip(kHistoryButtonHint);
    btWorkSpaceHistory->OnDropDown = [this] { DropDownWorkSpaceHistory(); };

    btSelectCar = new TDropDownButton(this);
    btSelectCar->setObjectName("btSelectCar");
    btSelectCar->setText("Автомобиль   ");
    btSelectCar->setToolTip(kSelectCarHint);
    btSelectCar->OnDropDown = [this] { DropDownSelectCar(); };
    btSelectCar->OnMouseUp = [this](TMouseButton button, TShiftState) {
        if (button == mbLeft) OpenSelectCar();
    };

    row->addWidget(btSaveOptions);
    row->addWidget(btWorkSpaceHistory);
    row->addWidget(btSelectCar);

    // The history button shows the list's state; the hooks' own handler is kept.
    TWorkspaceHistoryHooks h = hooks_.History;
    // The caller's handler is copied out before the slot is overwritten, so the wrapper can still
    // call it after updating the button.
    auto outer = h.ButtonChanged;
    h.ButtonChanged = [this, outer](const THistoryButtonState& s) {
        ShowHistoryButton(s);
        if (outer) outer(s);
    };
    auto selector = h.SelectorEnabled;
    h.SelectorEnabled = [this, selector] {
        // Reads the pointer at call time, so a selector attached later by SetOptionBox takes over
        // from the caller's hook without rebuilding the history.
        if (obLoadWorkSpace != nullptr) return obLoadWorkSpace->isEnabled();
        return selector ? selector() : true;
    };
    // Needs btWorkSpaceHistory to exist already, because the wrapped ButtonChanged writes to that
    // button.
    history_ = std::make_unique<TWorkspaceHistory>(std::move(h));
    btWorkSpaceHistory->OnMouseUp = [this](TMouseButton button, TShiftState shift) {
        history_->ButtonMouseUp(button, shift);
    };

    history_menu_->SetOwnerDraw(true);
    TMenuItem& root = history_menu_->Items();
    // A fixed set of slots is created once and hidden. Each opening refills them, so the stored
    // pointers and the index captured by each callback keep matching.
    for (int i = 0; i < kHistoryCapacity; ++i) {
        TMenuItem& item = root.Add("", [this, i](TMenuItem&) { SelectWorkSpaceHistory(i); });
        item.Name = "miWorkSpaceHistory" + std::to_string(i);
        item.Hint = kHistoryItemHint;
        item.SetVisible(false);
        history_items_[static_cast<std::size_t>(i)] = &item;
    }
    PaintItems(root);
    car_menu_->SetOwnerDraw(true);
    // Gives the button its first state, once the history and its hooks are in place.
    history_->UpdateHistoryButton();
}

TOscWorkspaceBar::~TOscWorkspaceBar() = default;

void TOscWorkspaceBar::SetOptionBox(TOptionBox* box) {
    obLoadWorkSpace = box;
    if (box == nullptr) return;
    box->setParent(this);
    // The cast relies on the constructor having installed a QHBoxLayout. Index 0 puts the selector
    // left of the buttons.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, box);
    // Needed because QWidget::setParent hides the widget.
    box->show();
    box->SetUntitledName(kWorkSpaceUntitledName);
    box->SetUntitledHint(kWorkSpaceUntitledHint);
    box->OnClick = [this] { obLoadWorkSpaceClick(); };
    box->OnMouseUp = [this](TMouseButton button) { obLoadWorkSpaceMouseUp(button); };
    box->OnGetPackData = [this](const std::vector<std::string>* files, TCategorys& sensors,
                                TSlogics& slogics, TSensorCheck& sensorChecked,
                                TSlogicCheck& slogicChecked) {
        static const TCategorys kNone;
        // The catalogue is filled in before OscPackChecks runs, since the table of flags takes its
        // dimensions from it. Without a Sensors hook both come out empty.
        sensors = hooks_.Sensors ? hooks_.Sensors() : kNone;
        slogics.clear();
        slogicChecked.clear();
        sensorChecked = OscPackChecks(files, hooks_.ProgramDir, sensors);
    };
    box->OnGetPackCheck = [](const IniFile& ini, const TCategorys& sensors, const TSlogics&,
                             TSensorCheck& sensorChecked, TSlogicCheck&) {
        OscPackCheck(ini, sensors, sensorChecked);
    };
    history_->UpdateHistoryButton();
}

void TOscWorkspaceBar::obLoadWorkSpaceClick() {
    if (obLoadWorkSpace == nullptr) return;
    // Repeats OnChange for the entry already selected, which applies the same workspace again;
    // with no selection the menu opens instead.
    if (obLoadWorkSpace->HasSelection(true)) {
        if (obLoadWorkSpace->OnChange) obLoadWorkSpace->OnChange();
    } else {
        obLoadWorkSpace->DropDown();
    }
}

void TOscWorkspaceBar::obLoadWorkSpaceMouseUp(TMouseButton button) {
    if (button == mbRight) LoadDefaultWorkSpace(true);
}

void TOscWorkspaceBar::LoadDefaultWorkSpace(bool force) {
    TOptionBox* box = obLoadWorkSpace;
    if (box == nullptr) return;
    // Names are taken under the program folder, never under the current folder.
    if (!force && (box->DefaultFile.empty() || !FileExists(box->FilePath(box->DefaultFile))))
        return;
    // A stale menu is rebuilt first so that the default is selected from current entries.
    if (box->MenuDirty()) box->RebuildMenu();
    box->SelectDefault();
}

void TOscWorkspaceBar::SetSelectorEnabled(bool enabled) {
    if (obLoadWorkSpace != nullptr) obLoadWorkSpace->setEnabled(enabled);
    btSelectCar->setEnabled(enabled);
    // Must follow setEnabled, because the history's SelectorEnabled hook reads the selector's
    // state.
    history_->UpdateHistoryButton();
}

void TOscWorkspaceBar::ShowHistoryButton(const THistoryButtonState& s) {
    btWorkSpaceHistory->setEnabled(s.Enabled);
    // Something left to restore reads in the normal colour, an exhausted list in grey.
    QPalette p = btWorkSpaceHistory->palette();
    // Both colours come from the bar's palette, not the button's, so a grey set earlier is not
    // picked up as the normal colour.
    p.setColor(QPalette::ButtonText, s.Picture == kHistoryPictureAvailable
                                         ? palette().color(QPalette::ButtonText)
                                         : palette().color(QPalette::Disabled, QPalette::ButtonText));
    btWorkSpaceHistory->setPalette(p);
    btWorkSpaceHistory->setProperty("picture", s.Picture);
}

void TOscWorkspaceBar::DropDownWorkSpaceHistory() {
    if (!btWorkSpaceHistory->isEnabled()) return;
    THistoryMenu items;
    // The history fills a temporary table, which is then copied slot by slot into the permanent
    // items; unused slots are hidden through Visible.
    history_->DropDown(items);
    for (int i = 0; i < kHistoryCapacity; ++i) {
        TMenuItem* item = history_items_[static_cast<std::size_t>(i)];
        const THistoryMenuItem& m = items[static_cast<std::size_t>(i)];
        item->SetVisible(m.Visible);
        item->SetCaption(m.Caption);
        item->Tag = m.Tag;
    }
    Popup(*history_menu_, btWorkSpaceHistory);
}

void TOscWorkspaceBar::SelectWorkSpaceHistory(int index) {
    // The menu callback carries no modifiers, so Ctrl and Shift are read from the keyboard at the
    // moment of choice.
    const TShiftState shift = KeyboardShiftState();
    history_->SelectItem(index, (shift & ssCtrl) != 0, (shift & ssShift) != 0);
}

void TOscWorkspaceBar::OpenSelectCar() {
    if (hooks_.Cars == nullptr || !btSelectCar->isEnabled()) return;
    // The window is shown only if the car list reports that its form was created.
    if (hooks_.Cars->CreateSelectCarForm() && hooks_.ShowSelectCar) hooks_.ShowSelectCar();
}

void TOscWorkspaceBar::DropDownSelectCar() {
    if (hooks_.Cars == nullptr || !btSelectCar->isEnabled()) return;
    TCarListUnit* cars = hooks_.Cars;
    // The menu is kept between openings and rebuilt only when the list has changed or nothing has
    // been built yet.
    if (cars->CarListChanged || car_menu_->Items().Count() == 0) {
        cars->BuildCarMenu(*car_menu_,
                           [cars](TMenuItem& item) { cars->ApplyCarMenuItem(item); });
        // Applied after building, as the items are new; a painter supplied by the car list takes
        // precedence.
        if (cars->MainMenuPainter == nullptr) PaintItems(car_menu_->Items());
    }
    Popup(*car_menu_, btSelectCar);
}

void TOscWorkspaceBar::ShowSaveOptions(bool visible) { btSaveOptions->setVisible(visible); }

void TOscWorkspaceBar::Popup(TPopupMenu& menu, QWidget* under) {
    if (hooks_.PopupMenu) {
        hooks_.PopupMenu(menu, under);
        return;
    }
    // The button's lower left corner in screen coordinates, so the menu hangs directly beneath it.
    const QPoint p = under->mapToGlobal(QPoint(0, under->height()));
    menu.PopupNonModal({p.x(), p.y()}, TPM_LEFTALIGN, {});
}

}  // namespace vx
