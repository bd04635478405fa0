/*
 * Runs the reference-picture tab: a panel of controls tied to a picture box that lies on the
 * chart. Changes travel both ways. The user's changes go through ChangeImgEtalon to the box, and
 * the box's reports come back through ChangeImgBox, which sets the controls with their signals
 * blocked so that the two do not chase each other. The box holds the real state and the controls
 * mirror it. A picture can be opened from a file or captured from the chart, and a selected
 * stretch of the signal can be passed to a creation dialog.
 */
#include "oscilloscope/panel/OscEtalon.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include "app/EtalonCreate.h"
#include "charts/framework/ImgBoxToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/panel/OscPanelWindow.h"
#include "toolkit/Menus.h"
#include "toolkit/Pictures.h"

namespace vx {

// A chart of 800 and a box of 200 give 300, equal margins on both sides. A box larger than the
// chart gives a negative offset and sticks out evenly.
int EtalonCentredOffset(int chartSize, int boxSize) {
    return (chartSize - boxSize) / 2;
}

// The control that was moved wins: Spin 30 and Track 45 become 45 and 45 when the slider is the
// sender. Other senders leave both values as they are.
TEtalonTransparency SyncTransparency(TEtalonTransparency now, TEtalonSender sender) {
    if (sender == TEtalonSender::Track) now.Spin = now.Track;
    if (sender == TEtalonSender::Spin) now.Track = now.Spin;
    return now;
}

// Both ends are inclusive, so a selection that exactly fills the axis counts as inside: 0 to 10
// fits an axis of 0 to 10, while 0 to 10.5 does not.
bool SelectionInView(double selMin, double selMax, double axisMin, double axisMax) {
    return !(selMin < axisMin) && !(selMax > axisMax);
}

std::string EtalonOpenHint(bool haveRecent) {
    return haveRecent ? "Открыть файл с данными эталонов - щелкните по кнопке. Показать список "
                        "последних используемых эталонов - щелкните по стрелке"
                      : "Открыть файл с данными эталонов…";
}

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Changes the button without raising toggled, which would run OnOffEtalon. The former blocking
// state is put back, so nested use does not unblock too early.
void SetDown(QToolButton* b, bool down) {
    const bool blocked = b->blockSignals(true);
    b->setChecked(down);
    b->blockSignals(blocked);
}

// W has to be the class that declares the setter, which is why callers name QAbstractButton or
// QAbstractSlider explicitly instead of the widget's own type.
template <class W, class V>
void SetQuietly(W* w, void (W::*set)(V), V value) {
    const bool blocked = w->blockSignals(true);
    (w->*set)(value);
    w->blockSignals(blocked);
}

}  // namespace

// The order matters: the box and the menu come first, then the controls, then the handlers that
// use both. The texts come last because refreshing them already reads the box and writes to the
// controls.
TOscEtalon::TOscEtalon(TOscPanelWindow& window, TOscEtalonHooks hooks)
    : QObject(&window.Owner()), Hooks(std::move(hooks)), window_(window) {
    setObjectName("OscEtalon");
    ibtxEtalon = new TImgBoxToolEx(&window_.Chart());
    ibtxEtalon->SetParentChart(&window_.Chart());
    // Starts hidden to match the unchecked button; otherwise the first ChangeImgBox would see a
    // difference and switch the picture on.
    ibtxEtalon->SetVisible(false);
    pmEtalonFileList_ = std::make_unique<TPopupMenu>(&window_.Owner());
    BuildControls();
    Wire();
    UpdateLanguageTexts();
}

TOscEtalon::~TOscEtalon() {
    // The box lives with the chart; it must not call back into a reference tab that has gone.
    ibtxEtalon->OnChange = nullptr;
    ibtxEtalon->OnChangeRecentlyt = nullptr;
    ibtxEtalon->OnPrevClick = nullptr;
    ibtxEtalon->OnNextClick = nullptr;
}

// Creates the controls in the order in which they stand in the row. The panel owns them, and the
// window's owner widget owns the panel.
void TOscEtalon::BuildControls() {
    panel_ = new QWidget(&window_.Owner());
    panel_->setObjectName("pnEtalon");
    auto* row = new QHBoxLayout(panel_);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(4);
    QStyle* style = QApplication::style();
    // Appends the button to the row at once, so moving a call moves the button on screen.
    auto button = [&](const char* name, bool checkable) {
        auto* b = new QToolButton(panel_);
        b->setObjectName(name);
        b->setCheckable(checkable);
        row->addWidget(b);
        return b;
    };
    btOnOffEtalon = button("btOnOffEtalon", true);
    btOnOffEtalon->setText("E");
    btOpenEtalon = button("btOpenEtalon", false);
    btOpenEtalon->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    // The arrow that opens the recent list sits at the button's side, shown only with a list.
    btOpenArrow_ = new QToolButton(panel_);
    btOpenArrow_->setObjectName("btOpenEtalonArrow");
    btOpenArrow_->setArrowType(Qt::DownArrow);
    btOpenArrow_->setFixedWidth(13);
    row->addWidget(btOpenArrow_);
    row->addSpacing(6);
    cbRefPointEtalon = new QCheckBox("Опорная точка", panel_);
    cbRefPointEtalon->setObjectName("cbRefPointEtalon");
    cbSmoothEtalon = new QCheckBox("Сглаживание", panel_);
    cbSmoothEtalon->setObjectName("cbSmoothEtalon");
    imTransparencyEtalon = new QLabel(panel_);
    imTransparencyEtalon->setObjectName("imTransparencyEtalon");
    imTransparencyEtalon->setFixedSize(16, 16);
    // Falls back to a text glyph when the named picture is not found, so the label is not blank.
    if (const TNamedPicture* p = FindPicture("PM_TRANS_LESS"))
        imTransparencyEtalon->setPixmap(QPixmap::fromImage(p->Picture.Image()));
    else
        imTransparencyEtalon->setText(QStringLiteral("◐"));
    seTransparencyEtalon = new QSpinBox(panel_);
    seTransparencyEtalon->setObjectName("seTransparencyEtalon");
    // The spin box and the slider need the same range, since each one's value is copied to the
    // other unchanged.
    seTransparencyEtalon->setRange(0, 100);
    seTransparencyEtalon->setFixedWidth(52);
    tbTransparencyEtalon = new QSlider(Qt::Horizontal, panel_);
    tbTransparencyEtalon->setObjectName("tbTransparencyEtalon");
    tbTransparencyEtalon->setRange(0, 100);
    tbTransparencyEtalon->setPageStep(10);
    tbTransparencyEtalon->setFixedWidth(100);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbRefPointEtalon, cbSmoothEtalon, imTransparencyEtalon,
                                         seTransparencyEtalon, tbTransparencyEtalon})
        row->addWidget(w);
    btPrevEtalon = button("btPrevEtalon", false);
    btPrevEtalon->setText("Назад");
    btPrevEtalon->setIcon(style->standardIcon(QStyle::SP_ArrowBack));
    btPrevEtalon->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btNextEtalon = button("btNextEtalon", false);
    btNextEtalon->setText("Вперед");
    btNextEtalon->setIcon(style->standardIcon(QStyle::SP_ArrowForward));
    btNextEtalon->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btNextEtalon->setLayoutDirection(Qt::RightToLeft);  // the glyph on the right
    btScreenEtalon = button("btScreenEtalon", false);
    btScreenEtalon->setIcon(style->standardIcon(QStyle::SP_DesktopIcon));
    btScreenEtalon->setToolTip("Создать временный эталон на основании видимого на экране сигнала");
    row->addStretch(1);
    // The picture controls appear with the first switch-on.
    for (QWidget* w : std::initializer_list<QWidget*>{
             cbRefPointEtalon, cbSmoothEtalon, imTransparencyEtalon, seTransparencyEtalon,
             tbTransparencyEtalon, btPrevEtalon, btNextEtalon, btScreenEtalon})
        w->setVisible(false);
}

void TOscEtalon::Wire() {
    ibtxEtalon->OnChange = [this](TCustomBoxToolEx*) { ChangeImgBox(); };
    ibtxEtalon->OnChangeRecentlyt = [this](TCustomBoxToolEx*) { ChangeImgRecentlyt(); };
    // The box's own arrows step the same way as the tab's buttons.
    ibtxEtalon->OnPrevClick = [this](TCustomBoxToolEx*) { PrevEtalon(); };
    ibtxEtalon->OnNextClick = [this](TCustomBoxToolEx*) { NextEtalon(); };
    // toggled is used and not clicked, so switching by ToggleOnOff or by ScreenToEtalon runs
    // OnOffEtalon as well.
    connect(btOnOffEtalon, &QToolButton::toggled, this, [this] { OnOffEtalon(); });
    connect(btOpenEtalon, &QToolButton::clicked, this, [this] { OpenEtalon(); });
    connect(btOpenArrow_, &QToolButton::clicked, this, [this] {
        // The menu opens under the open button, not under the narrow arrow, so the two look like
        // one control.
        const QPoint p = btOpenEtalon->mapToGlobal(QPoint(0, btOpenEtalon->height()));
        pmEtalonFileList_->Popup(p.x(), p.y());
        ChangeImgBox();
    });
    connect(cbRefPointEtalon, &QCheckBox::toggled, this,
            [this] { ChangeImgEtalon(TEtalonSender::RefPoint); });
    connect(cbSmoothEtalon, &QCheckBox::toggled, this,
            [this] { ChangeImgEtalon(TEtalonSender::Smooth); });
    connect(seTransparencyEtalon, &QSpinBox::valueChanged, this,
            [this] { ChangeImgEtalon(TEtalonSender::Spin); });
    connect(tbTransparencyEtalon, &QSlider::valueChanged, this,
            [this] { ChangeImgEtalon(TEtalonSender::Track); });
    connect(btPrevEtalon, &QToolButton::clicked, this, [this] { PrevEtalon(); });
    connect(btNextEtalon, &QToolButton::clicked, this, [this] { NextEtalon(); });
    connect(btScreenEtalon, &QToolButton::clicked, this, [this] { ScreenToEtalon(); });
    // Hooks the scroll bar's popup command, so a selection can be turned into a reference without
    // using this panel.
    window_.Bar().PopupCommands().OnAddSelectEtalon = [this](TChartScrollControlBar*) {
        SelectToEtalon();
    };
}

// Also asks the host to hide its channel controls. Switching the picture off does not undo this:
// the controls here stay visible after the first switch-on.
void TOscEtalon::ShowPictureControls() {
    if (Hooks.ShowChannelControls) Hooks.ShowChannelControls(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             cbRefPointEtalon, cbSmoothEtalon, imTransparencyEtalon, seTransparencyEtalon,
             tbTransparencyEtalon, btPrevEtalon, btNextEtalon, btScreenEtalon})
        w->setVisible(true);
}

void TOscEtalon::OnOffEtalon() {
    if (btOnOffEtalon->isChecked()) {
        // Every switch-on starts afresh: a quarter of the chart in its middle.
        const TChart& chart = window_.Chart();
        // The size is set before the position because centring depends on it: in a chart 800 wide
        // a box of 200 starts at 300.
        ibtxEtalon->SetWidth(chart.width() / 4);
        ibtxEtalon->SetHeight(chart.height() / 4);
        // Reads the width back from the box instead of reusing the quarter, so the centring
        // follows the size that the box really has.
        ibtxEtalon->SetLeftEx(EtalonCentredOffset(chart.width(), ibtxEtalon->Width));
        ibtxEtalon->SetTopEx(EtalonCentredOffset(chart.height(), ibtxEtalon->Height));
        ibtxEtalon->SetVisible(true);
        ShowPictureControls();
    } else {
        // Hides the box without resetting its picture or its settings here; the next switch-on
        // resets size and position.
        ibtxEtalon->SetVisible(false);
    }
    // Runs for both directions, after the box has its new state.
    if (Hooks.RepaintTabs) Hooks.RepaintTabs();
}

void TOscEtalon::ToggleOnOff() {
    btOnOffEtalon->toggle();
}

void TOscEtalon::OpenEtalon() {
    ibtxEtalon->OpenImage();
    // The box reports the picture before its group follows: the buttons look again.
    ChangeImgBox();
}

void TOscEtalon::PrevEtalon() {
    ibtxEtalon->GoPrev();
    ChangeImgBox();
}

void TOscEtalon::NextEtalon() {
    ibtxEtalon->GoNext();
    ChangeImgBox();
}

// Brings the panel in line with the box. It is called both by the box's own report and directly
// after steps that may change the picture or its group.
void TOscEtalon::ChangeImgBox() {
    const bool many = ibtxEtalon->GroupNavigation();
    btPrevEtalon->setEnabled(many);
    btNextEtalon->setEnabled(many);
    std::string hint;
    // The flag chooses the direction, false for back and true for forward; the same string is
    // refilled for the second button.
    ibtxEtalon->GetGoHint(false, hint);
    btPrevEtalon->setToolTip(Q(hint));
    ibtxEtalon->GetGoHint(true, hint);
    btNextEtalon->setToolTip(Q(hint));
    // The box can become visible or hidden without the button. The button is set first and
    // quietly, because OnOffEtalon reads it to decide what to do. A box that appeared this way
    // therefore also gets the starting size and position.
    if (ibtxEtalon->Visible() != btOnOffEtalon->isChecked()) {
        SetDown(btOnOffEtalon, ibtxEtalon->Visible());
        OnOffEtalon();
    }
    // Makes ChangeImgEtalon return at once, so values that come from the box are not written back
    // to it while the controls are only partly updated.
    syncing_ = true;
    SetQuietly<QAbstractButton, bool>(cbRefPointEtalon, &QAbstractButton::setChecked,
                                      ibtxEtalon->RefPointVisible());
    SetQuietly<QAbstractButton, bool>(cbSmoothEtalon, &QAbstractButton::setChecked,
                                      ibtxEtalon->Smooth());
    // Both transparency controls at once: neither hands the value back to the box.
    SetQuietly<QSpinBox, int>(seTransparencyEtalon, &QSpinBox::setValue,
                              ibtxEtalon->Transparency());
    SetQuietly<QAbstractSlider, int>(tbTransparencyEtalon, &QAbstractSlider::setValue,
                                     ibtxEtalon->Transparency());
    syncing_ = false;
}

// Sends the state of all picture controls to the box, whichever one changed; the sender matters
// just for deciding which transparency value wins.
void TOscEtalon::ChangeImgEtalon(TEtalonSender sender) {
    if (syncing_) return;
    const TEtalonTransparency t =
        SyncTransparency({seTransparencyEtalon->value(), tbTransparencyEtalon->value()}, sender);
    // Written quietly, as the changed partner would otherwise raise its own signal and start this
    // method again.
    SetQuietly<QSpinBox, int>(seTransparencyEtalon, &QSpinBox::setValue, t.Spin);
    SetQuietly<QAbstractSlider, int>(tbTransparencyEtalon, &QAbstractSlider::setValue, t.Track);
    // Read before the box is touched: each setter reports back through ChangeImgBox.
    const bool refPoint = cbRefPointEtalon->isChecked();
    const bool smooth = cbSmoothEtalon->isChecked();
    // Suppose the user ticks smoothing: this call reports back, and ChangeImgBox sets the check
    // box to the box's old smoothing. Had smooth not been read already, the user's tick would be
    // lost here.
    ibtxEtalon->SetRefPointVisible(refPoint);
    ibtxEtalon->SetSmooth(smooth);
    // Either value would serve, since the spin box and the slider have just been made equal for a
    // transparency change and are kept equal otherwise.
    ibtxEtalon->SetTransparency(t.Spin);
}

// Keeps the arrow, the hint and the menu in step with the recent list.
void TOscEtalon::ChangeImgRecentlyt() {
    const std::vector<std::string>& recent = ibtxEtalon->RecentList();
    const bool have = !recent.empty();
    btOpenArrow_->setVisible(have);
    btOpenEtalon->setToolTip(Q(EtalonOpenHint(have)));
    btOpenArrow_->setToolTip(btOpenEtalon->toolTip());
    // The menu is not touched for an empty list; its arrow is hidden then, so old entries cannot
    // be reached from it.
    if (have) ibtxEtalon->FillFilesMenu(pmEtalonFileList_->Items(), recent);
}

void TOscEtalon::ScreenToEtalon() {
    // Switched on first, so that the switch-on's quarter size does not shrink the capture.
    if (!btOnOffEtalon->isChecked()) btOnOffEtalon->setChecked(true);
    ibtxEtalon->CaptureChart(true);
}

// The hook replaces the message box completely, so a host can show or collect the error in its own
// way.
void TOscEtalon::ShowErrorBox(const std::string& caption, const std::string& text) {
    if (Hooks.ErrorBox) {
        Hooks.ErrorBox(caption, text);
        return;
    }
    QMessageBox::critical(&window_.Owner(), Q(caption), Q(text));
}

// Collects what the creation dialog needs and runs it, after checking that there is a selection
// and that it lies on screen.
void TOscEtalon::SelectToEtalon() {
    TSelectedToolEx* selection = window_.Bar().Binding().Selected();
    // Having nothing selected is not an error: the command just does nothing, without a message.
    if (selection == nullptr || !selection->Selected()) return;
    const TChartAxis* bottom = window_.Chart().BottomAxis();
    // The selection is compared with the visible range of the bottom axis; if either end lies
    // outside, the user is told and no dialog opens.
    if (!SelectionInView(selection->SelMin(), selection->SelMax(), bottom->Minimum(),
                         bottom->Maximum())) {
        ShowErrorBox(kEtalonCreateCaption, kEtalonOutsideText);
        return;
    }
    TEtalonContext context;
    // Takes the series and axis of the same slot as a pair, so index i means the same channel in
    // the context as in the window.
    for (int i = 0; i < kEtalonChannels; ++i)
        context.Channels[static_cast<std::size_t>(i)] = {window_.ChannelSeries(i),
                                                         window_.ChannelAxis(i)};
    context.Selection = selection;
    context.Bar = &window_.Bar();
    context.SaveFolder = ibtxEtalon->DialogFolder();
    // The folder last known to the box comes first and the host's default second; without either
    // the path stays empty.
    if (context.SaveFolder.empty() && Hooks.DefaultFolder)
        context.SaveFolder = Hooks.DefaultFolder();
    // Without the hook the dialog gets a null settings pointer.
    context.Ini = Hooks.Ini ? Hooks.Ini() : nullptr;
    context.MainWindow = window_.Owner().window();
    TEtalonCreateDialog dialog(context, &window_.Owner());
    // The dialog and its context live on this stack frame, so a replacement must finish with the
    // dialog before it returns.
    if (Hooks.ExecDialog)
        Hooks.ExecDialog(dialog);
    else
        dialog.exec();
}

// The two change handlers rebuild the hints that depend on the box and the recent list; the fixed
// hints follow. Needs the controls to exist.
void TOscEtalon::UpdateLanguageTexts() {
    ChangeImgBox();
    ChangeImgRecentlyt();
    cbRefPointEtalon->setToolTip("Показать / скрыть опорную точку");
    cbSmoothEtalon->setToolTip("Запретить / разрешить сглаживание изображения");
    seTransparencyEtalon->setToolTip("Задайте прозрачность изображения (0 % … 100 %)");
    // The label and the slider copy the spin box's hint, so the text is kept in one place.
    imTransparencyEtalon->setToolTip(seTransparencyEtalon->toolTip());
    tbTransparencyEtalon->setToolTip(seTransparencyEtalon->toolTip());
}

}  // namespace vx
