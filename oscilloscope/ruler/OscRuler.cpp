/*
 * Drives a degree-scaled ruler over the oscilloscope chart and the strip of buttons that moves it
 * from one engine cycle to the next. A ruler event or timer tick enters here, is checked against
 * the signal state and scroll bar reached through the host, and ends in new ruler positions, a new
 * view or a new axis range. A step first plans the shift, then moves the view, then runs the
 * autotune, and in timed play arms the timer again only on success. The saved signal span and axis
 * views link the autotunes to the scale button, and an all-zero span means there is nothing to
 * scale.
 */
#include "oscilloscope/ruler/OscRuler.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/Broadcast.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarModel.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "oscilloscope/ruler/OscRulerHost.h"
#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "toolkit/Keys.h"

namespace vx {

namespace {

// Turns a button's enum value into its mask bit, so a value of 2 gives 1 << 2 = 4. The sets shown
// and pressed are combinations of these bits.
constexpr TAutotuneButtons Bit(TAutotuneButton b) {
    return static_cast<TAutotuneButtons>(1u << b);
}

// For these two types a step measures the cycle by the ruler's own ends; the other types use the
// ruler values 0 and 720.
bool MaximaType(std::uint8_t type) {
    return type == atMeanMax || type == atPeakMax;
}

// Averages two colours one byte at a time, so no carry crosses into the next component: 0xFF and
// 0x01 give 0x80. Bits above the third byte are dropped.
TColor Blend(TColor a, TColor b) {
    const auto mix = [&](int shift) {
        return ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    };
    return static_cast<TColor>(mix(0) | mix(8) | mix(16));
}

}  // namespace

TOscRuler::TOscRuler(TOscRulerHost& host) : QObject(&host.Owner()), host_(host) {
    btRulerVt = new QToolButton(&host.Owner());
    btRulerVt->setObjectName("btRulerVt");
    btRulerVt->setText("Линейка");
    btRulerVt->setCheckable(true);
    btRulerVt->setToolTip(QString::fromUtf8(kRulerVtHint));
    connect(btRulerVt, &QToolButton::clicked, this, [this] { btRulerVtClick(); });

    rvtxMain = new TRulerVtToolEx(&host_.Chart());
    rvtxMain->SetParentChart(&host_.Chart());
    rvtxMain->SetVisible(false);
    rvtxMain->SetDeadPointPen({clGreen, 1, psDashDot, pmCopy});
    rvtxMain->SetValveTimePenOut({clRed, 1, psSolid, pmCopy});
    rvtxMain->SetValveTimePenIn({clBlue, 1, psSolid, pmCopy});
    rvtxMain->SetAutotuneHint(abLock, kRulerLockHint);
    rvtxMain->OnVisibleChange = [this](TRulerToolEx*) {
        // The button mirrors the ruler's visibility however it was changed. Its signals are
        // blocked so that this update does not look like user input to a listener.
        const bool blocked = btRulerVt->blockSignals(true);
        btRulerVt->setChecked(rvtxMain->Visible());
        btRulerVt->blockSignals(blocked);
        Broadcast(ncode::RulerChanged);
    };
    rvtxMain->OnBeforeDraw = [this](TCustomBoxToolEx*, TCanvas&, TRect&) { rvtxMainBeforeDraw(); };
    rvtxMain->OnAfterDrawRect = [this](TCustomBoxToolEx*, TCanvas& c, TRect&) {
        rvtxMainAfterDrawRect(c);
    };
    rvtxMain->OnPopupMenu = [this](TRulerToolEx*) { rvtxMainPopupMenu(); };
    rvtxMain->OnRulerSetup = [this](TRulerToolEx*) { rvtxMainRulerSetup(); };
    rvtxMain->OnRptSetup = [this](TRulerToolEx*, TRulerPoint* p) { rvtxMainRptSetup(p); };
    rvtxMain->OnAutotuneBtClick = [this](TRulerVtToolEx*, TAutotuneButton b) {
        rvtxMainAutotuneBtClick(b);
    };

    tmRulerPlay = new QTimer(this);
    // Single shot, because StepAutotune starts the next interval itself after its work is done; a
    // slow autotune therefore cannot pile up ticks.
    tmRulerPlay->setSingleShot(true);
    tmRulerPlay->setInterval(RulerTimerInterval(host_.Options()));
    connect(tmRulerPlay, &QTimer::timeout, this, [this] { tmRulerPlayTimer(); });
    InputCps = [this](int& n, int& skip, int& tdp) {
        return DefaultInputCps(&host_.Owner(), n, skip, tdp);
    };
    // Needs rvtxMain, so it comes after the ruler has been created.
    UpdateRulerAutotuneHints();
}

// The button is a child of the owner widget and the timer a child of this object, so Qt's
// parenting deletes both.
TOscRuler::~TOscRuler() = default;

bool TOscRuler::Registering() const {
    return host_.State().RegRunning;
}

bool TOscRuler::RecorderMode() const {
    return host_.State().CurSignalMode == TSignalMode::Recorder;
}

bool TOscRuler::Ctrl() const {
    if (CtrlHeld) return CtrlHeld();
    return (KeyboardShiftState() & ssCtrl) != 0;
}

void TOscRuler::Broadcast(std::uint8_t code) {
    host_.Broadcast(code);
}

void TOscRuler::ShowError(const std::string& text) {
    host_.ShowErrorBox(autotune_text::kCaption, text);
}

void TOscRuler::SetButtons(TAutotuneButtons shown, TAutotuneButtons down) {
    rvtxMain->AutotuneButtons = shown;
    rvtxMain->SetAutotuneButtonsDown(down);
}

// ---- Showing and the signal range ----

void TOscRuler::btRulerVtClick() {
    // A checkable button has already toggled when clicked arrives, so this is the new state.
    // Everything from the previous showing is reset before the ruler becomes visible.
    const bool down = btRulerVt->isChecked();
    if (down) {
        rvtxMain->ResetScale();
        rvtxMain->ClearPoints(false);
        rvtxMain->AutotuneCaption.clear();
        // Four zeros mark the span as unset, which makes ScaleButtonClicked leave the axis alone.
        AutotuneSignalSpan = {};
        UpdateRulerSignalRange();
        const TScrollBarModel& bar = host_.Bar();
        // Positions are fractions of the whole signal. Outside data mode the view is the whole
        // signal, hence start 0 and length 1.
        const double start = bar.DataMode ? bar.NormStart : 0;
        const double len = bar.DataMode ? bar.NormLen : 1;
        const TRulerSpan r =
            CenterRulerInView({rvtxMain->StartPosition(), rvtxMain->EndPosition()}, start, len);
        rvtxMain->SetPositions(r.Start, r.End, false);
    }
    rvtxMain->SetVisible(down);
}

void TOscRuler::UpdateRulerSignalRange() {
    const TScrollBarModel& bar = host_.Bar();
    if (!bar.DataMode) {
        rvtxMain->ResetSignalRange(bar.ViewMin, bar.ViewMax);
    } else if (!Registering()) {
        rvtxMain->SetSignalView(bar.DataMin, bar.DataMax, bar.NormStart, bar.NormLen);
    } else {
        // While data arrive the range spans at least MaxLen, so it stays steady until the record
        // outgrows it. With DataMin 0 and MaxLen 10, DataMax 3 gives an upper end of 10 and
        // DataMax 12 gives 12.
        const double upper = std::max(bar.DataMax, bar.DataMin + bar.MaxLen);
        if (RulerFollowView)
            rvtxMain->SetSignalView(bar.DataMin, upper, bar.NormStart, bar.NormLen);
        else
            rvtxMain->MoveView(bar.DataMin, upper, bar.NormStart, bar.NormLen);
    }
}

// A pressed lock button alone is not enough: the ruler must be visible, carry an autotune caption
// and have the lock button shown in its strip.
bool TOscRuler::IsRulerLocked() const {
    return rvtxMain->Visible() && !rvtxMain->AutotuneCaption.empty() &&
           (rvtxMain->AutotuneButtons & Bit(abLock)) != 0 &&
           (rvtxMain->AutotuneButtonsDown & Bit(abLock)) != 0;
}

void TOscRuler::BeforeDrawChart() {
    TOscState& st = host_.State();
    TScrollBarModel& bar = host_.Bar();
    // Puts back the view saved in the shared state. In recorder mode the series hold only what was
    // unpacked for a view, so they are unpacked again after the change.
    const auto restoreView = [&] {
        bar.SetView(st.RulerSavedView[0], st.RulerSavedView[1]);
        if (RecorderMode()) host_.UnpackToSeries(false);
    };
    // With the ruler hidden no autotune can run, but a pending follow must still give the saved
    // view back.
    if (!rvtxMain->Visible()) {
        if (st.RulerFollowPending) restoreView();
        return;
    }
    if (Registering()) rvtxMain->ClampToSignal = true;
    // Must precede the position arithmetic below, which converts through SigToPos and so depends
    // on the current signal range.
    UpdateRulerSignalRange();
    if (!st.RulerFollowPending) return;
    double s = rvtxMain->StartPosition(), e = rvtxMain->EndPosition();
    if (RecorderMode()) {
        // Maxima autotunes keep the ruler's width and centre it 0.25 past the view's start: a
        // centre at position 0.5 and a width of 0.2 give 0.4 to 0.6. The other types get a fixed
        // stretch from 0.15 to 0.35 past the start.
        if (MaximaType(RulerAutotuneType)) {
            const double c = rvtxMain->SigToPos(bar.ViewMin + 0.25);
            const double half = (e - s) / 2;
            s = c - half;
            e = c + half;
        } else {
            s = rvtxMain->SigToPos(bar.ViewMin + 0.15);
            e = rvtxMain->SigToPos(bar.ViewMin + 0.35);
        }
    }
    RunAutotune(s, e);
    // Tested after the autotune run, not before. Still following means the view goes back and the
    // ruler is laid at the end of the signal with a tenth of the view free on each side: a view
    // length of 0.2 gives 0.82 to 0.98.
    if (RulerFollowView) {
        restoreView();
        const double z = bar.NormLen;
        rvtxMain->SetPositions(1 - 0.9 * z, 1 - 0.1 * z, false);
        st.LiveAutotuneDone = false;
    } else {
        if (!host_.Options().RulerAutoScaleX) ZoomToRuler();
        st.LiveAutotuneDone = true;
    }
}

void TOscRuler::RegistrationStarting() {
    // Play is stopped first, so no timer tick can step the ruler over the signal being replaced.
    StopRulerPlay();
    NewSignal();
}

void TOscRuler::NewSignal() {
    rvtxMain->ResetScale();
    rvtxMain->ClearPoints(false);
    // A locked ruler keeps its caption, without which IsRulerLocked would turn false, and loses
    // only the previous and next buttons. RegistrationEnded can bring those back.
    if (IsRulerLocked())
        rvtxMain->AutotuneButtons &= static_cast<TAutotuneButtons>(~(Bit(abPrev) | Bit(abNext)));
    else
        rvtxMain->AutotuneCaption.clear();
}

// Besides ending play, this invalidates the span so that the scale button cannot apply axis views
// belonging to the vanished signal.
void TOscRuler::SignalCleared() {
    StopRulerPlay();
    AutotuneSignalSpan = {};
    RulerFollowView = false;
}

void TOscRuler::RegistrationEnded(bool liveAutotuneDone) {
    RulerFollowView = false;
    if (liveAutotuneDone && rvtxMain->Visible() && !rvtxMain->AutotuneCaption.empty())
        rvtxMain->AutotuneButtons |= Bit(abPrev) | Bit(abNext);
}

// ---- Symmetry marks ----

TColor TOscRuler::SymmetryColor(double value) {
    // Reduces the angle to its distance from the nearest full turn: 725 becomes 5 and is green,
    // 350 becomes -10 and is yellow, 345 becomes -15 and is red.
    double a = (value / 360 - std::trunc(value / 360)) * 360;
    if (std::fabs(a) > 180) a += a > 0 ? -360 : 360;
    a = std::fabs(a);
    if (a > 12) return clRed;
    if (a > 7) return clYellow;
    return clGreen;
}

// Colours are worked out anew before each draw, since a mark's ruler value changes when the ruler
// moves. Points without Tag 1 keep their colour.
void TOscRuler::rvtxMainBeforeDraw() {
    for (const auto& p : rvtxMain->Points)
        if (p && p->Tag == 1) p->Color = SymmetryColor(p->RulerValue);
}

void TOscRuler::rvtxMainAfterDrawRect(TCanvas& canvas) {
    // Sent on each draw of the ruler, so listeners follow its movement too and not just its
    // showing and hiding.
    Broadcast(ncode::RulerChanged);
    const TColor pen = Blend(rvtxMain->GuideColor(), host_.Chart().Color());
    for (const auto& p : rvtxMain->Points) {
        if (!p || p->Tag != 1) continue;
        canvas.Pen = TPen{pen, 1, psSolid, pmCopy};
        const int cx = p->Left + p->Width / 2;
        const int m = p->Top + p->Height / 2;
        if (p->Axis != nullptr) {
            // The guide line leaves the mark on the side facing the axis minimum: from the top
            // edge on an inverted axis, otherwise from the bottom edge.
            const bool inverted = p->Axis->Inverted();
            const int from = inverted ? p->Top - 1 : p->Top + p->Height;
            canvas.MoveTo(cx, from);
            if (const TChartAxis* axis = p->Axis->Axis())
                canvas.LineTo(cx, axis->CalcPosValue(axis->Minimum()));
        }
        // DesignInfo packs two signed 16-bit ruler values, the left one in the low half:
        // 0x00C80064 holds 100 and 200. The cast to int16_t restores negative values, so 0xFFF6
        // reads as -10.
        const auto a = static_cast<std::int16_t>(p->DesignInfo & 0xFFFF);
        const auto b = static_cast<std::int16_t>((p->DesignInfo >> 16) & 0xFFFF);
        const int xa = rvtxMain->ValueToPixel(static_cast<double>(a));
        // A whisker with its end tick is drawn only when it would stick out more than 2 pixels
        // from the mark; the right side below follows the same rule.
        if (xa < p->Left - 2) {
            canvas.MoveTo(xa, m - 4);
            canvas.LineTo(xa, m + 5);
            canvas.MoveTo(xa, m);
            canvas.LineTo(p->Left, m);
        }
        const int xb = rvtxMain->ValueToPixel(static_cast<double>(b));
        if (xb > p->Left + p->Width - 1 + 2) {
            canvas.MoveTo(xb, m - 4);
            canvas.LineTo(xb, m + 5);
            canvas.MoveTo(xb, m);
            canvas.LineTo(p->Left + p->Width - 1, m);
        }
    }
}

// ---- Autotune strip ----

void TOscRuler::StopRulerPlay() {
    // Clears the flag as well as the timer and releases only previous and next; the scale and lock
    // buttons stay as they are.
    RulerPlay = false;
    tmRulerPlay->stop();
    rvtxMain->SetAutotuneButtonsDown(rvtxMain->AutotuneButtonsDown &
                                     static_cast<TAutotuneButtons>(~(Bit(abPrev) | Bit(abNext))));
}

void TOscRuler::rvtxMainAutotuneBtClick(TAutotuneButton button) {
    TAutotuneButtons down = rvtxMain->AutotuneButtonsDown;
    switch (button) {
        case abPrev:
        case abNext: {
            tmRulerPlay->stop();
            // A click with Ctrl starts timed play; a plain click makes one step and ends any play
            // in progress.
            RulerPlay = Ctrl();
            RulerPlayForward = button == abNext;
            // In play the chosen direction stays pressed and the opposite one is released, while
            // scale and lock are kept. Without play both directions are released.
            if (!RulerPlay)
                down &= static_cast<TAutotuneButtons>(~(Bit(abPrev) | Bit(abNext)));
            else if (button == abPrev)
                down = static_cast<TAutotuneButtons>((down | Bit(abPrev)) &
                                                     (Bit(abPrev) | Bit(abScale) | Bit(abLock)));
            else
                down = static_cast<TAutotuneButtons>((down | Bit(abNext)) &
                                                     (Bit(abScale) | Bit(abLock) | Bit(abNext)));
            // Set before the step, because a failing step calls StopRulerPlay, which has to
            // release the button again.
            rvtxMain->SetAutotuneButtonsDown(down);
            StepAutotune(RulerPlayForward);
            break;
        }
        case abLock:
            rvtxMain->SetAutotuneButtonsDown(down ^ Bit(abLock));
            break;
        case abScale:
            ScaleButtonClicked();
            break;
    }
}

void TOscRuler::ScaleButtonClicked() {
    TAutotuneButtons down = rvtxMain->AutotuneButtonsDown;
    // The state after this click: the button counts as pressed now if its bit was still clear.
    const bool pressed = (down & Bit(abScale)) == 0;
    TAxisControlToolEx* axis = host_.ChannelAxis(RulerAutotuneChannel);
    if (!pressed) {
        down &= static_cast<TAutotuneButtons>(~Bit(abScale));
    } else {
        // Taken before the axis is touched, so that releasing the button can return to this view.
        if (axis != nullptr) SavedAxisView = {axis->Shift(), axis->Drift(), axis->Scale()};
        down |= Bit(abScale);
    }
    rvtxMain->SetAutotuneButtonsDown(down);
    TFastLineSeries* series = host_.ChannelSeries(RulerAutotuneChannel);
    if (axis == nullptr || !axis->Visible() || series == nullptr || series->Count() == 0) return;
    const auto& span = AutotuneSignalSpan;
    if (span[0] == 0 && span[1] == 0) return;
    // The axis no longer shows the range stored with the autotune, so it was changed since and is
    // left as it is.
    if (!RulerSameValue(axis->Minimum(), span[2]) || !RulerSameValue(axis->Maximum(), span[3]))
        return;
    const double s = rvtxMain->PosToSig(rvtxMain->StartPosition());
    const double e = rvtxMain->PosToSig(rvtxMain->EndPosition());
    // The ruler counts as unmoved while both ends lie within a tenth of its length of the stored
    // span: for a ruler 0.2 long that is 0.02.
    const double tol = std::fabs(e - s) / 10;
    const bool inPlace = std::fabs(s - span[0]) <= tol && std::fabs(e - span[1]) <= tol;
    const auto restore = [&] {
        // A saved scale below 0.1, such as the initial zero, means no view has been saved, and the
        // axis stays unchanged.
        if (SavedAxisView[2] >= 0.1)
            axis->SetSDS(SavedAxisView[0], SavedAxisView[1], SavedAxisView[2]);
    };
    if (inPlace) {
        // On an unmoved ruler, pressing shows the gas exchange range, and releasing shows the full
        // cycle or the saved view depending on RulerAutoScaleY. A moved ruler only gets the saved
        // view back on release.
        if (pressed)
            axis->SetViewRange(GasExchangeView[0], GasExchangeView[1], GasExchangeView[2], true);
        else if (host_.Options().RulerAutoScaleY)
            axis->SetViewRange(FullCycleView[0], FullCycleView[1], FullCycleView[2], true);
        else
            restore();
    } else if (!pressed) {
        restore();
    }
}

void TOscRuler::tmRulerPlayTimer() {
    tmRulerPlay->stop();
    // Conditions are checked again at each tick, since the ruler may have been hidden or the panel
    // left in the meantime. An empty hook allows play.
    const bool allowed = !PlayAllowed || PlayAllowed();
    if (rvtxMain->Visible() && !rvtxMain->AutotuneCaption.empty() && allowed && RulerPlay)
        StepAutotune(RulerPlayForward);
    else
        StopRulerPlay();
}

void TOscRuler::ZoomToRuler() {
    // The vx:: qualifier picks the free function that computes the view; without it the name would
    // find this method.
    const TViewSpan v = vx::ZoomToRuler({rvtxMain->StartPosition(), rvtxMain->EndPosition()});
    host_.Bar().SetViewPos(true, v.Start, v.Length);
    if (RecorderMode()) host_.UnpackToSeries(false);
    host_.Chart().Invalidate();
}

void TOscRuler::StepAutotune(bool forward) {
    tmRulerPlay->stop();
    // Failure is assumed up front, so a run that gives up early without setting the flag is still
    // treated as failed below.
    AutotuneFailed = true;
    TScrollBarModel& bar = host_.Bar();
    const double l0 = bar.DataMode ? bar.NormLen : 1;
    const double viewStart = bar.DataMode ? bar.NormStart : 0;
    // Reads the cycle's ends from the ruler's current state, so it is called again once the
    // autotune may have moved the ruler.
    const auto cycle = [&](double& s0, double& s1) {
        if (MaximaType(RulerAutotuneType)) {
            s0 = rvtxMain->StartPosition();
            s1 = rvtxMain->EndPosition();
        } else {
            s0 = rvtxMain->SigToPos(rvtxMain->ValueToSig(0));
            s1 = rvtxMain->SigToPos(rvtxMain->ValueToSig(720));
        }
    };
    double s0 = 0, s1 = 0;
    cycle(s0, s1);
    const TAutotuneStep plan = PlanAutotuneStep(
        s0, s1, viewStart, l0, {rvtxMain->StartPosition(), rvtxMain->EndPosition()}, forward);
    // Timed play ends silently when no further step is possible; only a single click gets an error
    // box.
    if (!plan.Ok) {
        if (RulerPlay)
            StopRulerPlay();
        else
            ShowError(plan.Error);
        return;
    }
    // Repainting is held off while view, series and ruler change in turn, so intermediate states
    // are not drawn. The previous setting is restored before the one explicit repaint.
    const bool autoRepaint = host_.Chart().AutoRepaint();
    host_.Chart().SetAutoRepaint(false);
    bar.SetViewPos(true, plan.ViewStart, plan.ViewLength);
    if (RecorderMode()) host_.UnpackToSeries(false);
    RunAutotune(rvtxMain->StartPosition() + plan.Shift, rvtxMain->EndPosition() + plan.Shift);
    // After a failure, or without automatic horizontal scaling, the view is placed here so that
    // the cycle stays visible.
    if (AutotuneFailed || !host_.Options().RulerAutoScaleX) {
        cycle(s0, s1);
        const TViewSpan v = KeepCycleInView(s0, s1, plan, l0);
        bar.SetViewPos(true, v.Start, v.Length);
        if (RecorderMode()) host_.UnpackToSeries(false);
    }
    host_.Chart().SetAutoRepaint(autoRepaint);
    host_.Chart().Invalidate();
    if (RulerPlay) {
        // The interval is read from the options at each step, so a changed setting takes effect
        // during play.
        if (AutotuneFailed)
            StopRulerPlay();
        else
            tmRulerPlay->start(RulerTimerInterval(host_.Options()));
    }
}

void TOscRuler::UpdateRulerAutotuneHints() {
    // The texts depend on RulerAutotuneType, so this has to run again after the type changes.
    const bool maxima = MaximaType(RulerAutotuneType);
    const std::string play = ". Для воспроизведения - щелкните удерживая Ctrl";
    rvtxMain->SetAutotuneHint(
        abPrev, std::string(maxima ? "Автоподстройка линейки по предыдущим максимумам (Alt+Left)"
                                   : "Автоподстройка линейки по предыдущему полному циклу 720° "
                                     "(Alt+Left)") +
                    play);
    rvtxMain->SetAutotuneHint(
        abNext, std::string(maxima ? "Автоподстройка линейки по следующим максимумам (Alt+Right)"
                                   : "Автоподстройка линейки по следующему полному циклу 720° "
                                     "(Alt+Right)") +
                    play);
    UpdateRulerAutoScaleHint();
}

void TOscRuler::UpdateRulerAutoScaleHint() {
    // Only the pressure type sets this hint; for the other types the present text is left
    // untouched.
    if (RulerAutotuneType == atPressure) rvtxMain->SetAutotuneHint(abScale, kRulerScaleHint);
}

}  // namespace vx
