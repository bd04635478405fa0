// The frame every ruler autotune runs in and the six autotunes on it: the context is
// filled from the chart, the Qt-free algorithm computes, and its fit, views and points
// are applied to the ruler and the channel's axis.
#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/SeriesSignal.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarModel.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/Maxima.h"
#include "oscilloscope/autotune/Pressure.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "oscilloscope/autotune/SyncMarks.h"
#include "oscilloscope/autotune/Vacuum.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "oscilloscope/ruler/OscRulerHost.h"
#include "oscilloscope/ruler/OscRulerRecord.h"
#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"

namespace vx {

namespace {

// Turns a button's number into its mask bit, so button sets can be joined with |. A button
// numbered 2 gives 1 << 2 = 4.
constexpr TAutotuneButtons Bit(TAutotuneButton b) {
    return static_cast<TAutotuneButtons>(1u << b);
}

// Maps the algorithm's Qt-free colour to a drawing colour. A value without a case of its own falls
// to white.
TColor ColourOf(TPointColour c) {
    switch (c) {
        case TPointColour::Green:
            return clGreen;
        case TPointColour::Yellow:
            return clYellow;
        case TPointColour::Red:
            return clRed;
        default:
            return clWhite;
    }
}

}  // namespace

// Gives the start and step of the samples the autotunes index. The detail's rule wins when the
// series has one, because FillContext then reads the signal's values and not the plotted ones; an
// index paired with the other rule would land at the wrong x.
TUniformX TOscRuler::SampleRule(const TFastLineSeries& series) {
    return series.Detail() ? series.Detail()->Rule() : series.XValues.Rule();
}

// Gathers all the algorithms need into ctx. Returns false when the channel has no samples or no
// usable range, but the sync part is filled before that test, so RulerAutotuneLfc can ignore the
// result and look at ctx.Sync alone. The spans in ctx may point into signal_ and syncSignal_, so a
// later call can overwrite what an earlier context shows.
bool TOscRuler::FillContext(int channel, TAutotuneContext& ctx) const {
    const TFastLineSeries* series = host_.ChannelSeries(channel);
    const TFastLineSeries* sync = host_.ChannelSeries(kSyncChannel);
    const TChartAxis* bottom = host_.Chart().BottomAxis();
    const bool recorder = RecorderMode();
    ctx.Ruler = {rvtxMain->Minimum(),     rvtxMain->Maximum(), rvtxMain->StartPosition(),
                 rvtxMain->EndPosition(), rvtxMain->SigMin(),  rvtxMain->SigMax()};
    ctx.RulerWidthPx = rvtxMain->GetWidth();
    ctx.AxisLengthPx = bottom->IAxisSize();
    ctx.SparkAngle = rvtxMain->SparkAngle;
    ctx.Cylinders = rvtxMain->CylinderCount;
    const TAxisControlToolEx* syncAxis = host_.ChannelAxis(kSyncChannel);
    ctx.SyncVisible = syncAxis != nullptr && syncAxis->Visible();
    const TAdcPrm& h = host_.State().FrameSource().Header;
    // Share of the sync bytes against 512 / ScanCount. With ScanCount 8 the divisor is 64, so 64
    // sync bytes give 1.0 and 32 give 0.5. A zero in either field falls back to 1.0, which also
    // avoids dividing by zero.
    ctx.SyncRatio = h.SyncBytes == 0 || h.ScanCount == 0
                        ? 1.0
                        : static_cast<double>(h.SyncBytes) / (512.0 / h.ScanCount);
    // A zero gain means neutral scaling: gain 1 and offset 0, so the header's offset is dropped
    // together with its gain.
    ctx.SyncGain = h.Gain[kSyncChannel] != 0 ? h.Gain[kSyncChannel] : 1;
    ctx.SyncOffset = h.Gain[kSyncChannel] != 0 ? h.Offset[kSyncChannel] : 0;
    // A series that shows a summary, or keeps codes, is tuned on its signal's values.
    const auto values = [](const TFastLineSeries& s, std::vector<double>& buf) {
        // Plain uncoded values are used in place without a copy. Otherwise they are read into buf,
        // and a failed read empties it, so the caller sees no values and not a partial set.
        if (!s.Detail() && !s.YValues.Coded()) return s.YValues.Span();
        if (!ReadSignal(s, 0, SignalCount(s), buf)) buf.clear();
        return std::span<const double>(buf);
    };
    if (sync != nullptr && sync->Count() > 0) {
        // Sync and channel use separate buffers, since both spans must stay valid at once while
        // the algorithm runs.
        ctx.Sync = values(*sync, syncSignal_);
        const TUniformX rule = SampleRule(*sync);
        ctx.SyncX0 = rule.First;
        // The rate follows from the sample step, so a step of 0.5 gives 2; the header's rate
        // serves only when the step is not positive.
        ctx.SyncRate = rule.Step > 0 ? 1 / rule.Step : h.SyncRate;
        if (const auto r = AutotuneRange(ctx.Sync.size(), recorder, rule.First, rule.Step,
                                         bottom->Minimum(), bottom->Maximum())) {
            ctx.SyncFirst = r->First;
            ctx.SyncLast = r->Last;
        }
    }
    if (series == nullptr || series->Count() == 0) return false;
    ctx.Values = values(*series, signal_);
    const TUniformX rule = SampleRule(*series);
    ctx.X0 = rule.First;
    ctx.Dt = rule.Step;
    const TAxisControlToolEx* axis = host_.ChannelAxis(channel);
    // An inverted axis gives -1, which lets the algorithm treat the signal as it is seen. A
    // missing axis counts as not inverted.
    ctx.Sign = axis != nullptr && axis->Inverted() ? -1 : 1;
    const auto r = AutotuneRange(ctx.Values.size(), recorder, rule.First, rule.Step,
                                 bottom->Minimum(), bottom->Maximum());
    if (!r) return false;
    ctx.First = r->First;
    ctx.Last = r->Last;
    return true;
}

// ---- The frame ----

bool TOscRuler::BeginAutotune(int sender, int& channel, const std::string& hint,
                              const std::string& caption, std::uint8_t type) {
    // Chooses the channel and decides whether there is anything to tune. Returns true only when
    // the channel has no samples and the strip has been armed instead, in which case the caller
    // must stop. A negative sender, or a run from RunAutotune, takes the channel remembered from
    // the last choice and returns false without looking at the samples; FillContext catches an
    // empty channel then.
    AutotuneSignalSpan[0] = AutotuneSignalSpan[1] = 0;
    if (AutotuneRunning || sender < 0) {
        channel = RulerAutotuneChannel;
        return false;
    }
    channel = sender;
    RulerAutotuneChannel = static_cast<std::uint8_t>(sender);
    const TFastLineSeries* series = host_.ChannelSeries(channel);
    if (series != nullptr && series->Count() > 0) return false;
    // No samples yet: the strip is armed and the lock re-runs the autotune on data.
    RulerAutotuneType = type;
    UpdateRulerAutotuneHints();
    rvtxMain->AutotuneCaption = caption;
    // The scale button appears only for autotunes that pass a hint for it; the lock button is
    // there in both cases and starts pressed.
    rvtxMain->AutotuneButtons = hint.empty() ? Bit(abLock) : Bit(abScale) | Bit(abLock);
    rvtxMain->SetAutotuneHint(abScale, hint);
    rvtxMain->SetAutotuneButtonsDown(Bit(abLock));
    return true;
}

// Returns true when the ruler is off screen, after reporting the error, so callers leave on true.
bool TOscRuler::CheckRulerOnScreen() {
    if (RulerOnScreen(rvtxMain->GetLeftEx(), rvtxMain->GetWidth(), host_.Chart().width(),
                      RecorderMode()))
        return false;
    AutotuneError(autotune_text::RulerOffScreen());
    return true;
}

// While registering, no box is shown and the failure is left only in AutotuneFailed, which
// EndAutotune and RunAutotune read.
void TOscRuler::AutotuneError(const std::string& text) {
    if (!Registering()) ShowError(text);
    AutotuneFailed = true;
}

// Records the type for later re-runs and dresses the strip. It must follow ApplyFit, which clears
// the caption, and precede AddRulerPoint, because the old points are cleared here and new ones
// would go with them.
void TOscRuler::AutotuneDone(std::uint8_t type, const std::string& caption,
                             const std::string& hint) {
    RulerAutotuneType = type;
    UpdateRulerAutotuneHints();
    rvtxMain->AutotuneCaption = caption;
    // While registering, the buttons on the strip are kept as they are; only the scale button may
    // still be added below.
    if (!Registering()) rvtxMain->AutotuneButtons = Bit(abPrev) | Bit(abLock) | Bit(abNext);
    if (!hint.empty()) {
        rvtxMain->AutotuneButtons |= Bit(abScale);
        rvtxMain->SetAutotuneHint(abScale, hint);
    }
    rvtxMain->ClearPoints(false);
}

// Zooms to the ruler after a success if the option asks for it. Otherwise it repaints, except
// inside RunAutotune, where no repaint is requested from here.
void TOscRuler::EndAutotune() {
    if (!AutotuneFailed && host_.Options().RulerAutoScaleX)
        ZoomToRuler();
    else if (!AutotuneRunning)
        rvtxMain->Repaint();
}

// Repeats the last autotune from the given ruler position. The position is set first because
// FillContext reads it as the starting point. The -1 passed on makes BeginAutotune take the
// remembered channel, and AutotuneRunning keeps the Ctrl key from being read again during the
// repeat.
void TOscRuler::RunAutotune(double start, double end) {
    rvtxMain->SetPositions(start, end, false);
    AutotuneRunning = true;
    AutotuneFailed = false;
    switch (RulerAutotuneType) {
        case atPressure:
            RulerAutotunePS(-1);
            break;
        case atVacuum:
            RulerAutotuneDR(-1);
            break;
        case atCrank:
            RulerAutotuneCPS(-1);
            break;
        case atMeanMax:
            RulerAutotuneMav(-1);
            break;
        case atPeakMax:
            RulerAutotuneMpp(-1);
            break;
        case atMarks:
            RulerAutotuneLfc(-1);
            break;
        default:
            break;
    }
    AutotuneRunning = false;
    // While registering, the ruler follows the view only if this run succeeded. A type without a
    // case runs nothing and counts as a success, since the flag was cleared above.
    if (Registering()) RulerFollowView = !AutotuneFailed;
}

// Replaces the former scale with the fit. The table's values and positions are stored before the
// switch to the piecewise scale, so that scale starts with the new table and not an older one.
void TOscRuler::ApplyFit(const TRulerFit& fit) {
    rvtxMain->ResetScale();
    rvtxMain->AutotuneCaption.clear();
    rvtxMain->SetPositions(fit.StartPosition, fit.EndPosition, false);
    rvtxMain->AutotuneValues = fit.TableValues;
    rvtxMain->AutotunePositions = fit.TablePositions;
    if (fit.Piecewise()) rvtxMain->SetScale(rsPiecewise);
}

void TOscRuler::ApplyAxisView(int channel, const TAxisViewRange& v) {
    if (TAxisControlToolEx* axis = host_.ChannelAxis(channel))
        axis->SetViewRange(v.Low, v.High, v.Zero, false);
}

// Places a point at a sample index of the channel. The index becomes x by the sample rule, so with
// First 0 and Step 0.5 index 10 lies at x = 5, and the ruler turns x into its own value. Callers
// apply the fit first, so the value belongs to the new scale. The channel must have a series,
// which FillContext has confirmed for them. Only the remark is shown at first; callers change the
// returned point as they need.
TRulerPoint* TOscRuler::AddRulerPoint(int channel, double index, double value,
                                      const std::string& remark, TColor color, int corner) {
    auto* p = new TRulerPoint(rvtxMain);
    const TFastLineSeries* series = host_.ChannelSeries(channel);
    const TUniformX rule = SampleRule(*series);
    p->RulerValue = rvtxMain->SigToValue(rule.First + index * rule.Step);
    p->AxisValue = value;
    p->ShowRulerValue = false;
    p->ShowRelAngle = false;
    p->ShowAxisValue = false;
    p->ShowRemark = true;
    p->Axis = host_.ChannelAxis(channel);
    p->AxisChannel = channel;
    p->SetRemark(remark);
    p->TextCorner = static_cast<std::uint8_t>(corner);
    p->Color = color;
    p->ColorAsAxis = false;
    p->Filled = true;
    rvtxMain->AddPoint(p);
    return p;
}

// ---- The autotunes ----

void TOscRuler::RunMaxima(int sender, bool peak) {
    // Shared body of the two maxima autotunes, which differ in caption, type and the kind of
    // maximum. Only the ruler's bounds are moved: the scale is reset and no table is stored, so
    // ApplyFit is not used.
    AutotuneFailed = false;
    const char* caption = peak ? "Max pp" : "Max av";
    const std::uint8_t type = peak ? atPeakMax : atMeanMax;
    int channel = 0;
    if (BeginAutotune(sender, channel, "", caption, type) || CheckRulerOnScreen()) return;
    TAutotuneContext ctx;
    if (!FillContext(channel, ctx)) return AutotuneError(autotune_text::NotEnoughData());
    const bool view = host_.Options().RulerAutoScaleY;
    const TAutotuneResult r =
        AutotuneByMaxima(ctx, peak ? TMaximaKind::Peak : TMaximaKind::Mean, view);
    if (!r.Ok) return AutotuneError(r.Error);
    rvtxMain->ResetScale();
    AutotuneDone(type, caption, "");
    rvtxMain->SetPositions(r.Fit.StartPosition, r.Fit.EndPosition, false);
    if (r.FullCycleView) {
        FullCycleView = {r.FullCycleView->Low, r.FullCycleView->High, r.FullCycleView->Zero};
        ApplyAxisView(channel, *r.FullCycleView);
    }
    EndAutotune();
}

void TOscRuler::RulerAutotuneMav(int channel) {
    RunMaxima(channel, false);
}

void TOscRuler::RulerAutotuneMpp(int channel) {
    RunMaxima(channel, true);
}

// Works on the sync marks alone, whatever channel BeginAutotune returns. FillContext's result is
// dropped on purpose, as the marks can be present without a usable range; the empty test decides.
void TOscRuler::RulerAutotuneLfc(int sender) {
    AutotuneFailed = false;
    int channel = 0;
    if (BeginAutotune(sender, channel, "", "МПЦ", atMarks) || CheckRulerOnScreen()) return;
    TAutotuneContext ctx;
    FillContext(kSyncChannel, ctx);
    if (ctx.Sync.empty()) return AutotuneError(autotune_text::NoMarks());
    const TAutotuneResult r = AutotuneFromSyncMarks(ctx);
    if (!r.Ok) return AutotuneError(r.Error);
    ApplyFit(r.Fit);
    AutotuneDone(atMarks, "МПЦ", "");
    EndAutotune();
}

void TOscRuler::RulerAutotunePS(int sender) {
    AutotuneFailed = false;
    int channel = 0;
    if (BeginAutotune(sender, channel, kRulerScaleHint, "ДД", atPressure)) {
        // Ctrl is remembered when the strip is armed, because the run itself comes later, when
        // data arrives and the key is no longer held.
        FlexibleExtension = Ctrl();
        return;
    }
    if (CheckRulerOnScreen()) return;
    TAutotuneContext ctx;
    if (!FillContext(channel, ctx)) return AutotuneError(autotune_text::NotEnoughData());
    // A repeat from RunAutotune keeps the stored choice; any other run reads the key afresh.
    if (!AutotuneRunning) FlexibleExtension = Ctrl();
    // A range whose ends are 99 samples apart is refused, one of 100 is accepted.
    if (ctx.Last - ctx.First < 100) return AutotuneError(autotune_text::NotEnoughData());
    const TOscOptions& o = host_.Options();
    TPressureOptions opt;
    opt.FullCycleView = o.RulerAutoScaleY;
    // The pressed state of the strip's scale button selects the gas exchange view, so pressing it
    // matters at the next run.
    opt.GasExchange = (rvtxMain->AutotuneButtonsDown & Bit(abScale)) != 0;
    opt.Points = o.RulerPointPS;
    opt.Symmetry = o.RulerPointPsSym;
    opt.FlexibleExtension = FlexibleExtension;
    opt.RangeVvt = rvtxMain->RangeVvt();
    // Unit and prefix exist only for analog channels; for another channel the options keep their
    // defaults.
    if (channel >= 0 && channel < kAnalogChannels) {
        const TSensorData& s = host_.Controls().Ch[static_cast<std::size_t>(channel)].Sensor;
        opt.UnitExponent = s.Prefix;
        opt.Dimension = s.Unit;
    }
    // Recorder mode: the compression analysis of a cycle near the view's start reads the
    // record's samples before the unpacked stretch.
    if (RecorderMode() && channel >= 0 && channel < kAnalogChannels)
        opt.EarlierValues = [this, channel](std::size_t count) {
            TChannelSensors sensors{};
            for (std::size_t i = 0; i < kAnalogChannels; ++i)
                sensors[i] = host_.Controls().Ch[i].Sensor;
            // The count values end where the unpacked stretch begins, and each channel's current
            // sensor settings supply the coefficients.
            const TOscState& st = host_.State();
            return RecordValuesBefore(st.FrameSource(), channel, st.UnpackedFirst, count,
                                      GetSensorCoefs(sensors));
        };
    const TPressureResult r = AutotuneFromPressure(ctx, opt);
    if (!r.Result.Ok) return AutotuneError(r.Result.Error);
    ApplyFit(r.Result.Fit);
    AutotuneDone(atPressure, "ДД", kRulerScaleHint);
    // Taken after the fit, so the ends are the new ones, but before the axis view is applied
    // below, so the limits are those the axis had until now.
    if (const TAxisControlToolEx* axis = host_.ChannelAxis(channel))
        AutotuneSignalSpan = {rvtxMain->PosToSig(rvtxMain->StartPosition()),
                              rvtxMain->PosToSig(rvtxMain->EndPosition()), axis->Minimum(),
                              axis->Maximum()};
    if (r.FullCycleView)
        FullCycleView = {r.FullCycleView->Low, r.FullCycleView->High, r.FullCycleView->Zero};
    if (r.GasExchangeView)
        GasExchangeView = {r.GasExchangeView->Low, r.GasExchangeView->High,
                           r.GasExchangeView->Zero};
    if (r.ApplyView) ApplyAxisView(channel, *r.ApplyView);
    // Failing to place points does not fail the autotune: the fit stays, AutotuneFailed remains
    // false and the zoom in EndAutotune still happens.
    if (!r.PointsError.empty()) {
        if (!Registering()) ShowError(r.PointsError);
    } else {
        for (const TPressurePoint& pt : r.Points) {
            TRulerPoint* p = AddRulerPoint(channel, static_cast<double>(pt.Index), pt.Value,
                                           pt.Remark, ColourOf(pt.Colour), pt.Corner);
            if (pt.Symmetry) {
                p->Tag = 1;
                p->ShowRemark = false;
                p->ShowRelAngle = true;
                // Packs two signed 16-bit angles into one number, AngleB in the high half and
                // AngleA in the low. 90 and -90 for A and B give 0xFFA6005A. Going through uint16
                // first keeps a negative AngleA from spreading its sign bits over AngleB.
                p->DesignInfo = static_cast<std::int32_t>(
                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(pt.AngleB)) << 16) |
                    static_cast<std::uint16_t>(pt.AngleA));
                // The symmetry colour depends on the ruler value that AddRulerPoint has just
                // computed, and replaces the colour given to it.
                p->Color = SymmetryColor(p->RulerValue);
            }
        }
    }
    EndAutotune();
}

void TOscRuler::RulerAutotuneDR(int sender) {
    AutotuneFailed = false;
    int channel = 0;
    if (BeginAutotune(sender, channel, "", "ДР", atVacuum) || CheckRulerOnScreen()) return;
    TAutotuneContext ctx;
    if (!FillContext(channel, ctx) || ctx.Last - ctx.First < 100)
        return AutotuneError(autotune_text::NotEnoughData());
    TVacuumOptions opt;
    opt.FullCycleView = host_.Options().RulerAutoScaleY;
    opt.Points = host_.Options().RulerPointDR;
    opt.ValveCount = RulerValveCount;
    const TAutotuneResult r = AutotuneFromVacuum(ctx, opt);
    if (!r.Ok) return AutotuneError(r.Error);
    ApplyFit(r.Fit);
    AutotuneDone(atVacuum, "ДР", "");
    if (r.FullCycleView) {
        FullCycleView = {r.FullCycleView->Low, r.FullCycleView->High, r.FullCycleView->Zero};
        ApplyAxisView(channel, *r.FullCycleView);
    }
    for (const TAutotunePoint& pt : r.Points) {
        // NaN marks a point without a level of its own; it is then put on the signal at its
        // sample.
        const double v = std::isnan(pt.Value) ? ctx.Values[pt.Index] : pt.Value;
        TRulerPoint* p =
            AddRulerPoint(channel, static_cast<double>(pt.Index), v, pt.Remark, clWhite, 1);
        p->ShowRelAngle = pt.ShowRelative;
        p->ShowAxisValue = pt.ShowAxisValue;
        p->ShowRemark = !pt.Remark.empty();
    }
    EndAutotune();
}

void TOscRuler::RulerAutotuneCPS(int sender) {
    // The wheel must be known before anything else, as the caption is built from it. It is asked
    // for when a number is missing, or when the user picks a channel with Ctrl held; a repeat asks
    // only if something is missing.
    const bool missing = RulerToothCount < 1 || RulerToothSkip < 1 || RulerToothTdp < 1;
    if (missing || (!AutotuneRunning && sender >= 0 && Ctrl())) {
        // The input works on copies, so cancelling leaves the stored wheel untouched.
        int n = RulerToothCount, skip = RulerToothSkip, tdp = RulerToothTdp;
        if (InputCps && InputCps(n, skip, tdp)) {
            RulerToothCount = n;
            RulerToothSkip = skip;
            RulerToothTdp = tdp;
        }
    }
    const TCrankWheel wheel{RulerToothCount, RulerToothSkip, RulerToothTdp};
    if (!wheel.Complete()) {
        return AutotuneError(autotune_text::MissingWheel(RulerToothCount < 1, RulerToothSkip < 1,
                                                         RulerToothTdp < 1));
    }
    AutotuneFailed = false;
    const std::string caption = CpsCaption(wheel);
    int channel = 0;
    if (BeginAutotune(sender, channel, "", caption, atCrank) || CheckRulerOnScreen()) return;
    TAutotuneContext ctx;
    if (!FillContext(channel, ctx) || ctx.Last - ctx.First < 100)
        return AutotuneError(autotune_text::NotEnoughData());
    TCrankOptions opt;
    opt.FullCycleView = host_.Options().RulerAutoScaleY;
    opt.Points = host_.Options().RulerPointCPS;
    const TCrankResult r = AutotuneFromCrank(ctx, wheel, opt);
    if (!r.Result.Ok) {
        // A failed fit normally leaves the ruler's scale alone; the algorithm says when the scale
        // has to be reset even so.
        if (r.ScaleReset) rvtxMain->ResetScale();
        return AutotuneError(r.Result.Error);
    }
    ApplyFit(r.Result.Fit);
    AutotuneDone(atCrank, caption, "");
    if (r.Result.FullCycleView) {
        const TAxisViewRange& v = *r.Result.FullCycleView;
        FullCycleView = {v.Low, v.High, v.Zero};
        ApplyAxisView(channel, v);
    }
    for (const TToothPoint& pt : r.Points) {
        TRulerPoint* p = AddRulerPoint(channel, pt.Index, r.PointLevel, pt.Label, clWhite, 1);
        // The algorithm's own ruler value replaces the one derived from the sample index, so the
        // tooth stands exactly where the fit puts it. All teeth share one level.
        p->RulerValue = pt.RulerValue;
    }
    EndAutotune();
}

}  // namespace vx
