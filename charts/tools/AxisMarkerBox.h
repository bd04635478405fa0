// The marker box of an axis: the signal's values under the chart's two markers and their
// difference (marker 2 minus marker 1).
#pragma once

#include <QPointer>
#include <string>

#include "charts/framework/MarkerToolEx.h"
#include "charts/tools/AxisPrmBox.h"
#include "charts/tools/AxisSignalMeasure.h"

namespace vx {

enum TMarkerOption : std::uint8_t { moMarker1, moMarker2, moMarker12 };
using TMarkerOptions = std::uint8_t;  // bits 1 << TMarkerOption
inline constexpr TMarkerOptions kAllMarkerOptions = 7;

class TAxisMarkerBox : public TCustomAxisPrmBox {
public:
    explicit TAxisMarkerBox(TAxisControlToolEx* owner);

    TMarkerOptions Options() const { return options_; }
    void SetOptions(TMarkerOptions value);
    TMarkerOptions DefaultOptions() const { return defOptions_; }
    // Texts shown while AutoCalc is off.
    const std::string& ValueM1() const { return texts_[0]; }
    const std::string& ValueM2() const { return texts_[1]; }
    const std::string& ValueM12() const { return texts_[2]; }
    void SetValueText(TMarkerOption row, const std::string& value);
    bool AutoCalc() const { return autoCalc_; }
    void SetAutoCalc(bool value);
    bool SortValue() const { return sortValue_; }
    void SetSortValue(bool value);
    int BaseExp() const { return baseExp_; }
    void SetBaseExp(int value);
    const std::string& Dimension() const { return dimension_; }
    void SetDimension(const std::string& value);
    TMarkerToolEx* Marker1() const { return marker1_; }
    void SetMarker1(TMarkerToolEx* value);
    TMarkerToolEx* Marker2() const { return marker2_; }
    void SetMarker2(TMarkerToolEx* value);

    // The values under marker 1, marker 2 and their difference; NaN where a marker or the
    // series is missing.
    void CalcValues(double values[3]) const;
    // The row texts of the values CalcValues gives (sorted or one text each).
    axisbox::TSortValue RowTexts(double value) const;

    void SetMenuOption(int index, bool value) override;
    int ContentWidth() const override;
    void PreparePopupMenu() override;
    void SaveDefaults() override;
    void RestoreDefaults() override;
    void Draw(TChart& chart, TCanvas& canvas) override;

private:
    using TCustomBoxToolEx::Changed;

    TMarkerOptions options_ = kAllMarkerOptions;
    std::string texts_[3];
    bool autoCalc_ = true;
    bool sortValue_ = true;
    int baseExp_ = 0;
    std::string dimension_;
    QPointer<TMarkerToolEx> marker1_;
    QPointer<TMarkerToolEx> marker2_;
    TMarkerOptions defOptions_ = kAllMarkerOptions;
};

}  // namespace vx
