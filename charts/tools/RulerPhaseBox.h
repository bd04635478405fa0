// The phase box: in one row per marked cylinder the strokes of the four-stroke cycle as
// coloured bands from the engine-cycle ruler's valve timing, the ignition mark, optional
// dead-point lines and the cylinder numbers. Horizontally it lies between two ruler values,
// so it stays on its stretch of the cycle; vertically it is glued below the ruler.
#pragma once

#include <cstdint>

#include "charts/tools/RulerSatellite.h"

namespace vx {

class TRulerPhaseBox : public TRulerSatelliteBox {
public:
    explicit TRulerPhaseBox(QObject* owner = nullptr);

    void SetSnapSides(TEdgesSnap sides);
    double StartPosition() const { return startPosition_; }
    double EndPosition() const { return endPosition_; }
    void SetPositions(double start, double end);
    void SetStartPosition(double value) { SetPositions(value, endPosition_); }
    void SetEndPosition(double value) { SetPositions(startPosition_, value); }
    bool VisibleDp() const { return visibleDp_; }
    void SetVisibleDp(bool value);
    bool VisibleName() const { return visibleName_; }
    void SetVisibleName(bool value);

    // Band rows at the latest layout.
    std::uint8_t RowCount = 1;
    int GetRowCount() const;

    using TRulerSatelliteBox::AdjustSize;
    void AdjustSize() override { AdjustSize(true); }
    void AdjustSize(bool widen);

    // Up and Down step the band transparency by 5 within 0..80.
    void ShortCut(TShortCut key, bool& handled) override;
    void Draw(TChart& chart, TCanvas& canvas) override;
    void SaveDefaults() override;
    void DoBounding(TRect& rect) override;
    void DoBeforeDraw(TCanvas& canvas, TRect& rect) override;

protected:
    void RestoreOwnDefaults() override;

private:
    void FillBand(TCanvas& canvas, const TRect& r, TColor color) const;
    // The joint line over a band or the number column (x1..x2 inside the box).
    void BandJoint(TCanvas& canvas, int xb, int xc, bool lastRow, bool firstRow, TColor color,
                   TColor chartColor) const;

    double startPosition_ = 0;
    double endPosition_ = 720;
    bool visibleDp_ = false;
    bool visibleName_ = true;
    struct {
        bool VisibleDp = false, VisibleName = true;
    } defaults_;
};

}  // namespace vx
