/*
 * Lets the two borders of the chart selection be typed as numbers. At each show the dialog reads
 * the selection and the data range from tool_, formats them with SelRangeTexts and fills the edits
 * and limit labels. Keystrokes then pass through eventFilter, which drops characters that cannot
 * belong to a number. OK parses both edits with ReadSelRange and writes the result to the tool;
 * Cancel leaves the tool as it was. The tool is held by reference, so it must outlive the dialog.
 */
#include "oscilloscope/panel/SetSelRangeDialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "charts/framework/SelectedToolEx.h"
#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

const char* const kLeftHint = "Задайте значение левой границы выделенного участка сигнала";
const char* const kRightHint = "Задайте значение правой границы выделенного участка сигнала";

}  // namespace

TSelRangeTexts SelRangeTexts(double selMin, double selMax, double dataMin, double dataMax) {
    // Only the selection is rounded: a border at 0.12345678 shows as 0.123457, and accepting that
    // text unchanged sets the rounded value.
    return {FloatToStr(RoundTo(selMin, -6)), FloatToStr(RoundTo(selMax, -6)), FloatToStr(dataMin),
            FloatToStr(dataMax)};
}

std::optional<std::pair<double, double>> ReadSelRange(const std::string& left,
                                                      const std::string& right, double dataMin,
                                                      double dataMax) {
    // NaN marks text that does not parse, since any ordinary number, zero included, may be a
    // border.
    const double nan = std::nan("");
    double a = StrToFloatDef(left, nan);
    double b = StrToFloatDef(right, nan);
    if (std::isnan(a) || std::isnan(b)) return std::nullopt;
    // With data from 0 to 10, -3 becomes 0 and 12 becomes 10. Each border is clamped by itself and
    // the pair keeps the typed order.
    const auto into = [&](double v) { return v < dataMin ? dataMin : v > dataMax ? dataMax : v; };
    return std::pair{into(a), into(b)};
}

TSetSelRangeDialog::TSetSelRangeDialog(TSelectedToolEx& tool, bool showHint, QWidget* owner)
    : QDialog(owner), tool_(tool) {
    setWindowTitle(Q("Задание границ ВУС"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_AlwaysShowToolTips, showHint);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(5, 5, 5, 5);
    auto* lbLeft = new QLabel(Q("Левая:"), this);
    auto* lbRight = new QLabel(Q("Правая:"), this);
    edLeft = new QLineEdit(this);
    edRight = new QLineEdit(this);
    edLeft->setObjectName("edLeft");
    edRight->setObjectName("edRight");
    lbSigMin = new QLabel(this);
    lbSigMax = new QLabel(this);
    btOk = new QPushButton(Q("OK"), this);
    btCancel = new QPushButton(Q("Отмена"), this);
    btOk->setDefault(true);
    lbLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbRight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (showHint) {
        lbLeft->setToolTip(Q(kLeftHint));
        edLeft->setToolTip(Q(kLeftHint));
        lbRight->setToolTip(Q(kRightHint));
        edRight->setToolTip(Q(kRightHint));
        lbSigMin->setToolTip(Q("Минимальное допустимое значение (начало оси времени)"));
        lbSigMax->setToolTip(Q("Максимально допустимое значение (окончание оси времени)"));
        btOk->setToolTip(Q("Установить границы и закрыть окно"));
        btCancel->setToolTip(Q("Закрыть окно без установки границ"));
    }
    g->addWidget(lbLeft, 0, 0);
    g->addWidget(edLeft, 0, 1);
    g->addWidget(lbRight, 0, 2);
    g->addWidget(edRight, 0, 3);
    g->addWidget(lbSigMin, 1, 1);
    g->addWidget(lbSigMax, 1, 3);
    g->addWidget(btOk, 2, 1);
    g->addWidget(btCancel, 2, 3);
    // Both edits send their key presses through this dialog's eventFilter before handling them
    // themselves.
    edLeft->installEventFilter(this);
    edRight->installEventFilter(this);
    connect(btOk, &QPushButton::clicked, this, [this] { Accept(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetSelRangeDialog::showEvent(QShowEvent* event) {
    // Read at each show and not in the constructor, so a reopened dialog gets the current
    // selection and loses any text left from a cancelled edit.
    const TSelRangeTexts t =
        SelRangeTexts(tool_.SelMin(), tool_.SelMax(), tool_.DataMin(), tool_.DataMax());
    edLeft->setText(Q(t.Left));
    edRight->setText(Q(t.Right));
    lbSigMin->setText(Q(t.SigMin));
    lbSigMax->setText(Q(t.SigMax));
    QDialog::showEvent(event);
}

bool TSetSelRangeDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Editing keys without text pass; letters beyond ASCII never reach a number.
    if (text.size() != 1) return !text.isEmpty() && text[0].isPrint();
    // Returning true swallows the key. The check also keeps the narrowing to char below within
    // ASCII.
    if (text[0].unicode() >= 128) return true;
    char key = static_cast<char>(text[0].unicode());
    if (key == '\r') return false;  // the default button
    // The caret of a selection is its start, as a typed key replaces it from there.
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // The filter takes the whole text, the selection and the caret, as whether a sign or separator
    // fits depends on its place. A refused character comes back as 0 in key, and the event is then
    // swallowed.
    FilterNumericKey(S(edit->text()), S(edit->selectedText()), caret, edit, {}, key);
    return key == 0;
}

void TSetSelRangeDialog::Accept() {
    // A border that is no number changes nothing; the dialog closes all the same.
    if (const auto range =
            ReadSelRange(S(edLeft->text()), S(edRight->text()), tool_.DataMin(), tool_.DataMax()))
        tool_.SetSelection(true, range->first, range->second);
    accept();
}

}  // namespace vx
