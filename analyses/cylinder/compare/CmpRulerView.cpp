// The comparison window's valve-timing ruler on its main chart: placed on the view, shown by
// its button, tuned to the intake-vacuum signal of one cycle or of the average (the
// arithmetic is CmpAutotune.h's), set back to its continuous scale, and given a car.
#include <QMessageBox>
#include <algorithm>
#include <cmath>

#include "analyses/cylinder/compare/CmpAutotune.h"
#include "analyses/cylinder/compare/CmpRuler.h"
#include "analyses/cylinder/compare/CmpViews.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "app/CarList.h"
#include "app/RulerPointBinding.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/RulerPoint.h"
#include "charts/tools/RulerPopupMenu.h"
#include "charts/tools/RulerVtToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

// These captions are also state: RulerAutotuneDR compares the ruler's caption with kTunedOnAverage
// to learn which signal it was last tuned to.
const char* const kTunedOnCycle = "ДР исх";
const char* const kTunedOnAverage = "ДР уср";
// A single high bit combined with the car's index in a menu tag: default car 3 gets 0x4000003.
// Indexes have to stay below this bit to remain readable.
constexpr std::int32_t kDefaultCarTag = 0x4000000;

// The bar's view in the ruler's positions over a signal range of three data spans.
struct TRulerView {
    // Start and Length are fractions of the range SigMin to SigMax; the defaults show the whole of
    // it.
    double SigMin = 0, SigMax = 1;
    double Start = 0, Length = 1;
};

// Widens the data range by one span on either side. Data 0 to 10 viewed from 2 to 7 gives a signal
// range of -10 to 20, Start (2 + 10) / 30 = 0.4 and Length 5 / 30, about 0.167. Without a positive
// span there is nothing to divide by, and Start and Length keep 0 and 1.
TRulerView RulerViewOf(const TScrollBarModel& bar) {
    TRulerView v;
    const double span = bar.DataMax - bar.DataMin;
    v.SigMin = 2 * bar.DataMin - bar.DataMax;
    v.SigMax = 2 * bar.DataMax - bar.DataMin;
    if (span > 0) {
        v.Start = (bar.ViewMin - v.SigMin) / (3 * span);
        v.Length = (bar.ViewMax - bar.ViewMin) / (3 * span);
    }
    return v;
}

}  // namespace

void TfmCmp::AdjustRuler() {
    const TScrollBarModel& bar = cscbMain->Model();
    if (!bar.DataMode) {
        // Outside data mode the visible stretch itself becomes the signal range.
        rvtxMain->ResetSignalRange(bar.ViewMin, bar.ViewMax);
        return;
    }
    const TRulerView v = RulerViewOf(bar);
    rvtxMain->SetSignalView(v.SigMin, v.SigMax, v.Start, v.Length);
}

void TfmCmp::RulerButtonClick() {
    const bool down = btRulerVt->Down();
    if (down) {
        rvtxMain->ResetScale();
        rvtxMain->ClearPoints(false);
        AdjustRuler();
        const TScrollBarModel& bar = cscbMain->Model();
        const TRulerView v = bar.DataMode ? RulerViewOf(bar) : TRulerView{};
        // The ruler's width is held between a tenth of the view and the full view. For a view
        // starting at 0.4 with length 0.2, a width of 0.5 shrinks to 0.2 and fills it, while a
        // width of 0.1 puts the ends at 0.45 and 0.55.
        const double L = bar.DataMode ? v.Length : 1;
        const double start = bar.DataMode ? v.Start : 0;
        // Centred in the view.
        const double s =
            std::clamp(rvtxMain->EndPosition() - rvtxMain->StartPosition(), 0.1 * L, L);
        rvtxMain->SetPositions((L - s) / 2 + start, (L + s) / 2 + start, false);
        // The first time without a place of its own the ruler stands in the middle of the
        // chart's height, as designed: its boxes find room above and below it to stick to.
        if (!rulerPlaced_ && rvtxMain->TopEx == 0)
            rvtxMain->SetTopEx(std::max(0, (chMain->height() - rvtxMain->Height) / 2));
        // Set on the first press even if the ruler was not moved, so later presses leave its
        // height on the chart alone.
        rulerPlaced_ = true;
        rvtxMain->SetVisible(true);
        // If no tuning was started, the old caption would describe a scale that has just been
        // reset.
        if (!CallRulerAutotune()) rvtxMain->AutotuneCaption.clear();
    }
    rvtxMain->SetVisible(down);
    chMain->Invalidate();
}

// The result tells whether tuning was started, not whether it succeeded: a failure inside
// RulerAutotuneDR still gives true.
bool TfmCmp::CallRulerAutotune() {
    if (!unit_.RulerAutotune || result_.SignalType != 1 || result_.N != 4 ||
        settings_.ViewMode != kCmpViewParade)
        return false;
    RulerAutotuneDR(0);
    return true;
}

void TfmCmp::RulerScaleContinuous() {
    // Clearing the caption also forgets the last source, so a later RulerAutotuneDR with a
    // negative source takes the cycle's signal.
    rvtxMain->AutotuneCaption.clear();
    rvtxMain->SetScale(rsContinuous);
    chMain->Invalidate();
}

void TfmCmp::RulerAutotuneDR(int source) {
    // Source 0 is the cycle's signal and 1 the average. A negative source repeats the last choice,
    // but the average is taken again only while its button is still down.
    if (source < 0)
        source = btSeriesAvr->Down() && rvtxMain->AutotuneCaption == kTunedOnAverage ? 1 : 0;
    const TFastLineSeries* series = source == 1 ? srAvr : srCx;
    // Brings the ruler's signal range up to date before SigMin and SigMax are read for the
    // calculation.
    AdjustRuler();
    // Samples are copied in series order because the resulting points refer back to them by index.
    std::vector<double> xs(static_cast<std::size_t>(series->Count())), ys(xs.size());
    for (int i = 0; i < series->Count(); ++i) {
        xs[static_cast<std::size_t>(i)] = series->XValues.Value(i);
        ys[static_cast<std::size_t>(i)] = series->YValues.Value(i);
    }
    TCmpAutotuneInput in;
    in.X = xs;
    in.Y = ys;
    in.SigMin = rvtxMain->SigMin();
    in.SigMax = rvtxMain->SigMax();
    in.Minimum = rvtxMain->Minimum();
    in.Maximum = rvtxMain->Maximum();
    in.N = result_.N;
    in.Order = result_.Order;
    in.SyncIndex = result_.SyncIndex;
    in.Points = host_.RulerPointDR();
    in.ValveCount = host_.RulerValveCount();
    // The qualifier is needed: inside the class the plain name finds the member function, which
    // hides the free one.
    const TCmpAutotuneResult r = vx::RulerAutotuneDR(in);
    if (!r.Ok) {
        // The scale and the ends stay as they were.
        if (!host_.ShowMessage(true, r.Error)) {
            // Shown only when the host did not take the message itself.
            QMessageBox box(QMessageBox::Critical, QString::fromUtf8("Автоподстройка"),
                            QString::fromStdString(r.Error), QMessageBox::Ok, this);
            box.exec();
        }
        return;
    }
    TChartToolsEx& tools = TChartToolsEx::Of(*chMain);
    // Stays off until the matching call near the end. A return added in between would have to
    // switch it back on.
    tools.SetAutoRepaint(false);
    for (std::size_t i = 0; i < r.RulerOrder.size(); ++i)
        rvtxMain->SetCylinderOrderItem(static_cast<int>(i), r.RulerOrder[i]);
    if (!seSparkAngle->IsBlank())
        rvtxMain->SetSparkAngle(
            std::clamp(seSparkAngle->Value(), seSparkAngle->Min(), seSparkAngle->Max()));
    rvtxMain->ResetScale();
    rvtxMain->AutotuneCaption.clear();
    // An end that the tuning did not set keeps its present position.
    rvtxMain->SetPositions(r.StartSet ? r.StartPosition : rvtxMain->StartPosition(),
                           r.EndSet ? r.EndPosition : rvtxMain->EndPosition(), false);
    rvtxMain->AutotuneValues = r.TableValues;
    rvtxMain->AutotunePositions = r.TablePositions;
    // Both tables are filled before the scale is switched to them. With no table values the ruler
    // stays on the continuous scale set by ResetScale above.
    if (!r.TableValues.empty()) rvtxMain->SetScale(rsPiecewise);
    rvtxMain->AutotuneCaption = source == 1 ? kTunedOnAverage : kTunedOnCycle;
    if (in.Points) {
        // The points found replace the ones already there. They are made after the ends and the
        // scale are in place, since SigToValue turns a sample's x into a value on the ruler.
        rvtxMain->ClearPoints(false);
        for (const TCmpAutotunePoint& pt : r.Points) {
            auto* p = new TRulerPoint(rvtxMain);
            p->RulerValue = rvtxMain->SigToValue(xs[pt.Index]);
            p->AxisValue = ys[pt.Index];
            p->ShowRulerValue = false;
            p->ShowRelAngle = pt.A;
            p->ShowAxisValue = pt.B;
            p->Axis = actx[0];
            p->AxisChannel = 0;
            rvtxMain->AddPoint(p);
        }
    }
    tools.SetAutoRepaint(true);
    chMain->Invalidate();
}

void TfmCmp::SelectRulerCar(const TCarPrm& car) {
    // Only what the car gives: an empty order or NaN angles leave the ruler's own.
    CarToCmpRuler(*rvtxMain, car);
    chMain->Invalidate();
}

void TfmCmp::RulerPopupMenu() {
    TRulerPopupMenu& menu = TRulerPopupMenu::Instance();
    const auto radio = [&menu](TMenuItem& parent, const std::string& caption,
                               const std::string& hint, std::int32_t tag,
                               TMenuItem::TClickHandler click) -> TMenuItem& {
        // Returning the new entry lets callers chain SetEnabled onto it.
        TMenuItem& it = parent.Add(caption, std::move(click));
        it.SetRadioItem(true);
        it.Hint = hint;
        it.Tag = tag;
        it.Painter = &menu;
        return it;
    };
    // Entry 11: the cars.
    TMenuItem& cars = menu.Item(rmList);
    const TCarListUnit* list = host_.CarList();
    // The later uses of the list rely on this test: the entry is visible only when the list exists
    // and has cars in it.
    cars.SetVisible(menu.Box() == rvtxMain && list != nullptr && !list->CarList.empty());
    if (cars.Visible()) {
        cars.SetCaption("Сп&исок автомобилей");
        cars.Hint = "Выберете автомобиль из списка";
        // The menu is a shared instance, so entries from an earlier opening are dropped before the
        // list is built again.
        cars.Clear();
        for (std::size_t i = 0; i < list->CarList.size(); ++i) {
            const bool byDefault = static_cast<int>(i) == list->DefaultCarIndex;
            // A copy, captured by value in the click handler, so a later change to the list cannot
            // affect an entry already built.
            const TCarPrm car = list->CarList[i];
            radio(cars, car.Name, "",
                  static_cast<std::int32_t>(i) | (byDefault ? kDefaultCarTag : 0),
                  [this, car](TMenuItem&) { SelectRulerCar(car); });
        }
    }
    // Entry 13: the autotune on the vacuum signal.
    TMenuItem& tune = menu.Item(rmAutotune);
    tune.SetVisible(true);
    // The same signal, N and view conditions as in CallRulerAutotune. The unit's RulerAutotune
    // setting is not asked here, so tuning by hand remains possible with the automatic one off.
    tune.SetEnabled(result_.SignalType == 1 && result_.N == 4 &&
                    settings_.ViewMode == kCmpViewParade);
    tune.Clear();
    radio(tune, RulerMenuContinuousScale, RulerMenuContinuousScaleHint, 0, [this](TMenuItem&) {
        RulerScaleContinuous();
    }).SetEnabled(rvtxMain->Scale() == rsPiecewise);
    tune.Add("-");
    // The tag is the source number the handler passes on: 0 here for the cycle's signal, 1 in the
    // next entry for the average.
    radio(tune, "ДР (исходный)",
          "Автоподстроить шкалу и границы линейки по исходному сигналу ДР текущего кадра", 0,
          [this](TMenuItem& it) { RulerAutotuneDR(it.Tag); });
    radio(
        tune, "ДР (усредненный)",
        "Автоподстроить шкалу и границы линейки по усредненному сигналу ДР всех записанных кадров",
        1, [this](TMenuItem& it) { RulerAutotuneDR(it.Tag); })
        .SetEnabled(btSeriesAvr->Down());
    // What this window does not offer.
    for (int i : {19, 20, 21}) menu.Item(rmMarking, i).SetVisible(false);
    menu.Item(rmRpt, 9).SetVisible(false);
    menu.Item(rmRulerSetup).SetVisible(false);
}

void TfmCmp::RulerPointSetup(TRulerPoint* point) {
    // Points stand on the common axis only.
    TRulerAxisTools tools{};
    // Slots past the first stay value-initialised, so the setup is given a single axis.
    std::array<TRulerAxisItem, kRulerPointAxes> items{};
    tools[0] = actx[0];
    items[0] = {actx[0]->Caption(), actx[0]->Color(), true};
    RunRulerPointSetup(*rvtxMain, point, tools, items, true, this);
    // Applied after the setup returns, so the defaults and existing points end up on the common
    // axis whatever was set there.
    rvtxMain->PointDefaults.Axis = actx[0];
    for (const auto& p : rvtxMain->Points)
        if (p) p->SetAxis(actx[0]);
    chMain->Invalidate();
}

}  // namespace vx
