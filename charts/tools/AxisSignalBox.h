// The signal box of an axis: maximum, minimum, mean, RMS of the alternating part and, for
// pulse signals, frequency, duty cycle and pulse duration of the visible part of the
// tool's series, each on its own row with a small symbol. The measurement
// (AxisSignalMeasure.h) is repeated only when the visible range, the data or the options
// changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "charts/tools/AxisPrmBox.h"
#include "charts/tools/AxisSignalMeasure.h"

namespace vx {

class TAxisSignalBox : public TCustomAxisPrmBox {
public:
    using TCalcSigPrmEvent = std::function<void(TAxisSignalBox* sender, double& thr, int& wm)>;

    explicit TAxisSignalBox(TAxisControlToolEx* owner);

    TSignalOptions Options() const { return options_; }
    void SetOptions(TSignalOptions value);
    TSignalImpLevel ImpLevel() const { return impLevel_; }
    void SetImpLevel(TSignalImpLevel value);
    TSignalOptions DefaultOptions() const { return defOptions_; }
    TSignalImpLevel DefaultImpLevel() const { return defImpLevel_; }
    bool AutoCalc() const { return autoCalc_; }
    void SetAutoCalc(bool value);
    bool SortValue() const { return sortValue_; }
    void SetSortValue(bool value);
    int BaseExp() const { return baseExp_; }
    void SetBaseExp(int value);
    const std::string& Dimension() const { return dimension_; }
    void SetDimension(const std::string& value);

    // The seven values in row order (soMaximum .. soTimp).
    double Sig(TSignalOption which) const;
    // Ignored while AutoCalc is on.
    void SetSig(TSignalOption which, double value);
    double SigMax() const { return Sig(soMaximum); }
    double SigMin() const { return Sig(soMinimum); }
    double SigDC() const { return Sig(soDC); }
    double SigAC() const { return Sig(soAC); }
    double SigFreq() const { return Sig(soFreq); }
    double SigDuty() const { return Sig(soDuty); }
    double SigTimp() const { return Sig(soTimp); }

    TCalcSigPrmEvent OnCalcSigPrm;

    // Measures the visible points of the tool's series when something changed.
    void CalcSignalParams();
    void ResetSignalParams();
    // How many times the values were measured (for tests and diagnostics).
    int MeasureCount() const { return measureCount_; }
    std::uint8_t Computed() const { return params_.Computed; }
    bool Recalc = true;

    // The three texts (sorted) or one text of a row.
    axisbox::TSortValue RowTexts(TSignalOption which) const;

    void SetMenuOption(int index, bool value) override;
    int ContentWidth() const override;
    void PreparePopupMenu() override;
    void SaveDefaults() override;
    void RestoreDefaults() override;
    void Draw(TChart& chart, TCanvas& canvas) override;

private:
    void Changed(TSignalOption row);
    using TCustomBoxToolEx::Changed;

    TSignalOptions options_ = kDefaultSignalOptions;
    TSignalImpLevel impLevel_ = ilHi;
    bool autoCalc_ = true;
    bool sortValue_ = true;
    int baseExp_ = 0;
    std::string dimension_;
    axisbox::TSignalParams params_;
    int first_ = -1, last_ = -1;
    unsigned long long generation_ = 0;
    const void* measuredSeries_ = nullptr;
    const void* measuredDetail_ = nullptr;
    std::vector<double> detailValues_;  // the view read from a summary's detail, reused
    int measureCount_ = 0;
    TSignalOptions defOptions_ = kDefaultSignalOptions;
    TSignalImpLevel defImpLevel_ = ilHi;
};

}  // namespace vx
