/*
 * Shows the active channel's axis as a coloured number and a row of buttons, and turns clicks into
 * changes of that axis. The axis tool is fetched through a hook at each use, so the strip keeps no
 * copy of its state. A click runs through PanelChClick, which acts on the active axis, may copy
 * the result to a group of axes, and then reads the button states back from the tool. The button
 * tables and the branches both rely on the order of the tags.
 */
#include "oscilloscope/panel/OscChannelToolbar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWidget>

#include "charts/framework/MenuEx.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisPopupMenus.h"
#include "toolkit/FlowLayout.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

// System colours are resolved first; then red is taken from the lowest byte and blue from the
// third. 0xFF8040 thus gives red 64, green 128 and blue 255.
QColor ToQColor(TColor c) {
    c = ColorToRGB(c);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Short faces of the fifteen buttons (the pictures are the platform's).
constexpr std::array<const char*, pcButtons> kFaces = {"−", "1:1", "+", "0↑", "0", "0↓", "▲", "▼",
                                                       "#", "L",   "N", "S",  "M", "◧",  "◨"};

// Indexed by tag like the faces and the shortcut table, so a new button needs an entry at the same
// place in all three.
constexpr std::array<const char*, pcButtons> kNames = {
    "btChZoomOut",   "btChZoomUndo",  "btChZoomIn",    "btChShiftUp",  "btChShiftUndo",
    "btChShiftDown", "btChMoveUp",    "btChMoveDown",  "btChGrid",     "btChLabel",
    "btChCaption",   "btChSignalBox", "btChMarkerBox", "btChAxisLeft", "btChAxisRight"};

// Indices of the axis tool's key table (AxisShortCuts).
constexpr std::array<int, pcButtons> kShortCuts = {30, 32, 34, 24, 26, 25, 12, 13,
                                                   1,  2,  6,  9,  10, 7,  8};
constexpr int kPopupShortCut = 0;

}  // namespace

// Tests the range before indexing; tag 0 gives 30, while -1 or pcButtons gives -1.
int ChannelToolbarShortCutIndex(int tag) {
    if (tag < 0 || tag >= pcButtons) return -1;
    return kShortCuts[static_cast<std::size_t>(tag)];
}

// ---- TChannelIndicator ----

TChannelIndicator::TChannelIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName("imChCurrent");
    setFixedSize(24, 22);
}

void TChannelIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, ToQColor(Base));
    g.setColorAt(1, ToQColor(ShiftColor(Base, 64)));
    p.fillRect(rect(), g);
    p.setPen(ToQColor(FrameColor));
    // The rectangle is shrunk by one because an outline is drawn one pixel beyond its width and
    // height and would be clipped at the right and bottom.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(ToQColor(Text));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(Number));
}

// Hands on the screen position rather than the widget's own, since the handler places a popup menu
// with it.
void TChannelIndicator::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown)
        OnMouseDown(MouseButtonOf(static_cast<int>(event->button())),
                    event->globalPosition().toPoint());
}

// ---- TOscChannelToolbar ----

TOscChannelToolbar::TOscChannelToolbar(TOscChannelToolbarHooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)) {
    setObjectName("tbCh");
    // Groups of buttons wrap onto a second line in a narrow window, never overlap.
    auto* row = new TFlowLayout(this, 1, 1);
    imChCurrent = new TChannelIndicator(this);
    imChCurrent->OnMouseDown = [this](TMouseButton b, QPoint at) { ChCurrentClick(b, at); };
    row->addWidget(imChCurrent);
    for (int tag = 0; tag < pcButtons; ++tag) {
        auto* b = new QToolButton(this);
        b->setObjectName(kNames[static_cast<std::size_t>(tag)]);
        b->setText(QString::fromUtf8(kFaces[static_cast<std::size_t>(tag)]));
        // Tags from pcGrid on stand for a lasting state and can stay down; the ones before it are
        // single actions.
        b->setCheckable(tag >= pcGrid);
        b->setAutoRaise(true);
        b->setFixedSize(24, 22);
        // clicked follows the user and is not raised by setChecked, so refreshing the button
        // states does not start an action. The tag is copied into the handler.
        connect(b, &QToolButton::clicked, this, [this, tag] { PanelChClick(tag); });
        Buttons[static_cast<std::size_t>(tag)] = b;
        row->addWidget(b);
        if (tag == pcZoomIn || tag == pcShiftDown || tag == pcMoveDown || tag == pcMarkerBox)
            row->addSpacing(6);
    }
    UpdateHints();
}

void TOscChannelToolbar::UpdateChannelToolbar() {
    TAxisControlToolEx* a = hooks_.ActiveAxis ? hooks_.ActiveAxis() : nullptr;
    if (a == nullptr) return;
    // The order must match the tags from pcGrid on: entry i is shown by button pcGrid + i. The
    // last two are opposite sides, so at most one of them is down.
    const std::array<bool, 7> down = {a->VisibleGrid(),          a->VisibleLabel(),
                                      a->VisibleCaptionBox(),    a->VisibleSignalBox(),
                                      a->VisibleMarkerBox(),     a->AxisLayout() == alLeft,
                                      a->AxisLayout() == alRight};
    // While this is set PanelChClick returns at once, a second guard beside the blocked signals.
    updating_ = true;
    for (int i = 0; i < 7; ++i) {
        QToolButton* b = Buttons[static_cast<std::size_t>(pcGrid + i)];
        const bool blocked = b->blockSignals(true);
        b->setChecked(down[static_cast<std::size_t>(i)]);
        b->blockSignals(blocked);
    }
    updating_ = false;
}

// A hidden axis is drawn in the button colour with a grey number, so the slot stays readable
// without looking active.
void TOscChannelToolbar::DrawCurrentChannelIndicator() {
    TAxisControlToolEx* a = hooks_.ActiveAxis ? hooks_.ActiveAxis() : nullptr;
    if (a == nullptr) return;
    TColor c = clBtnFace;
    TColor text = 0x808080;
    if (a->Visible()) {
        c = a->Color();
        text = ContrastGrey(c, 128, 255, 255);
    }
    // Very light colours are darkened a little after the text colour has been chosen, so the
    // number's contrast is worked out from the axis's own colour.
    if (ColorBrightness(c) > 192) c = ShiftColor(c, -25);
    imChCurrent->Base = c;
    imChCurrent->Text = text;
    const TAxisCaptionBox* box = a->CaptionBox();
    // A tool without a caption box gives an empty number, and just the coloured field is drawn.
    imChCurrent->Number = box != nullptr ? box->Number() : std::string();
    imChCurrent->update();
}

void TOscChannelToolbar::PanelChClick(int tag) {
    if (updating_) return;
    TAxisControlToolEx* a = hooks_.ActiveAxis ? hooks_.ActiveAxis() : nullptr;
    if (a == nullptr || !PanelChActs(tag, a->Visible())) {
        // Qt has already flipped a checkable button when the click arrives, so a refused click
        // must set the buttons back to the axis's real state.
        UpdateChannelToolbar();
        return;
    }
    const bool ctrl = hooks_.CtrlDown ? hooks_.CtrlDown() : false;
    std::vector<TAxisControlToolEx*> group;
    // The group is decided and collected before the axis changes. It takes visible axes that allow
    // group actions; without the AllAxes hook it stays empty and the active axis alone changes.
    const bool grouped = PanelChFormsGroup(tag, ctrl, a->EnabledActionGroup);
    if (grouped && hooks_.AllAxes)
        for (TAxisControlToolEx* t : hooks_.AllAxes())
            if (t != nullptr && t->Visible() && t->EnabledActionGroup) group.push_back(t);
    // The comparisons depend on the tag order zoom, shift, move, look. Zoom and shift share one
    // calculation, but just the value that the button concerns is written back.
    if (tag <= pcShiftDown) {
        const TScaleShift now{a->Scale(), a->Shift()};
        const TScaleShift next = PanelChScaleShift(tag, now, a->Inverted());
        if (tag <= pcZoomIn)
            a->SetScale(next.Scale);
        else
            a->SetShift(next.Shift);
    } else if (tag <= pcMoveDown) {
        // Moves go through the tool's own shortcut handling, so the button and the key do the same
        // thing.
        TAxisControlToolEx::DoToolShortCut(
            a, axisctl::AxisShortCuts[ChannelToolbarShortCutIndex(tag)]);
    } else {
        axisctl::BasicMenuClick(a, PanelChMenuItem(tag) * 256, ctrl);
    }
    // Runs after the active axis has its new values, because these are what the group receives.
    if (grouped && !group.empty()) a->ApplySDSToList(PanelChGroupCopy(tag), &group);
    UpdateChannelToolbar();
}

void TOscChannelToolbar::ChCurrentClick(TMouseButton button, QPoint at) {
    if (button != mbRight) return;
    TAxisControlToolEx* a = hooks_.ActiveAxis ? hooks_.ActiveAxis() : nullptr;
    if (a != nullptr) a->ShowBasicPopupMenu({at.x(), at.y()});
}

// Builds the hints from the live shortcut table, so it can be called again when texts or keys
// change.
void TOscChannelToolbar::UpdateHints() {
    using axisctl::AxisShortCuts;
    for (int tag = 0; tag < pcButtons; ++tag)
        Buttons[static_cast<std::size_t>(tag)]->setToolTip(QString::fromStdString(
            ChannelToolbarHint(tag, ShortCutToTextEx(AxisShortCuts[kShortCuts[tag]]))));
    imChCurrent->setToolTip(QString::fromStdString(
        ChannelIndicatorHint(ShortCutToTextEx(AxisShortCuts[kPopupShortCut]))));
}

}  // namespace vx
