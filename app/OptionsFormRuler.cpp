// The ruler page of the settings dialog: scale, marking, the firing-order combo with the
// cylinder strip under it, the valve-event angles with their timing diagram, the display
// switches and the car values.
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/OptionsForm.h"
#include "app/OptionsFormShared.h"
#include "app/SettingsTable.h"
#include "toolkit/FramedComboBox.h"

namespace vx {

using namespace optform;

namespace {

constexpr TColor kExhaustColor = RGB(244, 53, 50);
constexpr TColor kIntakeColor = RGB(53, 52, 241);
constexpr TColor kBarOutline = RGB(96, 96, 96);

// The check mark of the strip, drawn once and kept for the run.
const QPixmap& CheckGlyph() {
    // Built on first use, not at program start, because a QPixmap needs a running QGuiApplication.
    static const QPixmap glyph = [] {
        QPixmap p(9, 9);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setPen(QPen(Qt::black, 2));
        g.drawLine(1, 4, 3, 7);
        g.drawLine(3, 7, 8, 1);
        return p;
    }();
    return glyph;
}

// Draws the columns that ChangeCylinderOrder laid out in ColumnRight, with a check mark in each
// column whose flag is set. It keeps a reference to the groups and copies nothing, so the groups
// must outlive the widget and a change there needs an update() to show.
class TCylinderStrip final : public QWidget {
public:
    TCylinderStrip(TOptionsGroups& groups, QWidget* parent) : QWidget(parent), groups_(groups) {
        setFixedHeight(13);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColorOf(clBtnFace));
        const int n = groups_.CylinderCount;
        // The count is 0 until a valid order has been parsed; without this return the next fill
        // would index right[-1].
        if (n <= 0) return;
        const auto& right = groups_.ColumnRight;
        p.fillRect(QRect(0, 0, right[static_cast<std::size_t>(n - 1)], height()), Qt::white);
        const QPixmap& glyph = CheckGlyph();
        int left = 0;
        for (int k = 0; k < n; ++k) {
            const int r = right[static_cast<std::size_t>(k)];
            // Centres the 9 by 9 mark in its column: for a column from 0 to 15 it starts at x =
            // (15 - 0 - 9) / 2 = 3, and in the height of 13 at y = 2.
            if (groups_.StripVisible[static_cast<std::size_t>(k)])
                p.drawPixmap(left + (r - left - glyph.width()) / 2, (height() - glyph.height()) / 2,
                             glyph);
            // Separators stand between columns, so the last column gets none.
            if (k < n - 1) {
                p.setPen(QColorOf(clBtnShadow));
                p.drawLine(r, 0, r, height() - 1);
            }
            left = r;
        }
    }
    // Reacts to the release of any mouse button and looks at x alone. The click flips a flag in
    // StripVisible; the ruler settings receive it when StoreGroups runs for the ruler group.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (groups_.ToggleStripAt(static_cast<int>(e->position().x()))) update();
    }

private:
    TOptionsGroups& groups_;
};

// Reads the angles from the control states, not from the working copy, so it follows edits that
// have not been stored yet.
class TValveDiagram final : public QWidget {
public:
    TValveDiagram(const TOptionsGroups& groups, QWidget* parent)
        : QWidget(parent), groups_(groups) {
        setFixedHeight(46);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Leaves 4 pixels free on both sides: angle 0 falls on x = 4 and angle 720 on width() - 4.
        const int l = 4, w = width() - 8;
        const TControlStates& c = groups_.Controls;
        const TValveBars bars = ValveBars(c.Value("seRulerAngleOC"), c.Value("seRulerAngleOO"),
                                          c.Value("seRulerAngleCO"), c.Value("seRulerAngleCC"));
        p.setPen(QColorOf(kBarOutline));
        // Both ends go through DiagramX, so bars and dead-centre lines share one scale. With w =
        // 720, an exhaust bar from 140 to 370 degrees runs from x = 144 to x = 374.
        const auto bar = [&](double from, double to, int y, TColor color) {
            const int x0 = DiagramX(from, w, l), x1 = DiagramX(to, w, l);
            p.setBrush(QColorOf(color));
            p.drawRect(x0, y, x1 - x0, 8);
        };
        bar(bars.ExhaustFrom, bars.ExhaustTo, 18, kExhaustColor);
        bar(bars.IntakeFrom, bars.IntakeTo, 30, kIntakeColor);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        // The text sits in a 40 pixel box centred on the angle, and the line runs from below it to
        // the bottom edge. Labels are drawn after the bars so that the lines stay visible across
        // them.
        const auto label = [&](double a, const char* text, TColor color) {
            p.setPen(QColorOf(color));
            const int x = DiagramX(a, w, l);
            p.drawText(QRect(x - 20, 0, 40, 14), Qt::AlignCenter, Q(text));
            p.drawLine(x, 14, x, height() - 1);
        };
        label(180, "НМТ", clMaroon);
        label(360, "ВМТ", clNavy);
        label(540, "НМТ", clMaroon);
    }

private:
    const TOptionsGroups& groups_;
};

// Sets three palette roles because labels, edit fields and buttons take their text colour from
// different ones. A null widget is skipped, so a failed lookup by name does no harm.
void Tint(QWidget* w, TColor color) {
    if (!w) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, QColorOf(color));
    pal.setColor(QPalette::Text, QColorOf(color));
    pal.setColor(QPalette::ButtonText, QColorOf(color));
    w->setPalette(pal);
}

}  // namespace

// Tinting comes last because it looks controls and labels up by name, which requires the sections
// to be built. The order combo is made by hand here and entered in controls_ under its own name.
QWidget* TfmOptions::BuildRulerPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setSpacing(4);

    auto* left = new QVBoxLayout;
    left->addWidget(BuildSection(og::Ruler, "Шкала"));
    QWidget* marking = BuildSection(og::Ruler, "Разметка");
    auto* orderLabel = new QLabel(Q("Порядок работы цилиндров:"), marking);
    orderCombo_ = new TFramedComboBox(marking);
    orderCombo_->setObjectName("cbRulerCylinderOrder");
    orderCombo_->setEditable(true);
    // Without this, pressing Enter in the editable combo would add the typed text to the list.
    orderCombo_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item :
         {"1-2", "1-2-3", "1-3-2", "1-3-4-2", "1-3-2-4", "1-2-4-3", "1-2-3-4", "1-2-4-5-3",
          "1-4-2-5-3-6", "1-4-2-6-3-5", "1-4-3-6-2-5", "1-5-3-6-2-4", "1-6-3-5-2-4", "1-2-3-4-5-6",
          "1-3-6-5-7-2-8-4", "1-5-4-2-6-3-7-8", "1-5-4-8-6-3-7-2", "1-8-4-3-6-5-7-2",
          "1-2-3-4-5-6-7-8"})
        orderCombo_->addItem(Q(item));
    // Just enough for twelve cylinders: the numbers 1 to 12 take 15 digits and the dashes between
    // them 11.
    orderCombo_->lineEdit()->setMaxLength(26);
    // Only digits and "-" (Backspace edits as ever).
    orderCombo_->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9-]*"), orderCombo_));
    controls_["cbRulerCylinderOrder"] = orderCombo_;
    strip_ = new TCylinderStrip(groups_, marking);
    strip_->setObjectName("imgCylinderStrip");
    marking->layout()->addWidget(orderLabel);
    marking->layout()->addWidget(orderCombo_);
    marking->layout()->addWidget(strip_);
    // Connected after the list is filled, since adding the first item already sets the edit text.
    // The strip must exist by now because the handler repaints it. Text set while controls are
    // synced or loaded is ignored.
    connect(orderCombo_, &QComboBox::editTextChanged, this, [this] {
        if (!syncing_ && !groups_.Loading) ChangeRulerCylinderOrder(true);
    });
    left->addWidget(marking);
    left->addWidget(BuildSection(og::Ruler, "Блок маркеров"));
    left->addStretch();

    auto* middle = new QVBoxLayout;
    // Each angle beside its marking switch, the diagram under them.
    QWidget* phases = BuildSection(og::Ruler, "Фазы", 2);
    // The cast is unchecked and depends on BuildSection giving this section a QGridLayout.
    auto* phaseGrid = static_cast<QGridLayout*>(phases->layout());
    diagram_ = new TValveDiagram(groups_, phases);
    diagram_->setObjectName("imgValveTiming");
    phaseGrid->addWidget(diagram_, phaseGrid->rowCount(), 0, 1, 2);
    middle->addWidget(phases);
    middle->addWidget(BuildSection(og::Ruler, "Параметры автомобиля", 2));
    middle->addStretch();

    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addWidget(BuildSection(og::Ruler, "Показывать"), 0, 2);
    grid->setColumnStretch(1, 1);

    // The colours match the bars: OC and CO move the ends of the exhaust bar, OO and CC those of
    // the intake bar.
    for (const char* name :
         {"seRulerAngleOC", "seRulerAngleCO", "cbRulerShowOC", "cbRulerShowCO"}) {
        Tint(Control(name), kExhaustColor);
        // Uses find because operator[] would add an empty entry for a control that has no label.
        if (auto it = labels_.find(name); it != labels_.end()) Tint(it->second, kExhaustColor);
    }
    for (const char* name :
         {"seRulerAngleOO", "seRulerAngleCC", "cbRulerShowOO", "cbRulerShowCC"}) {
        Tint(Control(name), kIntakeColor);
        if (auto it = labels_.find(name); it != labels_.end()) Tint(it->second, kIntakeColor);
    }
    return page;
}

// Falls back to the dialog's font while the combo does not exist yet.
int TfmOptions::OrderTextWidth(const std::string& text) const {
    const QFont f = orderCombo_ ? orderCombo_->font() : font();
    return QFontMetrics(f).horizontalAdvance(Q(text));
}

// The diagram reads the control states when it paints, so a repaint is enough. It may be called
// before the page is built.
void TfmOptions::ChangeRulerAngle() {
    if (diagram_) diagram_->update();
}

// Invalid text turns the frame red but leaves the last valid columns in place, so the strip keeps
// showing them. With fromCombo false the strip is not repainted here.
void TfmOptions::ChangeRulerCylinderOrder(bool fromCombo) {
    groups_.ChangeCylinderOrder(orderCombo_->currentText().toStdString());
    orderCombo_->SetFrameColor(groups_.OrderFrameColor);
    if (fromCombo) strip_->update();
}

}  // namespace vx
