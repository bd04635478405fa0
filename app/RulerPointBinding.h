// The ruler point setup dialog on a real ruler: the point, the ruler's defaults and every
// point of the ruler are copied into the dialog's records, and after the dialog the records
// that changed are written back, each point bound to the axis tool of its channel.
#pragma once

#include <QPointer>
#include <array>
#include <vector>

#include "app/RulerPointSetup.h"

class QWidget;

namespace vx {

class TAxisControlToolEx;
class TRulerPoint;
class TRulerToolEx;
struct TRulerPointDefaults;

using TRulerAxisTools = std::array<TAxisControlToolEx*, kRulerPointAxes>;

TRulerPointFields FieldsOfPoint(const TRulerPoint& point);
TRulerPointFields FieldsOfDefaults(const TRulerPointDefaults& defaults);
// The axis channel binds that channel's axis tool (none for -1 or a channel without one).
void StoreFields(const TRulerPointFields& fields, TRulerPoint& point, const TRulerAxisTools& axes);
void StoreDefaults(const TRulerPointFields& fields, TRulerPointDefaults& defaults,
                   const TRulerAxisTools& axes);

class TRulerPointRecords {
public:
    // point nullptr: the ruler's defaults are edited.
    TRulerPointRecords(TRulerToolEx& ruler, TRulerPoint* point, const TRulerAxisTools& axes);
    // Points the dialog's context at the records.
    void FillContext(TRulerPointSetupContext& context);
    // Writes back what changed; points freed meanwhile are skipped.
    void Store();

private:
    struct TItem {
        QPointer<TRulerPoint> Point;
        TRulerPointFields Fields;
        TRulerPointFields Before;
    };
    QPointer<TRulerToolEx> ruler_;
    TRulerAxisTools axes_;
    TRulerPointFields defaults_;
    TRulerPointFields defaultsBefore_;
    std::vector<TItem> items_;
    int edited_ = -1;  // the item of the edited point
};

// The modal run the oscilloscope makes from the ruler's point menu; the ruler is repainted
// afterwards. Returns the dialog's result.
int RunRulerPointSetup(TRulerToolEx& ruler, TRulerPoint* point, const TRulerAxisTools& axisTools,
                       const std::array<TRulerAxisItem, kRulerPointAxes>& axisItems, bool showHint,
                       QWidget* owner);

}  // namespace vx
