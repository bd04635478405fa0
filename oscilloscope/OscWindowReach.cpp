/*
 * Serves the zero-correction window, the selection-border dialog and the settings dialog with what
 * they need from the oscilloscope. The zero-correction host reads channels, colours, selection and
 * axis range live, and edits a private copy of the sensor catalogue that is handed back when a
 * sensor changes. Its window is made on first use and then reused, while the selection dialog is
 * built anew for each showing. Broadcast codes reach the zero-correction window through Notify.
 */
#include "oscilloscope/OscWindowReach.h"

#include <memory>

#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/SeriesSignal.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/SetSelRangeDialog.h"

namespace vx {

int TOscZeroOffsetHost::ActiveChannel() const {
    return ActiveTab ? ActiveTab() : -1;
}

std::string TOscZeroOffsetHost::Caption(int channel) const {
    // The sync channel and -1 for "no tab" both end here with an empty text; the other channel
    // queries use the same range check.
    if (channel < 0 || channel >= kAnalogChannels) return {};
    return osc_.Controls.Ch[static_cast<std::size_t>(channel)].Caption;
}

TColor TOscZeroOffsetHost::AxisColor(int channel) const {
    const TAxisControlToolEx* t = osc_.ChannelAxis(channel);
    return t != nullptr ? t->Color() : clBlack;
}

// Describes a channel's samples as values plus first time and step. Y stays empty for a bad
// channel, for a signal that cannot be read and for points that are not evenly spaced.
TZeroChannel TOscZeroOffsetHost::Channel(int channel) const {
    TZeroChannel z;
    if (channel < 0 || channel >= kAnalogChannels) return z;
    const TOscChannelControls& c = osc_.Controls.Ch[static_cast<std::size_t>(channel)];
    z.On = c.On;
    z.Linear = c.Sensor.Conversion != 0;
    const TFastLineSeries* s = osc_.srCh[static_cast<std::size_t>(channel)];
    if (const TSeriesDetail* d = s->Detail(); d || s->YValues.Coded()) {
        // A series that shows a summary, or keeps codes: the mean is taken over its signal's
        // values, read out.
        if (ReadSignal(*s, 0, SignalCount(*s), signal_)) {
            // A summary has a spacing rule of its own, and the series' rule then describes the
            // summary's points, so the detail's rule is preferred. Y refers to signal_, so it
            // holds until the next call that reads into that buffer.
            const TUniformX rule = d ? d->Rule() : s->XValues.Rule();
            z.Y = signal_;
            z.X0 = rule.First;
            z.Dt = rule.Step;
        }
    } else if (s->XValues.Uniform()) {
        // Plain values are handed out without a copy, so this span lasts no longer than the
        // series' data stay unchanged.
        z.Y = s->YValues.Span();
        z.X0 = s->XValues.Rule().First;
        z.Dt = s->XValues.Rule().Step;
    }
    return z;
}

TSensorData TOscZeroOffsetHost::Sensor(int channel) const {
    if (channel < 0 || channel >= kAnalogChannels) return {};
    return osc_.Controls.Ch[static_cast<std::size_t>(channel)].Sensor;
}

std::optional<std::pair<double, double>> TOscZeroOffsetHost::Selection() const {
    const TSelectedToolEx* sel = osc_.stxMain;
    if (sel == nullptr || !sel->Selected()) return std::nullopt;
    return std::pair{sel->SelMin(), sel->SelMax()};
}

std::pair<double, double> TOscZeroOffsetHost::AxisRange() const {
    const TChartAxis* a = osc_.chMain->BottomAxis();
    return {a->Minimum(), a->Maximum()};
}

TCategorys& TOscZeroOffsetHost::Catalogue() {
    // Copied once and edited in place until SensorChanged drops the copy; without a source an
    // empty catalogue is used, so a reference can be returned in either case.
    if (!catalogue_) {
        const TCategorys* c = SensorCatalogue ? SensorCatalogue() : nullptr;
        catalogue_ = c != nullptr ? *c : TCategorys{};
    }
    return *catalogue_;
}

void TOscZeroOffsetHost::SensorChanged(int channel, const TSensorData& sensor) {
    if (channel < 0 || channel >= kAnalogChannels) return;
    osc_.Controls.Ch[static_cast<std::size_t>(channel)].Sensor = sensor;
    // The catalogue keeps the change; it is written at the shutdown step through its backup.
    if (catalogue_ && SetSensorCatalogue) SetSensorCatalogue(*catalogue_);
    // Dropped after it was handed back, so that the next Catalogue call copies the current
    // catalogue again instead of a stale one.
    catalogue_.reset();
    osc_.ControlsToWidgets();
    // Unpacked again with the new line now, so that the mean shown next reads it.
    osc_.chMainBeforeDrawChart();
    osc_.chMain->Invalidate();
}

bool TOscZeroOffsetHost::ShowHint() const {
    // Hints are shown when no option is connected.
    return !HintOption || HintOption();
}

void TOscZeroOffsetHost::Notify(std::uint8_t code) {
    if (!window_) return;
    // The top bit is masked off, so 0x86 is handled as 6.
    switch (code & 0x7F) {
        case 6:
            window_->ApplyHint(ShowHint());
            loaded_ = true;
            break;
        case 7:
            window_->ApplyHint(ShowHint());
            break;
        default:
            break;
    }
}

TOptionsContext OscOptionsContext(TfmOsc& osc, TAxisControlToolEx* axis, TCustomAxisPrmBox* box) {
    TOptionsContext context;
    context.Chart = osc.chMain;
    context.ScrollBar = osc.cscbMain;
    // The selection tool is taken from the scroll bar's binding; the hook below runs last and can
    // therefore add to or replace what was set here.
    context.Selection = osc.cscbMain->Binding().Selected();
    context.Axis = axis;
    context.Box = box;
    if (osc.ContextHook) osc.ContextHook(context);
    return context;
}

bool OscRecordedSignal(TfmOsc& osc) {
    return osc.cscbMain->Model().DataMode && osc.State().CurSignalMode != TSignalMode::None;
}

void ShowSelRangeDialog(TfmOsc& osc, bool showHint) {
    if (!OscRecordedSignal(osc) || osc.stxMain == nullptr) return;
    // Freed when it closes, also when an exception passes.
    const auto dialog = std::make_unique<TSetSelRangeDialog>(*osc.stxMain, showHint, &osc);
    dialog->exec();
}

void ShowZeroOffsetWindow(TfmOsc& osc, TOscZeroOffsetHost& host) {
    // The oscilloscope window is the Qt parent and deletes it. The guarded pointer turns null when
    // that happens, so a dead window is not shown and a new one would be made.
    if (!host.window_) host.window_ = new TfmZeroOffset(host, &osc);
    host.window_->exec();
}

}  // namespace vx
