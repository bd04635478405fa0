/*
 * Drives the spectrum window: the controls hold the live settings, and broadcasts, clicks and
 * loaded settings lead to Calculate, at once or through the draw timer. FillSeries then carries
 * the engine's arrays into the chart series, and UpdateAxes derives the ranges from them and from
 * the held spectra. CollectSettings and ShowSettings carry the controls to and from the unit's
 * model. Two flags link the steps: applying_ keeps control changes from starting runs, and
 * pointZPending_ makes the points wait for a spectrogram in the new scale.
 */
#include "analyses/spectrum/SpaWindow.h"

#include "analyses/common/widgets/ChartSizes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/spectrum/FltEditTool.h"
#include "analyses/spectrum/SgmAxis.h"
#include "analyses/spectrum/SgmPainter.h"
#include "analyses/spectrum/SgmPoint.h"
#include "analyses/spectrum/SgmPointSetup.h"
#include "analyses/spectrum/SpaPointFile.h"
#include "analyses/spectrum/SpaViews.h"
#include "analyses/spectrum/engine/SgmPoints.h"
#include "app/BoxPlace.h"
#include "app/Broadcast.h"
#include "app/IniRoutines.h"
#include "app/NumberedComboBox.h"
#include "app/RulerPointSetupModel.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

// The order matters: the toolbar and the charts come first, because the unit can call into the
// window as soon as it is attached, and because SetControls and UpdateAxes use the buttons, bars
// and axis tools. Without a timer source from the host the default timers serve.
TfmSpa::TfmSpa(TSpaUnit& unit, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent),
      unit_(unit),
      host_(host),
      timers_(host.Timers() != nullptr ? *host.Timers() : DefaultTimers()) {
    // The lists as the controls stand at each step: they are made further down.
    channelLists_ = TChannelListUpkeep(
        host, [this](const TOscSnapshot& s) { FillChannels(s); },
        [this](const TOscSnapshot& s) { MarkFrame(s); });
    setObjectName("fmSpa");
    setWindowTitle(QString::fromUtf8("Анализатор спектра"));
    QVBoxLayout* root = ToolbarColumn(*this, "tbMain", [this](QWidget* bar) { BuildToolbar(bar); });
    spMain = new QSplitter(Qt::Vertical, this);
    spMain->setObjectName("spMain");
    root->addWidget(spMain, 1);
    BuildCharts();
    runner_ = new TAnalysisRunner(this);
    MakePointHost();
    // Without a sound system no player is made and player_ stays null.
    if (TWaveOutSystem* sound = host_.Sound()) MakePlayer(*sound);
    unit_.AttachWindow(this);
    SetControls(unit_.Settings.Controls);
    UpdateAxes(false, true);
}

// Joins the playback to the window through callbacks, so that the player needs to know no widget.
// The callbacks capture this window, so the player must not outlive it.
void TfmSpa::MakePlayer(TWaveOutSystem& sound) {
    TSpaPlaybackHooks h;
    // The spans look straight into the engine's arrays without a copy, so they hold only until a
    // run refills those arrays.
    h.SourceX = [this] { return std::span<const double>(engine_.SrcX); };
    h.SourceY = [this] { return std::span<const double>(engine_.SrcY); };
    h.Selection = [this]() -> std::optional<std::pair<double, double>> {
        if (!stxSrc->Selected()) return std::nullopt;
        return std::pair{stxSrc->SelMin(), stxSrc->SelMax()};
    };
    h.Registering = [this] { return host_.RegRunning(); };
    h.Rate = [this] { return seFrec->Value(); };
    h.SyncScroll = [this] { return btSyncScroll->Down(); };
    h.SetPlayDown = [this](bool down) { btPlay->SetDown(down); };
    h.PlaceMarkers = [this](double x) {
        for (TMarkerToolEx* m : {mrtxSrcPlay, mrtxSgmPlay}) {
            if (!m->Visible()) m->SetInitAxisPos(x);
            m->SetValue(x);
        }
    };
    h.ShowMarkers = [this](bool visible, bool draggable) {
        for (TMarkerToolEx* m : {mrtxSrcPlay, mrtxSgmPlay}) {
            m->SetVisible(visible);
            m->Enabled = draggable;
            m->Repaint();
        }
    };
    // Both bars keep their zoom and only move: a view 2 long asked to centre on 5 becomes 4..6.
    h.CenterViews = [this](double x) {
        for (TChartScrollControlBar* bar : {cscbSrc, cscbSgm}) {
            TScrollBarModel& g = bar->Model();
            const double len = g.ViewLen;
            g.SetView(x - len / 2, x + len / 2);
        }
    };
    h.ShowError = [this](const std::string& text) { ShowError(text); };
    player_ = std::make_unique<TSpaPlayback>(sound, timers_, std::move(h));
}

TfmSpa::~TfmSpa() {
    // The points ask pointHost_ while they live.
    for (TSgmPoint* p : SgmPointList) delete p;
    SgmPointList.clear();
    // The player goes while the buttons, markers and bars its callbacks use still exist.
    player_.reset();
    // The timers live outside the window and their callbacks capture it, so one left running would
    // call into a destroyed object.
    timers_.Stop(drawTimer_);
    timers_.Stop(errorTimer_);
    // From here on the unit finds no window, and its reads, writes and broadcasts use the model
    // alone.
    unit_.AttachWindow(nullptr);
}

// ---------------------------------------------------------------------------------------
// Controls and settings

std::uint8_t TfmSpa::Source() const {
    if (btScreen->Down()) return kSpaSrcScreen;
    if (btSelect->Down()) return kSpaSrcSelect;
    // The ruler is what remains, also while none of the three buttons is down.
    return kSpaSrcRuler;
}

// Sets the controls and then calls the log and auto scale handlers, so that the charts follow the
// new states. With run false the caller must start the run itself, as ApplyFileBlock does once the
// selection is set.
void TfmSpa::ApplyControls(const TSpaControls& c, bool run) {
    // No run starts while the controls change; the caller runs once afterwards.
    const bool wasDb = btYdB->Down();
    applying_ = true;
    SetControls(c);
    btXLgClick();
    // Only a real change of the dB button may convert the held spectra, which is why its state was
    // read before SetControls. Converting values already in dB once more would send those of 0 or
    // less to the floor.
    if (btYdB->Down() != wasDb) {
        ConvertHeld();
        pointZPending_ = true;
    }
    btAutoScaleClick();
    applying_ = false;
    if (!run) return;
    ClearRequest();
    Calculate();
}

TSpaControls TfmSpa::ControlsNow() const {
    TSpaControls c;
    c.Source = Source();
    // An empty list has the index -1, which is stored as item 0, the active channel.
    c.Channel = std::max(0, cbCh->currentIndex());
    c.XLg = btXLg->Down();
    c.YdB = btYdB->Down();
    c.AutoScale = btAutoScale->Down();
    c.SyncMarker = btSyncMarker->Down();
    c.SyncScroll = btSyncScroll->Down();
    c.AutoFrec = cbAutoFrec->isChecked();
    c.Frec = static_cast<int>(seFrec->Value());
    return c;
}

void TfmSpa::SetControls(const TSpaControls& c) {
    (c.Source == kSpaSrcScreen   ? btScreen
     : c.Source == kSpaSrcSelect ? btSelect
                                 : btRuler)
        ->SetDown(true);
    // The number can come from an ini or a data file, so one outside the list is brought to the
    // nearest item.
    cbCh->setCurrentIndex(std::clamp(c.Channel, 0, kSpaChannelItems - 1));
    btXLg->SetDown(c.XLg);
    btYdB->SetDown(c.YdB);
    btAutoScale->SetDown(c.AutoScale);
    btSyncMarker->SetDown(c.SyncMarker);
    btSyncScroll->SetDown(c.SyncScroll);
    cbAutoFrec->setChecked(c.AutoFrec);
    seFrec->SetValue(c.Frec);
}

// The counterpart of ShowSettings: a key added to one is needed in the other. The page and the
// dock text go only this way.
void TfmSpa::CollectSettings() {
    TSpaWindowSettings& s = unit_.Settings;
    s.Controls = ControlsNow();
    s.FftPage = pcFft->currentIndex();
    // The width comes as an argument of its own because the spectrum tool's present width may be
    // one that the holds forced.
    const auto axis = [](const TAxisControlToolEx* t, TSpaAxisKeys& a, int width) {
        a.VisibleGrid = t->VisibleGrid();
        a.VisibleLabel = t->VisibleLabel();
        a.VisibleSignalBox = t->VisibleSignalBox();
        a.VisibleMarkerBox = t->VisibleMarkerBox();
        a.VisibleZoomViewfinder = t->VisibleZoomViewfinder;
        a.SeriesWidth = width;
    };
    // A width forced by the holds is not the tool's own.
    axis(actxFft, s.Fft, fftWidthTag_ > 0 ? fftWidthTag_ : actxFft->SeriesWidth());
    axis(actxFlt, s.Flt, actxFlt->SeriesWidth());
    axis(actxSrc, s.Src, actxSrc->SeriesWidth());
    s.SgmVisibleLabel = actxSgm->VisibleLabel();
    s.SgmVisibleViewfinder = actxSgm->VisibleZoomViewfinder;
    s.DockText = host_.DockText();
}

void TfmSpa::ShowSettings() {
    const TSpaWindowSettings& s = unit_.Settings;
    const auto axis = [](TAxisControlToolEx* t, const TSpaAxisKeys& a) {
        t->SetVisibleGrid(a.VisibleGrid);
        t->SetVisibleLabel(a.VisibleLabel);
        t->SetVisibleSignalBox(a.VisibleSignalBox);
        t->SetVisibleMarkerBox(a.VisibleMarkerBox);
        t->VisibleZoomViewfinder = a.VisibleZoomViewfinder;
        // The tool takes the width as a byte: without the clamp 300 would wrap to 44; with it 300
        // gives 255, and 0 gives 1.
        t->SetSeriesWidth(static_cast<std::uint8_t>(std::clamp(a.SeriesWidth, 1, 255)));
    };
    axis(actxFft, s.Fft);
    // The width just shown is the tool's own. A width kept from before would otherwise come back
    // when the last hold is released.
    fftWidthTag_ = 0;
    axis(actxFlt, s.Flt);
    axis(actxSrc, s.Src);
    actxSgm->SetVisibleLabel(s.SgmVisibleLabel);
    actxSgm->VisibleZoomViewfinder = s.SgmVisibleViewfinder;
    // The page is not taken back ("pcFftPage" is only written).
    ApplyControls(s.Controls, true);
    // The holds' width rule over the width just read.
    const bool anyHeld = Held(0) || Held(1) || Held(2);
    // With a hold down and a width of 2 just read, 2 goes into the tag and the tool draws with 3.
    // CollectSettings then still stores 2.
    actxFft->SetSeriesWidth(
        static_cast<std::uint8_t>(SpaHoldWidth(anyHeld, actxFft->SeriesWidth(), fftWidthTag_)));
    for (TChart* c : {chFft, chSgm, chSrc}) c->Invalidate();
}

void TfmSpa::ApplyFileBlock() {
    ApplyShowHint(*this, host_.ShowHints());
    if (!unit_.FileOptionsPending) return;
    // Cleared before anything is applied, so that one block is used once, however often this is
    // called.
    unit_.FileOptionsPending = false;
    TSpaFileHead head;
    if (DecodeSpaHead(unit_.FileBlock, head)) {
        ApplyControls(head.Controls, false);
        const std::optional<TOscView> v = host_.OscView();
        // A stored selection is set only when the selection is the source and both ends lie in the
        // present data. With data 0..10, a stored 8..12 is dropped as a whole and not cut to
        // 8..10.
        if (head.Controls.Source == kSpaSrcSelect && v && !std::isnan(head.SelStart) &&
            !std::isnan(head.SelEnd)) {
            const auto inside = [&v](double t) { return t >= v->DataMin && t <= v->DataMax; };
            if (inside(head.SelStart) && inside(head.SelEnd))
                host_.SetOscSelection(head.SelStart, head.SelEnd);
        }
        ClearRequest();
        Calculate();
    }
    // The points are restored even when the head cannot be decoded, and after the run when it can.
    std::vector<TSpaPointRecord> records;
    for (const TSpaPointHandOver& p : unit_.FilePoints) records.push_back(DecodeSpaPoint(p));
    SetPointRecords(records);
    unit_.FileBlock.clear();
    unit_.FilePoints.clear();
    chSgm->Invalidate();
}

TSpaBlock TfmSpa::BlockRecord() const {
    TSpaFileHead head;
    head.Controls = ControlsNow();
    TOscSnapshot s;
    // Without a snapshot the selection ends keep the defaults of TSpaFileHead.
    if (Snapshot(s)) {
        head.SelStart = s.SelectionStart;
        head.SelEnd = s.SelectionEnd;
    }
    return EncodeSpaBlock(head, PointRecords());
}

void TfmSpa::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

void TfmSpa::UpdateLanguageTexts() {
    // One language: the texts are the controls' own.
}

void TfmSpa::FillChannels(const TOscSnapshot& s) {
    const int index = cbCh->currentIndex();
    // Clearing and refilling the list changes the current index several times. The blocker keeps
    // these changes from being reported as choices of the user; it lasts to the end of the method
    // and so covers setCurrentIndex too.
    const QSignalBlocker block(cbCh);
    cbCh->clear();
    cbCh->AddNumberedItem(QString::fromUtf8("Активный канал"), 0, clBlack);
    for (int k = 1; k < kSpaChannelItems; ++k) {
        // Item 0 is the active channel, so item k stands for index k - 1 in the snapshot's arrays.
        // A channel that is switched off stays in the list in grey, which keeps the item numbers
        // fixed.
        const auto c = static_cast<std::size_t>(k - 1);
        cbCh->AddNumberedItem(Q(s.Captions[c]), k, s.ChannelOn[c] ? s.Colours[c] : clGray);
    }
    // Before the first fill the index is -1, and the list then starts on item 0.
    cbCh->setCurrentIndex(std::max(0, index));
    MarkFrame(s);
}

void TfmSpa::MarkFrame(const TOscSnapshot& s) {
    frameColour_ = SpaChannelSwitchedOff(s, std::max(0, cbCh->currentIndex())) ? TColor(0x0000FF)
                                                                               : clBtnShadow;
    const TColor c = frameColour_;
    // TColor has red in its lowest byte and blue in the third: 0x0000FF gives rgb(255,0,0), a red
    // frame.
    cbCh->setStyleSheet(QString("QComboBox { border: 1px solid rgb(%1,%2,%3); }")
                            .arg(c & 0xFF)
                            .arg((c >> 8) & 0xFF)
                            .arg((c >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------------------
// Runs

void TfmSpa::SourceChanged(std::uint8_t code) {
    if (code == ncode::SignalChanged) {
        // Recorded data is the signal's mode, not the bar's: live frames put the
        // oscilloscope's bar in its data mode too.
        TOscSnapshot s;
        // A failed snapshot counts as not recorded, so the points are then deleted on a new
        // signal.
        const bool recorded = Snapshot(s) && s.SignalMode == TSignalMode::Recorder;
        if (SpaCodeDeletesPoints(code, recorded)) DeletePoints();
    }
    // The run comes after the deletion, so that its results meet no points of the signal that is
    // gone.
    switch (SpaRunForCode(code, cbCh->currentIndex(), Source())) {
        case TSpaRun::Now:
            Calculate();
            break;
        case TSpaRun::Debounced:
            RestartDrawTimer();
            break;
        case TSpaRun::None:
            break;
    }
}

// Each call starts the delay anew, so a series of quick changes, such as a ruler being dragged,
// ends in one run 250 ms after the last of them.
void TfmSpa::RestartDrawTimer() {
    timers_.Stop(drawTimer_);
    drawTimer_ = timers_.Start(kSpaDrawDelayMs, [this] {
        // Stopped and zeroed before the run, so that the timer fires once and a timer started
        // during Calculate is not lost by a later reset.
        timers_.Stop(drawTimer_);
        drawTimer_ = 0;
        Calculate();
    });
}

bool TfmSpa::DrawTimerRunning() const {
    return drawTimer_ != 0 && timers_.Running(drawTimer_);
}

TSpaSettings TfmSpa::RunSettings() const {
    TSpaSettings s;
    // The cast needs TSpaSourceKind to have the same numbers as the kSpaSrc constants that Source
    // returns.
    s.Source = static_cast<TSpaSourceKind>(Source());
    s.ChannelItem = std::max(0, cbCh->currentIndex());
    s.dB = btYdB->Down();
    s.FilterOn = btFlt->Down();
    // Tells the run whether the spectrogram is in view. pcFftChange makes up for a spectrogram
    // left pending when its page is opened later.
    s.SpectrogramPage = pcFft->currentWidget() == tsSgm;
    return s;
}

void TfmSpa::RunPostponed() {
    if (!recalcPending_) return;
    // Cleared before the run, so that a request raised during Calculate is kept for the next call.
    recalcPending_ = false;
    Calculate();
}

// Errors reach the panels with a delay: the engine is told first that the time is over, then
// ShowErrors reads its error states. A new call within 250 ms starts the wait again.
void TfmSpa::StartErrorTimer() {
    timers_.Stop(errorTimer_);
    errorTimer_ = timers_.Start(kSpaDrawDelayMs, [this] {
        timers_.Stop(errorTimer_);
        errorTimer_ = 0;
        engine_.ErrorTimerFired();
        ShowErrors();
    });
}

void TfmSpa::ShowErrors() {
    const auto show = [](QLabel* panel, const TSpaError& e, TChart* chart) {
        panel->setVisible(e.Visible);
        if (!e.Visible) return;
        // The panel shows rich text, so caption and text are escaped; a "<" in them would
        // otherwise be taken as the start of a tag.
        panel->setText(QString("<b>%1</b><br>%2")
                           .arg(Q(e.Caption).toHtmlEscaped(), Q(e.Text).toHtmlEscaped()));
        // The panel keeps 20 pixels off the chart's width within 100..420: a chart of 300 gives
        // 280, one of 900 gives 420, one of 90 gives 100.
        const int w = std::min(chart->width() - 20, 420);
        panel->setFixedWidth(std::max(100, w));
        // The height follows from the fixed width and the text, so the size must be settled before
        // the panel is centred.
        panel->adjustSize();
        panel->move((chart->width() - panel->width()) / 2, (chart->height() - panel->height()) / 2);
        panel->raise();
    };
    show(pnErrorFft, engine_.FftError(), chFft);
    show(pnErrorSgm, engine_.SgmError(), chSgm);
}

void TfmSpa::FillSeries() {
    // Each run refills the series' own storage (no fresh memory to fault in); evenly spaced
    // X (the bins, the source's times) go in as their rule instead of a list.
    const auto fill = [](TFastLineSeries* series, const std::vector<double>& x,
                         const std::vector<double>& y, bool even) {
        std::vector<double> ys = series->TakeYValues();
        ys.assign(y.begin(), y.end());
        // A step needs at least two points: six X values from 0 to 10 give the start 0 and the
        // step 2. Arrays of unequal length go in as lists.
        if (even && x.size() >= 2 && x.size() == y.size())
            series->SetValues(x.front(), (x.back() - x.front()) / static_cast<double>(x.size() - 1),
                              std::move(ys));
        else
            series->SetValues(x, std::move(ys));
    };
    fill(srFft, engine_.FftX, engine_.FftY, true);
    // Crank angles need not be evenly spaced over the samples, so they are handed over as a list.
    fill(srSrc, engine_.SrcX, engine_.SrcY, !engine_.SrcDegrees);
    if (btFlt->Down()) {
        srFlt->SetValues(curve_.X, curve_.Y);
        FltEditTool->DataMax = engine_.FftX.empty() ? 0 : engine_.FftX.back();
    }
    // Unit and format are set before ChangeMarker below, which reads the bar's format to word the
    // marker tables.
    for (TChartScrollControlBar* bar : {cscbSrc, cscbSgm}) {
        bar->Model().SetAxisDimension(engine_.SrcDegrees ? "°" : "с");
        bar->Model().SetAxisFormat(engine_.SrcDegrees ? afDegree : afNorm);
    }
    UpdateAxes(false, true);
    PointsFollowFormat();
    // After a change of the dB scale the points read their Z again from the first
    // spectrogram in the new scale (however the change came: button, workspace, block).
    if (pointZPending_ && !engine_.Sgm.Empty()) {
        // While the spectrogram is empty the flag stays up, so the points keep their old Z until a
        // run brings one.
        pointZPending_ = false;
        for (TSgmPoint* p : SgmPointList) p->F.Z = SgmValueAt(engine_.Sgm, p->F.Y, p->F.X);
    }
    // All three tables are written again: the units may have changed under markers that did not
    // move.
    ChangeMarker(nullptr);
    for (TChart* c : {chFft, chSgm, chSrc}) c->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Views

void TfmSpa::UpdateAxes(bool fftOnly, bool showAll) {
    // The held spectra count along with the live one, so that a held peak above the present
    // spectrum stays within the axis. Only pointers are gathered, to arrays that belong to the
    // window and the engine.
    std::vector<const std::vector<double>*> xs{&engine_.FftX}, ys{&engine_.FftY};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!Held(static_cast<int>(i))) continue;
        xs.push_back(&holdX_[i]);
        ys.push_back(&holdY_[i]);
    }
    const TSpaFftX fx = SpaFftXRange(xs, btXLg->Down());
    TScrollBarModel& fb = cscbFft->Model();
    if (!fx.HasData) {
        fb.SetFixedRange(true, fx.Range.Min, fx.Range.Max, 0);
    } else {
        // The bar's DataMax is still the previous top here, so it must be compared before
        // SetDataRangeAuto replaces it. This keeps the user's zoom from run to run while the
        // frequency range stays nearly the same.
        const bool show = showAll && SpaTopMoved(fx.Range.Max, fb.DataMax);
        fb.SetDataRangeAuto(false, show, fx.Range.Min, fx.Range.Max, 0);
    }
    const TSpaRange fy = SpaFftYRange(ys, btYdB->Down());
    actxFft->SetMinMax(fy.Min, fy.Max);
    chFft->Invalidate();
    // Changes that touch the spectrum alone, such as a hold or the log button, end here and leave
    // the other two charts' ranges as they are.
    if (fftOnly) return;

    const bool ruler = Source() == kSpaSrcRuler;
    TScrollBarModel& sb = cscbSrc->Model();
    const TSpaOscView osc = OscView();
    // A recording of which the oscilloscope shows only a part counts as zoomed. The source and
    // spectrogram bars then do not return to their whole range, even with showAll.
    const bool oscZoomed =
        osc.Recorded && (osc.ViewMin != osc.DataMin || osc.ViewMax != osc.DataMax);
    if (!engine_.SrcX.empty()) {
        sb.SetDataRangeAuto(false, showAll && !oscZoomed, engine_.SrcX.front(), engine_.SrcX.back(),
                            engine_.SrcDegrees ? 0 : osc.MinLen);
    } else {
        const TSpaRange r = SpaNoDataXRange(ruler);
        sb.SetFixedRange(true, r.Min, r.Max, 0);
    }
    const TSpaRange sy = SpaSrcYRange(engine_.SrcY);
    actxSrc->SetMinMax(sy.Min, sy.Max);
    chSrc->Invalidate();

    TScrollBarModel& gb = cscbSgm->Model();
    if (!engine_.Sgm.Empty()) {
        // The range runs from the first frame time to the last and not over the source's X, which
        // is why markers are clamped when they are carried over from the source chart.
        gb.SetDataRangeAuto(false, showAll && !oscZoomed, engine_.Sgm.FrameTimes.front(),
                            engine_.Sgm.FrameTimes.back(), 0);
        const double top = engine_.Sgm.BinFreqs.back();
        // While auto scale is down the frequency axis keeps its limits; otherwise each run would
        // open it to the whole band again.
        if (!btAutoScale->Down()) actxSgm->SetMinMax(0, top);
    } else {
        const TSpaRange r = SpaNoDataXRange(ruler);
        gb.SetFixedRange(true, r.Min, r.Max, 0);
        actxSgm->SetMinMax(0, 1);
    }
    chSgm->Invalidate();
}

void TfmSpa::ChangeSrc() {
    if (applying_) return;
    Calculate();
}

void TfmSpa::btXLgClick() {
    chFft->BottomAxis()->SetLogarithmic(btXLg->Down());
    // The low end depends on the scale, 0 or 1e-6, so the range is worked out anew after the axis
    // has switched. The second argument keeps the user's zoom.
    UpdateAxes(true, false);
}

// Expects the button to be in its new state already, because ConvertHeld reads it. A run renews
// only the live spectrum, so the held ones are converted here, and the last UpdateAxes fits the Y
// range to both.
void TfmSpa::btYdBClick() {
    ConvertHeld();
    pointZPending_ = true;
    ClearRequest();
    Calculate();
    UpdateAxes(true, false);
    chSgm->Invalidate();
}

// Works in place, so it must be called once for each change of the dB button and not otherwise.
// The peak stored with each hold serves both directions.
void TfmSpa::ConvertHeld() {
    const bool dB = btYdB->Down();
    for (std::size_t i = 0; i < 3; ++i) {
        if (!Held(static_cast<int>(i))) continue;
        if (dB)
            SpaHeldToDb(holdY_[i], holdPeak_[i]);
        else
            SpaHeldToLinear(holdY_[i], holdPeak_[i]);
        srFftHold[i]->SetValues(holdX_[i], holdY_[i]);
    }
}

void TfmSpa::btAutoScaleClick() {
    if (engine_.Sgm.Empty()) return;
    // A false result leaves the axis untouched; otherwise shift, drift and scale are set together
    // from the spectrogram's automatic limits.
    TSgmSDS sds;
    if (SgmAutoScaleSDS(btAutoScale->Down(), engine_.Sgm.AutoLow, engine_.Sgm.AutoHigh,
                        actxSgm->Minimum(), actxSgm->Maximum(), actxSgm->Shift(), sds))
        actxSgm->SetSDS(sds.Shift, sds.Drift, sds.Scale);
    chSgm->Invalidate();
}

// Has two uses. A reset empties the curve and lets the draw timer start the run, with the button
// left as it is; a plain click switches the editing tool, the curve and its axis together and runs
// at once.
void TfmSpa::btFltClick(bool reset) {
    if (reset) {
        curve_.Clear();
        ClearRequest();
        RestartDrawTimer();
        return;
    }
    const bool on = btFlt->Down();
    FltEditTool->Enabled = on;
    srFlt->SetActive(on);
    actxFlt->SetVisible(on);
    ClearRequest();
    Calculate();
}

bool TfmSpa::Held(int index) const {
    return btFft[static_cast<std::size_t>(index)]->Down();
}

const std::vector<double>& TfmSpa::HeldY(int index) const {
    return holdY_[static_cast<std::size_t>(index)];
}

// Called after the button has changed: down copies the present spectrum, up drops the copy. The
// copy is in the scale of the moment, and ConvertHeld keeps it in step with the dB button.
void TfmSpa::HoldFft(int index) {
    const auto i = static_cast<std::size_t>(index);
    TSpeedButton* b = btFft[i];
    if (b->Down()) {
        if (srFft->Count() == 0) {
            // With no spectrum to hold the button comes up again. The check below then finds it
            // up, so a refused hold does not widen the lines.
            b->SetDown(false);
        } else {
            holdX_[i] = engine_.FftX;
            holdY_[i] = engine_.FftY;
            // The next run replaces the engine's peak, but these values can be converted only with
            // the one they belong to.
            holdPeak_[i] = engine_.FftPeak;
            srFftHold[i]->SetValues(holdX_[i], holdY_[i]);
        }
    } else {
        holdX_[i].clear();
        holdY_[i].clear();
        srFftHold[i]->Clear();
    }
    const bool anyHeld = Held(0) || Held(1) || Held(2);
    actxFft->SetSeriesWidth(
        static_cast<std::uint8_t>(SpaHoldWidth(anyHeld, actxFft->SeriesWidth(), fftWidthTag_)));
    UpdateAxes(true, false);
}

// Lines the two pairs up once, when the button goes down; later moves go through
// ChangeMarkerSrcSgm. The page in view decides who leads: on the spectrogram page the source
// markers follow, on the other page the spectrogram's do.
void TfmSpa::btSyncMarkerClick() {
    if (!btSyncMarker->Down() || !unit_.SettingsLoaded()) return;
    if (pcFft->currentWidget() == tsSgm) {
        mrtxSrc1->SetValue(mrtxSgm1->Value());
        mrtxSrc2->SetValue(mrtxSgm2->Value());
    } else if (!engine_.Sgm.Empty()) {
        const TScrollBarModel& g = cscbSgm->Model();
        mrtxSgm1->SetValue(SpaClampToRange(mrtxSrc1->Value(), g.DataMin, g.DataMax));
        mrtxSgm2->SetValue(SpaClampToRange(mrtxSrc2->Value(), g.DataMin, g.DataMax));
    }
}

// Takes one of the four source and spectrogram markers: on the source side, whatever is not
// mrtxSrc1 is treated as the second marker. A value is set only when it differs, so two markers
// that agree do not go on setting each other.
void TfmSpa::ChangeMarkerSrcSgm(TMarkerToolEx* marker) {
    if (!unit_.SettingsLoaded() || !btSyncMarker->Down()) return;
    if (marker == mrtxSgm1 || marker == mrtxSgm2) {
        TMarkerToolEx* other = marker == mrtxSgm1 ? mrtxSrc1 : mrtxSrc2;
        if (other->Value() != marker->Value()) other->SetValue(marker->Value());
    } else if (!engine_.Sgm.Empty()) {
        TMarkerToolEx* other = marker == mrtxSrc1 ? mrtxSgm1 : mrtxSgm2;
        const TScrollBarModel& g = cscbSgm->Model();
        const double v = SpaClampToRange(marker->Value(), g.DataMin, g.DataMax);
        if (other->Value() != v) other->SetValue(v);
    }
}

// A spectrogram left pending is worked out when its page is opened. Without one pending, turning
// the page starts no run.
void TfmSpa::pcFftChange() {
    if (pcFft->currentWidget() != tsSgm || !engine_.SgmPending) return;
    engine_.SgmPending = false;
    ClearRequest();
    Calculate();
}

// ---------------------------------------------------------------------------------------
// Show and keys

void TfmSpa::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    channelLists_.RefreshNames();
    // Read before Shown, after which the settings count as loaded and the first showing could no
    // longer be told from later ones.
    const bool first = !unit_.SettingsLoaded();
    unit_.Shown();
    // The runs asked for while the settings were loading did nothing: the signal already
    // shown gets its spectrum now.
    if (first) Calculate();
    // The panels are placed by the charts' sizes, which a hidden window need not have settled, so
    // they are placed again on each showing.
    ShowErrors();
}

// A key that is taken is set to 0 and answered with true; with false it is left for others. The
// checks go from narrow to wide: Ctrl, digits in a text field, Alt, then the plain keys.
bool TfmSpa::KeyDown(int& key, TShiftState shift) {
    const auto press = [&](TSpeedButton* b) {
        b->Click();
        key = 0;
        return true;
    };
    const bool fftPage = pcFft->currentWidget() == tsFft;
    if ((shift & ssCtrl) != 0) {
        if (key == VK_SPACE && shift == ssCtrl) {
            // The flag is up only during this click, which lets the button's handler tell
            // Ctrl+Space from Space.
            playLoop_ = true;
            press(btPlay);
            playLoop_ = false;
            return true;
        }
        // The function keys have consecutive codes, so VK_F1 + 7 is F8. Here it shows or hides the
        // marker table that FocusedTable picks.
        if (key == VK_F1 + 7 && shift == ssCtrl) {
            TGridBoxToolEx* box = FocusedTable();
            box->SetVisible(!box->Visible());
            key = 0;
            return true;
        }
        return false;
    }
    // Digits belong to a text field that has the focus (the playback rate).
    if (key >= '0' && key <= '9' && TextFieldFocused()) return false;
    // With Alt a letter or digit opens the main menu's items (Alt+F "Анализ", Alt+S …).
    if ((shift & ssAlt) != 0) return false;
    switch (key) {
        case VK_SPACE:
            return press(btPlay);
        case '1':
            return press(btFft[0]);
        case '2':
            return press(btFft[1]);
        case '3':
            return press(btFft[2]);
        case 'A':
            return press(btAutoScale);
        case 'D':
            return press(btDelPoint);
        case 'F':
            return press(btFlt);
        case 'G':
            return press(btSyncScroll);
        case 'M':
            return press(btSyncMarker);
        // The open and save keys act on the page in view: filter files on the spectrum page,
        // spectrogram files on the other.
        case 'O':
            return press(fftPage ? btOpenFlt : btOpenSgm);
        case 'R':
            btFltClick(true);
            key = 0;
            return true;
        case 'S':
            return press(fftPage ? btSaveFlt : btSaveSgm);
        case 'X':
            return press(btXLg);
        case 'Y':
            return press(btYdB);
        case 'Z':
            return press(btStop);
        case VK_F1:
            return press(btScreen);
        case VK_F1 + 1:
            return press(btSelect);
        case VK_F1 + 2:
            return press(btRuler);
        case VK_F1 + 7:
            // F8 is taken only without any modifier, while the other keys of this switch also work
            // with Shift.
            if (shift == 0) {
                pnSrc->setVisible(!pnSrc->isVisible());
                key = 0;
                return true;
            }
            return false;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------
// Marker tables

void TfmSpa::ChangeMarker(TMarkerToolEx* marker) {
    struct TTable {
        TGridBoxToolEx* Box;
        TChartScrollControlBar* Bar;
        TMarkerToolEx *M1, *M2;
        bool Spectrum;
    };
    // Ties each table to the bar that formats its values and to its pair of markers.
    const TTable tables[3] = {{FftMarkerPosBox, cscbFft, mrtxFft1, mrtxFft2, true},
                              {SrcMarkerPosBox, cscbSrc, mrtxSrc1, mrtxSrc2, false},
                              {SgmMarkerPosBox, cscbSgm, mrtxSgm1, mrtxSgm2, false}};
    for (const TTable& t : tables) {
        // Null means all tables. A marker of no table, such as a playback marker, changes nothing.
        if (marker != nullptr && marker != t.M1 && marker != t.M2) continue;
        const TScrollBarModel& b = t.Bar->Model();
        const std::array<std::string, 3> hints =
            SpaMarkerHints(t.Spectrum, b.AxisFormat() == afDegree);
        const double v1 = t.M1->Value(), v2 = t.M2->Value();
        // The third row is the second marker less the first and keeps its sign: markers at 3 and 1
        // give -2.
        const std::string texts[3] = {b.FormatAxisValue(true, false, v1),
                                      b.FormatAxisValue(true, false, v2),
                                      b.FormatAxisValue(true, true, v2 - v1)};
        t.Box->BeginUpdate();
        for (int r = 0; r < 3; ++r) {
            t.Box->SetCellText(0, r, texts[r]);
            t.Box->SetCellHint(0, r, hints[static_cast<std::size_t>(r)]);
        }
        t.Box->EndUpdate();
    }
}

// The focus can lie in a child of a field, so the search climbs through the parents. It ends at
// this window, so that a field around the window does not count.
bool TfmSpa::TextFieldFocused() const {
    for (const QWidget* f = QApplication::focusWidget(); f != nullptr; f = f->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(f) || qobject_cast<const QAbstractSpinBox*>(f))
            return true;
        if (f == this) break;
    }
    return false;
}

TGridBoxToolEx* TfmSpa::FocusedTable() const {
    const QWidget* f = QApplication::focusWidget();
    const auto within = [f](const QWidget* w) {
        return f != nullptr && (f == w || w->isAncestorOf(f));
    };
    if (within(cscbFft)) return FftMarkerPosBox;
    if (within(cscbSrc)) return SrcMarkerPosBox;
    // With the focus outside all three bars, for instance in the toolbar, the open page decides
    // between the spectrum's and the spectrogram's table.
    if (pcFft->currentWidget() == tsFft && !within(cscbSgm)) return FftMarkerPosBox;
    return SgmMarkerPosBox;
}

void TfmSpa::SetupBoxItem(TMenuItem& item, TGridBoxToolEx* box) {
    // The host may fill the item itself; the caption and the click below are set only when it
    // declines.
    if (host_.SetupBoxMenuItem(item, box)) return;
    item.SetVisible(true);
    item.SetChecked(box->Visible());
    item.SetCaption("Положение маркеров");
    // The item can outlive the table. QPointer turns null when the table is destroyed, and the
    // click then does nothing.
    QPointer<TGridBoxToolEx> target(box);
    item.OnClick = [target](TMenuItem&) {
        if (target) target->SetVisible(!target->Visible());
    };
}

void TfmSpa::ReadBox(const IniFile& ini, const std::string& prefix) {
    for (TGridBoxToolEx* box : {FftMarkerPosBox, SrcMarkerPosBox, SgmMarkerPosBox}) {
        // The prefix is the table's object name, so renaming the object would cut it off from the
        // places already stored. An unknown prefix is passed over.
        if (box->objectName().toStdString() != prefix) continue;
        const TChart* chart = box->ParentChart();
        LoadBoxPlace(ini, kSpaSection, *box, prefix, chart->width(), chart->height(),
                     unit_.SettingsLoaded());
    }
}

void TfmSpa::WriteBox(IniFile& ini, const std::string& prefix) {
    for (TGridBoxToolEx* box : {FftMarkerPosBox, SrcMarkerPosBox, SgmMarkerPosBox})
        if (box->objectName().toStdString() == prefix) SaveBoxPlace(ini, kSpaSection, *box, prefix);
}

// ---------------------------------------------------------------------------------------
// The value axes' menus

bool TfmSpa::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chFft && event->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            const QPoint p = e->position().toPoint();
            const TChartAxis* left = chFft->LeftAxis();
            const TChartAxis* right = chFft->RightAxis();
            // The release must lie within the axis' height. Left of the left axis it opens the
            // spectrum scale's menu; right of the right axis it opens the filter scale's, but only
            // with the filter on, as that axis is hidden otherwise.
            const bool along = p.y() >= left->IStartPos() && p.y() <= left->IEndPos();
            TAxisControlToolEx* tool = nullptr;
            if (along && p.x() < left->PosAxis())
                tool = actxFft;
            else if (along && btFlt->Down() && p.x() > right->PosAxis())
                tool = actxFlt;
            if (tool != nullptr) {
                // The hit test used the chart's own coordinates; the menu is given screen
                // coordinates.
                const QPoint g = e->globalPosition().toPoint();
                tool->ShowBasicPopupMenu({g.x(), g.y()});
                return true;  // the chart's tools do not see this release
            }
        }
    }
    if (watched == chSgm && event->type() == QEvent::MouseButtonDblClick) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        // A point deleted or added: the chart's tools do not see this double click.
        if (e->button() == Qt::LeftButton && chSgmDblClick(p.x(), p.y())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx
