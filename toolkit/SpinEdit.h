// A spin edit for a number that may also be left blank ("not given"): the text is empty or
// a number with a decimal comma (a point is read as well). The value is kept as given and
// pulled into the edit's range when it is set or read; integer edits round it.
#pragma once

#include <QAbstractSpinBox>

namespace vx {

class TSpinEdit final : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    void SetRange(double min, double max);
    double Min() const { return min_; }
    double Max() const { return max_; }
    // Integer edits round what they hold (halves to even) and take no decimal separator.
    void SetInteger(bool integer);
    bool Integer() const { return integer_; }
    void SetIncrement(double increment) { increment_ = increment; }

    // NaN makes the edit blank; any other value is clamped (and rounded) and shown.
    void SetValue(double value);
    // NaN when blank; else the text's number clamped to the range (rounded when integer).
    double Value() const;
    bool IsBlank() const;

signals:
    // The text changed, by the user or by SetValue.
    void ValueChanged();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    double Clamp(double v) const;

    double min_ = 0;
    double max_ = 100;
    double increment_ = 1;
    bool integer_ = true;
};

}  // namespace vx
