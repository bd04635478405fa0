/*
 * Resets a run's result in place and checks, by comparing encoded headers byte for byte, whether a
 * held result belongs to the record now shown.
 */
#include "analyses/cylinder/compare/engine/CmpResult.h"

namespace vx {

void CmpClearResult(CmpResult& r) {
    r.Valid = false;
    r.Cycles.clear();
    r.Header.reset();
    r.Slope = {};
    r.Offset = {};
    r.SelectionStart = r.SelectionEnd = kCmpNone;
    r.Marker1 = r.Marker2 = kCmpNone;
    r.Channel = 0;
    r.SyncIndex = 0;
    r.SignalType = -1;
    r.CylindersIdentified = true;
    r.Avr.clear();
    r.Panels = {CmpDefaultPanel(0), CmpDefaultPanel(1)};
}

bool CmpResultOfSignal(const CmpResult& r, const TAdcPrm& shown) {
    return r.Valid && r.Header && *r.Header == EncodeAdcPrm(shown);
}

}  // namespace vx
