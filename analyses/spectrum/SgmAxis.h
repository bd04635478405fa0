// The spectrogram's frequency axis: an axis tool that takes the mouse only over the axis'
// own areas (the scale and zero-shift handles, the axis outside its position handles) and
// only the keys of zooming, scaling, shifting, labels, viewfinder and its menu. Elsewhere on
// the chart the mouse belongs to the points and the chart. The tool stays disabled except
// for the one inherited call it lets through.
#pragma once

#include "charts/tools/AxisControlToolEx.h"

namespace vx {

class TSgmAxis final : public TAxisControlToolEx {
public:
    explicit TSgmAxis(QObject* owner = nullptr);

    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void ShortCut(TShortCut key, bool& handled) override;
    void Draw(TChart& chart, TCanvas& canvas) override;

    // Over the scale or zero-shift handle, or the axis outside its position handles.
    bool OverOwnArea(int x, int y) const;
    // One of the keys the axis takes.
    static bool OwnKey(TShortCut key);
};

}  // namespace vx
