/*
 * Builds the settings dialog from a table of setting rows and keeps its widgets and a set of named
 * control states in step. A load fills the states and PushControls copies them to the widgets; a
 * user's change comes back through ControlChanged and PullControl. Table settings then wait in the
 * states for OK, while axis and box controls are stored into the groups at once. OK stores,
 * applies the chart part, broadcasts and closes, in that order, because closing drops the edited
 * copy. The size and button positions are computed by hand from the view mode, the captions and
 * the screen. The unit at the end creates the dialog on demand, opens it and passes notifications
 * to it.
 */
#include "app/OptionsForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/IniRoutines.h"
#include "app/MainConfig.h"
#include "app/OptionsFormShared.h"
#include "app/SettingsTable.h"
#include "app/ViewOptions.h"
#include "charts/tools/AxisControlToolEx.h"
#include "toolkit/ColorEdit.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpinEdit.h"

namespace vx {

using namespace optform;

// The pages come first, since the angle menu below looks up controls that only exist once the
// oscilloscope page is built. ApplyViewMode comes last because it measures the pages and all four
// buttons.
TfmOptions::TfmOptions(TOptionsTargets* targets, QWidget* parent)
    : QDialog(parent), targets_(targets) {
    setObjectName("fmOptions");
    setWindowTitle(Q("Настройка"));
    groups_.Targets = targets_;
    // Lets the groups measure a text in pixels without holding a widget of their own.
    groups_.TextWidth = [this](const std::string& t) { return OrderTextWidth(t); };

    pages_ = new QTabWidget(this);
    pages_->setObjectName("pcMain");
    // The page index given to ShowOptions and the constants tsView and tsRuler count the tabs in
    // this order, and so does pageNames below. A page inserted or moved has to change in all of
    // these places.
    pages_->addTab(BuildGeneralPage(), Q("Общие"));
    pages_->addTab(BuildViewPage(), Q("Вид"));
    pages_->addTab(BuildOscPage(), Q("Осциллограф"));
    pages_->addTab(BuildRulerPage(), Q("Линейка"));
    pages_->addTab(BuildAnalyzePage(), Q("Анализ"));
    const char* pageNames[] = {"tsGeneral", "tsView", "tsOsc", "tsRuler", "tsAnalyze"};
    for (int i = 0; i < 5; ++i) {
        pages_->widget(i)->setObjectName(pageNames[i]);
        // Pages share the name map with the controls, so a control state stored under a page's
        // name enables or disables the whole page.
        controls_[pageNames[i]] = pages_->widget(i);
    }

    btViewMode_ = new QPushButton(this);
    btViewMode_->setObjectName("btViewFormMode");
    connect(btViewMode_, &QPushButton::clicked, this, [this] { SetExtendedView(!extended_); });
    btOk_ = new QPushButton(Q("OK"), this);
    btOk_->setObjectName("btOk");
    btOk_->setDefault(true);
    connect(btOk_, &QPushButton::clicked, this, [this] { OkClick(); });
    btCancel_ = new QPushButton(Q("Отмена"), this);
    btCancel_->setObjectName("btCancel");
    connect(btCancel_, &QPushButton::clicked, this, [this] { reject(); });
    btDefault_ = new QPushButton(Q("По умолчанию"), this);
    btDefault_->setObjectName("btDefault");
    connect(btDefault_, &QPushButton::clicked, this, [this] { DefaultClick(); });
    // The speed angle's label and edit open the menu of typical angles.
    QWidget* angle = Control("seOscRpmAngle");
    // Both pointers are used unchecked: the table must hold a spin row for this name, because only
    // spin and colour rows register a label.
    for (QWidget* w : {angle, static_cast<QWidget*>(labels_["seOscRpmAngle"])}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w, angle](const QPoint& p) {
            if (!PickTypicalAngle) return;
            const int value = PickTypicalAngle(w->mapToGlobal(p));
            if (value < 0) return;
            // The picked angle is put into the edit first, because ControlChanged reads the value
            // back from the widget into the control state. An angle of 0 counts as picked; only a
            // negative one is dropped.
            static_cast<TSpinEdit*>(angle)->SetValue(value);
            ControlChanged("seOscRpmAngle");
        });
    }
    if (targets_ && targets_->ShowFocus) SetFormFocusRect(*this, *targets_->ShowFocus);
    ApplyViewMode();
}

TfmOptions::~TfmOptions() = default;

// ---- Building ----

void TfmOptions::Register(const std::string& name, QWidget* w, QLabel* label) {
    // One name serves as object name, map key and control state name. PullControl relies on this
    // when it goes from a radio button's object name back to its state. Registering a name twice
    // replaces the earlier widget in the map.
    w->setObjectName(Q(name));
    controls_[name] = w;
    if (label) labels_[name] = label;
}

// The parent must already have a layout. The clicked signal is used because Qt doesn't emit it for
// setCheckState or setChecked, so filling the box from a state never looks like a user's choice.
void TfmOptions::AddCheck(QWidget* parent, const std::string& name, const char* caption) {
    auto* box = new QCheckBox(Q(caption), parent);
    Register(name, box);
    parent->layout()->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this, name] { ControlChanged(name); });
}

// The first button stands for the value 0 and the second for 1; each has a control state of its
// own. The caption lengths are counted in bytes, so in UTF-8 a Cyrillic letter counts as two: two
// captions of 21 such letters give 84, above 80, and are stacked, while a sum of exactly 80 still
// stays on one line.
void TfmOptions::AddRadioPair(QWidget* parent, const std::string& zero, const char* zeroCaption,
                              const std::string& one, const char* oneCaption) {
    // Each pair in a holder of its own, so that the pairs exclude only each other.
    auto* holder = new QWidget(parent);
    // Long captions one under the other.
    QBoxLayout* lay =
        std::string_view(zeroCaption).size() + std::string_view(oneCaption).size() > 80
            ? static_cast<QBoxLayout*>(new QVBoxLayout(holder))
            : new QHBoxLayout(holder);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* a = new QRadioButton(Q(zeroCaption), holder);
    auto* b = new QRadioButton(Q(oneCaption), holder);
    Register(zero, a);
    Register(one, b);
    lay->addWidget(a);
    lay->addWidget(b);
    lay->addStretch();
    parent->layout()->addWidget(holder);
    connect(a, &QRadioButton::clicked, this, [this, zero] { ControlChanged(zero); });
    connect(b, &QRadioButton::clicked, this, [this, one] { ControlChanged(one); });
}

// Makes the widget for one table row, registers it under the row's control name and connects it to
// ControlChanged. The result has no parent yet; it gets one when BuildSection adds it to its grid.
// Each lambda holds its own std::string copy of the name.
QWidget* TfmOptions::AddRow(const TSettingRow& r) {
    switch (r.Kind) {
        case TSettingKind::Check: {
            auto* box = new QCheckBox(Q(r.Caption));
            Register(r.Control, box);
            connect(box, &QCheckBox::clicked, this,
                    [this, name = std::string(r.Control)] { ControlChanged(name); });
            return box;
        }
        case TSettingKind::Radio: {
            auto* holder = new QWidget;
            // AddRadioPair adds its holder through the parent's layout, so this outer widget needs
            // one before the call.
            holder->setLayout(new QHBoxLayout);
            holder->layout()->setContentsMargins(0, 0, 0, 0);
            AddRadioPair(holder, r.Pair, PairCaption(r.Pair), r.Control, r.Caption);
            return holder;
        }
        case TSettingKind::Spin: {
            auto* row = new QWidget;
            auto* lay = new QHBoxLayout(row);
            lay->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel(Q(r.Caption), row);
            auto* spin = new TSpinEdit(row);
            spin->SetRange(r.Min, r.Max);
            spin->SetInteger(r.Integer);
            spin->setFixedWidth(58);
            Register(r.Control, spin, label);
            lay->addWidget(label);
            lay->addStretch();
            lay->addWidget(spin);
            // Unit has to point to a string even when there is no unit; an empty one adds no
            // label.
            if (*r.Unit) lay->addWidget(new QLabel(Q(r.Unit), row));
            connect(spin, &TSpinEdit::ValueChanged, this,
                    [this, name = std::string(r.Control)] { ControlChanged(name); });
            return row;
        }
        case TSettingKind::Color: {
            auto* row = new QWidget;
            auto* lay = new QHBoxLayout(row);
            lay->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel(Q(r.Caption), row);
            auto* edit = new TColorEdit(row);
            edit->SetShowDefaultColor(true);
            edit->SetShowSystemColors(true);
            edit->SetShowCustomColor(true);
            edit->SetDefaultColor(static_cast<TColor>(r.Default));
            edit->setFixedWidth(120);
            Register(r.Control, edit, label);
            // Kept by type as well as by name, so that ApplyLanguageTexts can set the captions of
            // the colour entries.
            colorEdits_[r.Control] = edit;
            lay->addWidget(label);
            lay->addStretch();
            lay->addWidget(edit);
            connect(edit, &TColorEdit::Changed, this,
                    [this, name = std::string(r.Control)] { ControlChanged(name); });
            return row;
        }
    }
    return nullptr;
}

// Collects the table rows whose group and section text both match, in table order. The text must
// equal the row's Section exactly; one that matches nothing gives an empty box. columns must be at
// least 1, since it is a divisor.
QWidget* TfmOptions::BuildSection(std::uint8_t group, const char* section, int columns) {
    auto* box = new QGroupBox(Q(std::string(section) + "  "));
    auto* lay = new QGridLayout(box);
    lay->setSpacing(2);
    int i = 0;
    for (const TSettingRow& r : SettingRows()) {
        if (r.Group != group || std::string_view(r.Section) != section) continue;
        // i counts only the matching rows, so skipped ones leave no gaps: with 2 columns the third
        // match has i = 2 and lands in row 1, column 0.
        lay->addWidget(AddRow(r), i / columns, i % columns);
        ++i;
    }
    return box;
}

QWidget* TfmOptions::BuildGeneralPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(BuildSection(og::General, "Общие параметры настройки"));
    lay->addWidget(BuildSection(og::General, "Файлы данных"));
    lay->addStretch();
    return page;
}

QWidget* TfmOptions::BuildOscPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(BuildSection(og::Osc, "Общие"));
    lay->addWidget(BuildSection(og::Osc, "Отображать"));
    QWidget* equiv = BuildSection(og::Osc, "Эквивалентная частота");
    // Registered by hand, as a section box is no table row; UpdateRpmTexts finds it by this name
    // to change its title.
    Register("gbOscEquiv", equiv);
    lay->addWidget(equiv);
    lay->addStretch();
    return page;
}

QWidget* TfmOptions::BuildAnalyzePage() {
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);
    lay->addWidget(BuildSection(og::Analyze, "Вторичное напряжение"), 0, 0, 1, 2);
    lay->addWidget(BuildSection(og::Analyze, "Эффективность работы цилиндров"), 1, 0);
    lay->addWidget(BuildSection(og::Analyze, "Сравнение цилиндров"), 1, 1);
    lay->addWidget(BuildSection(og::Analyze, "Анализатор спектра"), 2, 0);
    lay->addWidget(BuildSection(og::Analyze, "Электрооборудование"), 2, 1);
    // Row 3 holds nothing and takes the spare height, which keeps the sections together at the
    // top.
    lay->setRowStretch(3, 1);
    return page;
}

// Gives null for an unknown name and, unlike indexing the map, adds no entry for it.
QWidget* TfmOptions::Control(const std::string& name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

// ---- Control states and widgets ----

void TfmOptions::PushControls() {
    // The old flag is put back at the end rather than cleared, so a call made while syncing_ is
    // already set leaves the guard standing for its caller.
    const bool was = syncing_;
    syncing_ = true;
    for (const auto& [name, w] : controls_) {
        const TControlState* s = groups_.Controls.Find(name);
        // A widget without a control state stays as it is, its enabled flag included.
        if (!s) continue;
        w->setEnabled(s->Enabled);
        if (auto it = labels_.find(name); it != labels_.end()) it->second->setEnabled(s->Enabled);
        // Spin and colour edits report changes through signals that lead to ControlChanged.
        // Blocking them here keeps a load from being taken for the user's input.
        const QSignalBlocker block(w);
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            check->setTristate(s->Grayed);
            check->setCheckState(s->Grayed       ? Qt::PartiallyChecked
                                 : s->Value != 0 ? Qt::Checked
                                                 : Qt::Unchecked);
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            // Both buttons of a pair may be off: exclusivity is lifted while they are set.
            radio->setAutoExclusive(false);
            radio->setChecked(s->Value != 0);
            radio->setAutoExclusive(true);
        } else if (auto* spin = dynamic_cast<TSpinEdit*>(w)) {
            // NaN stands for no value here: the edit keeps what it shows.
            if (!std::isnan(s->Value)) spin->SetValue(s->Value);
        } else if (auto* color = dynamic_cast<TColorEdit*>(w)) {
            color->SetShowDefaultColor(s->OfferDefault);
            color->SetDefaultColor(s->DefaultColor);
            color->SetSelectedColor(static_cast<TColor>(s->Value));
        }
    }
    if (const TControlState* v = groups_.Controls.Find("tsView"))
        pages_->widget(tsView)->setEnabled(v->Enabled);
    if (dcBar_) dcBar_->update();
    if (strip_) strip_->update();
    if (diagram_) diagram_->update();
    if (orderCombo_) {
        // The combo box is filled from the groups' own order text and frame colour, not from a
        // control state. Its signals are blocked so that the new text isn't taken for an edit.
        const QSignalBlocker block(orderCombo_);
        orderCombo_->setEditText(Q(groups_.OrderText));
        orderCombo_->SetFrameColor(groups_.OrderFrameColor);
    }
    syncing_ = was;
}

// Copies one widget into its control state, creating the state if there is none yet. Names without
// a widget are ignored, and so are widgets of other types, apart from that created state.
void TfmOptions::PullControl(const std::string& name) {
    QWidget* w = Control(name);
    if (!w) return;
    TControlState& s = groups_.Controls[name];
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        // A user's click decides an undecided box.
        if (check->checkState() == Qt::PartiallyChecked) check->setCheckState(Qt::Checked);
        // With the third state off, further clicks only alternate between checked and unchecked.
        check->setTristate(false);
        s.Value = check->isChecked();
        s.Grayed = false;
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        // A click changes both buttons of a pair but is reported for one, so both states are
        // updated. The search among the parent's children finds just the partner because
        // AddRadioPair gives every pair its own holder.
        s.Value = radio->isChecked();
        // The other button of its pair.
        for (QObject* o : radio->parent()->children())
            if (auto* other = qobject_cast<QRadioButton*>(o); other && other != radio)
                groups_.Controls[other->objectName().toStdString()].Value = other->isChecked();
    } else if (auto* spin = dynamic_cast<TSpinEdit*>(w)) {
        // A blank edit keeps the value it had.
        if (const double v = spin->Value(); !std::isnan(v)) s.Value = v;
    } else if (auto* color = dynamic_cast<TColorEdit*>(w)) {
        s.Value = color->SelectedColor();
    }
}

// Ignores changes made by a load or by PushControls. The pull has to come first, since everything
// after it reads the control states, not the widgets.
void TfmOptions::ControlChanged(const std::string& name) {
    if (groups_.Loading || syncing_) return;
    PullControl(name);
    // A name found in the settings table needs only its immediate effects here: the hint switch,
    // the texts that depend on the marker or selection choice, and the ruler angles, matched by
    // the prefix seRulerAngle.
    const TSettingRow* row = FindSettingRow(name);
    if (row) {
        if (name == "cbShowHint") ApplyHint(groups_.Controls.On(name));
        if (name == "rbOscShowMarker" || name == "rbOscShowSelect") UpdateRpmTexts();
        if (name.rfind("seRulerAngle", 0) == 0) ChangeRulerAngle();
        return;  // the rest is stored on OK
    }
    // Controls outside the table go into the groups at once, with the name telling which one
    // changed. They reach the chart only on OK, through ApplyViewOptions.
    if (IsAxisControl(name)) {
        groups_.StoreGroups(og::Axes, name);
        if (name == axctl::Color) axisList_->viewport()->update();
    } else {
        groups_.StoreGroups(og::Boxes, name);
    }
}

// ---- Opening ----

void TfmOptions::Prepare(int pageIndex, const TOptionsContext* context) {
    if (context) Context = *context;
    pages_->setCurrentIndex(pageIndex);
    pages_->setTabVisible(tsRuler, Context.Ruler != nullptr);
    // The working copy is opened before its axes are searched. Each selection then precedes what
    // depends on it: the axis before the list of its boxes, the box before the load that fills the
    // control states, and the states before PushControls.
    groups_.Open(Context);
    TAxisOptionsModel& m = groups_.Axes;
    // Preselects the axis whose tool is the one in the context. If none matches, AxisCurrent keeps
    // the value it had.
    if (Context.Axis)
        for (std::size_t i = 0; i < groups_.View.Axes.size(); ++i)
            if (groups_.View.Axes[i].Tool == Context.Axis) m.AxisCurrent = static_cast<int>(i);
    m.SelectCurrentAxis();
    m.FillBoxList();
    if (Context.Box && Context.Axis) {
        // The box area is shown only in the extended view, so a box to preselect switches that
        // view on.
        extended_ = true;
        int kind = -1;
        const std::vector<TCustomAxisPrmBox*> own = Context.Axis->Boxes();
        // The context's box is only compared by address until it is found among the axis's own
        // boxes; otherwise kind stays -1.
        for (TCustomAxisPrmBox* b : own)
            if (b == Context.Box) kind = static_cast<int>(BoxKindOf(*b));
        // BoxCurrent is a position in the model's list of kinds, which need not be the box's
        // position in the axis.
        for (std::size_t i = 0; i < m.BoxKinds.size(); ++i)
            if (m.BoxKinds[i] == kind) m.BoxCurrent = static_cast<int>(i);
    }
    m.SelectCurrentBox();
    groups_.LoadGroups(og::All);
    FillAxisListWidget();
    FillBoxListWidget();
    PushControls();
    ApplyViewMode();
    // Scrolling waits until ApplyViewMode has made the box area visible.
    if (Context.Box && Context.Axis) ScrollToBoxes();
}

int TfmOptions::ShowOptions(int pageIndex, const TOptionsContext* context) {
    Prepare(pageIndex, context);
    return exec();
}

// Hints count as on when no switch is bound.
void TfmOptions::showEvent(QShowEvent* event) {
    ApplyHint(targets_ && targets_->ShowHint ? *targets_->ShowHint : true);
    ApplyLanguageTexts();
    // Called again here because ApplyLanguageTexts returns early when the language hasn't changed.
    ApplyViewMode();
    QDialog::showEvent(event);
}

void TfmOptions::done(int result) {
    // Qt brings both accept and reject through here, so the working copy is dropped after OK as
    // well as after Cancel. Whatever needs it must run before accept.
    QDialog::done(result);
    // The edited copy and the lists go with the close.
    groups_.Close();
    if (axisList_) axisList_->clear();
    if (boxList_) boxList_->clear();
}

void TfmOptions::ApplyHint(bool show) {
    ApplyShowHint(*this, show);
}

// ---- Buttons ----

void TfmOptions::OkClick() {
    // The order matters: storing fills the view options that ApplyViewOptions then reads, the
    // broadcast follows so that receivers find the new values in place, and accept comes last
    // because it leads to groups_.Close.
    groups_.StoreGroups(0x1F);
    ApplyViewOptions(groups_.View, groups_.Context);
    if (Broadcast) Broadcast(7);
    accept();
}

void TfmOptions::DefaultClick() {
    bool yes = false;
    if (AskDefault) {
        yes = AskDefault();
    } else {
        QMessageBox box(QMessageBox::Warning, Q("Подтверждение восстановления"),
                        Q("Все внесенные изменения будут потеряны.\r\nВы действительно хотите "
                          "восстановить первоначальные настройки?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        yes = box.exec() == QMessageBox::Yes;
    }
    if (!yes) return;
    // The defaults are set in the groups first, then loaded into the control states, then shown.
    // The widgets are never read on this path, so their old contents can't flow back.
    groups_.DefaultGroups(og::All);
    groups_.LoadGroups(og::All);
    PushControls();
    // PushControls doesn't touch the axis list, so it is repainted separately.
    axisList_->viewport()->update();
}

// ---- Texts and view mode ----

void TfmOptions::ApplyLanguageTexts() {
    const std::string language = LanguageName ? LanguageName() : std::string(kRussianLanguage);
    // The flag makes the first call run in full even if the language name equals the initial value
    // of appliedLanguage_.
    if (languageApplied_ && language == appliedLanguage_) return;
    languageApplied_ = true;
    appliedLanguage_ = language;
    for (auto& [name, edit] : colorEdits_) {
        edit->SetCustomColorCaption(Q("Другие цвета…"));
        edit->SetDefaultColorCaption(Q("По умолчанию"));
        edit->SetNoColorCaption(Q("Автоматически"));
    }
    // A label tells what its control does.
    for (auto& [name, label] : labels_)
        if (QWidget* w = Control(name); w && !w->toolTip().isEmpty())
            label->setToolTip(w->toolTip());
    // These hints go to the label and the edit alike, after the general copy above, so they
    // replace whatever it gave the labels.
    const std::pair<const char*, const char*> timeHints[] = {{"seSecTimePresence", "(2-10 сек)"},
                                                             {"seSecTimeContShow", "(1-10 сек)"},
                                                             {"seSecTimeAbsence", "(2-20 сек)"}};
    for (const auto& [name, hint] : timeHints) {
        if (auto it = labels_.find(name); it != labels_.end()) it->second->setToolTip(Q(hint));
        if (QWidget* w = Control(name)) w->setToolTip(Q(hint));
    }
    UpdateRpmTexts();
    // New texts can change the room the pages need, so the size is worked out again.
    ApplyViewMode();
}

// Fits the frequency and angle texts to the chosen interval: the selection if that button is on,
// the markers otherwise, including when neither is on. It reads the control state, so PullControl
// has to run before it after a click. Controls that aren't found are skipped.
void TfmOptions::UpdateRpmTexts() {
    const bool select = groups_.Controls.On("rbOscShowSelect");
    const std::string a = select ? "выделенного участка" : "между маркерами";
    const std::string b =
        select ? "длительности выделенного участка" : "интервалу времени между маркерами";
    if (auto* box = qobject_cast<QGroupBox*>(Control("gbOscEquiv")))
        box->setTitle(Q("Эквивалентная частота " + a + "  "));
    if (auto* frec = qobject_cast<QAbstractButton*>(Control("rbOscShowFrec"))) {
        frec->setText(Q("Эквивалентная частота обратно пропорциональная " + b));
        frec->setToolTip(Q("Показывать эквивалентную частоту обратно пропорциональную " + b));
    }
    if (QWidget* rpm = Control("rbOscShowRpm"))
        rpm->setToolTip(
            Q("Показывать эквивалентную частоту вращение КВ соответствующую заданному "
              "углу поворота КВ и " +
              b));
    const QString angleHint =
        Q("Задайте угол поворота КВ соответствующий " + b +
          " (3…720°). Всплывающее меню типовых углов - щелчок правой кнопкой");
    if (QWidget* angle = Control("seOscRpmAngle")) angle->setToolTip(angleHint);
    if (auto it = labels_.find("seOscRpmAngle"); it != labels_.end())
        it->second->setToolTip(angleHint);
}

void TfmOptions::SetExtendedView(bool on) {
    extended_ = on;
    ApplyViewMode();
}

// The caption and the box area are set before measuring, since NeededClientSize depends on both
// the button's width and what the page shows.
void TfmOptions::ApplyViewMode() {
    btViewMode_->setText(Q(extended_ ? "Меньше" : "Больше"));
    btViewMode_->setProperty("imageIndex", extended_ ? 1 : 0);
    if (boxArea_) boxArea_->setVisible(extended_);
    // The design's size is only a floor: this system's fonts may need more room, and a cut
    // label or button is worse than a larger dialog. The user may enlarge it further.
    const QSize need = FitOptionsToScreen(NeededClientSize(), AvailableClientArea());
    setMinimumSize(need);
    const int mode = extended_ ? 1 : 0;
    // Only a change of mode resizes the dialog; repeated calls, as on every show, leave a size the
    // user has enlarged. The initial -1 matches neither mode, so the first call always sets the
    // size.
    if (appliedViewMode_ != mode) {
        appliedViewMode_ = mode;
        resize(need);
    }
    // Placed directly as well, because no resize event follows when the size stays the same, and
    // Qt holds it back while the dialog is hidden.
    PlaceClient();
}

// In both modes the two heights differ by 38, the strip PlaceClient leaves below the page top for
// margins and buttons; the three places must change together. Pages that need more height than
// pageH add the excess: in the compact view a need of 450 gives 436 + 52 = 488.
QSize TfmOptions::NeededClientSize() const {
    const int clientH = extended_ ? 656 : 436;
    const int pageH = extended_ ? 618 : 398;
    QSize pages = pages_->minimumSizeHint();
    // A page that scrolls does so up and down only: its content's width must fit.
    for (int i = 0; i < pages_->count(); ++i)
        if (const auto* scroll = qobject_cast<const QScrollArea*>(pages_->widget(i));
            scroll != nullptr && scroll->widget() != nullptr)
            pages.setWidth(
                std::max(pages.width(), scroll->widget()->minimumSizeHint().width() +
                                            scroll->verticalScrollBar()->sizeHint().width() + 8));
    // The gaps repeat those of PlaceClient: 6 at each edge and between buttons. Four buttons of
    // the least width 90 need 390, well under the floor of 800.
    int buttons = 6 + ButtonWidth(btViewMode_) + 6;
    for (const QPushButton* b : {btDefault_, btOk_, btCancel_}) buttons += ButtonWidth(b) + 6;
    return {std::max({800, pages.width() + 8, buttons}),
            clientH + std::max(0, pages.height() - pageH)};
}

QSize TfmOptions::AvailableClientArea() const {
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    // An invalid size counts as empty, and FitOptionsToScreen then leaves the needed size uncut.
    if (s == nullptr) return {};
    // The window manager's frame around the client: the real one once shown, else a
    // title bar's worth.
    const QRect frame = frameGeometry(), client = geometry();
    const int extraW = isVisible() ? frame.width() - client.width() : 8;
    const int extraH = isVisible() ? frame.height() - client.height() : 32;
    const QRect area = s->availableGeometry();
    // For a dialog not yet shown, a free area of 1366 by 728 leaves 1358 by 696 for the client.
    return {area.width() - std::max(0, extraW), area.height() - std::max(0, extraH)};
}

// Used for both measuring and placing, so the room reserved and the room taken agree.
int TfmOptions::ButtonWidth(const QPushButton* button) {
    return std::max(90, button->sizeHint().width());
}

// Positions everything by hand; the dialog's own area has no layout. At a client height of 436 the
// pages run from 4 to 402 and the buttons start at 405.
void TfmOptions::PlaceClient() {
    const int clientW = width(), clientH = height();
    const int pageH = clientH - 38;
    pages_->setGeometry(4, 4, clientW - 8, pageH);
    const int bh = 25;
    int y = clientH - bh - 6;
    // Kept inside: below the page control when the bottom edge would cut them off.
    if (y + bh > clientH) y = 4 + pageH + 10;
    // Anchored to the bottom right, each as wide as its caption needs.
    int x = clientW;
    // Goes from right to left. With a width of 800 and buttons 90 wide, Cancel starts at 704, OK
    // at 608 and Default at 512.
    for (QPushButton* b : {btCancel_, btOk_, btDefault_}) {
        x -= ButtonWidth(b) + 6;
        b->setGeometry(x, y, ButtonWidth(b), bh);
    }
    btViewMode_->setGeometry(6, y, ButtonWidth(btViewMode_), bh);
}

void TfmOptions::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceClient();
    // A dialog grown in place ("Больше" from the compact view, placed for the smaller
    // size) would hold its buttons below the screen's edge: it moves up into the screen.
    if (!isVisible()) return;
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) return;
    const QRect frame = frameGeometry();
    // For example, a frame at top 300 and 690 high in an area 728 high from 0 passes the bottom
    // edge by 262 and moves up to 38.
    const QPoint at = KeepFrameOnScreen(frame, s->availableGeometry());
    if (at != frame.topLeft()) move(at);
}

// Children that aren't widgets are skipped, and a null control is ignored. Without recursive a
// child panel gets no call of its own, though Qt still keeps it inactive while the control above
// it is disabled.
void TfmOptions::EnablePanelTree(QWidget* control, bool enabled, bool recursive) {
    if (!control) return;
    control->setEnabled(enabled);
    for (QObject* o : control->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child) continue;
        if (IsPanel(child)) {
            if (recursive) EnablePanelTree(child, enabled, true);
        } else {
            child->setEnabled(enabled);
        }
    }
}

// ---- The unit ----

bool TOptionsFormUnit::CreateOptionsForm() {
    // The dialog keeps a pointer to Targets, so later changes there are seen, but the unit must
    // stay at its address while the dialog lives. The hooks are copied once: setting them on the
    // unit afterwards doesn't reach an existing dialog.
    if (!form_) {
        form_ = std::make_unique<TfmOptions>(&Targets);
        form_->Broadcast = Broadcast;
        form_->LanguageName = LanguageName;
        form_->PickTypicalAngle = PickTypicalAngle;
    }
    return form_ != nullptr;
}

void TOptionsFormUnit::Notify(std::uint8_t code) {
    // Before the dialog exists every code is ignored, and SettingsLoaded stays as it was. The
    // dialog picks up the current hint switch and language when it is shown.
    if (!form_) return;
    // The top bit is masked off, so 0x86 is handled as 6.
    switch (code & 0x7F) {
        case 6:
            form_->ApplyHint(Targets.ShowHint ? *Targets.ShowHint : true);
            SettingsLoaded = true;
            break;
        case 7:
            form_->ApplyHint(Targets.ShowHint ? *Targets.ShowHint : true);
            break;
        case 12:
            form_->ApplyLanguageTexts();
            break;
        default:
            break;  // 9: the dialog saves nothing
    }
}

int TOptionsFormUnit::ShowOptions(int page) {
    if (!CreateOptionsForm()) return 0;
    if (ChartContext) {
        // A local is enough: Prepare copies the context before the modal loop starts.
        const TOptionsContext context = ChartContext();
        return form_->ShowOptions(page, &context);
    }
    return form_->ShowOptions(page);
}

}  // namespace vx
