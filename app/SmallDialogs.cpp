/*
 * Builds the dialogs' controls in code and positions each dialog whenever it is shown. The
 * constructors create the widgets, name them and connect the buttons; the caller then sets texts
 * and values through the public pointers and reads them back after the dialog closes. Each
 * showEvent settles the size before it centres, because centring uses the current width and
 * height. The input dialogs centre over the main window, while the progress box prefers its own
 * parent and falls back to the main window.
 */
#include "app/SmallDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/WindowPlacement.h"
#include "toolkit/Hints.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// Passes the length explicitly, since a string_view need not end in a zero byte.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Finds the main window by object name, so this unit needs no link to its class. The result is
// null while no such window exists, and visibility is not checked.
QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "fmMain") return w;
    return nullptr;
}

// Right and bottom are one past the last pixel: a screen 1920 wide at 0 gives 1920, where
// QRect::right() would give 1919. This is the full screen, task bar included.
TRect ScreenArea(const QWidget& w) {
    // The widget's own screen comes first, then the primary one; with neither, a 1024 by 768 area
    // keeps the centring defined.
    const QScreen* s = w.screen() != nullptr ? w.screen() : QGuiApplication::primaryScreen();
    const QRect r = s != nullptr ? s->geometry() : QRect(0, 0, 1024, 768);
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The client area of a widget in screen coordinates.
TRect ClientArea(const QWidget& w) {
    const QPoint o = w.mapToGlobal(QPoint(0, 0));
    return {o.x(), o.y(), o.x() + w.width(), o.y() + w.height()};
}

// The widget must already have its final size, or it ends up off centre.
void MoveTo(QWidget& w, const TRect& area) {
    const TPoint p = CentreOver(area, {w.width(), w.height()});
    w.move(p.X, p.Y);
}

QPixmap HourGlass() {
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(240, 210, 120));
    // The outline passes through (16, 16) twice, which pinches the shape into two triangles
    // meeting at the middle.
    p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(24, 4), QPointF(16, 16), QPointF(24, 28),
                             QPointF(8, 28), QPointF(16, 16)}));
    return pixmap;
}

}  // namespace

void CentreOverMainWindow(QWidget& w) {
    if (const QWidget* main = MainWindow())
        MoveTo(w, ClientArea(*main));
    else
        MoveTo(w, ScreenArea(w));
}

// ---- Progress ----

TProgressDialog::TProgressDialog(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("ProgressDialog");
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The height is provisional; showEvent sets it again depending on the cancel button.
    setFixedSize(256, 84);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(4);
    Image = new QLabel(panel);
    Image->setFixedSize(32, 32);
    Image->setPixmap(HourGlass());
    grid->addWidget(Image, 0, 0, 2, 1, Qt::AlignTop);
    lbCaption = new QLabel(panel);
    lbCaption->setFixedWidth(200);
    grid->addWidget(lbCaption, 0, 1);
    pbProgress = new QProgressBar(panel);
    pbProgress->setTextVisible(false);
    pbProgress->setFixedHeight(12);
    grid->addWidget(pbProgress, 1, 1);
    btCancel = new QPushButton(panel);
    btCancel->setObjectName("btCancel");
    btCancel->setFixedSize(80, 26);
    btCancel->setDefault(true);
    grid->addWidget(btCancel, 2, 0, 1, 2, Qt::AlignHCenter);
    // A click only raises the flag and leaves the box open. The running operation has to poll
    // Cancelled and let events be processed, or the click is not seen.
    connect(btCancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
}

// Counts from the first call, not from system start. The 32-bit value wraps after about 49.7 days,
// but an unsigned difference stays right across the wrap: 5 minus 4294967290 gives 11.
std::uint32_t TProgressDialog::TickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}

void TProgressDialog::showEvent(QShowEvent* event) {
    // isHidden asks whether the caller hid the button itself, whatever the state of the dialog
    // around it. The height must be set before the centring below.
    setFixedSize(256, ProgressDialogHeight(!btCancel->isHidden()));
    // A box shown again starts afresh, so a cancel from the previous run does not stop the next
    // one.
    Cancelled = false;
    LastTick = TickCount();
    pbProgress->setValue(pbProgress->minimum());
    if (const QWidget* owner = parentWidget())
        MoveTo(*this, ClientArea(*owner));
    else
        CentreOverMainWindow(*this);
    QDialog::showEvent(event);
}

// ---- Crank-wheel input ----

TInputCpsDialog::TInputCpsDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
    setObjectName("InputCpsDialog");
    setWindowTitle(Q("Параметры ДПКВ"));
    auto* grid = new QGridLayout(this);
    const struct {
        const char* label;
        const char* name;
        double max;
        const char* hint;
    } rows[3] = {{"Количество зубьев:", "seToothCount", 999, "Задайте количество зубьев"},
                 {"Пропущенных зубьев:", "seToothSkip", 9, "Задайте количество пропущенных зубьев"},
                 {"Зуб соответствующий ВМТ:", "seToothTdp", 999,
                  "Задайте номер зуба соответствующий ВМТ 0°"}};
    // Must keep the order of rows, as the loop pairs the two arrays by index.
    TSpinEdit** edits[3] = {&seToothCount, &seToothSkip, &seToothTdp};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(Q(rows[i].label), this);
        // Adding 2 skips the "se" prefix, so "seToothCount" gets the label "lbToothCount".
        // showEvent finds the labels by this rule.
        label->setObjectName(QString("lb") + (rows[i].name + 2));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new TSpinEdit(this);
        edit->setObjectName(rows[i].name);
        edit->SetRange(1, rows[i].max);
        edit->setFixedWidth(70);
        // Limits typing to the digits of the maximum: three for 999, one for 9.
        if (auto* line = edit->findChild<QLineEdit*>()) line->setMaxLength(rows[i].max > 9 ? 3 : 1);
        SetControlHint(*edit, rows[i].hint);
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1);
        *edits[i] = edit;
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton(Q("Отмена"), this);
    cancel->setObjectName("btCancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
}

// The range starts at 1, so -1 cannot be confused with an entered number. A fraction is cut off.
int TInputCpsDialog::ValueOf(const TSpinEdit& edit) {
    return edit.IsBlank() ? -1 : static_cast<int>(edit.Value());
}

void TInputCpsDialog::showEvent(QShowEvent* event) {
    // Copies the hints at show time, so a hint the caller changed after construction reaches the
    // label too.
    for (TSpinEdit* e : {seToothCount, seToothSkip, seToothTdp})
        if (auto* label = findChild<QLabel*>(QString("lb") + (e->objectName().mid(2))))
            SetControlHint(*label, ControlHint(*e));
    // The caller may have changed texts, so the size is recomputed before centring.
    adjustSize();
    CentreOverMainWindow(*this);
    QDialog::showEvent(event);
}

// ---- Text input ----

TInputStrDialog::TInputStrDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
    setObjectName("InputStrDialog");
    setFixedSize(240, 59);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    edText = new QLineEdit(this);
    edText->setObjectName("edText");
    grid->addWidget(edText, 0, 0, 1, 3);
    btOk = new QPushButton("OK", this);
    btOk->setObjectName("btOk");
    btOk->setDefault(true);
    btCancel = new QPushButton(Q("Отмена"), this);
    btCancel->setObjectName("btCancel");
    grid->addWidget(btOk, 1, 1);
    grid->addWidget(btCancel, 1, 2);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInputStrDialog::showEvent(QShowEvent* event) {
    CentreOverMainWindow(*this);
    QDialog::showEvent(event);
}

// ---- Axis-preset input ----

TAlignAxisUserDialog::TAlignAxisUserDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
    setObjectName("AlignAxisUserDialog");
    setFixedSize(376, 86);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    lbTitle = new QLabel(this);
    edTitle = new QLineEdit(this);
    edTitle->setObjectName("edTitle");
    lbFile = new QLabel(this);
    edFile = new QLineEdit(this);
    edFile->setObjectName("edFile");
    btFile = new QToolButton(this);
    btFile->setObjectName("btFile");
    btFile->setText("…");
    btOk = new QPushButton("OK", this);
    btOk->setObjectName("btOk");
    btOk->setDefault(true);
    btCancel = new QPushButton(this);
    btCancel->setObjectName("btCancel");
    grid->addWidget(lbTitle, 0, 0);
    grid->addWidget(edTitle, 0, 1, 1, 2);
    grid->addWidget(lbFile, 1, 0);
    grid->addWidget(edFile, 1, 1);
    grid->addWidget(btFile, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    edTitle->installEventFilter(this);
    // The tag records whether the user typed the title: 0 for no, 1 once a key was pressed.
    // Setting the text from code leaves it alone.
    edTitle->setProperty("tag", 0);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btFile, &QToolButton::clicked, this, [this] {
        const QString path = ChooseFile
                                 ? ChooseFile()
                                 : QFileDialog::getOpenFileName(this, {}, edFile->text(), Filter);
        // An empty path means the choice was cancelled; both fields then keep their text.
        if (!path.isEmpty()) FileChosen(path);
    });
}

bool TAlignAxisUserDialog::TitleTyped() const {
    return edTitle->property("tag").toInt() == 1;
}

void TAlignAxisUserDialog::FileChosen(const QString& path) {
    edFile->setText(path);
    // An emptied title is filled again even if it was typed before. Only the last extension is
    // dropped: "intake.v2.ini" gives "intake.v2".
    if (edTitle->text().isEmpty() || !TitleTyped())
        edTitle->setText(QFileInfo(path).completeBaseName());
}

bool TAlignAxisUserDialog::eventFilter(QObject* watched, QEvent* event) {
    // Any key press in the title counts as typing. The event is only observed, and still reaches
    // the edit through the base call.
    if (watched == edTitle && event->type() == QEvent::KeyPress) edTitle->setProperty("tag", 1);
    return QDialog::eventFilter(watched, event);
}

void TAlignAxisUserDialog::showEvent(QShowEvent* event) {
    CentreOverMainWindow(*this);
    QDialog::showEvent(event);
}

}  // namespace vx
