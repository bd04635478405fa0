// What the analysis windows may call of the oscilloscope, in one place: the current signal
// and its header, the debug points, the two markers, the selection and the view, the draw
// lock, a registration's start and stop, New and the mode switch, the box tools' keys and
// the crank-angle ruler with its autotune table. Plain types only, so that a Qt-free caller
// can fill its records through it; the window's own types stay behind it. The oscilloscope's
// unit hands the face out while the window exists (TOscUnit::Face); main/ passes it on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/samples/AdcPrm.h"
#include "core/samples/SignalMode.h"
#include "core/samples/SignalSource.h"

namespace vx {

class TCustomGridBoxToolEx;
class TMenuItem;

// The selection of the oscilloscope's chart, in seconds.
struct TOscSelection {
    bool Active = false;
    double Start = 0;
    double End = 0;
};

// The scroll bar and the bottom axis: what is recorded and what is in view.
struct TOscView {
    bool Recorded = false;  // the bar shows recorded data of a signal
    double DataMin = 0;     // the data's start and end on the time axis
    double DataMax = 0;
    double MinLen = 0;   // the shortest view
    double AxisMin = 0;  // the bottom axis: the view
    double AxisMax = 0;
    std::string AxisName;       // the time unit's name
    std::string AxisDimension;  // and its symbol
};

// The crank-angle ruler: its band in signal time, its scale and the autotune table that maps
// the band piecewise onto the scale (both lists of the same length, increasing).
struct TOscRulerState {
    bool Visible = false;
    double StartTime = 0;  // the band's ends on the time axis
    double EndTime = 0;
    double Minimum = 0;  // the ruler's scale at the band's ends
    double Maximum = 0;
    bool Piecewise = false;  // the table is in effect
    std::vector<double> AutotuneValues;
    std::vector<double> AutotunePositions;  // in the ruler's positions, as StartPosition
    std::string CylinderOrder;
    // The band's ends as the ruler keeps them (0..1 across the signal's time range), whether
    // its scale is set to piecewise (the table may still be empty), and the table's nodes as
    // signal times.
    double StartPosition = 0;
    double EndPosition = 0;
    bool PiecewiseScale = false;
    std::vector<double> AutotuneTimes;
};

// Per analogue channel the chosen sensor's line: value = slope * volts + offset.
// Linear: the sensor converts linearly and its line has a slope; else both are 0 and the
// values stay in volts.
struct TOscSensorLines {
    std::array<double, kAnalogChannels> Slope{};
    std::array<double, kAnalogChannels> Offset{};
    std::array<bool, kAnalogChannels> Linear{};
    // The unit the channel's axis shows (its sensor's, "В" without one), and for a linear
    // sensor the top of its measured range (MaxIn; NaN otherwise).
    std::array<std::string, kAnalogChannels> Units;
    std::array<double, kAnalogChannels> Top{};
    // The chosen sensor's 32-digit identifier (empty: none) and the decimal exponent of its
    // unit's prefix (3 for a sensor in kilovolts).
    std::array<std::string, kAnalogChannels> Ids;
    std::array<std::int32_t, kAnalogChannels> Prefix{};
};

// What the channel tabs and axes show. Index kSyncChannel of the captions and colours is
// the synchronisation channel; colours are 0x00BBGGRR.
struct TOscChannels {
    std::array<bool, kAnalogChannels> On{};
    std::array<std::string, kAnalogChannels + 1> Captions;
    std::array<std::int32_t, kAnalogChannels + 1> Colours{};
    std::array<bool, kAnalogChannels> Inverted{};  // the channel's axis runs downwards
    bool SyncOn = false;                           // the synchronisation channel is on
    int Active = 0;                                // the tab in front
};

class TOscFace {
public:
    virtual ~TOscFace() = default;

    // ---- The current signal ----
    virtual TSignalMode SignalMode() const = 0;
    virtual bool RegRunning() const = 0;
    // kOriginOwn, kOriginOlder or kOriginForeign (core/samples/SignalSource.h).
    virtual std::uint8_t SignalOrigin() const = 0;
    // The header of the frame or record shown, and where its samples are.
    virtual const TAdcPrm& CurAdcPrm() const = 0;
    virtual TSignalSource CurSignalSource() const = 0;
    // The header the controls built (a live analysis copies it when it starts a
    // registration itself); UpdateControlPrm rebuilds it and restarts a running
    // registration when it changed.
    virtual const TAdcPrm& BuiltAdcPrm() const = 0;
    virtual void UpdateControlPrm() = 0;
    // The open data file's path, empty when none.
    virtual std::string DataFilePath() const = 0;
    virtual TOscSensorLines SensorLines() const = 0;
    virtual TOscChannels Channels() const = 0;
    // The oscilloscope's options the analyses read (section "Osc").
    virtual double Insignificant() const = 0;
    virtual bool RulerPointDR() const = 0;
    // Valves per cylinder of the engine-cycle ruler (its car's, else the option's).
    virtual int RulerValveCount() const = 0;

    // ---- Debug points on the oscilloscope's chart ----
    virtual void AddDbgPoint(std::uint8_t channel, const std::string& text, std::uint8_t visible,
                             std::int32_t key, std::uint8_t corner, std::int32_t color,
                             double value, double time) = 0;
    // key -1: all.
    virtual void ClearDbgPoints(std::int32_t key) = 0;
    virtual void SetDbgPointsVisible(std::int32_t key, std::uint8_t visible) = 0;

    // ---- The two markers (1 and 2), the selection and the view ----
    virtual double MarkerTime(int marker) const = 0;
    virtual std::string MarkerHint(int marker) const = 0;
    virtual void SetMarkersAndShow(std::uint8_t first, std::uint8_t second, double t1, double t2,
                                   std::uint8_t flags) = 0;
    virtual TOscSelection Selection() const = 0;
    // Selects start..end (s) and makes the selection active.
    virtual void SetSelection(double start, double end) = 0;
    virtual TOscView View() const = 0;

    // ---- The draw lock: a bit per analysis that asks the oscilloscope not to follow and
    // redraw live recorder data while it computes ----
    virtual std::uint32_t DrawLock() const = 0;
    virtual void SetDrawLock(std::uint32_t bit, bool on) = 0;

    // ---- Commands ----
    virtual void ChangeMetMode(TSignalMode mode) = 0;
    // As the Run button: starts a registration in the current mode; Stop ends it.
    virtual void StartRegistration() = 0;
    virtual void StopRegistration() = 0;
    // The New command: a new empty signal.
    virtual void NewSignal() = 0;

    // ---- The analysis windows' marker tables in the chart's popup menu ----
    virtual void SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box) = 0;

    // ---- The crank-angle ruler ----
    virtual TOscRulerState Ruler() const = 0;
    // The ruler's value (angle) at a time, through the table when it is in effect.
    virtual double RulerValueAt(double time) const = 0;
};

}  // namespace vx
