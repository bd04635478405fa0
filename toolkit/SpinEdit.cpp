/*
 * Keeps a number, or its absence, purely as the text of the line edit. SetValue formats into that
 * text and Value() parses it back, so there is no second copy to keep in step. While the user
 * types, validate() judges only the characters, not the range; the range is applied through
 * Clamp() when the value is read, set or the edit is left.
 */
#include "toolkit/SpinEdit.h"

#include <QLineEdit>
#include <cmath>
#include <limits>

#include "platform/Format.h"

namespace vx {
namespace {

// NaN compares unequal even to itself, so test for it with std::isnan, not with ==.
constexpr double kBlank = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setCorrectionMode(CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit ValueChanged(); });
    // A number typed out of range is pulled in when the edit is left.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        // With a range of 0 to 100, a typed 250 reads as 100 and the text is rewritten to match. A
        // blank edit is left blank.
        if (!IsBlank()) SetValue(Value());
    });
}

void TSpinEdit::SetRange(double min, double max) {
    min_ = min;
    // A max below min gives a range of one value: 10 and 5 become 10 to 10. The text already shown
    // is not touched.
    max_ = std::max(min, max);
}

void TSpinEdit::SetInteger(bool integer) {
    integer_ = integer;
}

double TSpinEdit::Clamp(double v) const {
    if (v < min_) v = min_;
    if (v > max_) v = max_;
    if (integer_) v = static_cast<double>(RoundHalfEven(v));
    return v;
}

void TSpinEdit::SetValue(double value) {
    const QString text =
        std::isnan(value) ? QString() : QString::fromStdString(FloatToStr(Clamp(value)));
    // Setting equal text is skipped, so a ValueChanged handler that sets the same value again does
    // not loop.
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

double TSpinEdit::Value() const {
    const std::string text = lineEdit()->text().trimmed().toStdString();
    if (text.empty()) return kBlank;
    const double v = StrToFloatDef(text, kBlank);
    return std::isnan(v) ? kBlank : Clamp(v);
}

bool TSpinEdit::IsBlank() const {
    return lineEdit()->text().trimmed().isEmpty();
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
    // Digits, a leading sign where the range has negative numbers, one decimal separator.
    bool digit = false;
    bool separator = false;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c.isDigit() && c.unicode() < 128) {
            digit = true;
        } else if ((c == '-' || c == '+') && i == 0) {
            if (c == '-' && min_ >= 0) return QValidator::Invalid;
        } else if ((c == ',' || c == '.') && !integer_ && !separator) {
            separator = true;
        } else {
            return QValidator::Invalid;
        }
    }
    // A lone sign is Intermediate, so the user can go on typing; empty text is Acceptable because
    // blank is a valid answer.
    return digit || input.isEmpty() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TSpinEdit::fixup(QString& input) const {
    // A lone sign or separator means nothing was given.
    bool digit = false;
    for (QChar c : input) digit = digit || c.isDigit();
    if (!digit) input.clear();
}

void TSpinEdit::stepBy(int steps) {
    // The first step from blank only lands on an end of the range: with 0 to 100, up gives 0 and
    // down gives 100. Later steps add the increment, and SetValue stops them at the ends.
    const double from = IsBlank() ? (steps > 0 ? min_ : max_) : Value();
    SetValue(IsBlank() ? from : from + steps * increment_);
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    // Both directions work from blank, since stepBy has a starting value for either.
    if (IsBlank()) return StepUpEnabled | StepDownEnabled;
    const double v = Value();
    StepEnabled e = StepNone;
    if (v < max_) e |= StepUpEnabled;
    if (v > min_) e |= StepDownEnabled;
    return e;
}

}  // namespace vx
