/*
 * Turns a line of text into a command and carries it out through hooks. ParseDbgTool only
 * classifies the text and Apply acts on the result, so parsing needs no window. The two range
 * functions work separately from that path: one builds a channel's knob entries, the other picks
 * an entry from such a list.
 */
#include "oscilloscope/panel/DbgTool.h"

#include <QLineEdit>
#include <QLocale>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "charts/framework/knob/KnobSelection.h"
#include "charts/framework/knob/KnobSeries.h"
#include "core/link/DevCmd.h"

namespace vx {

namespace {

constexpr const char* kErrorCaption = "Ошибка";

bool ParseInt(const QString& s, int& out) {
    bool ok = false;
    out = s.trimmed().toInt(&ok);
    return ok && !s.trimmed().isEmpty();
}

// 10 ^ Trunc(log10(d / 1000)): the bottom of a knob spanning three decades below d.
double Decade(double d) {
    // Trunc rounds toward zero, so for d below 1000 the exponent goes up: 50 gives 10^-1 = 0.1,
    // while 5000 gives 10^0 = 1.
    return std::pow(10.0, std::trunc(std::log10(d / 1000)));
}

}  // namespace

TDbgCommand ParseDbgTool(const std::string& text) {
    TDbgCommand c;
    const QString t = QString::fromStdString(text);
    // A space anywhere selects the size form, even a leading one, so " 5" is reported as a bad
    // size and not read as a number.
    if (const qsizetype space = t.indexOf(' '); space >= 0) {
        const QString w = t.left(space), h = t.mid(space + 1);
        if (!ParseInt(w, c.Width) || !ParseInt(h, c.Height) || c.Width <= 0 || c.Height <= 0) {
            c.Error = "\"" + text + "\" - не размер окна (ширина и высота целыми числами)";
            return c;
        }
        c.What = TDbgCommand::Kind::Size;
        return c;
    }
    bool ok = false;
    QString n = t.trimmed();
    // The C locale takes a point as its decimal sign, so "0,1" has to become "0.1" first.
    n.replace(',', '.');
    const double x = QLocale::c().toDouble(n, &ok);
    if (!ok || !std::isfinite(x)) {
        c.Error = "\"" + text + "\" - не число";
        return c;
    }
    c.What = TDbgCommand::Kind::Ranges;
    c.Value = x;
    return c;
}

std::vector<double> RangeKnobEntries(const TOscChannelControls& ch, int channel) {
    std::vector<double> out;
    if (channel == kSyncChannel) {
        for (const TInputRange& r : kRangeTable) out.push_back(r.Nominal);
        std::sort(out.begin(), out.end());
        return out;
    }
    const TSensorData& s = ch.Sensor;
    // These limits stay when the channel has no sensor.
    double d = 1000, c = 0.1;
    if (!s.ID.empty()) {
        const double lo = std::fabs(s.MinIn), hi = std::fabs(s.MaxIn);
        // A limit within 0.001 of zero counts as zero, and the other one alone sets the span: 0..5
        // gives d = 5 and c = 0.01.
        if (lo <= 0.001) {
            d = hi;
            c = Decade(d);
        } else if (hi <= 0.001) {
            d = lo;
            c = Decade(d);
        } else {
            d = std::max(lo, hi);
            // When both limits have the same sign, the smaller magnitude is the bottom: 4..20
            // gives c = 4. If the ratio exceeds 1000, the decade rule takes over: 0.01..20 has a
            // ratio of 2000, so c becomes 0.1. A range across zero, such as -10..10, uses the
            // decade rule at once.
            const bool oneSided = (s.MinIn < 0) == (s.MaxIn < 0);
            c = oneSided ? std::min(lo, hi) : Decade(d);
            if (oneSided && d / c > 1000) c = Decade(d);
        }
    }
    TKnobSeriesParams p;
    p.ValueDown = c;
    p.ValueUp = d;
    p.Step = std::fabs(d - 1000) <= 1 && std::fabs(c - 0.1) <= 0.0001 ? TSeriesStep::ssBase1p5
                                                                      : TSeriesStep::ssAuto;
    for (const TSeriesValue& v : GenerateKnobSeries(p).Items) out.push_back(v.Value);
    std::sort(out.begin(), out.end());
    return out;
}

double NearestRangeEntry(const std::vector<double>& entries, double x) {
    TSeriesValues series;
    for (double v : entries) {
        TSeriesValue item;
        item.Value = v;
        series.push_back(item);
    }
    const int i = SnapIndex(series, EnabledRange(series, 0, 0), x);
    // A negative index means nothing was snapped to; the NaN has to be tested for, as it compares
    // unequal to everything.
    return i < 0 ? std::nan("") : series[static_cast<std::size_t>(i)].Value;
}

// The edit is the QObject parent, so this object is deleted with it and edit_ does not dangle.
TDbgTool::TDbgTool(QLineEdit* edit, TDbgToolHooks hooks)
    : QObject(edit), edit_(edit), hooks_(std::move(hooks)) {
    edit_->setObjectName("edDbgTool");
    edit_->setFixedSize(kDbgToolWidth, kDbgToolHeight);
    edit_->setText(QString::fromUtf8(kDbgToolInitialText));
    edit_->setVisible(false);
    // Enter acts; the key goes on as usual.
    connect(edit_, &QLineEdit::returnPressed, this, [this] { Apply(edit_->text().toStdString()); });
}

void TDbgTool::Apply(const std::string& text) {
    const TDbgCommand c = ParseDbgTool(text);
    switch (c.What) {
        case TDbgCommand::Kind::Size:
            if (QWidget* w = hooks_.MainWindow ? hooks_.MainWindow() : nullptr) {
                // resize sets the size without the frame, while pos and move both include it, so
                // restoring the saved point keeps the frame's corner in place.
                const QPoint at = w->pos();
                w->resize(c.Width, c.Height);
                w->move(at);
            }
            break;
        case TDbgCommand::Kind::Ranges:
            if (hooks_.SetRanges) hooks_.SetRanges(c.Value);
            break;
        case TDbgCommand::Kind::Invalid:
            if (hooks_.ErrorBox) hooks_.ErrorBox(kErrorCaption, c.Error);
            break;
    }
}

}  // namespace vx
