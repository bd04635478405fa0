/*
 * Carries ruler point settings between a live ruler and the plain records that the setup dialog
 * edits. RunRulerPointSetup builds TRulerPointRecords, which copies the defaults and the points,
 * hands pointers to those copies to the dialog's context, and calls Store after the dialog has
 * closed. Store compares each record with the copy taken before and writes only those that differ.
 * The records object has to outlive the context and the dialog, because both point into it.
 */
#include "app/RulerPointBinding.h"

#include "charts/tools/RulerPoint.h"
#include "charts/tools/RulerToolEx.h"

namespace vx {

namespace {

// Null is an expected answer and is passed on as no axis: channel -1 and channel 8 both give it,
// as does an empty slot in the array.
TAxisControlToolEx* AxisToolOf(int channel, const TRulerAxisTools& axes) {
    return channel >= 0 && channel < kRulerPointAxes ? axes[static_cast<std::size_t>(channel)]
                                                     : nullptr;
}

}  // namespace

TRulerPointFields FieldsOfPoint(const TRulerPoint& p) {
    TRulerPointFields f;
    f.ShowRulerValue = p.ShowRulerValue;
    f.ShowRelAngle = p.ShowRelAngle;
    f.ShowRemark = p.ShowRemark;
    f.ShowAxisValue = p.ShowAxisValue;
    f.TextCorner = p.TextCorner;
    f.Remark = p.Remark;
    f.AxisChannel = p.AxisChannel;
    f.Color = p.Color;
    f.ColorAsAxis = p.ColorAsAxis;
    f.Filled = p.Filled;
    return f;
}

// Remark stays empty, since the defaults have none to copy.
TRulerPointFields FieldsOfDefaults(const TRulerPointDefaults& d) {
    TRulerPointFields f;
    f.ShowRulerValue = d.ShowRulerValue;
    f.ShowRelAngle = d.ShowRelAngle;
    f.ShowRemark = d.ShowRemark;
    f.ShowAxisValue = d.ShowAxisValue;
    f.TextCorner = d.TextCorner;
    f.AxisChannel = d.AxisChannel;
    f.Color = d.Color;
    f.ColorAsAxis = d.ColorAsAxis;
    f.Filled = d.Filled;
    return f;
}

void StoreFields(const TRulerPointFields& f, TRulerPoint& p, const TRulerAxisTools& axes) {
    p.ShowRulerValue = f.ShowRulerValue;
    p.ShowRelAngle = f.ShowRelAngle;
    p.ShowRemark = f.ShowRemark;
    p.ShowAxisValue = f.ShowAxisValue;
    p.TextCorner = f.TextCorner;
    p.SetRemark(f.Remark);
    p.AxisChannel = f.AxisChannel;
    p.SetAxis(AxisToolOf(f.AxisChannel, axes));
    p.Color = f.Color;
    p.ColorAsAxis = f.ColorAsAxis;
    p.Filled = f.Filled;
}

void StoreDefaults(const TRulerPointFields& f, TRulerPointDefaults& d,
                   const TRulerAxisTools& axes) {
    d.ShowRulerValue = f.ShowRulerValue;
    d.ShowRelAngle = f.ShowRelAngle;
    d.ShowRemark = f.ShowRemark;
    d.ShowAxisValue = f.ShowAxisValue;
    d.TextCorner = f.TextCorner;
    d.AxisChannel = f.AxisChannel;
    d.Axis = AxisToolOf(f.AxisChannel, axes);
    d.Color = f.Color;
    d.ColorAsAxis = f.ColorAsAxis;
    d.Filled = f.Filled;
}

TRulerPointRecords::TRulerPointRecords(TRulerToolEx& ruler, TRulerPoint* point,
                                       const TRulerAxisTools& axes)
    : ruler_(&ruler), axes_(axes) {
    defaults_ = defaultsBefore_ = FieldsOfDefaults(ruler.PointDefaults);
    for (const QPointer<TRulerPoint>& p : ruler.Points) {
        if (!p) continue;
        if (p == point) edited_ = static_cast<int>(items_.size());
        const TRulerPointFields f = FieldsOfPoint(*p);
        items_.push_back({p, f, f});
    }
    // A point that the ruler's list does not hold still gets a record, so that FillContext can
    // offer it as the edited one.
    if (point && edited_ < 0) {
        edited_ = static_cast<int>(items_.size());
        const TRulerPointFields f = FieldsOfPoint(*point);
        items_.push_back({point, f, f});
    }
}

// The addresses handed out stay good because items_ grows only in the constructor.
void TRulerPointRecords::FillContext(TRulerPointSetupContext& context) {
    context.Defaults = &defaults_;
    context.Point = edited_ >= 0 ? &items_[static_cast<std::size_t>(edited_)].Fields : nullptr;
    context.AllPoints.clear();
    for (TItem& item : items_) context.AllPoints.push_back(&item.Fields);
}

// Before moves up to the stored state, so a second call writes nothing unless the records changed
// again. Unchanged points are left alone, their axis binding included.
void TRulerPointRecords::Store() {
    if (ruler_ && defaults_ != defaultsBefore_) {
        StoreDefaults(defaults_, ruler_->PointDefaults, axes_);
        defaultsBefore_ = defaults_;
    }
    for (TItem& item : items_) {
        if (!item.Point || item.Fields == item.Before) continue;
        StoreFields(item.Fields, *item.Point, axes_);
        item.Before = item.Fields;
    }
}

int RunRulerPointSetup(TRulerToolEx& ruler, TRulerPoint* point, const TRulerAxisTools& axisTools,
                       const std::array<TRulerAxisItem, kRulerPointAxes>& axisItems, bool showHint,
                       QWidget* owner) {
    TRulerPointRecords records(ruler, point, axisTools);
    TRulerPointSetupContext context;
    records.FillContext(context);
    context.Axes = axisItems;
    context.ShowHint = showHint;
    int result = QDialog::Rejected;
    {
        // The inner scope ends the dialog, which points into the records, before Store runs.
        TRulerPointSetupDialog dialog(context, owner);
        result = dialog.exec();
    }
    records.Store();
    ruler.Repaint();
    return result;
}

}  // namespace vx
