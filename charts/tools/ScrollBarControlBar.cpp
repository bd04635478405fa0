/*
 * Implements the bar widget: a row of zoom buttons, scroll bar, frame buttons and frame panel
 * around one shared model. User actions go from a child's callback to the model or the frame
 * navigator, and results return through callbacks that refresh captions, hints, enabled states and
 * the scroll position. One child index runs through the geometry, visibility and enabling tables,
 * so their order must agree. In the constructor the children have to exist before they are wired,
 * laid out and given hints. Living bars are kept in a list, and gaining focus moves a bar to its
 * front.
 */
#include "charts/tools/ScrollBarControlBar.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

#include "charts/framework/MenuEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/BarGridMenu.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarShortCuts.h"
#include "toolkit/Hints.h"

namespace vx {
namespace {

constexpr int kMax = kBarScrollMax;

// Start geometry and picture of one child. A null glyph means that no picture is set; glyphs is
// the picture count handed to SetGlyph.
struct TChildSpec {
    int left, width;
    const char* glyph;
    int glyphs;
};
// Rows follow the child index. Each child starts where the one before it ends, for example 90 +
// 200 = 290 for the first frame button; LayoutControls later replaces these positions.
constexpr TChildSpec kSpecs[bcCount] = {
    {0, 20, "ZOOM_OUT", 2},     {20, 50, nullptr, 0},        {70, 20, "ZOOM_IN", 2},
    {90, 200, nullptr, 0},      {290, 22, "FRAME_FIRST", 2}, {312, 20, "FRAME_PREVIOUS", 2},
    {332, 40, nullptr, 0},      {372, 20, "FRAME_NEXT", 2},  {392, 22, "FRAME_END", 2},
    {414, 20, "FRAME_PLAY", 4},
};
// The scroll bar has no visibility flag of its own. Its slot only keeps the table aligned, and the
// code that reads the table makes an exception for that index.
constexpr TVisibleControlComponent kVisible[bcCount] = {
    vcZoomButtonOut,    vcZoomButton,      vcZoomButtonIn,    vcZoomButton /* always shown */,
    vcFrameButtonFirst, vcFrameButtonPrev, vcFramePanelNumer, vcFrameButtonNext,
    vcFrameButtonEnd,   vcFrameButtonPlay,
};
constexpr TEnabledControlComponent kEnabled[bcCount] = {
    ecZoomButtonOut,   ecZoomButton,      ecZoomButtonIn,    ecScrollBar,      ecFrameButtonFirst,
    ecFrameButtonPrev, ecFramePanelNumer, ecFrameButtonNext, ecFrameButtonEnd, ecFrameButtonPlay,
};

// Text of the shortcut in the given table row. BuildControlHints names rows by number, so
// reordering the shortcut table means changing the numbers there too.
std::string K(int row) {
    return ShortCutToTextEx(BarShortCuts()[static_cast<std::size_t>(row)]);
}

}  // namespace

std::vector<TChartScrollControlBar*>& BarList() {
    // A local static is built on first use, so the list does not depend on the initialization
    // order of other files. It does not own the bars: the constructor adds each one and the
    // destructor removes it.
    static std::vector<TChartScrollControlBar*> list;
    return list;
}

TChartScrollControlBar::TChartScrollControlBar(QWidget* parent, TTimerService* timers)
    : QWidget(parent),
      binding_(std::make_unique<TScrollBarBinding>(model_)),
      timers_(timers ? *timers : DefaultTimers()),
      frames_(std::make_unique<TBarFrameNavigator>(model_, timers_)),
      zoomMenu_(std::make_unique<TBarZoomMenu>(model_, this)),
      listener_(std::make_unique<TAppMsgListener>(&AppMsgTapping())) {
    setFocusPolicy(Qt::StrongFocus);
    resize(kBarDefaultWidth, kBarDefaultHeight);
    CreateChildren();
    WireChildren();
    BuildControlHints();
    // Runs after WireChildren, so a change notice raised by the model here already finds its
    // handler.
    model_.UpdateZoomCaption();
    LayoutControls();
    AttachBar(model_, *binding_);
    BarEnabled = [this] { return isEnabled(); };
    TakeBarFocus = [this] { TakeFocus(); };
    ScrollNotify = [this](TScrollCode code) { scrollBar_->Scroll(code); };
    BarList().push_back(this);
    // The commands take a reference to the host, so the host is created first. Its getters and
    // setters are filled in below, as it is built from the model and binding alone.
    menuHost_ = std::make_unique<TBarMenuHostLink>(model_, *binding_);
    commands_ = std::make_unique<cscb::TBarMenuCommands>(model_, *menuHost_);
    commands_->Sender = this;
    keys_ = std::make_unique<TBarKeys>(*this);
    keys_->OpenChartPopup = [this](TPoint p) { PopupBarMenu(p.X, p.Y); };
    keys_->GetMouseAction = [this] { return static_cast<int>(MouseAction); };
    keys_->PutMouseAction = [this](int v) { MouseAction = static_cast<std::uint8_t>(v); };
    keys_->RestoreImage = [this] { RestoreChartImage(); };
    keys_->ZoomBack = [this] { TBarChartMouse::ZoomBack(); };
    menuHost_->GetHollowCross = [this] { return TBarChartMouse::HollowCross(); };
    menuHost_->PutHollowCross = [this](bool v) { TBarChartMouse::SetHollowCross(v); };
    menuHost_->GetViewfinder = [this] { return TBarChartMouse::Viewfinder(); };
    menuHost_->PutViewfinder = [this](bool v) { TBarChartMouse::SetViewfinder(v); };
    OnOpenChartPopup = [this](TPoint p) { PopupBarMenu(p.X, p.Y); };
    OnOpenGridPopup = [this](TPoint p) { PopupGridMenu(p.X, p.Y); };
    // A right click on the zoom button opens the same grid menu as OnOpenGridPopup.
    OnZoomButtonRightUp = [this](TPoint p) { PopupGridMenu(p.X, p.Y); };
}

// Takes the bar out of everything that outlives it: the list, the chart binding and the two popup
// menus, which are shared between bars.
TChartScrollControlBar::~TChartScrollControlBar() {
    auto& list = BarList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    DetachBar();
    // The navigator's timers and seams go before the children they reach.
    frames_.reset();
    keys_.reset();
    // Existing may return null, in which case there is nothing to unbind. The commands object must
    // still be alive here, as its address tells the menu whose binding to drop.
    if (auto* menu = cscb::TBasicPopupMenu::Existing()) menu->Unbind(commands_.get());
    if (auto* menu = cscb::TGridPopupMenu::Existing()) menu->Unbind(&model_);
}

void TChartScrollControlBar::PopupBarMenu(int x, int y) {
    cscb::TBasicPopupMenu& menu = cscb::TBasicPopupMenu::Instance();
    // The menu instance is shared by the bars, so it is pointed at this bar's commands each time
    // before it is shown.
    menu.Prepare(*commands_);
    menu.Menu().PopupNonModal({x, y}, TPM_LEFTALIGN, {});
}

void TChartScrollControlBar::PopupGridMenu(int x, int y) {
    cscb::TGridPopupMenu& menu = cscb::TGridPopupMenu::Instance();
    menu.Prepare(model_);
    // The handler runs between preparing and showing, so it meets a menu already set up for this
    // model.
    if (commands_->OnGridPopupMenu) commands_->OnGridPopupMenu(this);
    menu.Menu().PopupNonModal({x, y}, TPM_LEFTALIGN, {});
}

void TChartScrollControlBar::GridCommand(int index) {
    cscb::TGridPopupMenu& menu = cscb::TGridPopupMenu::Instance();
    // Runs a grid command without showing the menu. Preparing is needed only if the shared menu
    // last served another bar's model.
    if (menu.Target() != &model_) menu.Prepare(model_);
    menu.Command(index);
}

// For children that CreateChildren makes as TSpeedButtonCSCB; callers use the result directly, so
// do not pass the index of the scroll bar or the panel.
TSpeedButtonCSCB* TChartScrollControlBar::Button(TBarChild child) const {
    return qobject_cast<TSpeedButtonCSCB*>(Child(child));
}

void TChartScrollControlBar::CreateChildren() {
    for (int i = 0; i < bcCount; ++i) {
        const TChildSpec& s = kSpecs[i];
        QWidget* w = nullptr;
        if (i == bcScrollBar) {
            scrollBar_ = new TScrollBarProCSCB(this);
            scrollBar_->SetMax(kMax);
            // A page as large as the maximum stands for the whole range in view, until
            // SyncScrollBar brings in the model's state.
            scrollBar_->SetPageSize(kMax);
            scrollBar_->SetLargeChange(kMax);
            scrollBar_->SetSmallChange(kMax / 10);
            w = scrollBar_;
        } else if (i == bcPanel) {
            panel_ = new TPanelCSCB(this);
            w = panel_;
        } else {
            auto* b = new TSpeedButtonCSCB(this);
            if (s.glyph) b->SetGlyph(BarGlyph(s.glyph), s.glyphs);
            w = b;
        }
        w->setGeometry(s.left, 0, s.width, height());
        w->setVisible(model_.VisibleControls.Has(kVisible[i]) || i == bcScrollBar);
        children_[static_cast<std::size_t>(i)] = w;
    }
    auto* play = Button(bcPlay);
    // A group of its own with all-up allowed makes the button latch: one click leaves it down, the
    // next releases it. The click handler reads that state through Down().
    play->SetGroupIndex(1);
    play->SetAllowAllUp(true);
    framePanel_ = TPanelControlCSCB(panel_);

    // Both fields are children of the panel and lie over it, hidden until ShowField is called.
    numberEdit_ = new TEditCSCB(panel_);
    numberEdit_->setMaxLength(kFrameNumberMaxLength);
    delayEdit_ = new TEditCSCB(panel_);
    delayEdit_->setMaxLength(kFrameDelayMaxLength);
    for (TEditCSCB* e : {numberEdit_, delayEdit_}) {
        // One pixel wider than the panel on each side: the panel starts 40 wide, so 40 + 2 = 42.
        // The panel's OnResize handler applies the same rule later.
        e->setGeometry(-1, 0, 42, height());
        e->hide();
    }
    ApplyEnabledToChildren();
}

// Sets the callbacks between children, model and navigator. They capture this bar or pointers to
// its children, which is why the destructor resets the navigator while the children still exist.
void TChartScrollControlBar::WireChildren() {
    // Zoom buttons and the zoom menu.
    Button(bcZoomOut)->OnClick = [this] {
        model_.ZoomOut();
        TakeFocus();
    };
    Button(bcZoomIn)->OnClick = [this] {
        model_.ZoomIn();
        TakeFocus();
    };
    Button(bcZoom)->OnClick = [this] {
        // With Ctrl held, the click acts like the middle button below and the menu stays closed.
        if (KeyboardShiftState() & ssCtrl) {
            model_.SetDefaultFromView();
            return;
        }
        QWidget* b = Child(bcZoom);
        const QPoint tl = b->mapToGlobal(QPoint(0, 0));
        // The menu gets the button's rectangle in screen coordinates: a 50 by 20 button at (120,
        // 400) gives 120, 400, 170, 420.
        zoomMenu_->Popup({tl.x(), tl.y(), tl.x() + b->width(), tl.y() + b->height()});
    };
    Button(bcZoom)->OnMouseUp = [this](TMouseButton button, TShiftState shift, int x, int y) {
        if (button == mbMiddle) model_.SetDefaultFromView();
        // The grid menu needs a right click with no modifier key down and the model's permission.
        if (button == mbRight && (shift & ssKeys) == 0 && model_.EnabledGridPopupMenu() &&
            OnZoomButtonRightUp) {
            const QPoint p = Child(bcZoom)->mapToGlobal(QPoint(x, y));
            OnZoomButtonRightUp({p.x(), p.y()});
        }
    };
    zoomMenu_->OnChosen = [this] { TakeFocus(); };
    model_.OnZoomControlsChanged = [this] { SyncZoomControls(); };

    // Scroll bar.
    model_.OnScrollBarChanged = [this] { SyncScrollBar(); };
    scrollBar_->OnScroll = [this](TScrollCode code, int& pos) {
        // The flag breaks the loop between bar and model: moving the bar updates the model, whose
        // change notice would otherwise set the bar again in the middle of the scroll. The end
        // code brings no new position to apply.
        if (syncingScroll_ || code == scEndScroll) return;
        syncingScroll_ = true;
        // The position is passed by reference, so the bar takes over whatever the model settled
        // on, which may differ from the one requested.
        pos = model_.ScrollBarScroll(pos);
        syncingScroll_ = false;
    };

    // Frame navigator.
    frames_->ApplyEnabled = [this](TEnabledControlComponents set) { SetEnabledControls(set); };
    frames_->OnChangeFrame = [this] {
        // The outer handler is looked up at call time, so it may be assigned or replaced after
        // construction.
        if (OnChangeFrame) OnChangeFrame();
    };
    frames_->OnNumbers = [this](int current, int count) {
        panel_->SetCurrent(current);
        panel_->SetCount(count);
    };
    const auto buttonOf = [this](TFrameButton b) {
        switch (b) {
            case TFrameButton::First:
                return Button(bcFirst);
            case TFrameButton::Prev:
                return Button(bcPrev);
            case TFrameButton::Next:
                return Button(bcNext);
            case TFrameButton::Last:
                break;
        }
        return Button(bcLast);
    };
    frames_->ButtonHeld = [buttonOf](TFrameButton b) {
        const TSpeedButton* button = buttonOf(b);
        // Held means drawn as pressed and still owning the mouse; ButtonCaptured asks only for the
        // second.
        return button->State() == bsDown && button->MouseCaptured();
    };
    frames_->ButtonCaptured = [buttonOf](TFrameButton b) { return buttonOf(b)->MouseCaptured(); };
    frames_->ClickButton = [buttonOf](TFrameButton b) { buttonOf(b)->Click(); };
    frames_->OnPlayButton = [this](bool down) {
        Button(bcPlay)->SetDown(down);
        SetControlHint(*Child(bcPlay), frames_->PlayHint());
    };
    const std::pair<TBarChild, TFrameButton> steps[] = {{bcFirst, TFrameButton::First},
                                                        {bcPrev, TFrameButton::Prev},
                                                        {bcNext, TFrameButton::Next},
                                                        {bcLast, TFrameButton::Last}};
    for (const auto& [child, step] : steps) {
        // The init-capture copies the value, because C++17 does not allow a structured binding to
        // be captured by name alone.
        Button(child)->OnClick = [this, step = step] { FrameButtonClick(step); };
        // Only the previous and next buttons take part in holding; first and last just step on a
        // click.
        if (step == TFrameButton::Prev || step == TFrameButton::Next) {
            Button(child)->OnMouseDown = [this, step = step](TMouseButton b, TShiftState, int,
                                                             int) {
                if (b != mbLeft) return;
                frames_->HoldStart(step);
                TakeFocus();
            };
            // Releasing whichever button stops the hold, although only the left one starts it.
            Button(child)->OnMouseUp = [this](TMouseButton, TShiftState, int, int) {
                frames_->HoldStop();
            };
        }
    }
    Button(bcPlay)->OnClick = [this] {
        frames_->PlayClick(Button(bcPlay)->Down());
        // Fetched again after PlayClick, so that the hint follows the new playing state.
        SetControlHint(*Child(bcPlay), frames_->PlayHint());
        TakeFocus();
    };

    // Frame panel and its fields.
    panel_->OnWidthChanged = [this] { LayoutControls(); };
    panel_->OnResize = [this] {
        numberEdit_->setGeometry(-1, 0, panel_->width() + 2, panel_->height());
        delayEdit_->setGeometry(numberEdit_->geometry());
    };
    panel_->OnDoubleClick = [this] { ShowField(numberEdit_, frames_->FrameCurrent()); };
    panel_->OnMouseUp = [this](Qt::MouseButton b) {
        if (b == Qt::RightButton) ShowField(delayEdit_, model_.FrameDelay);
    };
    QObject::connect(numberEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // ShowField fills in the text while the field is still hidden, and the visibility test
        // keeps that from being applied as typed input.
        if (numberEdit_->isVisible()) frames_->ApplyNumberText(text.toStdString());
    });
    numberEdit_->OnKeyPress = [this](char& key) {
        if (key == 13) {
            frames_->ApplyNumberText(numberEdit_->text().toStdString());
            HideField(numberEdit_);
        } else if (key == 27) {
            // Numbers take effect while they are typed, so Escape only closes the field and does
            // not go back to the earlier frame.
            HideField(numberEdit_);
        }
        // Setting the key to zero swallows it. Enter and Escape end here too, after their work is
        // done.
        if (key < '0' || key > '9') key = 0;
    };
    numberEdit_->OnDoubleClick = [this] { HideField(numberEdit_); };
    // This field has no text-changed handler, so a delay is applied only on Enter and Escape drops
    // it.
    delayEdit_->OnKeyPress = [this](char& key) {
        if (key == 13) {
            frames_->ApplyDelayText(delayEdit_->text().toStdString());
            HideField(delayEdit_);
        } else if (key == 27) {
            HideField(delayEdit_);
        }
        if (key < '0' || key > '9') key = 0;
    };
}

void TChartScrollControlBar::FrameButtonClick(TFrameButton button) {
    frames_->Step(button);
    TakeFocus();
}

void TChartScrollControlBar::ShowField(TEditCSCB* field, int value) {
    // The text must be set before show(), as the change handler of the number field tells
    // prefilled from typed text by visibility.
    field->setText(QString::number(value));
    field->show();
    field->raise();
    field->setFocus(Qt::OtherFocusReason);
    // With everything selected, the first digit typed replaces the old value.
    field->selectAll();
}

void TChartScrollControlBar::HideField(TEditCSCB* field) {
    field->hide();
    // Focus goes back to the bar, so the keyboard works on it again rather than on a hidden field.
    TakeFocus();
}

void TChartScrollControlBar::TakeFocus() {
    if (isEnabled()) setFocus(Qt::OtherFocusReason);
}

// Feeds the current child widths to LayoutBarRow and applies the left edges it returns. Only the
// scroll bar gets a new width, cut off at 0 when the row leaves it no room; the others keep
// theirs.
void TChartScrollControlBar::LayoutControls() {
    std::array<int, bcCount> widths{};
    for (int i = 0; i < bcCount; ++i)
        widths[static_cast<std::size_t>(i)] = children_[static_cast<std::size_t>(i)]->width();
    const TBarRow row = LayoutBarRow(width(), model_.VisibleControls, widths);
    for (int i = 0; i < bcCount; ++i) {
        QWidget* w = children_[static_cast<std::size_t>(i)];
        const int cw = i == bcScrollBar ? std::max(row.ScrollBarWidth, 0) : w->width();
        w->setGeometry(row.Left[static_cast<std::size_t>(i)], 0, cw, height());
    }
}

void TChartScrollControlBar::SetVisibleControls(TVisibleControlComponents value) {
    if (value == model_.VisibleControls) return;
    // Stored before the layout, which reads the visible set from the model.
    model_.VisibleControls = value;
    for (int i = 0; i < bcCount; ++i)
        if (i != bcScrollBar)
            children_[static_cast<std::size_t>(i)]->setVisible(value.Has(kVisible[i]));
    LayoutControls();
}

// Stores the enabled set and applies it to the children. While the widget itself is disabled the
// model's set is kept empty and the passed value is not stored.
void TChartScrollControlBar::SetEnabledControls(TEnabledControlComponents value) {
    if (!isEnabled()) {
        model_.EnabledControls = {};
        ApplyEnabledToChildren();
        return;
    }
    // The old set is copied first, because the updates below run only for flags that go from off
    // to on.
    const TEnabledControlComponents old = model_.EnabledControls;
    model_.EnabledControls = value;
    const auto switchedOn = [&](TEnabledControlComponent c) { return value.Has(c) && !old.Has(c); };
    if (switchedOn(ecZoomButton)) model_.UpdateZoomButtons();
    if (switchedOn(ecScrollBar)) model_.UpdateScrollBar();
    if (switchedOn(ecFramePanelNumer))
        model_.EnabledControls = frames_->FrameButtonsIn(model_.EnabledControls);
    // Comes last, so the children receive the set as the updates left it.
    ApplyEnabledToChildren();
}

void TChartScrollControlBar::ApplyEnabledToChildren() {
    for (int i = 0; i < bcCount; ++i)
        children_[static_cast<std::size_t>(i)]->setEnabled(model_.EnabledControls.Has(kEnabled[i]));
}

void TChartScrollControlBar::SyncZoomControls() {
    Button(bcZoom)->SetCaption(model_.ZoomCaption());
    SetControlHint(*Child(bcZoom), model_.ZoomHint());
    // A disabled bar is left alone here, as its children were already switched off.
    if (isEnabled()) ApplyEnabledToChildren();
}

void TChartScrollControlBar::SyncScrollBar() {
    // Skips the refresh during a user scroll, where OnScroll returns the position itself. Setting
    // the flag below in turn silences OnScroll while the properties are written.
    if (syncingScroll_) return;
    syncingScroll_ = true;
    const TBarScrollState& s = model_.ScrollState();
    scrollBar_->SetPageSize(s.PageSize);
    scrollBar_->SetPosition(s.Position);
    scrollBar_->SetLargeChange(s.LargeChange);
    scrollBar_->SetSmallChange(s.SmallChange);
    syncingScroll_ = false;
}

void TChartScrollControlBar::BuildControlHints() {
    SetControlHint(*Child(bcZoomOut), "Уменьшить масштаб по оси X (" + K(1) + ")");
    // The zoom button's hint is not set here: the model builds it, and SyncZoomControls copies it
    // to the button.
    model_.UpdateZoomHint();
    SetControlHint(*Child(bcZoomIn), "Увеличить масштаб по оси X (" + K(5) + ")");
    SetControlHint(*scrollBar_, "Переместить вдоль оси X (влево " + K(8) + ", " + K(9) +
                                    ", в начало " + K(12) + " / вправо " + K(10) + ", " + K(11) +
                                    ", в конец " + K(13) + ")");
    SetControlHint(*Child(bcFirst), "Перейти к первому кадру (" + K(14) + ")");
    SetControlHint(*Child(bcPrev), "Перейти к предыдущему кадру (" + K(15) + ")");
    SetControlHint(*panel_,
                   "Номер текущего отображаемого кадра / общее количество записанных кадров. "
                   "Показать поле ручного ввода номера кадра - двойной щелчок. Показать поле "
                   "задания скорости перехода между кадрами - щелчок правой кнопкой");
    SetControlHint(*numberEdit_,
                   "Задайте номер кадра. Для скрытия поля ручного ввода нажмите Enter или два "
                   "раза щелкните по полю ввода или нажмите Esc");
    SetControlHint(*delayEdit_,
                   "Задайте значение интервала времени перехода между кадрами (50 мс … 1000 мс). "
                   "Для подтверждения нажмите Enter, для отмены нажмите Esc");
    SetControlHint(*Child(bcNext), "Перейти к следующему кадру (" + K(16) + ")");
    SetControlHint(*Child(bcLast), "Перейти к последнему кадру (" + K(17) + ")");
    SetControlHint(*Child(bcPlay), frames_->PlayHint());
}

void TChartScrollControlBar::SetHeight(int value) {
    resize(width(), value);
    // Qt postpones the resize event of a hidden widget until it is shown, so the children are
    // fitted here at once.
    FitChildren();
}

void TChartScrollControlBar::SetWidth(int value) {
    resize(value, height());
    LayoutControls();
}

void TChartScrollControlBar::FitChildren() {
    for (QWidget* w : children_) w->resize(w->width(), height());
    LayoutControls();
}

void TChartScrollControlBar::resizeEvent(QResizeEvent*) {
    FitChildren();
}

void TChartScrollControlBar::changeEvent(QEvent* event) {
    // When Qt delivers this event isEnabled() already has its new value. Disabling saves the set
    // and then clears it. Enabling starts from the empty set, so each saved flag counts as
    // switched on and its update runs.
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            SetEnabledControls(savedEnabled_);
        } else {
            // Must come before the call below, which empties the model's set.
            savedEnabled_ = model_.EnabledControls;
            SetEnabledControls({});
        }
    }
    QWidget::changeEvent(event);
}

void TChartScrollControlBar::focusInEvent(QFocusEvent* event) {
    auto& list = BarList();
    const auto it = std::find(list.begin(), list.end(), this);
    // Moves this bar to the front and keeps the order of the others: with A, B, C in the list,
    // focus on C gives C, A, B.
    if (it != list.end()) std::rotate(list.begin(), it, it + 1);
    QWidget::focusInEvent(event);
}

void TChartScrollControlBar::focusOutEvent(QFocusEvent* event) {
    FocusLost();
    QWidget::focusOutEvent(event);
}

void TChartScrollControlBar::wheelEvent(QWheelEvent* event) {
    // The wheel position is given in chart coordinates, or as (0, 0) when no chart is bound.
    TPoint cursor{0, 0};
    if (TChart* c = Binding().Chart()) {
        const QPoint p = c->mapFromGlobal(event->globalPosition().toPoint());
        cursor = {p.x(), p.y()};
    }
    // Qt reports the angle in eighths of a degree, so one notch of a common mouse wheel gives 120
    // or -120.
    const int delta = event->angleDelta().y();
    Wheel(delta, ShiftStateOf(static_cast<int>(event->modifiers()), 0, false), cursor);
    // The base handler ignores the event, so Qt also offers it to the parent widget.
    QWidget::wheelEvent(event);
}

}  // namespace vx
