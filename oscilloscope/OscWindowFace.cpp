/*
 * Lets analysis code read and steer the oscilloscope window through an abstract interface, without
 * seeing the window class. Calls go straight to the window's state, controls, chart tools, unit or
 * registration control at the moment they are made; the adapter caches nothing and holds just a
 * reference, so the window has to outlive it. The larger queries copy tool and widget values into
 * plain records and keep the defaults where an optional tool is missing. Commands are handed on to
 * the window's own methods, and the factory at the end gives the adapter out as its base type.
 */
#include "oscilloscope/OscWindowFace.h"

#include <cmath>

#include <QToolButton>

#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/RulerVtToolEx.h"
#include "oscilloscope/OscLanguage.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "oscilloscope/signal/OscUnpack.h"

namespace vx {

// Nested in the window class, which by the rules of C++ gives it access to the window's private
// members without a friend declaration.
class TfmOsc::TFace final : public TOscFace {
public:
    explicit TFace(TfmOsc& w) : w_(w) {}

    TSignalMode SignalMode() const override { return w_.State().CurSignalMode; }
    bool RegRunning() const override { return w_.State().RegRunning; }
    std::uint8_t SignalOrigin() const override { return w_.State().FileOrigin; }
    // A reference into the window's state, not a copy: later changes show through it, so a caller
    // that needs a fixed header copies it. BuiltAdcPrm works the same way.
    const TAdcPrm& CurAdcPrm() const override { return w_.State().AdcPrmFrame.Header; }
    TSignalSource CurSignalSource() const override { return w_.State().FrameSource(); }
    const TAdcPrm& BuiltAdcPrm() const override { return w_.State().AdcPrmBuilt; }
    void UpdateControlPrm() override { w_.ChangeControlPrm(); }
    std::string DataFilePath() const override { return w_.State().DataFileName; }
    // Gathers the sensors of the analog channels first, because the coefficients are computed for
    // the whole set in one call, and then fills the remaining columns channel by channel.
    TOscSensorLines SensorLines() const override {
        TChannelSensors sensors{};
        for (std::size_t i = 0; i < kAnalogChannels; ++i) sensors[i] = w_.Controls.Ch[i].Sensor;
        const TSensorCoefs c = GetSensorCoefs(sensors);
        // Slope and offset come from the coefficients; the five empty braces are the columns that
        // the loop below fills.
        TOscSensorLines lines{c.Slope, c.Offset, {}, {}, {}, {}, {}};
        for (std::size_t i = 0; i < kAnalogChannels; ++i) {
            // Both conditions are needed: a sensor without conversion has no line, and a slope of
            // 0 would give one value for all inputs, which cannot be turned back.
            lines.Linear[i] = sensors[i].Conversion != 0 && c.Slope[i] != 0;
            lines.Units[i] = SlotUnit(static_cast<int>(i), sensors[i].Unit);
            // NaN stands for "no top" on a channel that is not linear. It compares false with all
            // numbers, so readers have to test it with isnan.
            lines.Top[i] = lines.Linear[i] ? sensors[i].MaxIn : std::nan("");
            lines.Ids[i] = sensors[i].ID;
            lines.Prefix[i] = sensors[i].Prefix;
        }
        return lines;
    }
    TOscChannels Channels() const override {
        TOscChannels ch;
        // Runs one slot past the analog channels on purpose: that last slot gets a caption and a
        // colour, and the break leaves before the columns filled for analog channels alone.
        for (std::size_t i = 0; i <= kAnalogChannels; ++i) {
            ch.Captions[i] = w_.Controls.Ch[i].Caption;
            const TAxisControlToolEx* axis = w_.ChannelAxis(static_cast<int>(i));
            // A channel without an axis tool reports colour 0, and further down it counts as not
            // inverted.
            ch.Colours[i] = axis != nullptr ? axis->Color() : 0;
            if (i == kAnalogChannels) break;
            ch.On[i] = w_.Controls.Ch[i].On;
            const TChartAxis* a = axis != nullptr ? axis->Axis() : nullptr;
            ch.Inverted[i] = a != nullptr && a->Inverted();
        }
        // Read on its own, since the loop fills On for the analog channels and not for this one.
        ch.SyncOn = w_.Controls.Ch[kSyncChannel].On;
        ch.Active = w_.ChannelTabs().ActiveChannel();
        return ch;
    }
    double Insignificant() const override { return w_.Unit().Options.Insignificant; }
    bool RulerPointDR() const override { return w_.Unit().Options.RulerPointDR; }
    int RulerValveCount() const override { return w_.Ruler().RulerValveCount; }

    void AddDbgPoint(std::uint8_t channel, const std::string& text, std::uint8_t visible,
                     std::int32_t key, std::uint8_t corner, std::int32_t color, double value,
                     double time) override {
        w_.AddDbgPoint(channel, text, visible, key, corner, color, value, time);
    }
    void ClearDbgPoints(std::int32_t key) override { w_.ClearDbgPoints(key); }
    void SetDbgPointsVisible(std::int32_t key, std::uint8_t visible) override {
        w_.SetDbgPointsVisible(key, visible);
    }

    // Gives 0 for a marker number other than 1 or 2 and for a marker tool that does not exist,
    // which reads the same as a marker standing at time 0.
    double MarkerTime(int marker) const override {
        const TMarkerToolEx* m = Marker(marker);
        return m != nullptr ? m->Value() : 0;
    }
    std::string MarkerHint(int marker) const override {
        const TMarkerToolEx* m = Marker(marker);
        return m != nullptr ? m->Hint : std::string();
    }
    void SetMarkersAndShow(std::uint8_t first, std::uint8_t second, double t1, double t2,
                           std::uint8_t flags) override {
        w_.SetMarkersAndShow(first, second, t1, t2, flags);
    }
    // Without a selection tool the default record is returned; otherwise the borders are passed on
    // even when nothing is selected, so the first field has to be looked at before them.
    TOscSelection Selection() const override {
        if (w_.stxMain == nullptr) return {};
        return {w_.stxMain->Selected(), w_.stxMain->SelMin(), w_.stxMain->SelMax()};
    }
    // The request is dropped when the window has no selection tool; Selection tells afterwards
    // whether it took effect.
    void SetSelection(double start, double end) override {
        if (w_.stxMain != nullptr) w_.stxMain->SetSelection(true, start, end);
    }
    TOscView View() const override {
        TOscView v;
        const TScrollBarModel& bar = w_.cscbMain->Model();
        v.Recorded = bar.DataMode;
        v.DataMin = bar.DataMin;
        v.DataMax = bar.DataMax;
        v.MinLen = bar.MinLen;
        v.AxisName = bar.AxisName();
        v.AxisDimension = bar.AxisDimension();
        // Without a bottom axis the two axis limits keep the defaults of TOscView, while the
        // scroll bar's fields are filled in either case.
        if (const TChartAxis* bottom = w_.chMain->BottomAxis()) {
            v.AxisMin = bottom->Minimum();
            v.AxisMax = bottom->Maximum();
        }
        return v;
    }

    std::uint32_t DrawLock() const override { return w_.State().LiveCalcClients; }
    // Sets or clears the caller's own bits and leaves the others: with clients 0101, bit 0010
    // switched on gives 0111, and switched off gives 0101 again. Nothing is counted, so two users
    // of the same bit would release each other's lock.
    void SetDrawLock(std::uint32_t bit, bool on) override {
        std::uint32_t& clients = w_.State().LiveCalcClients;
        clients = on ? clients | bit : clients & ~bit;
    }

    void ChangeMetMode(TSignalMode mode) override { w_.ChangeMetMode(mode); }
    // As a click on Run: the button goes down and its toggle starts, so that its next click
    // stops this registration; nothing while it is down already.
    void StartRegistration() override {
        if (!w_.btRun->isChecked()) w_.btRun->setChecked(true);
    }
    void StopRegistration() override { w_.Control().StopRegistration(); }
    void NewSignal() override { w_.FileMenu().btNewClick(); }

    void SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box) override {
        w_.SetupBoxMenuItem(item, box);
    }

    // A snapshot of the ruler, all defaults when there is none. Positions are also converted into
    // signal time here, so that callers need not know the ruler's scale.
    TOscRulerState Ruler() const override {
        TOscRulerState r;
        const TRulerVtToolEx* ruler = w_.Ruler().rvtxMain;
        if (ruler == nullptr) return r;
        r.Visible = ruler->Visible();
        r.StartTime = ruler->PosToSig(ruler->StartPosition());
        r.EndTime = ruler->PosToSig(ruler->EndPosition());
        r.Minimum = ruler->Minimum();
        r.Maximum = ruler->Maximum();
        r.Piecewise = ruler->Piecewise();
        r.AutotuneValues = ruler->AutotuneValues;
        r.AutotunePositions = ruler->AutotunePositions;
        r.CylinderOrder = ruler->CylinderOrder();
        r.StartPosition = ruler->StartPosition();
        r.EndPosition = ruler->EndPosition();
        r.PiecewiseScale = ruler->Scale() == rsPiecewise;
        // One time is appended per position in the same order, so index i of both lists means the
        // same point.
        for (double p : ruler->AutotunePositions) r.AutotuneTimes.push_back(ruler->PosToSig(p));
        return r;
    }
    // Gives 0 without a ruler, which cannot be told from a true ruler value of 0; Ruler().Visible
    // helps to tell them apart.
    double RulerValueAt(double time) const override {
        const TRulerVtToolEx* ruler = w_.Ruler().rvtxMain;
        return ruler != nullptr ? ruler->SigToValue(time) : 0;
    }

private:
    // Marker numbers start at 1. The result is null for other numbers and also while the tool
    // itself is null, so callers make one check for both cases.
    const TMarkerToolEx* Marker(int marker) const {
        return marker == 1 ? w_.mrtxM1 : marker == 2 ? w_.mrtxM2 : nullptr;
    }

    TfmOsc& w_;
};

// The caller owns the result, but the window is held by reference and must live longer than it.
std::unique_ptr<TOscFace> MakeOscWindowFace(TfmOsc& window) {
    return std::make_unique<TfmOsc::TFace>(window);
}

}  // namespace vx
