// The marker box: the ruler value (crank angle, as a rule) at the chart's marker 1 and
// marker 2 and their difference, each with a small icon in its own colour, glued above
// the ruler. The markers are watched: a freed marker reads as none ("-").
#pragma once

#include <QPointer>
#include <cstdint>

#include "charts/framework/MarkerToolEx.h"
#include "charts/tools/RulerSatellite.h"

namespace vx {

enum TBoxAlign : std::uint8_t { baHorizontal, baVertical };

class TRulerMarkerBox : public TRulerSatelliteBox {
public:
    explicit TRulerMarkerBox(QObject* owner = nullptr);

    TBoxAlign Align() const { return align_; }
    // baVertical triples the height and takes a third of the width (and lifts a box above
    // the ruler off it); baHorizontal the other way.
    void SetAlign(TBoxAlign value);
    TBoxAlign DefaultAlign() const { return defaults_.Align; }
    TMarkerToolEx* Marker1() const { return Alive(marker1_); }
    void SetMarker1(TMarkerToolEx* value);
    TMarkerToolEx* Marker2() const { return Alive(marker2_); }
    void SetMarker2(TMarkerToolEx* value);
    TColor M1Color() const { return m1Color_; }
    void SetM1Color(TColor value);
    TColor M2Color() const { return m2Color_; }
    void SetM2Color(TColor value);
    TColor M21Color() const { return m21Color_; }
    void SetM21Color(TColor value);

    std::uint8_t Rows = 1;
    std::uint8_t Columns = 3;
    void SetRows();

    // The ruler values at the markers and their difference (NaN for none).
    void Values(double& p1, double& p2, double& d) const;

    void AdjustSize() override;
    void Draw(TChart& chart, TCanvas& canvas) override;
    void SaveDefaults() override;

protected:
    void RestoreOwnDefaults() override;

private:
    void DrawIcon(TCanvas& canvas, int item, TColor color, int x0, int y0, double u, int g,
                  int h) const;

    TBoxAlign align_ = baHorizontal;
    // A marker on its way out (its destructors running) reads as none already.
    static TMarkerToolEx* Alive(const QPointer<QObject>& p) {
        return dynamic_cast<TMarkerToolEx*>(p.data());
    }
    QPointer<QObject> marker1_;
    QPointer<QObject> marker2_;
    TColor m1Color_ = clPurple;
    TColor m2Color_ = clGreen;
    TColor m21Color_ = clMaroon;
    struct {
        TBoxAlign Align = baHorizontal;
        TColor M1Color = clPurple, M2Color = clGreen, M21Color = clMaroon;
    } defaults_;
};

}  // namespace vx
